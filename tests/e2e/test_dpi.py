"""The program on a 150 % display (144 DPI): every size designed at 96 DPI
shows 1.5 times as large, and a stored layout, which is pixels already, is
applied as it was stored. Runs in its own copy of the test prefix, so the
other tests keep 96 DPI."""

import os
import shutil
import subprocess
import unittest

import harness
from harness import (LIST_ID, TREE_ID, WINESERVER, WINTOOL, Stashling, control, reset_registry,
                     run_wine, screenshot, store_rows)

DPI = 144
# Control ids: the main window's toolbar, status bar and viewer; the viewer's edit bar.
TOOLBAR_ID, STATUS_ID, VIEWER_ID, EDIT_BAR_ID = 100, 101, 105, 2


def scaled(designed):
    """A size designed at 96 DPI in pixels at the test's DPI, halves rounded up."""
    return (designed * DPI + 48) // 96


def sizes(hwnd):
    """What `wintool sizes` reports for a control, as a dict of text values."""
    out = run_wine([WINTOOL, "sizes", hwnd])[1]
    return dict(field.split("=", 1) for field in out.split())


def numbers(text):
    return [int(v) for v in text.split(",")]


def button_height(toolbar_hwnd):
    return int(sizes(toolbar_hwnd)["button"].split("x")[1])


def child(parent_hwnd, control_id):
    out = run_wine([WINTOOL, "child", parent_hwnd, str(control_id)])[1].split("\t")
    return out[0], tuple(int(v) for v in out[1].split(","))


def width(rect):
    return rect[2] - rect[0]


def height(rect):
    return rect[3] - rect[1]


FILTER_BOX_ID = 110  # above the clip list


class HighDpiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shared = os.environ["WINEPREFIX"]
        prefix = shared.rstrip("/") + f"-dpi{DPI}"
        shutil.rmtree(prefix, ignore_errors=True)
        subprocess.run(["cp", "-a", shared, prefix], check=True)
        os.environ["WINEPREFIX"] = prefix

        def put_back():
            # Ends only the processes of the copy, then the copy itself.
            subprocess.run([WINESERVER, "-k"], env=harness.wine_env(), check=False)
            os.environ["WINEPREFIX"] = shared
            shutil.rmtree(prefix, ignore_errors=True)

        cls.addClassCleanup(put_back)
        run_wine(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                  "REG_DWORD", "/d", str(DPI), "/f"])

    def setUp(self):
        reset_registry()
        self.app = Stashling()
        self.addCleanup(self.app.cleanup)

    def test_first_start_shows_the_designed_sizes_one_and_a_half_times(self):
        self.app.start()
        self.app.wait_started()
        main = self.app.wait_main_window()
        screenshot("main_window_144_dpi")

        # As high as designed; wide enough for the columns fitted to their texts.
        self.assertEqual(height(main["rect"]), scaled(480))
        self.assertGreaterEqual(width(main["rect"]), scaled(640))
        _, tree = control(TREE_ID)
        list_hwnd, clips = control(LIST_ID)
        toolbar_hwnd, toolbar = control(TOOLBAR_ID)
        self.assertEqual(width(tree), scaled(105))
        self.assertEqual(clips[0] - tree[2], scaled(4))  # the splitter
        # The viewer's top, below the list and the splitter, is 190 below the toolbar.
        self.assertEqual(clips[3] + scaled(4) - toolbar[3], scaled(190))

        clip_list = sizes(list_hwnd)
        self.assertEqual(int(clip_list["row"]), scaled(19))
        columns = numbers(clip_list["columns"])
        self.assertEqual((columns[0], columns[5], columns[7]), (scaled(200), scaled(200), 0))
        for shown, designed in zip(columns, (200, 50, 75, 100, 50, 200, 50)):
            self.assertGreaterEqual(shown, scaled(designed))
        # The padding beside the texts grows with the DPI too.
        date = run_wine([WINTOOL, "lvdump", list_hwnd, "1"])[1].split("\t")[5]
        date_width = int(run_wine([WINTOOL, "lvwidths", list_hwnd, date])[1])
        self.assertGreaterEqual(columns[2], date_width + scaled(12))
        # The icons are drawn for the size: no row shorter than them.
        self.assertGreaterEqual(int(sizes(control(TREE_ID)[0])["row"]), scaled(16))

        # The 24-pixel toolbar images, with their button padding of 6 or more.
        self.assertGreaterEqual(button_height(toolbar_hwnd), 24 + 6)
        viewer_hwnd, _ = control(VIEWER_ID)
        edit_bar_hwnd, edit_bar = child(viewer_hwnd, EDIT_BAR_ID)
        self.assertEqual(height(edit_bar), scaled(28))
        self.assertGreaterEqual(button_height(edit_bar_hwnd), 24 + 6)

        status_hwnd, status = control(STATUS_ID)
        self.assertEqual(numbers(sizes(status_hwnd)["parts"]),
                         [width(status) - scaled(400), width(status) - scaled(220), -1])

        # What is saved is what was shown, in pixels.
        self.app.exit_through_tray()
        saved = dict(store_rows(self.app.store, "SELECT NAME, VALUE FROM SETTINGS"))
        shown = {"Width": width(main["rect"]), "Height": scaled(480), "VSplit": scaled(105),
                 "HSplit": scaled(190) - scaled(4), "Col0": scaled(200), "Col2": columns[2]}
        for name, value in shown.items():
            self.assertEqual(saved.get(name), str(value), name)

    def test_a_stored_layout_is_applied_as_stored(self):
        stored = {"Width": 700, "Height": 500, "Top": 10, "Left": 20, "VSplit": 150,
                  "HSplit": 200, "Col0": 210, "Col1": 60}
        self.app.prepare_store({name: str(value) for name, value in stored.items()})
        self.app.start()
        self.app.wait_started()
        main = self.app.wait_main_window()

        self.assertEqual(main["rect"], (20, 10, 20 + 700, 10 + 500))
        _, tree = control(TREE_ID)
        list_hwnd, clips = control(LIST_ID)
        _, box = control(FILTER_BOX_ID)
        self.assertEqual(width(tree), 150)
        # The list's pane, the filter box at its head, is as high as stored.
        self.assertEqual(box[3], clips[1])
        self.assertEqual(clips[3] - box[1], 200)
        self.assertEqual(numbers(sizes(list_hwnd)["columns"])[:3], [210, 60, scaled(75)])


if __name__ == "__main__":
    unittest.main()
