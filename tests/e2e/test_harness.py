"""The harness ends only what it started: a leftover program of an earlier
test is ended, while processes of the same name that it did not start (a
user's own copy, another test run's) go on running."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import Notepad, Stashling


class HarnessTest(unittest.TestCase):
    def setUp(self):
        # Look-alikes by name, started outside the harness.
        self.folder = tempfile.mkdtemp(prefix="stashling-bystanders-")
        self.bystanders = []
        for name in ("stashling.exe", "notepad.exe"):
            path = os.path.join(self.folder, name)
            shutil.copy("/bin/sleep", path)
            self.bystanders.append(subprocess.Popen([path, "600"]))
        self.apps = []
        self.notepads = []

    def tearDown(self):
        for notepad in self.notepads:
            notepad.close()
        for app in self.apps:
            app.cleanup()
        for proc in self.bystanders:
            proc.kill()
            proc.wait(timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)

    def start_app(self):
        app = Stashling()
        self.apps.append(app)
        app.prepare_store({"StartMin": "1"})
        app.start(wait_window=False)
        app.wait_started()
        return app

    def test_leftovers_end_and_look_alikes_keep_running(self):
        first = self.start_app()
        second = self.start_app()
        time.sleep(1)  # a second instance would have ended by now
        self.assertFalse(first.running(), "the leftover instance was ended")
        self.assertTrue(second.running(), "the new start is the one instance")

        self.notepads = [Notepad(), Notepad()]
        self.assertIsNotNone(self.notepads[0].process.poll(), "the leftover notepad was ended")
        self.assertIsNone(self.notepads[1].process.poll())

        for proc in self.bystanders:
            self.assertIsNone(proc.poll(), proc.args[0] + " was left alone")


if __name__ == "__main__":
    unittest.main()
