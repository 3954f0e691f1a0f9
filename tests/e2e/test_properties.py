"""A clip's properties, edited in the dialog as a user would: the hotkey
chosen there copies and pastes the clip into notepad, the comments typed on
the other tab are stored, and keys another hotkey already holds are named."""

import time
import unittest

from harness import (WINTOOL, Notepad, Stashling, click, clips, copy_text, dismiss_message_box,
                     list_rows, message_boxes, message_text, read_clipboard, run_wine,
                     screenshot, stop_copiers, wait_for, windows, xdotool)

# The dialog's controls.
CHK_HOTKEY, CHK_PASTE, MEMO, SAVE = 113, 117, 119, 1


def child_point(window, control_id):
    rect = run_wine([WINTOOL, "child", window["hwnd"], str(control_id)])[1].split("\t")[1]
    left, top, right, bottom = (int(v) for v in rect.split(","))
    return (left + right) // 2, (top + bottom) // 2


def keys(*names):
    for name in names:
        xdotool("key", name)
    time.sleep(0.3)


class PropertiesTest(unittest.TestCase):
    """One store for the class; the tests run in the order of their names."""

    @classmethod
    def setUpClass(cls):
        cls.app = Stashling()
        # A double click opens the properties; Ctrl+Shift+P is held by the
        # PastePicker.
        cls.app.prepare_store({"DblClick": "1", "PastePicker": "1", "PPickerHK": "Ctrl+Shift+P"})
        cls.app.add_clips([
            # Its hotkey comes with the store (Ctrl+Alt+K, copy only), so each test stands alone.
            ("held by its own key", "Text", b"copied by its hotkey", "1K", 0),
            ("taken keys", "Text", b"not reachable", "", 0),
            ("for notepad", "Text", b"pasted through properties", "", 0),
        ])
        cls.app.start()
        cls.app.wait_started()

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()

    def open_properties(self, clip_name):
        row = next(r for r in list_rows() if r["cells"][0] == clip_name)
        click(row["point"])
        xdotool("mousemove", row["point"][0], row["point"][1], "click", "--repeat", "2", "1")
        found = wait_for(lambda: next((w for w in windows() if w["title"] == "Properties"
                                       and w["visible"]), None), what="the properties dialog")
        xid = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "^Properties$").split(),
                       what="the dialog on the display")[0]
        xdotool("windowfocus", "--sync", xid)
        return found

    def save(self, dialog):
        click(child_point(dialog, SAVE))
        wait_for(lambda: not [w for w in windows() if w["hwnd"] == dialog["hwnd"]],
                 what="the dialog to close")

    def paste_in_notepad(self, hotkey, text):
        notepad = Notepad()
        try:
            notepad.move_aside()
            notepad.focus()
            # Wine lets the foreground go to another program in its own time.
            time.sleep(1.5)
            xdotool("key", hotkey)
            try:
                wait_for(lambda: notepad.text() == text, timeout=10)
            except AssertionError:
                screenshot("properties-paste-failed")
                self.fail(f"notepad holds {notepad.text()!r}, the clipboard {read_clipboard()!r}")
        finally:
            notepad.close()

    def clip(self, name):
        return next(c for c in clips(self.app.store) if c["Name"] == name)

    def test_1_a_hotkey_set_in_properties_pastes_into_notepad(self):
        dialog = self.open_properties("for notepad")
        screenshot("properties-details")
        # Ctrl+Tab shows the comments; typed there, they are stored.
        keys("ctrl+Tab")
        screenshot("properties-comments-tab")
        click(child_point(dialog, MEMO))
        xdotool("type", "a note")
        screenshot("properties-comments")
        keys("ctrl+Tab")
        click(child_point(dialog, CHK_HOTKEY))  # CTRL-ALT and A
        # Closed lists take keys as a user gives them: Tab to the key list, "j".
        keys("Tab", "Tab", "j")
        click(child_point(dialog, CHK_PASTE))
        screenshot("properties-hotkey")
        self.save(dialog)

        clip = self.clip("for notepad")
        self.assertEqual((clip["HotkeyChars"], clip["HotkeyAction"], clip["Notes"]),
                         ("1J", 1, "a note"))
        row = next(r for r in list_rows() if r["cells"][0] == "for notepad")
        self.assertIn("CTRL-ALT-J", row["cells"])

        self.paste_in_notepad("ctrl+alt+j", "pasted through properties")

    def test_2_keys_another_hotkey_holds_are_named_and_still_stored(self):
        dialog = self.open_properties("taken keys")
        click(child_point(dialog, CHK_HOTKEY))
        keys("Tab", "Down", "Down", "Tab", "p")  # CTRL-SHIFT, P
        self.save(dialog)

        box = wait_for(message_boxes, what="the report of the taken keys")[0]
        screenshot("properties-taken-keys")
        self.assertIn("The HotKey CTRL-SHIFT-P could not be registered", message_text(box))
        dismiss_message_box()
        self.assertEqual(self.clip("taken keys")["HotkeyChars"], "3P")
        # Registering again released nothing another clip holds: its hotkey,
        # pressed in another program, still copies it. Something else is
        # copied first, and the press waits until the program has recorded
        # that copy, so that the clipboard is the program's to change.
        notepad = Notepad()
        try:
            notepad.move_aside()
            notepad.focus()
            copy_text("something else")
            wait_for(lambda: any(c["Name"] == "something else" for c in clips(self.app.store)),
                     what="the other copy to be recorded")
            xdotool("key", "ctrl+alt+k")
            wait_for(lambda: read_clipboard() == b"copied by its hotkey",
                     what="the clip copied by its hotkey")
        finally:
            notepad.close()
            stop_copiers()


if __name__ == "__main__":
    unittest.main()
