"""Lists the program keeps in its store, filled by another program (or a
damaged store): a "RuleSeq" of 100,000 names no rule has and a "BakFiles" of
800,000 entries, with backups on. Copies are still stored as they come, the
exit stays prompt, and no entry that names something other than a backup
folder of ours makes the program delete a file."""

import os
import unittest

from harness import (Stashling, clips, copy_text, message_boxes, stop_copiers, store_rows,
                     tray_menu_click, wait_for)

# An ordinary copy is stored in a fraction of a second; the filled rule order
# held each one up for 17 s.
COPY_SECONDS = 10
# An exit with a backup takes a few seconds; the filled list kept it busy for
# minutes.
EXIT_SECONDS = 30


def settings(store):
    return dict(store_rows(store, "SELECT NAME, VALUE FROM SETTINGS"))


class FilledListsTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()

    def tearDown(self):
        stop_copiers()
        self.app.cleanup()

    def test_filled_rule_order_and_backup_list_hold_no_copy_and_no_exit_up(self):
        rule_order = "".join(f"a rule nobody made, number {i:06d}\r\n" for i in range(100_000))
        old = [f"\\Backups\\1999{i:010d}\r\n" for i in range(800_000)]
        # A folder of the user's named among the newest entries: not a
        # backup folder, so never emptied.
        keep = os.path.join(self.app.folder, "Keep")
        os.mkdir(keep)
        with open(os.path.join(keep, "stashling.db3"), "w") as f:
            f.write("the user's own file")
        old.insert(-5, "\\Keep\r\n")
        self.app.prepare_store({"StartMin": "1", "Backup": "1", "NumBaks": "2",
                                "RuleSeq": rule_order, "BakFiles": "".join(old)})
        self.app.start(wait_window=False)
        self.app.wait_started()
        wait_for(lambda: clips(self.app.store), what="the welcome clip")

        expected = ["Welcome to Stashling"]
        for n in range(1, 4):
            text = f"copied past a filled rule order, {n}"
            copy_text(text)
            expected.append(text)
            wait_for(lambda: [c["Name"] for c in clips(self.app.store)] == expected,
                     timeout=COPY_SECONDS, what=f"copy {n} stored")
        self.assertEqual(message_boxes(), [])

        tray_menu_click("Exit Stashling")
        self.app.wait_exit(timeout=EXIT_SECONDS)
        listed = settings(self.app.store)["BakFiles"].split("\r\n")
        stamps = os.listdir(os.path.join(self.app.folder, "Backups"))
        self.assertEqual(len(stamps), 1)
        # The newest old entry and the new backup are kept.
        self.assertEqual(listed, [old[-1].strip(), "\\Backups\\" + stamps[0], ""])
        with open(os.path.join(keep, "stashling.db3")) as f:
            self.assertEqual(f.read(), "the user's own file")


if __name__ == "__main__":
    unittest.main()
