"""A clip store that cannot be used at start: damaged (random bytes, cut to
half its size, a sound header over random pages, a CATEGORIES that is a view)
or in a folder that cannot be written. The clipboard is still watched: copies
wait on disk, the status bar says so, one message names the file and what
happened, and the way the user picks (a new store, the newest backup, trying
again) stores the waiting copies. The damaged file stays as it was, renamed
beside itself. The damages are made as a user's disk or another program
makes them: with head -c, sqlite3 and chattr."""

import glob
import os
import shutil
import subprocess
import unittest

from harness import (WINTOOL, Stashling, clips, copy_text, main_windows, message_boxes, message_text, run_wine,
                     screenshot, status_texts, stop_copiers, wait_for, window_exists)

IDOK, IDCANCEL, IDRETRY, IDYES, IDNO = 1, 2, 4, 6, 7
WELCOME = "Welcome to Stashling"


def sh(command):
    subprocess.run(["sh", "-c", command], check=True)


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def names(store):
    return [c["Name"] for c in clips(store)]


class DamagedStoreTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()
        self.immutable = None

    def tearDown(self):
        if self.immutable:
            subprocess.run(["chattr", "-i", self.immutable], check=False)
        stop_copiers()
        self.app.cleanup()

    @property
    def waiting_file(self):
        return os.path.join(self.app.folder, "waiting-clips.dat")

    def good_store(self, rows=()):
        """A store of the program's own making, with a first start."""
        self.app.add_clips(list(rows))

    def ask(self, *parts):
        """The one message at start: it names the file and says what happened."""
        box = wait_for(message_boxes, timeout=Stashling.START_SECONDS, what="the message")[0]
        text = message_text(box)
        for part in (self.app.store.split("/")[-1],) + parts:
            self.assertIn(part, text)
        return box

    def press(self, box, button):
        run_wine([WINTOOL, "press", box["hwnd"], str(button)])
        wait_for(lambda: not window_exists(box["hwnd"]), what="the message to close")

    def copy_while_asked(self, text, count, reason):
        """A copy made while the message is up waits, on disk, and says so."""
        copy_text(text)
        wait_for(lambda: os.path.exists(self.waiting_file)
                 and text.encode() in file_bytes(self.waiting_file), what="the copy on disk")
        status = f"{count} clip{'s' if count > 1 else ''} waiting: {reason}"
        wait_for(lambda: status_texts()[:1] == [status], what=repr(status))

    def damaged_copies(self):
        return glob.glob(glob.escape(self.app.store) + ".damaged-*")

    def check_set_aside(self, damaged):
        """The damaged file, unchanged, beside the new store."""
        copies = [p for p in self.damaged_copies() if not p.endswith("-journal")]
        self.assertEqual(len(copies), 1, copies)
        self.assertEqual(file_bytes(copies[0]), damaged)

    def recover(self, damage, answer, expected, reason="the clip store is damaged",
                asked=("is damaged",), kill_first=False):
        damaged = file_bytes(self.app.store)
        self.app.start(wait_window=False)
        box = self.ask(*asked)
        self.copy_while_asked("copied while asked", 1, reason)
        screenshot(f"damaged_store_{damage}")
        self.assertEqual(file_bytes(self.app.store), damaged, "nothing written into it")
        if kill_first:
            # Killed with the copy waiting: it is on disk, and the next start asks again.
            self.app.kill()
            self.app.start(wait_window=False)
            box = self.ask(*asked)
        self.press(box, answer)
        wait_for(lambda: os.path.exists(self.app.store) and sorted(names(self.app.store))
                 == sorted(expected), what=f"the clips {expected}")
        wait_for(lambda: not os.path.exists(self.waiting_file), what="the waiting file to go")
        self.assertEqual(message_boxes(), [])
        wait_for(lambda: status_texts()[:1] != ["1 clip waiting: " + reason],
                 what="the status to clear")
        self.check_set_aside(damaged)
        self.app.exit_through_tray()
        self.assertEqual(sorted(names(self.app.store)), sorted(expected), "stored once")

    def test_random_bytes_a_killed_start_then_a_new_store(self):
        sh(f"head -c 65536 /dev/urandom > '{self.app.store}'")
        self.recover("random", IDOK, [WELCOME, "copied while asked"], kill_first=True)

    def test_a_store_cut_to_half_its_size_then_the_newest_backup(self):
        # Backups at exit give the store a backup to restore; clips of some
        # size give it pages for the cut to lose.
        big = b"{\\rtf1 " + b"x" * 30000 + b"}"
        self.good_store([(f"old clip {i}", "Text", big, "", 0) for i in range(20)])
        sh(f"sqlite3 '{self.app.store}' \"INSERT INTO SETTINGS VALUES ('Backup', '1')\"")
        self.app.start()
        self.app.exit_through_tray()
        backups = glob.glob(os.path.join(self.app.folder, "Backups", "*", "stashling.db3"))
        self.assertEqual(len(backups), 1)
        size = os.path.getsize(self.app.store)
        sh(f"head -c {size // 2} '{self.app.store}' > '{self.app.store}.cut' && "
           f"mv '{self.app.store}.cut' '{self.app.store}'")
        expected = names(backups[0]) + ["copied while asked"]
        self.recover("cut", IDYES, expected, asked=("is damaged", "Yes: restore the newest backup"))

    def test_a_sound_header_over_random_pages_then_a_new_store(self):
        self.good_store()
        sh(f"head -c 100 '{self.app.store}' > '{self.app.store}.new' && "
           f"head -c 65536 /dev/urandom >> '{self.app.store}.new' && "
           f"mv '{self.app.store}.new' '{self.app.store}'")
        self.recover("header", IDOK, [WELCOME, "copied while asked"])

    def test_categories_that_are_a_view_then_a_new_store(self):
        self.good_store()
        sh(f"sqlite3 '{self.app.store}' \"DROP TABLE CATEGORIES; CREATE VIEW CATEGORIES AS "
           f"SELECT 0 AS ParentID, '' AS CatName, '' AS PurgeOpts WHERE 0\"")
        self.recover("view", IDOK, [WELCOME, "copied while asked"])

    def test_cancel_leaves_the_file_and_the_copies_wait_for_the_next_start(self):
        sh(f"head -c 65536 /dev/urandom > '{self.app.store}'")
        damaged = file_bytes(self.app.store)
        self.app.start(wait_window=False)
        self.press(self.ask("is damaged"), IDCANCEL)
        # To the tray: what is copied now is copied in another program.
        main = wait_for(lambda: [w for w in main_windows() if w["visible"]], what="the window")[0]
        run_wine([WINTOOL, "syscommand", main["hwnd"], "minimize"])
        wait_for(lambda: not any(w["visible"] for w in main_windows()), what="the tray")
        self.copy_while_asked("copied after cancel", 1, "the clip store is damaged")
        self.app.exit_through_tray()
        self.assertEqual(file_bytes(self.app.store), damaged)
        self.assertEqual(self.damaged_copies(), [])
        self.assertIn(b"copied after cancel", file_bytes(self.waiting_file))

    def test_a_folder_that_cannot_be_written_then_retry_once_it_can(self):
        self.good_store()
        os.remove(self.app.store)
        # No file can be made or renamed in it: a first start cannot make its store.
        if subprocess.run(["chattr", "+i", self.app.folder], check=False).returncode != 0:
            self.skipTest("chattr +i is not available on this file system")
        self.immutable = self.app.folder
        self.app.start(wait_window=False)
        box = self.ask("cannot open or write", "Retry:")
        copy_text("copied while read-only")
        reason = "1 clip waiting: the clip store cannot be written"
        wait_for(lambda: status_texts()[:1] == [reason], what=repr(reason))
        screenshot("damaged_store_read_only")
        self.assertFalse(os.path.exists(self.waiting_file))
        subprocess.run(["chattr", "-i", self.app.folder], check=True)
        self.immutable = None
        self.press(box, IDRETRY)
        wait_for(lambda: os.path.exists(self.app.store) and sorted(names(self.app.store))
                 == sorted([WELCOME, "copied while read-only"]), what="the clips")
        self.assertEqual(message_boxes(), [])
        self.assertEqual(self.damaged_copies(), [], "a sound store is not put aside")
        self.app.exit_through_tray()


if __name__ == "__main__":
    unittest.main()
