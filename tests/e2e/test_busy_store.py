"""Another process holds the clip store (a reader's transaction or a write
lock, taken from Linux: Wine's file locks are POSIX locks, so the program sees
them): copies wait, shown in the status bar without a box, and are stored in
order once the store is free, or at the next start when it stays locked."""

import os
import sqlite3
import time
import unittest

from harness import (Stashling, clips, copy_text, dismiss_message_box, message_boxes, payload,
                     screenshot, status_texts, stop_copiers, tray_menu_click, wait_for)

READ_LOCK = ("BEGIN", "SELECT count(*) FROM CLIPDATA")
WRITE_LOCK = ("BEGIN IMMEDIATE",)


def hold(store, statements):
    """Another process's connection holding the lock the statements take."""
    con = sqlite3.connect(store, isolation_level=None, timeout=0)
    for sql in statements:
        con.execute(sql).fetchall()
    return con


class BusyStoreTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()
        self.lock = None

    def tearDown(self):
        if self.lock:
            self.lock.close()
        stop_copiers()
        self.app.cleanup()

    def start(self):
        # Hidden to the tray: copies are made "in another program".
        if not os.path.exists(self.app.store):
            self.app.prepare_store({"StartMin": "1"})
        self.app.start(wait_window=False)
        self.app.wait_started()

    def names(self):
        return [c["Name"] for c in clips(self.app.store)]

    def wait_status(self, text):
        seen = []

        def shown():
            seen[:] = status_texts()[:1]
            return seen == [text]
        try:
            wait_for(shown, what=repr(text))
        except AssertionError:
            screenshot("busy_store_status_missing")
            self.fail(f"status {text!r} never shown; last {seen!r}, stored {self.names()!r}")

    def copy_while_locked(self, texts):
        for count, text in enumerate(texts, 1):
            copy_text(text)
            self.wait_status(f"{count} clip{'s' if count > 1 else ''} waiting: the store is busy")

    def test_copies_wait_for_a_reader_or_a_writer_and_are_stored_in_order(self):
        self.start()
        wait_for(lambda: self.names() == ["Welcome to Stashling"], what="the welcome clip")
        expected = ["Welcome to Stashling"]
        for lock, label in ((READ_LOCK, "read"), (WRITE_LOCK, "write")):
            with self.subTest(lock=label):
                self.lock = hold(self.app.store, lock)
                texts = [f"{label} one", f"{label} two", f"{label} three"]
                self.copy_while_locked(texts)
                self.assertEqual(message_boxes(), [])
                self.assertEqual(self.names(), expected)
                if label == "write":  # the last copies: the window may come up now
                    self.app.show_from_tray()
                    screenshot("busy_store_status")
                self.lock.close()
                self.lock = None
                expected += texts
                wait_for(lambda: self.names() == expected, what="the waiting clips")
                self.wait_status("")
                for clip in clips(self.app.store)[-3:]:
                    self.assertTrue(payload(self.app.store, clip["ROWID"]).startswith(b"{\\rtf"))

    def test_clips_still_waiting_at_exit_are_stored_at_the_next_start(self):
        self.start()
        wait_for(lambda: self.names() == ["Welcome to Stashling"], what="the welcome clip")
        self.lock = hold(self.app.store, WRITE_LOCK)
        self.copy_while_locked(["kept one", "kept two"])

        tray_menu_click("Exit Stashling")
        # The rest of the close sequence cannot save either, and says so once.
        dismiss_message_box()
        self.app.wait_exit()
        kept = os.path.join(self.app.folder, "waiting-clips.dat")
        self.assertTrue(os.path.exists(kept))
        self.assertEqual(self.names(), ["Welcome to Stashling"])

        self.lock.close()
        self.lock = None
        self.start()
        wait_for(lambda: self.names() == ["Welcome to Stashling", "kept one", "kept two"],
                 what="the kept clips")
        wait_for(lambda: not os.path.exists(kept), what="the file to go")
        self.assertEqual(message_boxes(), [])

    def lock_and_copy(self, texts):
        self.start()
        wait_for(lambda: self.names() == ["Welcome to Stashling"], what="the welcome clip")
        self.lock = hold(self.app.store, WRITE_LOCK)
        self.copy_while_locked(texts)
        kept = os.path.join(self.app.folder, "waiting-clips.dat")
        for text in texts:  # on disk as each started to wait
            with open(kept, "rb") as f:
                self.assertIn(text[:40].encode(), f.read())
        return kept

    def test_copies_waiting_when_the_program_is_killed_are_stored_once_at_the_next_start(self):
        texts = ["killed one", "killed two", "killed three"]
        kept = self.lock_and_copy(texts)
        self.app.kill()  # SIGKILL of the program's own process: no close sequence
        self.lock.close()
        self.lock = None
        self.start()
        expected = ["Welcome to Stashling"] + texts
        wait_for(lambda: self.names() == expected, what="the waiting clips")
        wait_for(lambda: not os.path.exists(kept), what="the file to go")
        time.sleep(1)
        self.assertEqual(self.names(), expected, "each once")
        self.assertEqual(message_boxes(), [])

    def test_a_kill_in_the_middle_of_the_replay_stores_each_waiting_copy_once(self):
        texts = ["replayed one", "replayed two", "replayed three"]
        kept = self.lock_and_copy(texts)
        self.app.kill()
        # The second copy's write takes some seconds (a trigger that counts a
        # big join), so the next start can be killed with the first stored
        # and the second not.
        self.lock.execute("CREATE TABLE slow (x)")
        self.lock.executemany("INSERT INTO slow VALUES (?)", [(i,) for i in range(800)])
        self.lock.execute("CREATE TRIGGER slow_second AFTER INSERT ON CLIPDATA "
                          "WHEN NEW.Name = 'replayed two' "
                          "BEGIN SELECT count(*) FROM slow a, slow b, slow c; END")
        self.lock.execute("COMMIT")
        self.lock.close()
        self.lock = None
        # The replay runs before the window shows: watched from the launch on.
        self.app.start(wait_window=False)
        try:
            wait_for(lambda: self.names() == ["Welcome to Stashling", "replayed one"],
                     interval=0.02, what="the first copy stored")
        except AssertionError:
            self.fail(f"stored {self.names()}")
        self.app.kill()
        self.assertEqual(self.names(), ["Welcome to Stashling", "replayed one"])
        self.assertTrue(os.path.exists(kept))
        with sqlite3.connect(self.app.store) as con:
            con.execute("DROP TRIGGER slow_second")
            con.execute("DROP TABLE slow")
        con.close()
        self.start()
        expected = ["Welcome to Stashling"] + texts
        wait_for(lambda: self.names() == expected, what="every copy once, in order")
        wait_for(lambda: not os.path.exists(kept), what="the file to go")
        time.sleep(1)
        self.assertEqual(self.names(), expected, "each once")
        self.assertEqual(message_boxes(), [])

if __name__ == "__main__":
    unittest.main()
