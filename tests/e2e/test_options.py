"""The Options dialog used from outside: values changed through its pages
hold after a restart and act, the run entry appears, and the SMTP password
is stored protected, never in the clear."""

import re
import sqlite3
import subprocess
import time
import unittest

from harness import (LIST_ID, WINTOOL, Stashling, click, control, dismiss_message_box, list_rows,
                     main_windows,
                     message_boxes, message_text, run_wine, screenshot, store_rows,
                     tray_menu_click, tree_items, type_text, wait_for, window_exists, windows,
                     xdotool)

# Control ids of the dialog, in the order the form numbers them.
TABS, START_MIN, WIN_START = 100, 101, 102
NUM_CLIPS = 107
SMTP_PASS = 144
PAGES = ["general", "appearance", "internet", "advanced"]
# Where the tabs' captions are, from the tab control's left edge, in pixels.
TAB_OFFSETS = [30, 98, 166, 228]
RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
PASSWORD = "Zq7-unique-pass"


def options_dialog():
    found = [w for w in windows() if w["cls"] == "#32770" and w["title"] == "Options"
             and w["visible"]]
    return found[0] if found else None


def rect_of(dialog, control_id):
    rect = run_wine([WINTOOL, "child", dialog["hwnd"], str(control_id)])[1].split("\t")[1]
    return tuple(int(v) for v in rect.split(","))


