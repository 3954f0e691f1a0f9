"""Finding clips in the real program: the Find dialog searches the text of a
rich-text clip, names across categories and comments (leaving the viewer on
its Comments tab); the filter box above the list narrows it while the user
types and Esc gives the category back; typing in the PastePicker reaches a
clip beyond the newest ten and pastes it into notepad."""

import sqlite3
import time
import unittest

from harness import (WINTOOL, Notepad, Stashling, click, list_rows, main_windows,
                     press_keys_in_main_window, run_wine, screenshot, status_texts, type_text,
                     wait_for, windows, xdotool)

from test_viewer import COMMENTS_ID, EDITOR_ID, VIEWER_ID

# The Find dialog's controls.
TXT_FIND, RB_NAME, RB_COMMENTS, RB_ALL, FIND_NOW = 102, 105, 108, 111, 1
FILTER_BOX_ID = 110
PICKER_KEY = "ctrl+shift+v"

RTF = (b"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 The quarterly figures are in.\\par}")


def visible_window(title):
    return next((w for w in windows() if w["title"] == title and w["visible"]), None)


def child(window_hwnd, control_id):
    """(hwnd, centre point, visible) of a child control."""
    out = run_wine([WINTOOL, "child", window_hwnd, str(control_id)])[1].strip().split("\t")
    left, top, right, bottom = (int(v) for v in out[1].split(","))
    return out[0], ((left + right) // 2, (top + bottom) // 2), out[2] == "1"


def focus_window(title):
    xid = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", f"^{title}$").split(),
                   what=f"{title} on the display")[0]
    xdotool("windowfocus", "--sync", xid)


def names():
    return [r["cells"][0] for r in list_rows()]


class SearchTest(unittest.TestCase):
    """One store for the whole class; the tests run in the order of their names."""

    @classmethod
    def setUpClass(cls):
        cls.app = Stashling()
        cls.app.prepare_store({"StartMin": "0", "PastePicker": "1", "PPickerHK": "Shift+Ctrl+V"})
        # The last row is the newest; twelve fillers keep the first clips
        # out of the picker's newest ten.
        cls.app.add_clips([
            ("Minutes", "RTF", RTF, "", 0),
            ("Monthly REPORT", "Text", b"numbers", "", 0),
            ("old report", "Text", b"stale", "", 0),
            ("call", "Text", b"phone the office", "", 0),
            ("Groceries", "Text", b"bread and butter", "", 0),
        ] + [(f"filler {n}", "Text", f"filler text {n}".encode(), "", 0) for n in range(12)])
        con = sqlite3.connect(cls.app.store)
        trash = int(con.execute("SELECT VALUE FROM SETTINGS WHERE NAME = 'TrashCat40'").fetchone()[0])
        con.execute("UPDATE CLIPDATA SET CatID = ? WHERE Name = 'old report'", (trash,))
        con.execute("UPDATE CLIPDATA SET Notes = 'ring back on Tuesday' WHERE Name = 'call'")
        con.commit()
        con.close()
        cls.app.start()
        cls.app.wait_started()

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()

    def main_hwnd(self):
        return wait_for(lambda: [w for w in main_windows() if w["visible"]],
                        what="the main window")[0]["hwnd"]

    def open_find(self):
        press_keys_in_main_window("ctrl+shift+f")
        dialog = wait_for(lambda: visible_window("Find"), what="the Find dialog")
        focus_window("Find")
        return dialog

    def find(self, dialog, text, *buttons, shot=None):
        """Types the text (the focus starts there), clicks the buttons, then Find Now."""
        type_text(text)
        for button in buttons:
            click(child(dialog["hwnd"], button)[1])
        if shot:
            screenshot(shot)
        click(child(dialog["hwnd"], FIND_NOW)[1])
        wait_for(lambda: not visible_window("Find"), what="the dialog to close")

    def test_1_text_search_finds_a_word_inside_a_rich_text_clip(self):
        dialog = self.open_find()
        left, top = dialog["rect"][:2]
        main = next(w for w in main_windows() if w["visible"])["rect"]
        self.assertEqual((left, top), (main[0] + 15, main[1] + 90))
        self.find(dialog, "QUARTERLY", shot="find_dialog")
        self.assertEqual(names(), ["Minutes"])
        self.assertFalse(any(r["selected"] for r in list_rows()))
        self.assertEqual(status_texts()[2].rstrip("\r\n"), "Search Results - 1 items        ")

    def test_2_name_search_reaches_every_category(self):
        dialog = self.open_find()
        self.find(dialog, "report", RB_NAME, RB_ALL)
        # Oldest first; "old report" lies in Trash.
        self.assertEqual(names(), ["Monthly REPORT", "old report"])

    def test_3_comments_search_leaves_the_viewer_on_comments(self):
        dialog = self.open_find()
        self.find(dialog, "tuesday", RB_COMMENTS)
        self.assertEqual(names(), ["call"])
        panel = child(self.main_hwnd(), VIEWER_ID)[0]
        self.assertTrue(child(panel, COMMENTS_ID)[2], "the comments are not on show")
        self.assertFalse(child(panel, EDITOR_ID)[2])
        screenshot("find_comments_hit")

    def test_4_the_filter_box_narrows_the_list_while_typing(self):
        press_keys_in_main_window("ctrl+e")
        xdotool("type", "--delay", "20", "re")
        wait_for(lambda: "call" not in names() and "Groceries" in names(),
                 what="the list narrowed to \"re\"")
        xdotool("type", "--delay", "20", "p")
        # Newest first, from every category.
        wait_for(lambda: names() == ["old report", "Monthly REPORT"],
                 what="the list narrowed to \"rep\"")
        box = child(self.main_hwnd(), FILTER_BOX_ID)
        self.assertTrue(box[2])
        shot = screenshot("filter_box_in_use")
        self.assertIn('Filter "rep" - 2 items', status_texts()[2], shot)
        xdotool("key", "Escape")
        wait_for(lambda: len(names()) == 17, what="the category's clips back")
        self.assertNotIn("old report", names())

    def test_5_typing_in_the_picker_reaches_an_older_clip_and_pastes_it(self):
        notepad = Notepad()
        try:
            notepad.move_aside()
            notepad.focus()
            xdotool("key", PICKER_KEY)
            wait_for(lambda: visible_window("PastePicker"), what="the PastePicker")
            focus_window("PastePicker")
            # "Groceries" is older than the newest ten.
            type_text("groc")
            time.sleep(0.5)
            screenshot("picker_narrowed")
            xdotool("key", "Return")
            wait_for(lambda: notepad.text() == "bread and butter", timeout=10,
                     what="the chosen clip in notepad")
        finally:
            notepad.close()


if __name__ == "__main__":
    unittest.main()
