"""Opening a clip's web address where no embedded browser can be made (this
Wine has no HTML engine): the viewer has two tabs, View as HTML is disabled
in the Tools menu, and Launch URL hands the address to the shell even with
"URLLaunch" "1" in the store. The shell's http handler of the test prefix is
a small program of ours that writes the address it gets to a file."""

import os
import shutil
import sqlite3
import subprocess
import tempfile
import time
import unittest

from harness import (BUILD, Stashling, click, list_row, list_rows, main_windows,
                     press_keys_in_main_window, run_wine, screenshot, wait_for, windows, xdotool)

WEBPROBE = os.path.join(BUILD, "webprobe.exe")
HANDLER_KEY = r"HKCR\http\shell\open\command"
CLIP_URL = "http://example.com/from-clip?a=1&b=2"
# An address another program's clipboard data may give a clip, which would
# end the handler's quoted "%1" and add arguments of its own.
BREAKOUT_URL = 'http://x.example/" --evil-flag "y'
# The Tools menu's items, separators left out; rows 3 and 4 are Launch URL
# and View as HTML.
TOOLS_ITEMS = 17
LAUNCH_URL_ROW, VIEW_AS_HTML_ROW = 3, 4


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def handler():
    code, out = run_wine(["reg", "query", HANDLER_KEY, "/ve"], check=False)
    for line in out.splitlines():
        if "REG_SZ" in line:
            return line.split("REG_SZ", 1)[1].strip()
    return None


def set_handler(command):
    run_wine(["reg", "add", HANDLER_KEY, "/ve", "/d", command, "/f"])


def menu_rows(rect):
    """Bands of rows of the pop-up menu that hold anything but its
    background, each with whether it has black (enabled) text."""
    ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                         capture_output=True, timeout=30, check=True).stdout
    # P6 header: magic, width, height, maxval, each followed by whitespace.
    fields, pos = [], 0
    while len(fields) < 4:
        while ppm[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not ppm[pos:pos + 1].isspace():
            pos += 1
        fields.append(ppm[start:pos])
    pixels, screen_width = ppm[pos + 1:], int(fields[1])
    left, top, right, bottom = rect
    w, h = right - left, bottom - top

    def pixel(x, y):
        i = 3 * ((top + y) * screen_width + left + x)
        return pixels[i], pixels[i + 1], pixels[i + 2]

    counts = {}
    for y in range(h):
        for x in range(w):
            counts[pixel(x, y)] = counts.get(pixel(x, y), 0) + 1
    background = max(counts, key=counts.get)
    bands, current = [], None
    for y in range(h):
        inside = [pixel(x, y) for x in range(5, w - 5)]
        marked = any(sum(abs(a - b) for a, b in zip(p, background)) > 60 for p in inside)
        black = any(max(p) < 60 for p in inside)
        if marked:
            if current is None:
                current = {"top": y, "bottom": y, "black": black}
            else:
                current["bottom"] = y
                current["black"] = current["black"] or black
        elif current is not None:
            bands.append(current)
            current = None
    if current is not None:
        bands.append(current)
    # Separators are etched lines of a pixel or two.
    return [b for b in bands if b["bottom"] - b["top"] >= 4]


class WebViewTest(unittest.TestCase):
    """One program for the class; the tests run in the order of their names."""

    @classmethod
    def setUpClass(cls):
        cls.out_folder = tempfile.mkdtemp(prefix="stashling-web-")
        cls.launched = os.path.join(cls.out_folder, "launched.txt")
        cls.old_handler = handler()
        set_handler(f'"{windows_path(WEBPROBE)}" record "{windows_path(cls.launched)}" "%1"')
        cls.app = Stashling()
        cls.app.prepare_store({"URLLaunch": "1"})
        cls.app.add_clips([("linked", "Text", b"a clip from the web", "", 0),
                           ("plain", "Text", b"no address", "", 0),
                           ("breakout", "Text", b"quotes in its address", "", 0)])
        con = sqlite3.connect(cls.app.store)
        for name, url in (("linked", CLIP_URL), ("breakout", BREAKOUT_URL)):
            con.execute("UPDATE CLIPDATA SET URL = ? WHERE Name = ?", (url, name))
        con.commit()
        con.close()
        cls.app.start()
        cls.app.wait_started()

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()
        if cls.old_handler:
            set_handler(cls.old_handler)
        shutil.rmtree(cls.out_folder, ignore_errors=True)

    def row(self, name):
        return list_row(name)

    def test_1_the_viewer_has_two_tabs(self):
        main = main_windows()[0]
        tabs = run_wine([WEBPROBE, "tabs", main["hwnd"]])[1].splitlines()
        self.assertEqual(tabs, ["Clip", "Comments"])
        # Counted as "0" while the program runs; the stored choice stays.
        self.assertEqual(self.app.setting("URLLaunch"), "1")

    def test_2_launch_url_without_a_selected_row_does_nothing(self):
        # A click below the last row leaves none selected.
        x, y = list_rows()[-1]["point"]
        click((x, y + 25))
        self.assertFalse(any(r["selected"] for r in list_rows()))
        press_keys_in_main_window("ctrl+l")
        time.sleep(2)
        self.assertFalse(os.path.exists(self.launched))

    def test_3_view_as_html_is_disabled_in_the_tools_menu(self):
        click(self.row("linked")["point"])
        press_keys_in_main_window("alt+t")
        try:
            menu = wait_for(lambda: next((w for w in windows() if w["cls"] == "#32768"
                                          and w["visible"]), None), what="the Tools menu")
            time.sleep(0.5)
            screenshot("web_view_tools_menu")
            rows = menu_rows(menu["rect"])
            self.assertEqual(len(rows), TOOLS_ITEMS, rows)
            self.assertTrue(rows[LAUNCH_URL_ROW]["black"], "Launch URL is enabled")
            self.assertFalse(rows[VIEW_AS_HTML_ROW]["black"], "View as HTML is disabled")
        finally:
            xdotool("key", "Escape")
            xdotool("key", "Escape")

    def test_4_launch_url_goes_to_the_shell_despite_the_stored_choice(self):
        self.assertTrue(self.row("linked")["selected"])
        press_keys_in_main_window("ctrl+l")
        wait_for(lambda: os.path.exists(self.launched) and os.path.getsize(self.launched),
                 what="the shell's http handler")
        with open(self.launched, encoding="utf-8") as f:
            self.assertEqual(f.read(), CLIP_URL)
        main = main_windows()[0]
        self.assertEqual(run_wine([WEBPROBE, "tabs", main["hwnd"]])[1].splitlines(),
                         ["Clip", "Comments"])

    def test_5_an_address_with_quotes_reaches_the_handler_as_one_argument(self):
        if os.path.exists(self.launched):
            os.remove(self.launched)
        click(self.row("breakout")["point"])
        wait_for(lambda: self.row("breakout")["selected"], what="the clip selected")
        press_keys_in_main_window("ctrl+l")
        wait_for(lambda: os.path.exists(self.launched) and os.path.getsize(self.launched),
                 what="the shell's http handler")
        # The handler writes each argument on a line of its own.
        with open(self.launched, encoding="utf-8") as f:
            self.assertEqual(f.read(), "http://x.example/%22%20--evil-flag%20%22y")


if __name__ == "__main__":
    unittest.main()
