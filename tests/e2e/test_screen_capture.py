"""Pictures of the screen on the clipboard, as a user takes them: the whole
display by its shortcut, an area dragged out with the mouse after choosing it
in the tray menu, and an area capture abandoned with Esc. Another program's
window of a known colour lies under Stashling's: the pictures show it, and
not Stashling's window, which is hidden while they are taken and comes back.
The pictures are never stored as clips."""

import os
import re
import struct
import subprocess
import time
import unittest

from harness import (BUILD, WINE, Stashling, clips, copy_text, end_processes, read_clipboard,
                     screenshot, stop_copiers, tray_menu_click, wait_for, windows, wine_env,
                     xdotool, press_keys_in_main_window)

RED = (255, 0, 0)


def bmp_picture(data):
    """(width, height, pixel(x, y) -> (r, g, b)) of a BMP file, or None."""
    if not data or len(data) < 54 or data[:2] != b"BM":
        return None
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits not in (24, 32):
        return None
    stride = (width * bits // 8 + 3) & ~3

    def pixel(x, y):
        row = height - 1 - y if height > 0 else y
        at = offset + row * stride + x * bits // 8
        b, g, r = data[at:at + 3]
        return r, g, b
    return width, abs(height), pixel


def clipboard_picture():
    return bmp_picture(read_clipboard("image/bmp"))


def screen_pixel(x, y):
    """The colour the display shows at the point now."""
    out = subprocess.run(["import", "-window", "root", "-depth", "8", "-crop", f"1x1+{x}+{y}", "txt:-"],
                         capture_output=True, text=True, timeout=30).stdout
    hexa = re.search(r"#([0-9A-Fa-f]{6})\b", out).group(1)
    return tuple(int(hexa[i:i + 2], 16) for i in (0, 2, 4))


def area_window():
    return next((w for w in windows() if w["cls"] == "StashlingScreenArea" and w["visible"]), None)


class ScreenCaptureTest(unittest.TestCase):
    """One program for the class; the tests run in the order of their names."""

    @classmethod
    def setUpClass(cls):
        cls.width, cls.height = (int(v) for v in xdotool("getdisplaygeometry").split())
        # Another program's red window under most of the display; the
        # program's main window, shown after it, lies on top of it.
        cls.others = [subprocess.Popen(
            [WINE, os.path.join(BUILD, "colourwin.exe"), "0", "0", str(cls.width),
             str(cls.height - 80), "ff0000"],
            env=wine_env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)]
        shown = cls.others[0].stdout.readline().strip()
        cls.others[0].stdout.close()
        assert shown == b"shown"
        cls.app = Stashling()
        cls.app.start()
        cls.app.wait_started()
        left, top, right, bottom = cls.app.wait_main_window()["rect"]
        cls.main_centre = ((left + right) // 2, (top + bottom) // 2)

    @classmethod
    def tearDownClass(cls):
        stop_copiers()
        cls.app.cleanup()
        end_processes(cls.others)

    def setUp(self):
        self.rows = len(clips(self.app.store))

    def tearDown(self):
        time.sleep(1)  # a clip the picture made would be stored by now
        self.assertEqual(len(clips(self.app.store)), self.rows, "a picture was stored as a clip")

    def wait_picture(self, size):
        try:
            return wait_for(lambda: (p := clipboard_picture()) and p[:2] == size and p,
                            timeout=15, what=f"a {size[0]} x {size[1]} picture on the clipboard")
        except AssertionError:
            screenshot("screen-capture-no-picture")
            raise

    def test_1_capture_screen_by_its_shortcut_takes_the_display_without_our_window(self):
        self.assertNotEqual(screen_pixel(*self.main_centre), RED, "the main window shows")
        press_keys_in_main_window("shift+F12")
        width, height, pixel = self.wait_picture((self.width, self.height))
        self.assertEqual(pixel(*self.main_centre), RED)
        # The top right corner: Wine's tray window stands at the top left.
        self.assertEqual(pixel(self.width - 5, 5), RED)
        self.assertNotEqual(pixel(5, self.height - 40), RED)
        self.app.wait_main_window(visible=True)

    def test_2_area_dragged_in_the_overlay_after_the_tray_menu(self):
        tray_menu_click("Capture Screen Area")
        wait_for(area_window, what="the area overlay")
        # Dragged up and to the left, beside the main window: the area is
        # 250 x 180 from (700, 520).
        xdotool("mousemove", 950, 700)
        time.sleep(0.2)
        xdotool("mousedown", "1")
        for x, y in ((900, 660), (800, 600), (700, 520)):
            xdotool("mousemove", x, y)
            time.sleep(0.2)
        screenshot("screen-capture-area-mid-drag")
        xdotool("mouseup", "1")
        width, height, pixel = self.wait_picture((250, 180))
        self.assertEqual(pixel(125, 90), RED)
        wait_for(lambda: not area_window(), what="the overlay to close")
        self.app.wait_main_window(visible=True)

    def test_3_esc_in_the_overlay_leaves_the_clipboard_as_it_was(self):
        copy_text("kept on the clipboard")
        time.sleep(1)
        self.rows = len(clips(self.app.store))
        press_keys_in_main_window("ctrl+shift+F12")
        wait_for(area_window, what="the area overlay")
        xdotool("key", "Escape")
        wait_for(lambda: not area_window(), what="the overlay to close after Esc")
        self.app.wait_main_window(visible=True)
        time.sleep(1)  # a picture would come after the delay
        self.assertEqual(read_clipboard(), b"kept on the clipboard")
        self.assertNotIn(b"image/bmp", read_clipboard("TARGETS") or b"")


if __name__ == "__main__":
    unittest.main()
