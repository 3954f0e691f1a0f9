"""Editing clips in the viewer of the real program: typed text reaches the
store when the editor loses the focus, a file list edited into plain text
becomes a text clip, and comments are kept. Also the DirectPaste switch."""

import unittest

from harness import (WINTOOL, Stashling, click, clips, list_row, main_windows, payload,
                     press_keys_in_main_window, run_wine, screenshot, tray_menu_click, type_text,
                     wait_for, xdotool)

VIEWER_ID, EDITOR_ID, COMMENTS_ID = 105, 6, 7


def viewer_control(control_id):
    """The centre of a control of the viewer panel on screen."""
    main = wait_for(lambda: [w for w in main_windows() if w["visible"]],
                    what="the main window")[0]
    panel = run_wine([WINTOOL, "child", main["hwnd"], str(VIEWER_ID)])[1].split("\t")[0]
    rect = run_wine([WINTOOL, "child", panel, str(control_id)])[1].split("\t")[1]
    left, top, right, bottom = (int(v) for v in rect.split(","))
    return (left + right) // 2, (top + bottom) // 2


class ViewerTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()
        self.app.prepare_store({"StartMin": "0"})
        self.app.add_clips([
            ("files", "Drop Files", b"C:\\windows\\win.ini", "", 0),
            ("editable", "Text", b"first words", "", 0),
        ])
        self.app.start()

    def tearDown(self):
        self.app.cleanup()

    def row(self, name):
        return list_row(name)

    def clip(self, name):
        return next(c for c in clips(self.app.store) if c["Name"] == name)

    def test_edits_and_comments_are_written_back(self):
        click(self.row("editable")["point"])
        click(viewer_control(EDITOR_ID))
        xdotool("key", "ctrl+End")
        type_text(" added")
        screenshot("viewer-editing")
        # Leaving the editor writes the clip back, as rich text.
        click(self.row("files")["point"])
        edited = wait_for(lambda: (lambda c: c if b"added" in (payload(self.app.store, c["ROWID"])
                                                                or b"") else None)(
            self.clip("editable")), what="the edit in the store")
        body = payload(self.app.store, edited["ROWID"])
        self.assertTrue(body.startswith(b"{\\rtf"))
        self.assertTrue(body.endswith(b"}"), body[-8:])  # no NUL after the brace
        self.assertIn(b"first words added", body)
        self.assertEqual(edited["Size"], len(body))
        # The list's Size cell shows the new size at once, without a refill.
        self.assertEqual(self.row("editable")["cells"][1], str(len(body)))

        # The file list still names an existing file: it stays a file list.
        self.assertEqual(self.clip("files")["Type"], "Drop Files")
        click(viewer_control(EDITOR_ID))
        xdotool("key", "ctrl+End", "Return")
        type_text("not a file")
        click(self.row("editable")["point"])
        wait_for(lambda: self.clip("files")["Type"] == "Text", what="the file list to become text")
        self.assertEqual(self.row("files")["cells"][4], "Text")

        # Comments: Ctrl+T shows them; leaving the memo stores them.
        press_keys_in_main_window("ctrl+t")
        click(viewer_control(COMMENTS_ID))
        type_text("a note")
        click(self.row("files")["point"])
        wait_for(lambda: self.clip("editable")["Notes"] == "a note", what="the comment stored")

    def test_directpaste_switch_is_kept(self):
        self.assertEqual(self.app.setting("DirectPaste"), "0")
        tray_menu_click("DirectPaste On")
        wait_for(lambda: self.app.setting("DirectPaste") == "1", what="DirectPaste on")
        tray_menu_click("DirectPaste On")
        wait_for(lambda: self.app.setting("DirectPaste") == "0", what="DirectPaste off")


if __name__ == "__main__":
    unittest.main()
