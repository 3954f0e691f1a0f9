"""The Help menu as a new user finds it: the About box names the program, its
version and build, counts the clipboard changes it noticed and shows the
licence notices of what ships with it; the tray's Show/Hide does nothing
under it; Contents opens the help document beside the program in the user's
browser (the shell's handler of the test prefix is a small program of ours
that writes the address it gets to a file)."""

import os
import re
import shutil
import tempfile
import unittest

from harness import (BUILD, TARGET, WINTOOL, Stashling, clips, copy_text, main_windows,
                     press_keys_in_main_window, run_wine, screenshot, stop_copiers,
                     tray_menu_click, wait_for, window_exists, windows, xdotool)

WEBPROBE = os.path.join(BUILD, "webprobe.exe")
HTTP_KEY = r"HKCR\http\shell\open\command"
HTML_KEY = r"HKCR\.html"
HTMLFILE_KEY = r"HKCR\htmlfile\shell\open\command"
BITS = {"win32": "32-bit", "win64": "64-bit"}[TARGET]
# The libraries and the dictionary the program carries.
LICENSED = ["SQLite", "PCRE2", "Hunspell", "en_US Hunspell dictionary", "libcurl", "mingw-w64"]


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def default_value(key):
    code, out = run_wine(["reg", "query", key, "/ve"], check=False)
    for line in out.splitlines():
        if "REG_SZ" in line:
            return line.split("REG_SZ", 1)[1].strip()
    return None


def set_default_value(key, value):
    run_wine(["reg", "add", key, "/ve", "/d", value, "/f"])


def about_box():
    boxes = [w for w in windows() if w["title"] == "About Stashling" and w["visible"]]
    return boxes[0] if boxes else None


class HelpTest(unittest.TestCase):
    """One program for the class; the tests run in the order of their names."""

    @classmethod
    def setUpClass(cls):
        cls.out_folder = tempfile.mkdtemp(prefix="stashling-help-")
        cls.launched = os.path.join(cls.out_folder, "launched.txt")
        cls.old_handlers = {key: default_value(key) for key in (HTTP_KEY, HTMLFILE_KEY)}
        cls.app = Stashling()
        cls.app.start()
        cls.app.wait_started()

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()
        stop_copiers()
        run_wine(["reg", "delete", HTML_KEY, "/f"], check=False)
        for key, value in cls.old_handlers.items():
            if value:
                set_default_value(key, value)
        shutil.rmtree(cls.out_folder, ignore_errors=True)

    def open_about(self):
        press_keys_in_main_window("alt+h", "a")
        return wait_for(about_box, what="the About box")

    def close_about(self, box):
        run_wine([WINTOOL, "press", box["hwnd"], "1"])  # OK
        wait_for(lambda: not window_exists(box["hwnd"]), what="the About box to close")

    def read_about(self, box):
        texts = run_wine([WINTOOL, "texts", box["hwnd"]])[1]
        notices = run_wine([WINTOOL, "edittext", box["hwnd"]])[1].replace("\\r\\n", "\n")
        count = re.search(r"Clipboard notifications since start: (\d+)", texts)
        self.assertIsNotNone(count, texts)
        return texts, notices, int(count.group(1))

    def test_1_the_about_box_tells_version_build_counter_and_licences(self):
        box = self.open_about()
        screenshot("help-about")
        texts, notices, before = self.read_about(box)
        self.assertIn(f"Version 4.", texts)
        self.assertIn(f"{BITS} build", texts)
        for name in LICENSED:
            self.assertIn(name, notices)
        # The notices themselves, not only the names: words of each licence.
        self.assertIn("May you do good and not evil", notices)            # SQLite
        self.assertIn("Redistributions in binary form must reproduce", notices)  # PCRE2
        with open(os.path.join(self.app.folder, "notices.txt"), encoding="utf-8") as f:
            shipped = f.read()
        for phrase in ("MOZILLA PUBLIC LICENSE", "Kevin Atkinson", "Daniel Stenberg",
                       "Permission to use, copy, modify, and distribute this software"):
            self.assertIn(phrase, shipped)
        self.close_about(box)

        # A copy made while another window has the keyboard is a notification.
        tray_menu_click("Hide Stashling")
        wait_for(lambda: not any(w["visible"] for w in main_windows()), what="the window hidden")
        copied = len(clips(self.app.store))
        copy_text("a copy the About box counts")
        wait_for(lambda: len(clips(self.app.store)) > copied, what="the copy stored")
        tray_menu_click("Show Stashling")
        wait_for(lambda: any(w["visible"] for w in main_windows()), what="the window shown")
        box = self.open_about()
        after = self.read_about(box)[2]
        self.assertGreater(after, before)
        self.close_about(box)

    def test_2_show_or_hide_from_the_tray_does_nothing_under_the_about_box(self):
        box = self.open_about()
        tray_menu_click("Hide Stashling")
        # The tray's command has run once the menu is gone.
        wait_for(lambda: not any(w["cls"] == "#32768" and w["visible"] for w in windows()),
                 what="the tray menu to close")
        self.assertTrue(any(w["visible"] for w in main_windows()))
        self.assertTrue(window_exists(box["hwnd"]))
        self.close_about(box)

    def test_3_contents_opens_the_help_beside_the_program_in_the_browser(self):
        help_file = os.path.join(self.app.folder, "stashling.html")
        self.assertTrue(os.path.getsize(help_file) > 0)
        probe = f'"{windows_path(WEBPROBE)}" record "{windows_path(self.launched)}" "%1"'
        set_default_value(HTTP_KEY, probe)
        set_default_value(HTMLFILE_KEY, probe)
        cases = [
            # No program for .html files (this prefix, made without Wine's
            # HTML engine): the browser of web addresses gets the file's address.
            ("no .html handler", False,
             "file:///" + windows_path(help_file).replace("\\", "/")),
            # A program for .html files gets the file itself.
            ("an .html handler", True, windows_path(help_file)),
        ]
        for what, associated, expected in cases:
            with self.subTest(what):
                if associated:
                    set_default_value(HTML_KEY, "htmlfile")
                else:
                    run_wine(["reg", "delete", HTML_KEY, "/f"], check=False)
                if os.path.exists(self.launched):
                    os.remove(self.launched)
                # The handler's window took the foreground last time: a click gives it back.
                left, top, right, bottom = main_windows()[0]["rect"]
                xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", "1")
                press_keys_in_main_window("alt+h", "c")
                wait_for(lambda: os.path.exists(self.launched) and os.path.getsize(self.launched),
                         what="the help opened")
                with open(self.launched, encoding="utf-8") as f:
                    self.assertEqual(f.read(), expected)


if __name__ == "__main__":
    unittest.main()
