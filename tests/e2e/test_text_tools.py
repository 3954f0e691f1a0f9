"""The text tools in the real program: Reformat from the editor's pop-up
menu and its Undo, and replace-all through the modeless Replace dialog,
driven from the keyboard. Each edit is read back from the store."""

import time
import unittest

from harness import (WINTOOL, Stashling, click, list_row, main_windows, message_boxes, message_text,
                     press_keys_in_main_window, run_wine, screenshot, stored_payload, type_text,
                     wait_for, windows, xdotool)
from test_viewer import EDITOR_ID, viewer_control

# The viewer pop-up menu's items, counted with Down from the top.
UNDO_DOWNS, REFORMAT_DOWNS = 3, 4


def our_message_boxes():
    # The Replace dialog is of the same window class; it stays open.
    return [b for b in message_boxes() if b["title"] == "Stashling"]


def dismiss_our_message_box():
    left, top, right, bottom = wait_for(our_message_boxes, what="a message box")[0]["rect"]
    xdotool("mousemove", (left + right) // 2, bottom - 25, "click", "1")
    wait_for(lambda: not our_message_boxes(), what="the message box to close")


class TextToolsTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()
        self.app.prepare_store({"StartMin": "0"})
        self.app.add_clips([
            ("other", "Text", b"elsewhere", "", 0),
            ("squeeze", "Text", b"one   two\r\n   three", "", 0),
            ("fruit", "Text", b"a banana and an apple", "", 0),
        ])
        self.app.start()

    def tearDown(self):
        self.app.cleanup()

    def row(self, name):
        return list_row(name)

    def stored(self, name):
        return stored_payload(self.app.store, name)

    def viewer_menu(self, downs):
        click(viewer_control(EDITOR_ID), button=3)
        wait_for(lambda: run_wine([WINTOOL, "menukeys", str(downs)], check=False)[0] == 0,
                 what="the viewer's pop-up menu")
        time.sleep(0.5)

    def leave_editor(self):
        """A click on another row writes the editor back."""
        click(self.row("other")["point"])

    def test_reformat_and_its_undo(self):
        click(self.row("squeeze")["point"])
        self.viewer_menu(REFORMAT_DOWNS)
        screenshot("text-tools-reformatted")
        self.leave_editor()
        wait_for(lambda: b"one two three" in self.stored("squeeze"),
                 what="the reformatted text in the store")

        # Blanks typed after the first Reformat are squeezed, and the pop-up
        # Undo gives back the text from just before.
        click(self.row("squeeze")["point"])
        click(viewer_control(EDITOR_ID))
        xdotool("key", "ctrl+End")
        type_text(" four   five")
        self.viewer_menu(REFORMAT_DOWNS)
        self.viewer_menu(UNDO_DOWNS)
        self.leave_editor()
        wait_for(lambda: b"one two three four   five" in self.stored("squeeze"),
                 what="the text from before the Reformat in the store")

    def test_replace_all_through_the_dialog(self):
        click(self.row("fruit")["point"])
        click(viewer_control(EDITOR_ID))
        xdotool("key", "ctrl+Home")
        press_keys_in_main_window("ctrl+r")
        dialog = wait_for(lambda: [w for w in windows() if w["title"] == "Replace" and w["visible"]],
                          what="the Replace dialog")[0]
        main = next(w for w in main_windows() if w["visible"])
        self.assertEqual(dialog["rect"][:2], (main["rect"][0] + 15, main["rect"][1] + 90))
        xid = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "^Replace$").split(),
                       what="the dialog on the display")[0]
        xdotool("windowfocus", "--sync", xid)
        # Tab and the Replace All key work only when the program's message
        # loop hands the dialog its keys.
        type_text("a")
        xdotool("key", "Tab")
        type_text("aa")
        xdotool("key", "alt+a")
        box = wait_for(our_message_boxes, what="the end of the run")[0]
        self.assertEqual(message_text(box), "End of document reached.")
        screenshot("text-tools-replace-all")
        dismiss_our_message_box()
        self.leave_editor()
        wait_for(lambda: b"aa baanaanaa aand aan aapple" in self.stored("fruit"),
                 what="every a doubled once in the store")


if __name__ == "__main__":
    unittest.main()
