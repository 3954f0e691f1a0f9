"""Spell checking in the real program: live spelling underlines the misspelt
words of the shown clip in red, and "S&pell Check Clip" corrects two of them
through its dialog; the store then holds the corrected text."""

import os
import subprocess
import time
import unittest

from harness import (WINTOOL, Stashling, click, list_row, main_windows, message_boxes, message_text,
                     press_keys_in_main_window, run_wine, screenshot, stored_payload, type_text,
                     wait_for, windows, xdotool)
from test_viewer import EDITOR_ID, VIEWER_ID

# The Tools menu down to "S&pell Check Clip", counted with Down from its first item.
SPELL_CHECK_DOWNS = 7
# The dialog's controls.
TXT_CHANGE_TO, BTN_CHANGE = 103, 110
# Options' "Options..." of spelling; Spelling Options' word list; OK and Cancel.
BTN_SPELL_OPTIONS, LST_WORDS, OK, CANCEL = 119, 101, 1, 2


def child_rect(parent, control_id):
    rect = run_wine([WINTOOL, "child", parent, str(control_id)])[1].split("\t")[1]
    return tuple(int(v) for v in rect.split(","))


def centre(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def red_pixels(png, rect):
    """How many pure red pixels the screenshot has inside the rectangle."""
    left, top, right, bottom = rect
    out = subprocess.run(
        ["convert", png, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "-fx",
         "(r>0.8&&g<0.3&&b<0.3)?1:0", "-format", "%[fx:mean*w*h]", "info:"],
        capture_output=True, text=True, timeout=60, check=True).stdout
    return round(float(out))


class SpellTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()
        self.app.prepare_store({"StartMin": "0"})
        self.app.add_clips([
            ("other", "Text", b"elsewhere", "", 0),
            ("typos", "Text", b"Teh cat sta on the mat", "", 0),
        ])
        self.app.start()

    def tearDown(self):
        self.app.cleanup()

    def row(self, name):
        return list_row(name)

    def stored(self, name):
        return stored_payload(self.app.store, name)

    def editor_rect(self):
        main = wait_for(lambda: [w for w in main_windows() if w["visible"]],
                        what="the main window")[0]
        panel = run_wine([WINTOOL, "child", main["hwnd"], str(VIEWER_ID)])[1].split("\t")[0]
        return child_rect(panel, EDITOR_ID)

    def dialog(self):
        return wait_for(lambda: [w for w in windows() if w["title"] == "Spell Check"
                                 and w["visible"]], what="the spell-check dialog")[0]

    def answer(self, word, change_to):
        """Types the replacement of the dialog's word and presses Change."""
        dialog = self.dialog()
        # The word's box is the dialog's first edit box.
        wait_for(lambda: run_wine([WINTOOL, "edittext", dialog["hwnd"]])[1].strip() == word,
                 what=f"the dialog to show {word!r}")
        click(centre(child_rect(dialog["hwnd"], TXT_CHANGE_TO)))
        xdotool("key", "End", "shift+Home")
        type_text(change_to)
        click(centre(child_rect(dialog["hwnd"], BTN_CHANGE)))

    def test_live_underline_and_the_dialog(self):
        click(self.row("typos")["point"])
        # The check waits for a pause, and the dictionary loads first.
        editor = self.editor_rect()
        shot = wait_for(lambda: (lambda png: png if red_pixels(png, editor) > 0 else None)(
            screenshot("spell-live-underline")), timeout=15, what="a red underline")
        self.assertGreater(red_pixels(shot, editor), 10)

        press_keys_in_main_window("alt+t")
        wait_for(lambda: run_wine([WINTOOL, "menukeys", str(SPELL_CHECK_DOWNS)],
                                  check=False)[0] == 0, what="the Tools menu")
        xid = wait_for(lambda: xdotool("search", "--onlyvisible", "--name",
                                       "^Spell Check$").split(), what="the dialog on screen")[0]
        xdotool("windowfocus", "--sync", xid)
        screenshot("spell-dialog")
        self.answer("Teh", "The")
        self.answer("sta", "sat")

        box = wait_for(lambda: [b for b in message_boxes() if b["title"] == "Stashling"],
                       what="the end of the check")[0]
        self.assertEqual(message_text(box), "The spelling check is complete.")
        left, top, right, bottom = box["rect"]
        xdotool("mousemove", (left + right) // 2, bottom - 25, "click", "1")
        wait_for(lambda: b"The cat sat on the mat" in self.stored("typos"),
                 what="the corrected text in the store")
        # Nothing is misspelt any more: the underlines are gone.
        click(self.row("other")["point"])
        click(self.row("typos")["point"])
        time.sleep(1.5)
        self.assertEqual(red_pixels(screenshot("spell-corrected"), self.editor_rect()), 0)
        self.assertNotIn(b"\\ul", self.stored("typos"))

    def visible_window(self, title):
        return wait_for(lambda: [w for w in windows() if w["title"] == title and w["visible"]],
                        what=f"the {title} window")[0]

    def test_a_word_taken_out_of_the_added_words_is_underlined_again(self):
        # The words the user added before, read when the dictionary opens.
        self.app.kill()
        words = os.path.join(self.app.folder, "userwords.txt")
        with open(words, "wb") as f:
            f.write(b"Teh\r\nsta\r\n")
        self.app.start()
        click(self.row("typos")["point"])
        editor = self.editor_rect()
        time.sleep(2)
        self.assertEqual(red_pixels(screenshot("spell-added-words"), editor), 0)

        press_keys_in_main_window("alt+t", "o")  # Tools, "&Options ..."
        options = self.visible_window("Options")
        click(centre(child_rect(options["hwnd"], BTN_SPELL_OPTIONS)))
        dialog = self.visible_window("Spelling Options")
        list_rect = child_rect(dialog["hwnd"], LST_WORDS)
        click((list_rect[0] + 20, list_rect[1] + 8))  # the first word
        xdotool("key", "shift+End")                    # and the rest
        screenshot("spell-options")
        xdotool("key", "alt+r")                        # "&Remove"
        click(centre(child_rect(dialog["hwnd"], OK)))
        wait_for(lambda: open(words, "rb").read() == b"", what="the list saved empty")
        click(centre(child_rect(options["hwnd"], CANCEL)))
        wait_for(lambda: not [w for w in windows() if w["title"] == "Options" and w["visible"]],
                 what="Options to close")
        shot = wait_for(lambda: (lambda png: png if red_pixels(png, editor) > 10 else None)(
            screenshot("spell-words-taken-out")), timeout=15, what="the underlines back")
        self.assertIsNotNone(shot)


if __name__ == "__main__":
    unittest.main()
