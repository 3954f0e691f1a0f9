"""The program's start, single instance, tray, close and backups, seen from
outside: windows on screen, the store file and the registry."""

import os
import subprocess
import time
import unittest

from harness import (WINTOOL, Stashling, click_tray_icon, control, dismiss_message_box,
                     main_windows, message_boxes, message_text, press_keys_in_main_window,
                     read_registry, reset_registry, run_wine, screenshot, status_texts,
                     store_rows, tray_menu_click, wait_for, wine_path_to_unix, xdotool)

TOOLBAR_ID = 100

FIRST_START_SETTINGS = {
    "NumClips": "10", "NumBaks": "3", "DblClick": "1", "CommentSize": "10", "DefSize": "10",
    "SizeClipListFont": "8", "SizeCatFont": "8", "StartMin": "0", "WinStart": "0",
    "CloseButton": "1", "CommentFont": "Arial", "DefFont": "Arial", "ClipListFont": "Arial",
    "CatFont": "Arial", "SaveWhen": "1", "URLLaunch": "0", "URLColor": "16711680",
    "CacheSize": "100", "DirectPaste": "0", "CaptureOff": "0",
}
# A first start keeps the designed height, tree and unbounded columns; the other
# columns and the width fit what they show (test_first_look).
LAYOUT_DEFAULTS = {"Height": "480", "VSplit": "105", "Col0": "200", "Col5": "200"}


