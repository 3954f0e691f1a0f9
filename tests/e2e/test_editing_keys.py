"""The standard editing keys in the real program's text boxes: each key,
pressed with xdotool in the clip editor, the Comments memo and the filter
box, edits the text there and nothing else; the clips and categories in the
store stay as they were. The questions whose Yes deletes for good answer No
to Enter, and Enter in the Find dialog only finds."""

import sqlite3
import time
import unittest

from harness import (LIST_ID, WINTOOL, Stashling, click, control, copy_text, focus_main_window, list_row,
                     list_rows, main_windows, message_boxes, message_text,
                     press_keys_in_main_window, read_clipboard, run_wine, screenshot, store_rows,
                     stored_payload, stop_copiers, tree_point, type_text, wait_for, windows,
                     xdotool)
from test_viewer import COMMENTS_ID, EDITOR_ID, VIEWER_ID, viewer_control

FILTER_BOX_ID = 110
TEXT = "alpha beta gamma"
SELECT_GAMMA = ["shift+Left"] * 5

# Each key with what comes before it (keys from the end of TEXT, and what
# the clipboard holds), and what it leaves: the text, and the clipboard when
# the key copies. Ctrl+A leaves the whole text selected.
CASES = [
    # key,            keys before,         clipboard, text after,                  copied
    ("ctrl+a",         [],                  None,     TEXT,                        None),
    ("ctrl+c",         SELECT_GAMMA,        "before", TEXT,                        "gamma"),
    ("ctrl+x",         SELECT_GAMMA,        "before", "alpha beta ",               "gamma"),
    ("ctrl+v",         [],                  "PASTED", "alpha beta gammaPASTED",    None),
    ("ctrl+z",         ["Home", "Delete"],  None,     TEXT,                        None),
    ("Delete",         ["Home"],            None,     "lpha beta gamma",           None),
    ("shift+Delete",   SELECT_GAMMA,        "before", "alpha beta ",               "gamma"),
    ("ctrl+Delete",    ["Home"],            None,     "beta gamma",                None),
    ("ctrl+Insert",    SELECT_GAMMA,        "before", TEXT,                        "gamma"),
    ("shift+Insert",   [],                  "PASTED", "alpha beta gammaPASTED",    None),
    ("ctrl+BackSpace", [],                  None,     "alpha beta ",               None),
]


def child(parent, control_id):
    return run_wine([WINTOOL, "child", parent, str(control_id)])[1].split("\t")[0]


def text_and_selection(hwnd):
    start, end, text = run_wine([WINTOOL, "textsel", hwnd])[1].rstrip("\r\n").split("\t", 2)
    return text.replace("\\r", "\r").replace("\\n", "\n"), int(start), int(end)


class EditingKeysTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()
        self.app.prepare_store({"StartMin": "0"})
        self.app.add_clips([(f"clip {i}", "Text", TEXT.encode(), "", 0) for i in range(len(CASES))])
        con = sqlite3.connect(self.app.store)
        con.execute("UPDATE CLIPDATA SET Notes = ? WHERE Name LIKE 'clip %'", (TEXT,))
        # A category of its own with two clips, and a clip in Trash.
        self.work = con.execute("INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) "
                                "VALUES (0, 'Work', '')").lastrowid
        trash = int(con.execute("SELECT VALUE FROM SETTINGS WHERE NAME = 'TrashCat40'").fetchone()[0])
        for name, category in (("work one", self.work), ("work two", self.work),
                               ("thrown away", trash)):
            cur = con.execute("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, "
                              "Notes, HotkeyChars, HotkeyAction) VALUES (?, ?, 4, "
                              "'12/15/2026 10:00:00', 'test', 'Text', '', '', '', 0)",
                              (category, name))
            con.execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)", (cur.lastrowid, b"kept"))
        con.execute("DELETE FROM CATS")  # the tree is built again from the rows, Work included
        con.commit()
        con.close()
        self.app.start()
        self.app.wait_started()
        focus_main_window()

    def tearDown(self):
        stop_copiers()
        self.app.cleanup()

    def snapshot(self):
        """What no editing key may change: every clip where it is, every category."""
        return (store_rows(self.app.store, "SELECT ROWID, CatID, Name FROM CLIPDATA ORDER BY ROWID"),
                store_rows(self.app.store,
                           "SELECT ROWID, ParentID, CatName FROM CATEGORIES ORDER BY ROWID"))

    def main_hwnd(self):
        return next(w for w in main_windows() if w["visible"])["hwnd"]

    def focused(self):
        return run_wine([WINTOOL, "focus", self.main_hwnd()])[1].strip()

    def show(self, clip):
        """Selects the clip's row with the keyboard, which scrolls the list to
        it, and leaves the focus in the list."""
        # The default category chosen afresh: its list, and an empty filter box.
        click(tree_point("Work"))
        click(tree_point("Stashling", 1))
        wait_for(lambda: any(r["cells"][0] == clip for r in list_rows()), what="the category's list")
        rows = list_rows()
        # A row on show: the others may be scrolled out of the list's sight.
        _, (_, top, _, bottom) = control(LIST_ID)
        click(next(r for r in rows if top + 30 < r["point"][1] < bottom - 30)["point"])
        index = next(i for i, r in enumerate(rows) if r["cells"][0] == clip)
        xdotool("key", "Home", *(["Down"] * index))
        wait_for(lambda: list_row(clip)["selected"], what=f"{clip} selected")

    def prepare(self, control, clip):
        """Shows the clip and gives the control the focus, its text TEXT and
        the caret at its end; returns the control's handle."""
        self.show(clip)
        main = self.main_hwnd()
        panel = child(main, VIEWER_ID)
        if control == "editor":
            hwnd = child(panel, EDITOR_ID)
            click(viewer_control(EDITOR_ID))
        elif control == "comments":
            hwnd = child(panel, COMMENTS_ID)
            on_show = lambda: run_wine([WINTOOL, "child", panel, str(COMMENTS_ID)])[1].rstrip() \
                .endswith("\t1")
            if not on_show():  # the Comments tab stays from one clip to the next
                xdotool("key", "ctrl+t")
            wait_for(on_show, what="the Comments tab")
            click(viewer_control(COMMENTS_ID))
        else:
            hwnd = child(main, FILTER_BOX_ID)
            xdotool("key", "ctrl+e")
            wait_for(lambda: self.focused() == hwnd, what="the filter box focused")
            xdotool("key", "Escape")
            type_text(TEXT)
        wait_for(lambda: self.focused() == hwnd, what=f"the {control} focused")
        wait_for(lambda: text_and_selection(hwnd)[0] == TEXT, what=f"the {control}'s text")
        xdotool("key", "End")
        return hwnd

    def answer_any_box(self):
        """A box the key opened (a question, the category name) is closed so
        that the next case can run; the case has failed already."""
        for key in ("n", "Escape"):
            if message_boxes():
                xdotool("key", key)
                time.sleep(0.5)

    def test_each_editing_key_edits_in_each_text_box_and_leaves_the_store_alone(self):
        before = self.snapshot()
        for control in ("editor", "comments", "filter box"):
            for index, (key, keys_before, clipboard, text, copied) in enumerate(CASES):
                with self.subTest(control=control, key=key):
                    hwnd = self.prepare(control, f"clip {index}")
                    if clipboard:
                        copy_text(clipboard)
                        wait_for(lambda: read_clipboard() == clipboard.encode(),
                                 what="the clipboard")
                    for k in keys_before:
                        xdotool("key", k)
                    xdotool("key", key)
                    time.sleep(0.7)
                    boxes = [message_text(b) or b["title"] for b in message_boxes()]
                    if boxes:
                        screenshot(f"editing-keys-{control}-{key}")
                        self.answer_any_box()
                    self.assertEqual(boxes, [], "the key opened a box")
                    shown, start, end = text_and_selection(hwnd)
                    self.assertEqual(shown, text)
                    if key == "ctrl+a":
                        self.assertEqual(start, 0)
                        self.assertGreaterEqual(end, len(TEXT), "the whole text selected")
                    if copied:
                        self.assertEqual(read_clipboard(), copied.encode())
                    self.assertEqual(self.snapshot(), before, "a clip or a category changed")

    def test_enter_at_a_question_that_deletes_for_good_answers_no(self):
        before = self.snapshot()
        click(tree_point("Work"))
        press_keys_in_main_window("ctrl+Delete")
        box = wait_for(message_boxes, what="the delete warning")[0]
        self.assertIn("2 clips will be deleted for good", message_text(box))
        xdotool("key", "Return")
        wait_for(lambda: not message_boxes(), what="the warning to close")

        press_keys_in_main_window("alt+t", "e")
        box = wait_for(message_boxes, what="the Empty Trash question")[0]
        self.assertIn("permanently remove", message_text(box))
        xdotool("key", "Return")
        wait_for(lambda: not message_boxes(), what="the question to close")
        time.sleep(0.5)
        self.assertEqual(self.snapshot(), before)

    def test_enter_in_the_find_dialog_finds_and_never_replaces(self):
        self.show("clip 0")
        editor = child(child(self.main_hwnd(), VIEWER_ID), EDITOR_ID)
        click(viewer_control(EDITOR_ID))
        xdotool("key", "ctrl+Home")
        press_keys_in_main_window("ctrl+f")
        wait_for(lambda: [w for w in windows() if w["title"] == "Find" and w["visible"]],
                 what="the Find dialog")
        xid = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "^Find$").split(),
                       what="the dialog on the display")[0]
        xdotool("windowfocus", "--sync", xid)
        type_text("a")
        xdotool("key", "Return")
        wait_for(lambda: text_and_selection(editor)[1:] == (0, 1), what="the first match")
        xdotool("key", "Return")
        wait_for(lambda: text_and_selection(editor)[1:] == (4, 5), what="the second match")
        screenshot("editing-keys-find-again")
        self.assertEqual(text_and_selection(editor)[0], TEXT)
        xdotool("key", "Escape")
        wait_for(lambda: not [w for w in windows() if w["title"] == "Find" and w["visible"]],
                 what="the Find dialog to close")
        # Shown once more, the clip comes from the store as it was.
        self.show("clip 1")
        self.show("clip 0")
        wait_for(lambda: text_and_selection(editor)[0] == TEXT, what="the clip shown again")
        self.assertIn(TEXT.encode(), stored_payload(self.app.store, "clip 0"))


if __name__ == "__main__":
    unittest.main()
