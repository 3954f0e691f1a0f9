"""Filte&r Selected Clips: the rules run again over clips chosen in the list,
and the clips they file elsewhere move there."""

import sqlite3
import unittest

from harness import (Stashling, click, clips, copy_text, list_rows, press_keys_in_main_window,
                     screenshot, status_texts, stop_copiers, tree_point, wait_for, xdotool)

RULE_COLUMNS = ("Name", "Field1", "Op1", "Val1", "Field2", "Op2", "Val2", "Logic", "FolderName",
                "Prompt", "PasteWin", "RepSrc", "RepNew")


class FilterSelectedClipsTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()

    def tearDown(self):
        stop_copiers()
        self.app.cleanup()

    def prepare(self):
        """A store with a Work category, made with the program closed."""
        self.app.prepare_store({"StartMin": "1"})
        self.app.start(wait_window=False)
        self.app.wait_started()
        self.app.exit_through_tray()
        con = sqlite3.connect(self.app.store)
        work = con.execute("INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) "
                           "VALUES (0, 'Work', '')").lastrowid
        # Without the saved tree the next start builds it from the rows, Work included.
        con.execute("DELETE FROM CATS")
        con.commit()
        con.close()
        return work

    def add_rules(self, work):
        """Two rules, written while the program runs once the copies are in
        (rules count from the next clip on): the first one files clips with
        "lost" in their text into a category deleted since, the second files
        every clip whose text lacks "keep" into Work."""
        con = sqlite3.connect(self.app.store)
        gone = con.execute("SELECT MAX(ROWID) + 100 FROM CATEGORIES").fetchone()[0]
        rules = [("Lost", "0", "0", "lost", "-", "-", "", "0", str(gone), "0", "", "", ""),
                 ("NotKept", "0", "1", "keep", "-", "-", "", "0", str(work), "1", "", "", "")]
        con.executemany(f"INSERT INTO RULES ({','.join(RULE_COLUMNS)}) VALUES "
                        f"({','.join('?' * len(RULE_COLUMNS))})", rules)
        con.execute("DELETE FROM SETTINGS WHERE NAME = 'RuleSeq'")
        con.execute("INSERT INTO SETTINGS VALUES ('RuleSeq', ?)", ("Lost\r\nNotKept\r\n",))
        con.commit()
        con.close()

    def test_selected_clips_move_by_their_real_text(self):
        work = self.prepare()
        self.app.start(wait_window=False)
        self.app.wait_started()
        copied = ["gamma report", "alpha report", "please keep this", "lost and found",
                  "beta report", "delta report"]
        for text in copied:
            copy_text(text)
            wait_for(lambda: any(c["Name"] == text for c in clips(self.app.store)), what=text)
        default = int(self.app.setting("DefCat40"))
        self.add_rules(work)

        self.app.show_from_tray()
        click(tree_point("Stashling", 1))
        names = lambda: [r["cells"][0] for r in list_rows()]
        wait_for(lambda: names()[:len(copied)] == list(reversed(copied)), what="the clip list")
        # Delta down to alpha; gamma and the welcome clip below it stay unselected.
        rows = list_rows()
        click(rows[0]["point"])
        xdotool("keydown", "shift")
        click(rows[4]["point"])
        xdotool("keyup", "shift")
        selection = [True] * 5 + [False] * (len(rows) - 5)
        wait_for(lambda: [r["selected"] for r in list_rows()] == selection, what="the selection")

        notes = {c["Name"]: c["Notes"] for c in clips(self.app.store)}
        moved = {"delta report", "beta report", "alpha report"}
        left = [n for n in names() if n not in moved]
        press_keys_in_main_window("alt+t", "r")  # Tools, "Filte&r Selected Clips"
        category = lambda: {c["Name"]: c["CatID"] for c in clips(self.app.store)}
        wait_for(lambda: {n for n, cat in category().items() if cat == work} == moved,
                 what="the moves in the store")
        # "keep" and "lost" stay: their first matching rules keep them here.
        self.assertEqual({cat for n, cat in category().items() if n not in moved}, {default})
        wait_for(lambda: names() == left, what="the list filled again")
        self.assertEqual(status_texts()[2], f"Stashling - {len(left)} items     ")
        # The prompt of the rule that moved them is not an action here.
        self.assertEqual({c["Name"]: c["Notes"] for c in clips(self.app.store)}, notes)
        screenshot("filter_selected_clips")

        click(tree_point("Work"))
        wait_for(lambda: sorted(names()) == sorted(moved), what="the Work list")
        self.assertEqual(status_texts()[2], "Work - 3 items     ")


if __name__ == "__main__":
    unittest.main()