def settings(db):
    return dict(store_rows(db, "SELECT NAME, VALUE FROM SETTINGS"))


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class LifecycleTest(unittest.TestCase):
    def setUp(self):
        reset_registry()
        self.app = Stashling()

    def tearDown(self):
        self.app.cleanup()

    def test_first_start_creates_the_store_and_exit_saves_the_layout(self):
        self.app.start()
        self.app.wait_started()
        screenshot("main_window_first_start")

        # The six tables, and apart from them the search index's own.
        tables = [r[0] for r in store_rows(
            self.app.store, "SELECT name FROM sqlite_master WHERE type='table' "
                            "AND name NOT LIKE 'CLIPSEARCH%' ORDER BY rowid")]
        self.assertEqual(tables, ["CATEGORIES", "CLIPDATA", "BLOBS", "RULES", "CATS", "SETTINGS"])
        self.assertEqual(store_rows(
            self.app.store, "SELECT COUNT(*) FROM sqlite_master WHERE name='CLIPSEARCH'"), [(1,)])
        # The defaults, and the ids of the default category and Trash made now.
        categories = dict(store_rows(self.app.store, "SELECT CatName, ROWID FROM CATEGORIES"))
        self.assertEqual(settings(self.app.store),
                         dict(FIRST_START_SETTINGS, DefCat40=str(categories["Stashling"]),
                              TrashCat40=str(categories["Trash"])))
        # A portable installation leaves the registry alone.
        self.assertIsNone(read_registry("DataDir"))

        shown = main_windows()[0]["rect"]
        self.app.exit_through_tray()
        saved = settings(self.app.store)
        self.assertEqual(saved.get("Width"), str(shown[2] - shown[0]))
        for name, value in LAYOUT_DEFAULTS.items():
            self.assertEqual(saved.get(name), value, name)
        for name in ("Top", "Left", "HSplit"):
            self.assertRegex(saved.get(name, ""), r"^-?\d+$", name)
        # "Backup" is off by default: no backup folder.
        self.assertFalse(os.path.exists(os.path.join(self.app.folder, "Backups")))

    def test_a_toolbar_hint_shows_only_while_the_pointer_is_on_its_button(self):
        self.app.prepare_store({})
        self.app.start()
        self.app.wait_started()
        _, (left, top, right, bottom) = control(TOOLBAR_ID)
        middle = (top + bottom) // 2
        hint = lambda: status_texts()[0]
        # On the first button, then along the bar past the last one to its
        # empty end, then off the bar onto the list.
        for x, y, shown in [(left + 12, middle, "Enter a new clip by hand"),
                            (right - 10, middle, ""),
                            (left + 12, middle, "Enter a new clip by hand"),
                            (left + 12, bottom + 120, "")]:
            if shown == "":
                # The way there passes every button, as a hand does.
                start = left + 12
                for step in range(start, x, 20):
                    xdotool("mousemove", step, middle)
                    time.sleep(0.05)
            xdotool("mousemove", x, y)
            wait_for(lambda: hint() == shown, what=f"the hint {shown!r} at {x},{y}")
        screenshot("toolbar_hint_gone")

    def test_second_instance_brings_the_first_to_the_front_and_ends(self):
        self.app.start()
        self.app.wait_started()
        tray_menu_click("Hide Stashling")
        wait_for(lambda: not any(w["visible"] for w in main_windows()), what="hiding to the tray")

        second = subprocess.run(["/usr/lib/wine/wine64", self.app.exe, "-LOCAL"],
                                cwd=self.app.folder, capture_output=True, timeout=60)
        self.assertEqual(second.returncode, 0)
        wait_for(lambda: any(w["visible"] for w in main_windows()), what="the first instance to show")
        self.assertEqual(len(main_windows()), 1)
        self.assertTrue(self.app.running())
        self.app.exit_through_tray()

    def test_exit_with_backup_on_makes_a_consistent_copy(self):
        self.app.prepare_store({"Backup": "1", "NumBaks": "2"})
        self.app.start()
        self.app.wait_started()
        self.app.exit_through_tray()

        backups = os.path.join(self.app.folder, "Backups")
        stamps = os.listdir(backups)
        self.assertEqual(len(stamps), 1)
        self.assertRegex(stamps[0], r"^\d{14}$")
        copy = os.path.join(backups, stamps[0], "stashling.db3")
        self.assertEqual(store_rows(copy, "PRAGMA integrity_check"), [("ok",)])
        self.assertEqual(settings(self.app.store)["BakFiles"], "\\Backups\\" + stamps[0] + "\r\n")
        # The copy holds the store as it was: the defaults of the first start.
        self.assertEqual(settings(copy)["NumClips"], "10")

    def test_backup_command_reports_where_the_copy_went(self):
        self.app.start()
        self.app.wait_started()
        press_keys_in_main_window("alt+f", "b")
        box = wait_for(message_boxes, what="the backup message")[0]
        stamps = os.listdir(os.path.join(self.app.folder, "Backups"))
        self.assertEqual(len(stamps), 1)
        folder = run_wine(["winepath", "-w", self.app.folder])[1].strip()
        self.assertEqual(message_text(box),
                         "Database Files Backed Up to " + folder + "\\Backups\\" + stamps[0])
        dismiss_message_box()
        self.app.exit_through_tray()

    def test_store_in_the_application_data_folder_when_not_portable(self):
        self.app.local = False
        self.app.start()
        self.app.wait_started()
        data_dir = read_registry("DataDir")
        self.assertIsNotNone(data_dir)
        self.assertTrue(data_dir.lower().endswith("\\appdata\\roaming\\stashling"), data_dir)
        store = os.path.join(wine_path_to_unix(data_dir), "stashling.db3")
        self.assertTrue(os.path.exists(store))
        self.assertFalse(os.path.exists(self.app.store))
        shown = main_windows()[0]["rect"]
        self.app.exit_through_tray()
        self.assertEqual(settings(store)["Width"], str(shown[2] - shown[0]))

    def test_file_that_is_not_a_database_is_reported_and_left_alone(self):
        junk = b"these are not the bytes of a database\n" * 200
        with open(self.app.store, "wb") as f:
            f.write(junk)
        self.app.start(wait_window=False)
        box = wait_for(message_boxes, what="the error message")[0]
        self.assertEqual(box["title"], "Stashling")
        screenshot("not_a_database_message")
        # Cancel: the file is left as it is (the other answers set it aside).
        run_wine([WINTOOL, "press", box["hwnd"], "2"])
        wait_for(lambda: not message_boxes(), what="the message to close")
        self.app.wait_main_window()
        self.app.exit_through_tray()
        self.assertEqual(file_bytes(self.app.store), junk)

    def test_layout_value_that_is_not_a_number_is_reported_and_start_goes_on(self):
        self.app.prepare_store(dict(FIRST_START_SETTINGS, Width="wide"))
        before = settings(self.app.store)
        self.app.start(wait_window=False)
        wait_for(message_boxes, what="the conversion error")
        screenshot("layout_conversion_error")
        self.assertEqual(settings(self.app.store), before)
        dismiss_message_box()
        window = self.app.wait_main_window()
        self.assertLess(window["rect"][0], 1280, "the window opens on screen")
        self.app.exit_through_tray()

    def test_start_minimised_shows_only_the_tray_icon_until_clicked(self):
        self.app.prepare_store({"StartMin": "1", "Left": "5000", "Top": "40"})
        self.app.start(wait_window=False)
        self.app.wait_started()
        time.sleep(1)
        self.assertFalse(any(w["visible"] for w in main_windows()))

        click_tray_icon()
        window = self.app.wait_main_window()
        # A left edge beyond the screen comes back at 200.
        self.assertEqual(window["rect"][0], 200)
        self.assertEqual(window["rect"][1], 40)
        self.app.exit_through_tray()

    def test_close_box_and_minimise_hide_to_the_tray(self):
        self.app.start()
        self.app.wait_started()
        for command in ("close", "minimize"):
            hwnd = self.app.wait_main_window()["hwnd"]
            run_wine([WINTOOL, "syscommand", hwnd, command])
            wait_for(lambda: not any(w["visible"] for w in main_windows()), what="hiding")
            self.assertTrue(self.app.running())
            click_tray_icon()
            self.app.wait_main_window()
        self.app.exit_through_tray()

    def test_close_box_exits_when_close_button_is_off(self):
        self.app.prepare_store({"CloseButton": "0"})
        self.app.start()
        self.app.wait_started()
        main = self.app.wait_main_window()
        run_wine([WINTOOL, "syscommand", main["hwnd"], "close"])
        self.app.wait_exit()
        self.assertEqual(settings(self.app.store)["Width"], str(main["rect"][2] - main["rect"][0]))


if __name__ == "__main__":
    unittest.main()
