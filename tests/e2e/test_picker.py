"""The quick ways to recent clips: the PastePicker pops up at notepad's caret
and pastes the entry chosen there (inside the program its hotkey is a plain
paste); the tray's "Copy Clip ..." copies the clip chosen from its menu;
"Move Last Clip ..." files the clip selected in the list in the category
chosen, and "Set Default Category" refuses Trash."""

import time
import unittest

from harness import (WINTOOL, Notepad, Stashling, click, clips, list_rows, main_windows,
                     payload, read_clipboard, run_wine, screenshot, stop_copiers, tray_menu_click,
                     wait_for, windows, xdotool)

from test_viewer import EDITOR_ID, viewer_control

PICKER_KEY = "ctrl+shift+v"


def visible_window(title):
    return next((w for w in windows() if w["title"] == title and w["visible"]), None)


def double_click(point):
    xdotool("mousemove", point[0], point[1], "click", "--repeat", "2", "1")


def chooser_tree_items(chooser):
    """The chooser's tree as (name, (x, y)) in display order."""
    hwnd = run_wine([WINTOOL, "child", chooser["hwnd"], "100"])[1].split("\t")[0]
    items = []
    for line in run_wine([WINTOOL, "tvdump", hwnd])[1].splitlines():
        _depth, name, point, _selected, _expanded = line.split("\t")
        items.append((name, tuple(int(v) for v in point.split(","))))
    return items