def click_control(dialog, control_id):
    left, top, right, bottom = rect_of(dialog, control_id)
    # Check boxes take the click on their box at the left.
    click((left + 6, (top + bottom) // 2))
    time.sleep(0.3)


def checked(dialog, control_id):
    return run_wine([WINTOOL, "checked", dialog["hwnd"], str(control_id)])[1].strip() == "1"


def tick(dialog, control_id):
    """Clicks a check box as a user does, once its page shows, and waits for the tick."""
    wait_for(lambda: run_wine([WINTOOL, "child", dialog["hwnd"], str(control_id)])[1]
             .strip().endswith("\t1"), what="the check box to show")
    was = checked(dialog, control_id)
    for _ in range(3):  # a click made while a slow machine still paints the page is lost
        click_control(dialog, control_id)
        try:
            wait_for(lambda: checked(dialog, control_id) != was, timeout=3,
                     what="the check box to change")
            return
        except AssertionError:
            pass
    raise AssertionError("the check box %d never changed" % control_id)


def stored_settings(app):
    return sorted(store_rows(app.store, "SELECT NAME, VALUE FROM SETTINGS"))


def run_entry():
    code, out = run_wine(["reg", "query", RUN_KEY, "/v", "Stashling"], check=False)
    return out if code == 0 else None


class OptionsTest(unittest.TestCase):
    def setUp(self):
        run_wine(["reg", "delete", RUN_KEY, "/v", "Stashling", "/f"], check=False)
        self.app = Stashling()

    def tearDown(self):
        self.app.cleanup()
        run_wine(["reg", "delete", RUN_KEY, "/v", "Stashling", "/f"], check=False)

    def test_options_hold_after_a_restart_and_the_password_is_protected(self):
        self.app.start()
        self.app.wait_started()
        tray_menu_click("Options ...")
        dialog = wait_for(options_dialog, what="the Options dialog")

        xdotool("windowfocus", "--sync", xdotool("search", "--name", "^Options$").split()[0])
        left, top, _, _ = rect_of(dialog, TABS)

        def open_page(index):
            click((left + TAB_OFFSETS[index], top + 10))
            time.sleep(0.5)

        for index, page in enumerate(PAGES):
            open_page(index)
            screenshot("options_" + page)
        open_page(0)

        tick(dialog, START_MIN)
        tick(dialog, WIN_START)
        screenshot("options_general_changed")
        l, t, r, b = rect_of(dialog, NUM_CLIPS)
        click(((l + r) // 2, (t + b) // 2))
        xdotool("key", "End", "BackSpace", "BackSpace", "BackSpace")
        type_text("x2y5")  # only the digits are taken
        open_page(2)
        l, t, r, b = rect_of(dialog, SMTP_PASS)
        click(((l + r) // 2, (t + b) // 2))
        type_text(PASSWORD)
        screenshot("options_internet_password")
        before = stored_settings(self.app)
        click_control(dialog, 1)  # OK
        time.sleep(1)
        screenshot("options_after_ok")
        # Without a window manager Wine holds the program for up to 2 s after
        # hiding the dialog; OK's change is stored (in one savepoint) after that.
        wait_for(lambda: not window_exists(dialog["hwnd"]), what="the dialog to close")
        wait_for(lambda: stored_settings(self.app) != before, what="the Options to be stored")

        self.assertEqual(self.app.setting("StartMin"), "1")
        self.assertEqual(self.app.setting("WinStart"), "1")
        self.assertEqual(self.app.setting("NumClips"), "25")
        self.assertTrue(self.app.setting("smtppass").startswith("dpapi:"))
        entry = wait_for(run_entry, what="the run entry")  # written just after the store
        self.assertIn('"', entry)
        self.assertIn("stashling.exe", entry.lower())

        self.app.exit_through_tray()
        with open(self.app.store, "rb") as f:
            self.assertNotIn(PASSWORD.encode(), f.read())

        # Restarted: it starts minimised, as the option now says.
        self.app.start(wait_window=False)
        self.app.wait_started()
        time.sleep(1)
        self.assertFalse(any(w["visible"] for w in main_windows()))
        self.assertEqual(self.app.setting("NumClips"), "25")

    def test_a_password_that_does_not_unprotect_is_told_once_and_held_empty(self):
        # Protected bytes of another user or machine: base64, but no DPAPI blob of ours.
        self.app.prepare_store({"smtppass": "dpapi:AQIDBAUGBwgJCgsMDQ4PEA=="})
        self.app.start(wait_window=False)
        box = wait_for(message_boxes, what="the message about the password")[0]
        self.assertIn("SMTP password cannot be read", message_text(box))
        dismiss_message_box()
        self.app.wait_started()

        # Options confirmed: the settings load again, without a second message.
        tray_menu_click("Options ...")
        dialog = wait_for(options_dialog, what="the Options dialog")
        click_control(dialog, 1)  # OK
        # Gone, not only hidden: the settings load again once it is destroyed.
        wait_for(lambda: not window_exists(dialog["hwnd"]), what="the dialog to close")
        time.sleep(1)
        self.assertEqual(message_boxes(), [])
        # Nothing typed: the stored value is kept for its own user.
        self.assertEqual(self.app.setting("smtppass"), "dpapi:AQIDBAUGBwgJCgsMDQ4PEA==")

    def test_stored_fonts_and_link_colour_act_at_the_next_start(self):
        """The list and tree fonts and the link colour come from the settings:
        a bigger size gives taller rows, a red link colour red addresses; a
        font that is not installed falls back without harm."""
        self.app.add_clips([("second clip", "Text", b"{\\rtf1 x}", None, None)])
        con = sqlite3.connect(self.app.store)
        # On the row that is not selected: a selected row shows its own colours.
        con.execute("UPDATE CLIPDATA SET URL = 'http://example.com/a' "
                    "WHERE Name = 'Welcome to Stashling'")
        con.commit()
        con.close()

        def look(name):
            """Row and tree pitches, and the red pixels of the list."""
            self.app.start()
            self.app.wait_started()
            rows = wait_for(lambda: list_rows() if len(list_rows()) == 2 else None,
                            what="two rows")
            tree = [point for _, _, point, _ in tree_items()]
            _, (left, top, right, bottom) = control(LIST_ID)
            pixels = subprocess.run(["convert", screenshot(name), "-crop",
                                     f"{right - left}x{bottom - top}+{left}+{top}", "txt:-"],
                                    capture_output=True, text=True, check=True).stdout
            red = len(re.findall(r"\((2[0-5]\d),([0-5]?\d),([0-5]?\d)\)", pixels))
            self.app.exit_through_tray()
            return rows[1]["point"][1] - rows[0]["point"][1], tree[1][1] - tree[0][1], red

        before = look("options_fonts_as_they_start")
        con = sqlite3.connect(self.app.store)
        for name, value in {"SizeClipListFont": "20", "SizeCatFont": "20",
                            "ClipListFont": "DejaVu Sans", "CatFont": "No Such Font 123",
                            "URLColor": str(0x0000FF)}.items():  # COLORREF: red
            con.execute("DELETE FROM SETTINGS WHERE NAME = ?", (name,))
            con.execute("INSERT INTO SETTINGS VALUES (?, ?)", (name, value))
        con.commit()
        con.close()
        after = look("options_fonts_at_20_points_red_links")
        self.assertGreater(after[0], before[0] + 5, "list rows")
        self.assertGreater(after[1], before[1] + 5, "tree rows")
        self.assertEqual(before[2], 0, "red before")
        self.assertGreater(after[2], 10, "red link text")


if __name__ == "__main__":
    unittest.main()
