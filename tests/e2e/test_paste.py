"""Clips go back out: clip hotkeys copy, paste and type into Wine's notepad,
Alt+Up and Alt+Down copy the clips next to the list's selection, and what
Linux programs can paste afterwards matches the kind of clip. Nothing that
the program puts on the clipboard comes back as a new clip."""

import subprocess
import time
import unittest
from urllib.parse import unquote

from harness import (Notepad, Stashling, click, clipboard_targets, clips, dismiss_message_box,
                     keys_down, list_rows, message_boxes, message_text,
                     press_keys_in_main_window, read_clipboard, screenshot, stop_copiers,
                     wait_for)

def bmp_picture():
    return subprocess.run(["convert", "-size", "30x20", "xc:blue", "bmp3:-"],
                          capture_output=True, check=True).stdout


def press_with_alt(key):
    """Alt held down while the key is pressed, as a hand does it: the program
    answers the hotkey while Alt is still down. (Pressed and released at once,
    Alt alone reaches notepad and opens its menu before the program pastes.)"""
    subprocess.run(["xdotool", "keydown", "alt"], check=True)
    time.sleep(0.1)
    subprocess.run(["xdotool", "key", key], check=True)
    time.sleep(1.0)
    subprocess.run(["xdotool", "keyup", "alt"], check=True)


DIGITS = "0123456789" * 10

# Letters with no key on a US layout, among them "ä" ... "ÿ", which are also
# the sender's codes for F1 ... F12, the arrows and Shift, Ctrl and Alt; a
# dash, Greek, an emoji beyond the BMP, and letters that need Shift.
WORLD = "café — tab\there Grüße end. Mädchen ÿ ñ, Ωμέγα λ 😀 OK!"


