"""What a new user sees at the first start, with no layout stored: every column of
the clip list shows its texts whole in the list font in use, the window holds the
columns on the screen, and the category tree is never scrolled sideways."""

import subprocess
import unittest

from harness import (LIST_ID, TREE_ID, WINTOOL, Stashling, click, control, list_rows,
                     message_boxes, press_keys_in_main_window, reset_registry, run_wine,
                     screenshot, store_rows, tree_point, type_text, wait_for, xdotool)

# The list view's own autosize leaves 6 pixels on each side of a cell's text; a
# caption needs its margins and room for the sort arrow of a sorted column.
CELL_PADDING = 12
CAPTION_PADDING = 12 + 16
# The texts each column has to show whole: the worst case of what it holds.
WORST = {1: "99999999", 3: "Untitled - Notepad", 4: "Drop Files", 6: "CTRL-SHIFT-W"}
CAPTIONS = ["Name", "Size", "Date", "Window", "Type", "URL", "Hotkey"]
# As long as a category name can be, far wider than the tree's pane.
LONG_NAME = "Correspondence with the housing office"


def text_widths(list_hwnd, texts):
    return [int(v) for v in run_wine([WINTOOL, "lvwidths", list_hwnd] + list(texts))[1].split()]


def column_widths(list_hwnd):
    out = run_wine([WINTOOL, "sizes", list_hwnd])[1]
    return [int(v) for v in dict(f.split("=", 1) for f in out.split())["columns"].split(",")]


def tree_sideways():
    hwnd, _ = control(TREE_ID)
    return int(run_wine([WINTOOL, "tvsideways", hwnd])[1])


def screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                         check=True).stdout
    return tuple(int(v) for v in out.split())


class FirstLookTest(unittest.TestCase):
    def setUp(self):
        reset_registry()
        self.app = Stashling()
        self.addCleanup(self.app.cleanup)

    def test_columns_show_their_texts_whole_and_the_window_holds_them(self):
        for point_size in ("8", "12"):
            with self.subTest(list_font=point_size):
                self.app.cleanup()
                self.app = Stashling()
                if point_size != "8":
                    self.app.prepare_store({"SizeClipListFont": point_size})
                self.app.start()
                self.app.wait_started()
                main = self.app.wait_main_window()
                screenshot("first_look_%spt" % point_size)
                list_hwnd, list_rect = control(LIST_ID)
                widths = column_widths(list_hwnd)

                # The welcome clip's date shows with its time, whole.
                date = list_rows()[0]["cells"][2]
                self.assertRegex(date, r"\d:\d\d", "the Date cell holds a time")
                shown = dict(WORST)
                shown[2] = date
                for column, text in shown.items():
                    need = text_widths(list_hwnd, [text])[0] + CELL_PADDING
                    self.assertGreaterEqual(widths[column], need, (CAPTIONS[column], text))
                for column in shown:
                    need = text_widths(list_hwnd, [CAPTIONS[column]])[0] + CAPTION_PADDING
                    self.assertGreaterEqual(widths[column], need, CAPTIONS[column])
                # Names and addresses have no bound: their designed widths.
                self.assertEqual((widths[0], widths[5]), (200, 200))

                # Every column fits in the list, and the window on the screen.
                left, top, right, bottom = main["rect"]
                screen_width, screen_height = screen_size()
                self.assertGreaterEqual(list_rect[2] - list_rect[0], sum(widths[:7]))
                self.assertTrue(0 <= left and right <= screen_width, main["rect"])
                self.assertTrue(0 <= top and bottom <= screen_height, main["rect"])

                # What was shown is stored as it was, and the next start shows it again.
                self.app.exit_through_tray()
                saved = dict(store_rows(self.app.store, "SELECT NAME, VALUE FROM SETTINGS"))
                self.assertEqual([int(saved["Col%d" % i]) for i in range(7)], widths[:7])
                self.assertEqual(int(saved["Width"]), right - left)
                self.app.start()
                self.app.wait_started()
                self.assertEqual(column_widths(control(LIST_ID)[0]), widths)
                self.app.exit_through_tray()

    def test_tree_is_not_scrolled_sideways_by_a_long_category_name(self):
        self.app.start()
        self.app.wait_started()
        self.assertEqual(tree_sideways(), 0, "at the first start")
        click(tree_point("Stashling", 0))  # under the root, shown at once
        press_keys_in_main_window("ctrl+Insert")
        wait_for(lambda: [w for w in message_boxes() if w["title"] == "Category Edit"],
                 what="the category name dialog")
        type_text(LONG_NAME)
        xdotool("key", "Return")
        # The name's first key may go to the dialog before its box has the focus.
        made = wait_for(lambda: store_rows(
            self.app.store, "SELECT ROWID, CatName FROM CATEGORIES WHERE CatName LIKE ?",
            ("%" + LONG_NAME[2:],)), what="the new category")[0]
        # The default category is the one selected and shown at each start.
        # The long label's centre lies beyond the pane: click its first letters.
        _, tree = control(TREE_ID)
        click((tree[0] + 60, tree_point(made[1])[1]))
        press_keys_in_main_window("alt+c", "s")
        self.app.exit_through_tray()
        self.assertEqual(self.app.setting("DefCat40"), str(made[0]))

        self.app.start()
        self.app.wait_started()
        screenshot("first_look_long_category")
        self.assertEqual(tree_sideways(), 0, "after a restart")
        self.app.exit_through_tray()


if __name__ == "__main__":
    unittest.main()
