"""What the viewer shows follows the clip list's selection in the real
program: after a category change, Alt+Up and Alt+Down, a search, the filter,
a delete, a move and a restart it shows the selected clip, or nothing when
no row is selected, and its Comments tab holds that clip's comments. A
click on the highlighted category lists it again after a search, and a new
category is made visible and selected under a collapsed parent."""

import sqlite3
import subprocess
import unittest

from harness import (WINTOOL, Stashling, click, drag, list_rows, main_windows, message_boxes,
                     press_keys_in_main_window, run_wine, screenshot, tree_items, tree_point,
                     type_text, wait_for, xdotool)
from test_paste import press_with_alt
from test_search import FIND_NOW, RB_COMMENTS, child, focus_window, visible_window

VIEWER_ID, EDITOR_ID, COMMENTS_ID, IMAGE_ID, COMMENTS_UNWRAPPED_ID = 105, 6, 7, 8, 9


def bmp_picture():
    return subprocess.run(["convert", "-size", "60x40", "xc:red", "bmp3:-"],
                          capture_output=True, check=True).stdout


# name: (type, text shown in the editor, comments); the picture shows no text.
CLIPS = {
    "pic": ("Bitmap", None, "pic note"),
    "alpha": ("Text", "alpha text", "alpha note"),
    "beta": ("Text", "beta text", "beta note"),
    "gamma": ("Text", "gamma text", ""),
}


ANY_TEXT = object()


def matches(shown, want):
    if want[0] is ANY_TEXT:
        return bool(shown[0]) and shown[1:] == want[1:]
    return shown == want


class ShownClipTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()
        self.app.prepare_store({"StartMin": "0"})
        self.app.add_clips([(name, kind, bmp_picture() if kind == "Bitmap" else text.encode(),
                             "", 0) for name, (kind, text, _) in CLIPS.items()])
        con = sqlite3.connect(self.app.store)
        for name, (_, _, notes) in CLIPS.items():
            con.execute("UPDATE CLIPDATA SET Notes = ? WHERE Name = ?", (notes, name))
        con.commit()
        con.close()
        self.app.start()
        self.app.wait_started()

    def tearDown(self):
        self.app.cleanup()

    def panel(self):
        main = wait_for(lambda: [w for w in main_windows() if w["visible"]],
                        what="the main window")[0]
        return child(main["hwnd"], VIEWER_ID)[0]

    def viewer(self):
        """What the viewer shows: (editor text or None when hidden, picture shown,
        comments text or None when hidden)."""
        panel = self.panel()
        editor, _, editor_shown = child(panel, EDITOR_ID)
        text = run_wine([WINTOOL, "textsel", editor])[1].rstrip("\r\n").split("\t", 2)[2]
        picture = child(panel, IMAGE_ID)[2]
        comments = None
        for memo_id in (COMMENTS_ID, COMMENTS_UNWRAPPED_ID):
            memo, _, shown = child(panel, memo_id)
            if shown:
                comments = run_wine([WINTOOL, "textsel", memo])[1].rstrip("\r\n").split("\t", 2)[2]
        return (text.replace("\\r", "").replace("\\n", "") if editor_shown else None,
                picture, comments)

    def expected(self, comments_tab=False):
        """What the viewer must show for the list's selection."""
        selected = [r["cells"][0] for r in list_rows() if r["selected"]]
        if not selected:
            return (None, False, "") if comments_tab else ("", False, None)
        # Another clip (the welcome clip) shows some text.
        kind, text, notes = CLIPS.get(selected[0], ("Text", ANY_TEXT, ""))
        if comments_tab:
            return (None, False, notes)
        if kind == "Bitmap":
            return (None, True, None)
        return (text, False, None)

    def assertShown(self, step, comments_tab=False):
        want = self.expected(comments_tab)
        try:
            wait_for(lambda: matches(self.viewer(), want), timeout=5, what=step)
        except AssertionError:
            shot = screenshot("shown-" + step.replace(" ", "-"))
            self.fail(f"after {step}: the viewer shows {self.viewer()}, the selection "
                      f"wants {want} ({shot})")

    def row(self, name):
        return next(r for r in list_rows() if r["cells"][0] == name)

    def search(self, text, *buttons):
        press_keys_in_main_window("ctrl+shift+f")
        dialog = wait_for(lambda: visible_window("Find"), what="the Find dialog")
        focus_window("Find")
        type_text(text)
        for button in buttons:
            click(child(dialog["hwnd"], button)[1])
        click(child(dialog["hwnd"], FIND_NOW)[1])
        wait_for(lambda: not visible_window("Find"), what="the dialog to close")

    def test_the_viewer_follows_the_selection_through_every_change(self):
        names = lambda: [r["cells"][0] for r in list_rows()]
        steps = [
            ("the start", lambda: None),
            ("a click on a picture", lambda: click(self.row("pic")["point"])),
            ("a change to Trash", lambda: click(tree_point("Trash"))),
            ("a change back", lambda: click(tree_point("Stashling", 1))),
            ("a click on a text", lambda: click(self.row("beta")["point"])),
            ("Alt+Down", lambda: press_with_alt("Down")),
            ("Alt+Up", lambda: press_with_alt("Up")),
            ("a search", lambda: self.search("gamma")),
            # The category is still highlighted: a click on it lists it again.
            ("a click on the highlighted category",
             lambda: (click(tree_point("Stashling", 1)),
                      wait_for(lambda: "alpha" in names(), what="the category listed again"))),
            ("a click before the filter", lambda: click(self.row("alpha")["point"])),
            ("the filter", lambda: (press_keys_in_main_window("ctrl+e"), type_text("gam"),
                                    wait_for(lambda: names() == ["gamma"], what="the filter"))),
            ("Down into the filtered list", lambda: xdotool("key", "Down")),
            ("Esc in the list's filter", lambda: (press_keys_in_main_window("ctrl+e"),
                                                  xdotool("key", "Escape"),
                                                  wait_for(lambda: "alpha" in names(),
                                                           what="the category back"))),
            ("a click on the picture again", lambda: click(self.row("pic")["point"])),
            ("a delete", lambda: press_keys_in_main_window("Delete")),
            ("a move to Trash", lambda: drag(self.row("gamma")["point"], tree_point("Trash"))),
        ]
        for step, action in steps:
            action()
            self.assertShown(step)
        screenshot("shown-after-the-steps")

        # A comments search leaves the viewer on Comments: each clip chosen
        # then shows its own comments there.
        self.search("note", RB_COMMENTS)
        self.assertShown("a comments search", comments_tab=True)
        for name in ("alpha", "beta"):
            click(self.row(name)["point"])
            self.assertShown("a click on " + name + " in the hits", comments_tab=True)
        press_keys_in_main_window("ctrl+t")
        self.assertShown("Ctrl+T")

        click(tree_point("Stashling", 1))
        click(self.row("alpha")["point"])
        self.app.exit_through_tray()
        self.app.start()
        self.app.wait_started()
        self.assertShown("a restart")

    def test_a_new_category_is_shown_and_selected_under_a_collapsed_parent(self):
        def shown(name):
            return next(i[2] for i in tree_items() if i[1] == name) != (-1, -1)

        # The default category gets a child, then is collapsed.
        for name in ("Inner", "Work"):
            click(tree_point("Stashling", 1))
            press_keys_in_main_window("ctrl+Insert")
            wait_for(lambda: [w for w in message_boxes() if w["title"] == "Category Edit"],
                     what="the category name dialog")
            type_text(name)
            xdotool("key", "Return")
            wait_for(lambda: name in [i[1] for i in tree_items()], what=name + " in the tree")
            self.assertTrue(shown(name), name + " is not in view")
            self.assertEqual([i[1] for i in tree_items() if i[3]], [name],
                             "the new category is selected")
            if name == "Inner":
                click(tree_point("Stashling", 1))
                xdotool("key", "Left")  # collapses the default category
                wait_for(lambda: not shown("Inner"), what="the default category collapsed")
        self.assertTrue(shown("Inner"), "the parent is expanded again")
        self.assertEqual({n: d for d, n, _, _ in tree_items()}["Work"], 2)
        screenshot("shown-new-category")
        self.assertEqual(list_rows(), [], "the new category's empty list is shown")

if __name__ == "__main__":
    unittest.main()