class PasteTest(unittest.TestCase):
    """One store for the whole class; the tests run in the order of their names."""

    @classmethod
    def setUpClass(cls):
        cls.app = Stashling()
        # Hidden in the tray, with DirectPaste on: the program works in the
        # background while the user types in notepad.
        cls.app.prepare_store({"StartMin": "1", "DirectPaste": "1"})
        # Newest first in the list: the last row is the first in the list.
        cls.app.add_clips([
            ("world", "Text", WORLD.encode(), "5T", 2),
            ("digits", "Text", DIGITS.encode(), "F8", 2),
            ("broken picture", "Bitmap", b"BM not a picture", "5Q", 0),
            ("blue picture", "Bitmap", bmp_picture(), "5B", 0),
            ("two files", "Drop Files", b"C:\\windows\\win.ini\r\nC:\\windows\\system.ini", "5D", 0),
            ("hotkey paste", "Text", b"pasted by hotkey", "5K", 1),
            ("typed", "Text", b"first line\r\nsecond line", "5J", 2),
            ("copy only", "Text", b"only copied", "5L", 0),
        ])
        cls.clip_count = len(clips(cls.app.store))

        cls.app.start(wait_window=False)
        cls.app.wait_started()

    @classmethod
    def tearDownClass(cls):
        stop_copiers()
        cls.app.cleanup()

    def setUp(self):
        self.notepad = Notepad()
        self.notepad.move_aside()
        self.notepad.focus()
        # DirectPaste takes the foreground window as its target on its next tick.
        time.sleep(1.2)

    def tearDown(self):
        self.notepad.close()

    def assertNoNewClip(self):
        time.sleep(1.0)
        self.assertEqual(len(clips(self.app.store)), self.clip_count)

    def wait_notepad_text(self, text):
        try:
            return wait_for(lambda: self.notepad.text() == text, timeout=10)
        except AssertionError:
            self.fail(f"notepad holds {self.notepad.text()!r}, not {text!r}")

    def wait_clipboard(self, text):
        # Wine hands line breaks to Linux programs as LF.
        expected = text.replace("\r\n", "\n").encode()
        try:
            wait_for(lambda: read_clipboard() == expected, timeout=10)
        except AssertionError:
            self.fail(f"the clipboard holds {read_clipboard()!r}, not {text!r}")

    def test_1_hotkey_with_action_1_pastes_once(self):
        subprocess.run(["xdotool", "key", "ctrl+k"], check=True)
        self.wait_notepad_text("pasted by hotkey")
        self.wait_clipboard("pasted by hotkey")
        # Pasted once: the copy itself did not paste as well.
        time.sleep(1.0)
        self.assertEqual(self.notepad.text(), "pasted by hotkey")
        targets = clipboard_targets()
        self.assertIn("UTF8_STRING", targets)
        self.assertIn("text/rtf", targets)
        self.assertNoNewClip()

    def test_2_hotkey_with_action_2_types_the_text(self):
        subprocess.run(["xdotool", "key", "ctrl+j"], check=True)
        self.wait_notepad_text("first line\r\nsecond line")
        self.assertNoNewClip()

    def test_2b_a_second_press_while_the_text_is_typed_is_dropped(self):
        # Pressed twice with no pause, the second press comes while the first
        # one types: notepad passes both keys on before our keys flood it.
        # (F8 holds no modifier down over the typing.)
        subprocess.run(["xdotool", "key", "--delay", "0", "F8", "F8"], check=True)
        self.wait_notepad_text(DIGITS)
        time.sleep(2.0)
        self.assertEqual(self.notepad.text(), DIGITS)
        self.assertNoNewClip()

    def test_2c_typed_text_keeps_every_character_and_leaves_no_key_down(self):
        subprocess.run(["xdotool", "key", "ctrl+t"], check=True)
        self.wait_notepad_text(WORLD)
        screenshot("paste-typed-world")
        # A letter sent as a key would have opened notepad's help or its
        # "save changes?" prompt, and left Ctrl or Alt down.
        self.assertEqual(message_boxes(), [])
        self.assertEqual(keys_down(), [])
        self.assertNoNewClip()

    def test_3_hotkey_with_action_0_only_copies(self):
        subprocess.run(["xdotool", "key", "ctrl+l"], check=True)
        self.wait_clipboard("only copied")
        time.sleep(1.0)
        self.assertEqual(self.notepad.text(), "")
        self.assertNoNewClip()

    def test_4_pictures_and_file_lists_go_out_in_their_own_form(self):
        subprocess.run(["xdotool", "key", "ctrl+b"], check=True)
        wait_for(lambda: "image/bmp" in clipboard_targets(), what="a picture on the clipboard")
        picture = read_clipboard("image/bmp")
        self.assertTrue(picture.startswith(b"BM"))

        subprocess.run(["xdotool", "key", "ctrl+d"], check=True)
        wait_for(lambda: "text/uri-list" in clipboard_targets(), what="a file list")
        uris = read_clipboard("text/uri-list").decode().split()
        self.assertEqual([unquote(u).lower().rsplit("/c:/", 1)[-1] for u in uris],
                         ["windows/win.ini", "windows/system.ini"])
        self.assertNoNewClip()

    def test_4b_a_picture_that_does_not_decode_is_reported(self):
        subprocess.run(["xdotool", "key", "ctrl+l"], check=True)
        self.wait_clipboard("only copied")
        subprocess.run(["xdotool", "key", "ctrl+q"], check=True)
        box = wait_for(message_boxes, what="the error message")[0]
        self.assertIn("picture", message_text(box))
        dismiss_message_box()
        # The clipboard keeps what it had, and the clip is still there.
        self.assertEqual(read_clipboard(), b"only copied")
        self.assertIn("broken picture", [c["Name"] for c in clips(self.app.store)])
        self.assertNoNewClip()

    def test_4c_a_hotkey_pressed_while_a_message_box_is_open_still_acts(self):
        subprocess.run(["xdotool", "key", "ctrl+l"], check=True)
        self.wait_clipboard("only copied")
        subprocess.run(["xdotool", "key", "ctrl+q"], check=True)
        wait_for(message_boxes, what="the error message")
        subprocess.run(["xdotool", "key", "ctrl+b"], check=True)
        wait_for(lambda: "image/bmp" in clipboard_targets(),
                 what="the picture copied while the box is open")
        self.assertEqual(len(message_boxes()), 1)
        dismiss_message_box()
        self.assertNoNewClip()

    def test_5_alt_up_and_alt_down_copy_the_neighbouring_clips(self):
        rows = list_rows()
        start = next(i for i, r in enumerate(rows) if r["selected"])
        names = [r["cells"][0] for r in rows]
        texts = {"copy only": "only copied", "typed": "first line\r\nsecond line",
                 "hotkey paste": "pasted by hotkey"}
        self.assertIn(names[start], texts)
        # Alt+Down copies the selected clip, then selects the next row.
        press_with_alt("Down")
        self.wait_clipboard(texts[names[start]])
        wait_for(lambda: list_rows()[start + 1]["selected"], what="the next row selected")
        # Alt+Up copies that row and goes back up.
        press_with_alt("Up")
        self.wait_clipboard(texts[names[start + 1]])
        wait_for(lambda: list_rows()[start]["selected"], what="the first row selected again")
        self.assertNoNewClip()

    def test_6_copy_in_the_main_window_pastes_into_the_last_application(self):
        # Notepad was the last application in the foreground: with DirectPaste
        # on, a copy made in the main window is pasted there.
        self.app.show_from_tray()
        row = next(r for r in list_rows() if r["cells"][0] == "hotkey paste")
        click(row["point"])
        screenshot("paste-viewer-text")
        press_keys_in_main_window("ctrl+c")
        self.wait_clipboard("pasted by hotkey")
        self.wait_notepad_text("pasted by hotkey")
        self.assertNoNewClip()

        picture = next(r for r in list_rows() if r["cells"][0] == "blue picture")
        click(picture["point"])
        screenshot("paste-viewer-picture")


if __name__ == "__main__":
    unittest.main()