class PickerTest(unittest.TestCase):
    """One store for the whole class; the tests run in the order of their names."""

    @classmethod
    def setUpClass(cls):
        cls.app = Stashling()
        cls.app.prepare_store({"StartMin": "1", "PastePicker": "1",
                               "PPickerHK": "Shift+Ctrl+V", "NumClips": "10"})
        # The last row is the newest.
        cls.app.add_clips([(f"clip {n}", "Text", f"text of clip {n}".encode(), "", 0)
                           for n in range(1, 13)])
        cls.app.start(wait_window=False)
        cls.app.wait_started()

    @classmethod
    def tearDownClass(cls):
        stop_copiers()
        cls.app.cleanup()

    def clip_count(self):
        return len(clips(self.app.store))

    def open_picker(self, notepad):
        """Presses the hotkey in notepad; the picker takes the keyboard."""
        notepad.focus()
        xdotool("key", PICKER_KEY)
        picker = wait_for(lambda: visible_window("PastePicker"), what="the PastePicker")
        # It is Wine's foreground window; with no window manager on the
        # display, the X focus follows it only when given.
        xid = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "^PastePicker$").split(),
                       what="the picker on the display")[0]
        xdotool("windowfocus", "--sync", xid)
        return picker

    def test_1_picker_opens_at_the_caret_and_pastes_the_entry_chosen(self):
        notepad = Notepad()
        try:
            notepad.move_aside()
            count = self.clip_count()
            picker = self.open_picker(notepad)
            shot = screenshot("picker_at_caret")
            # Its top-left corner at the caret: the start of notepad's empty
            # page, below its caption and menu bar.
            frame = next(w for w in windows() if w["hwnd"] == notepad.window["hwnd"])["rect"]
            left, top, right, bottom = picker["rect"]
            self.assertTrue(frame[0] < left < frame[0] + 20 and frame[1] + 20 < top < frame[1] + 80,
                            f"picker at {picker['rect']}, notepad at {frame} ({shot})")
            self.assertEqual((right - left, bottom - top), (187, 76))
            xdotool("key", "Down")
            time.sleep(0.3)
            xdotool("key", "Return")
            wait_for(lambda: notepad.text() == "text of clip 11", timeout=10,
                     what="the second-newest clip in notepad")
            self.assertIsNone(visible_window("PastePicker"))
            self.assertEqual(read_clipboard(), b"text of clip 11")
            time.sleep(1.0)
            self.assertEqual(self.clip_count(), count, "the paste came back as a clip")
        finally:
            notepad.close()

    def test_2_esc_closes_the_picker_and_pastes_nothing(self):
        notepad = Notepad()
        try:
            notepad.move_aside()
            self.open_picker(notepad)
            xdotool("key", "Escape")
            wait_for(lambda: not visible_window("PastePicker"), what="the picker to close")
            time.sleep(1.0)
            self.assertEqual(notepad.text(), "")
        finally:
            notepad.close()

    def test_3_copy_clip_copies_the_clip_chosen_from_the_tray_menu(self):
        tray_menu_click("Copy Clip ...")
        time.sleep(0.5)
        screenshot("tray_copy_clip_menu")
        # The third item: the third-newest clip.
        wait_for(lambda: run_wine([WINTOOL, "menukeys", "3"], check=False)[0] == 0,
                 what="the clip menu")
        wait_for(lambda: read_clipboard() == b"text of clip 10", timeout=10,
                 what="the chosen clip on the clipboard")

    def test_4_move_last_clip_files_the_selected_clip(self):
        self.app.show_from_tray()
        selected = wait_for(lambda: [r for r in list_rows() if r["selected"]],
                            what="a selected clip")[0]
        name = selected["cells"][0]
        trash = int(self.app.setting("TrashCat40"))
        tray_menu_click("Move Last Clip ...")
        chooser = wait_for(lambda: visible_window("Move Last Clip to ..."), what="the chooser")
        time.sleep(0.5)
        screenshot("move_last_clip_chooser")
        items = chooser_tree_items(chooser)
        self.assertEqual([n for n, _ in items][0], "Stashling")
        point = dict(items)["Trash"]
        double_click(point)
        wait_for(lambda: not visible_window("Move Last Clip to ..."), what="the chooser to close")
        wait_for(lambda: [c["CatID"] for c in clips(self.app.store) if c["Name"] == name] == [trash],
                 what="the clip in Trash")
        # It has left the category shown.
        wait_for(lambda: name not in [r["cells"][0] for r in list_rows()],
                 what="the clip to leave the list")

    def test_5_trash_cannot_become_the_default_category(self):
        default = self.app.setting("DefCat40")
        tray_menu_click("Set Default Category")
        chooser = wait_for(lambda: visible_window("Set Default Category"), what="the chooser")
        double_click(dict(chooser_tree_items(chooser))["Trash"])
        wait_for(lambda: not visible_window("Set Default Category"), what="the chooser to close")
        time.sleep(1.0)
        self.assertEqual(self.app.setting("DefCat40"), default)

    def test_6_inside_the_program_the_hotkey_is_a_paste(self):
        # The clipboard holds clip 10's text since the tray menu copied it;
        # the main window is on screen since the clip was moved.
        main = wait_for(lambda: [w for w in main_windows() if w["visible"]],
                        what="the main window")[0]
        row = next(r for r in list_rows() if r["cells"][0] == "clip 9")
        click(row["point"])
        click(viewer_control(EDITOR_ID))
        xdotool("key", "ctrl+End")
        # Held while the program answers, as a hand does.
        xdotool("keydown", PICKER_KEY)
        time.sleep(0.4)
        xdotool("keyup", PICKER_KEY)
        time.sleep(1.0)
        self.assertIsNone(visible_window("PastePicker"))
        self.assertTrue(any(w["hwnd"] == main["hwnd"] for w in main_windows() if w["visible"]))
        # Leaving the editor writes the clip back.
        click(next(r for r in list_rows() if r["cells"][0] == "clip 8")["point"])
        clip = next(c for c in clips(self.app.store) if c["Name"] == "clip 9")

        # Pasted at the end of its own text (as rich text, with formatting between).
        def pasted():
            body = payload(self.app.store, clip["ROWID"]) or b""
            return 0 <= body.find(b"text of clip 9") < body.find(b"text of clip 10")

        wait_for(pasted, what="the paste in the edited clip")


if __name__ == "__main__":
    unittest.main()
