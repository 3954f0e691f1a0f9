"""Options > Advanced > data folder, chosen through the folder browser as a user
does: a folder that already holds another clip store is switched to, and from
then on the window shows that store and writes only what the user does to it;
the store left behind keeps every clip as it was."""

import hashlib
import os
import shutil
import sqlite3
import subprocess
import time
import unittest

from harness import (WINTOOL, Stashling, click, clips, copy_text, dismiss_message_box, give_focus,
                     list_row, list_rows, main_windows, message_boxes, message_text, payload,
                     read_registry, read_store, reset_registry, run_wine, screenshot, status_texts,
                     stop_copiers, tray_menu_click, tree_items, tree_point, type_text, wait_for,
                     window_exists, windows, xdotool)
from test_options import TABS, TAB_OFFSETS, click_control, options_dialog, rect_of
from test_viewer import EDITOR_ID, viewer_control

DATA_BROWSE = 156  # the "..." button of the Advanced page
PICTURE = subprocess.run(["convert", "-size", "110x110", "xc:blue", "bmp3:-"],
                         capture_output=True, check=True).stdout


def tables(path):
    """Every row of the store's own tables, by table (the search index, made
    from them, aside). Payloads are keyed by their clip, as a write-back gives
    the payload a new row."""
    def work(con):
        con.text_factory = bytes
        return {name: con.execute(f"SELECT {'' if name == 'BLOBS' else 'rowid, '}* FROM {name} "
                                  f"ORDER BY {'ClipID' if name == 'BLOBS' else 'rowid'}").fetchall()
                for name in ("SETTINGS", "CATEGORIES", "CLIPDATA", "BLOBS", "RULES", "CATS")}
    return read_store(path, work)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def browser_dialog():
    found = [w for w in windows() if w["cls"] == "#32770" and w["title"] == "Browse for Folder"
             and w["visible"]]
    return found[0] if found else None


BROWSER_TREE = 0x3741  # the folder tree of the system's folder browser


def shown_folders(tree):
    """The folder tree's items a user can reach with the arrow keys, in their
    order: (depth, name, selected) of every item whose parents are all open."""
    items, open_at = [], []
    for line in run_wine([WINTOOL, "tvdump", tree])[1].splitlines():
        depth, name, _point, selected, expanded = line.split("\t")
        depth = int(depth)
        del open_at[depth:]
        if all(open_at):
            items.append((depth, name, selected == "1"))
        open_at.append(expanded == "1")
    return items


def browse_to(tree, steps):
    """Selects the folder of the path `steps` (the drive's item first) with the
    arrow keys, opening each folder on the way, as a user does."""
    parent = None
    for n, step in enumerate(steps):
        def target():
            items = shown_folders(tree)
            start, depth = (0, None) if parent is None else parent
            for i in range(start, len(items)):
                if depth is not None and i > start and items[i][0] <= depth:
                    break
                if (depth is None or items[i][0] == depth + 1) and step(items[i][1]):
                    return items, i
            return None
        items, index = wait_for(target, timeout=10, what=f"step {n} of the path in the browser")
        selected = next(i for i, item in enumerate(items) if item[2])
        if index != selected:
            xdotool("key", "--delay", "30", *(["Down" if index > selected else "Up"] *
                                              abs(index - selected)))
        wait_for(lambda: shown_folders(tree)[index][2], timeout=5, what=f"step {n} selected")
        parent = (index, items[index][0])
        if n + 1 < len(steps):
            xdotool("key", "Right")  # opens the folder


def choose_data_folder(folder):
    """Opens Options on its Advanced page, picks `folder` in the folder browser
    from the drive down, and confirms with OK."""
    tray_menu_click("Options ...")
    dialog = wait_for(options_dialog, what="the Options dialog")
    give_focus("Options", dialog["hwnd"])
    left, top, _, _ = rect_of(dialog, TABS)
    click((left + TAB_OFFSETS[3], top + 10))
    time.sleep(0.5)
    l, t, r, b = rect_of(dialog, DATA_BROWSE)
    click(((l + r) // 2, (t + b) // 2))
    browser = wait_for(browser_dialog, what="the folder browser")
    give_focus("Browse for Folder", browser["hwnd"])
    tree = run_wine([WINTOOL, "child", browser["hwnd"], str(BROWSER_TREE)])[1].split("\t")[0]
    names = os.path.realpath(folder).strip("/").split("/")
    browse_to(tree, [lambda name: "(Z:)" in name] +
              [lambda name, wanted=wanted: name == wanted for wanted in names])
    screenshot("data_location_browser")
    xdotool("key", "Return")
    wait_for(lambda: not window_exists(browser["hwnd"]), what="the folder browser to close")
    click_control(dialog, 1)  # OK
    return dialog


def control_centre(window, control_id):
    rect = run_wine([WINTOOL, "child", window["hwnd"], str(control_id)])[1].split("\t")[1]
    left, top, right, bottom = (int(v) for v in rect.split(","))
    return (left + right) // 2, (top + bottom) // 2


def windows_path(folder):
    return "Z:" + os.path.realpath(folder).replace("/", "\\")


class DataLocationTest(unittest.TestCase):
    def setUp(self):
        reset_registry()
        self.app = Stashling()
        self.app.prepare_store({"StartMin": "0"})
        self.app.add_clips([("alpha", "Text", b"alpha words", "", 0),
                            ("beta", "Text", b"beta words", "", 0)])
        self.other_folder = os.path.join(self.app.folder, "other")
        os.mkdir(self.other_folder)
        self.other_store = os.path.join(self.other_folder, "stashling.db3")

    def tearDown(self):
        stop_copiers()
        self.app.cleanup()
        reset_registry()

    def make_other_store(self, rows, default_empty=False):
        """The other store, made and used by the program once, so that it holds
        what the program writes into a store it opens. Its categories come
        first, so its ids are not those of the store in use; `rows` are clips
        of its default category "B Inbox", or of "Only in B" when the default
        is to be empty."""
        other = Stashling()
        con = sqlite3.connect(other.store)
        con.execute("CREATE TABLE CATEGORIES (ParentID INT64,CatName TEXT,PurgeOpts TEXT)")
        con.executemany("INSERT INTO CATEGORIES VALUES (0, ?, NULL)",
                        [("B Inbox",), ("Only in B",)])
        con.commit()
        con.close()
        other.prepare_store({"StartMin": "0"})
        other.add_clips(rows)
        if default_empty:
            con = sqlite3.connect(other.store)
            con.execute("UPDATE CLIPDATA SET CatID = "
                        "(SELECT rowid FROM CATEGORIES WHERE CatName = 'Only in B')")
            con.commit()
            con.close()
        shutil.copy(other.store, self.other_store)
        other.cleanup()
        self.app.start()

    def switch(self):
        """Chooses the other folder and answers Yes to using its store."""
        choose_data_folder(self.other_folder)
        box = wait_for(message_boxes, what="the question")[0]
        self.assertIn(windows_path(self.other_folder) + " already holds a clip store",
                      message_text(box))
        click(control_centre(box, 6))  # Yes (IDYES)
        wait_for(lambda: not window_exists(box["hwnd"]), what="the question to close")

    def list_names(self):
        return [r["cells"][0] for r in list_rows()]

    def test_a_folder_with_another_store_shows_that_store_and_nothing_reaches_either(self):
        self.make_other_store([("picture", "Bitmap", PICTURE, "", 0),
                               ("gamma", "Text", b"gamma words", "", 0),
                               ("delta", "Text", b"delta words", "", 0)])
        click(list_row("alpha")["point"])  # its text is in the viewer
        time.sleep(0.5)
        before = tables(self.app.store)
        other_before = tables(self.other_store)
        other_digest = digest(self.other_store)
        picture_id = next(r[0] for r in other_before["CLIPDATA"] if r[2] == b"picture")
        alpha_id = next(r[0] for r in before["CLIPDATA"] if r[2] == b"alpha")
        self.assertEqual(picture_id, alpha_id, "the same id in both stores")

        self.switch()
        # The tree, its default category and the list are the other store's.
        wait_for(lambda: self.list_names() == ["delta", "gamma", "picture",
                                               "Welcome to Stashling"],
                 timeout=10, what="the other store's clips in the list")
        self.assertIn("Only in B", [item[1] for item in tree_items()])
        self.assertEqual([item[1] for item in tree_items() if item[3]], ["B Inbox"])
        self.assertIn("B Inbox - 4 items", [t.strip() for t in status_texts()])
        screenshot("data_location_switched")
        self.assertEqual(digest(self.other_store), other_digest,
                         "the switch itself writes nothing into the other store")

        # What the user types goes into the clip the viewer shows: the newest
        # of the other store's default category.
        click(viewer_control(EDITOR_ID))
        xdotool("key", "ctrl+End")
        type_text(" typed in B")
        click(tree_point("Only in B"))
        delta_id = next(r[0] for r in other_before["CLIPDATA"] if r[2] == b"delta")
        wait_for(lambda: b"typed in B" in (payload(self.other_store, delta_id) or b""),
                 what="the edit in the other store")
        self.assertIn(b"delta words typed in B", payload(self.other_store, delta_id))

        # Nothing else changed in the other store: only the typed clip's
        # payload and size.
        after = tables(self.other_store)
        for name, rows in other_before.items():
            if name == "CLIPDATA":
                self.assertEqual([r for r in after[name] if r[0] != delta_id],
                                 [r for r in rows if r[0] != delta_id])
                edited = next(r for r in after[name] if r[0] == delta_id)
                old = next(r for r in rows if r[0] == delta_id)
                self.assertEqual(edited[:3] + edited[4:], old[:3] + old[4:])
            elif name == "BLOBS":
                self.assertEqual([r for r in after[name] if r[0] != delta_id],
                                 [r for r in rows if r[0] != delta_id])
            else:
                self.assertEqual(after[name], rows, name)
        # The store left behind holds every clip, category and tree as it did,
        # and every setting; the confirmed dialog adds the options it writes
        # that the store never held ("ImageScale").
        left_behind = tables(self.app.store)
        self.assertLessEqual(set(before.pop("SETTINGS")), set(left_behind.pop("SETTINGS")))
        self.assertEqual(left_behind, before)

    def test_an_empty_default_category_there_leaves_the_viewer_holding_no_clip(self):
        self.make_other_store([("picture", "Bitmap", PICTURE, "", 0)], default_empty=True)
        click(list_row("alpha")["point"])
        time.sleep(0.5)
        other_digest = digest(self.other_store)
        self.switch()
        wait_for(lambda: "B Inbox - 0 items" in [t.strip() for t in status_texts()],
                 timeout=10, what="the other store's empty default category")
        self.assertEqual(list_rows(), [])
        # The editor shows no clip: what is typed there goes nowhere.
        click(viewer_control(EDITOR_ID))
        type_text("typed into no clip")
        click(tree_point("Only in B"))
        wait_for(lambda: self.list_names() == ["picture", "Welcome to Stashling"],
                 what="the other category's clips")
        time.sleep(1)
        self.assertEqual(digest(self.other_store), other_digest)
        alpha = next(c for c in clips(self.app.store) if c["Name"] == "alpha")
        self.assertEqual(payload(self.app.store, alpha["ROWID"]), b"alpha words")

    def test_a_file_there_that_is_no_store_is_told_and_the_store_in_use_stays(self):
        junk = os.urandom(65536)
        with open(self.other_store, "wb") as f:
            f.write(junk)
        self.app.start()
        self.switch()
        box = wait_for(message_boxes, what="the warning")[0]
        self.assertIn(windows_path(self.other_store) + " cannot be used as a clip store",
                      message_text(box))
        self.assertIn("The current clip store stays in use.", message_text(box))
        dismiss_message_box()
        with open(self.other_store, "rb") as f:
            self.assertEqual(f.read(), junk)
        self.assertIsNone(read_registry("DataDir"), "the folder is not remembered")
        # The window still works on the store in use.
        click(list_row("alpha")["point"])
        click(viewer_control(EDITOR_ID))
        xdotool("key", "ctrl+End")
        type_text(" still here")
        click(list_row("beta")["point"])
        alpha = next(c for c in clips(self.app.store) if c["Name"] == "alpha")
        wait_for(lambda: b"alpha words still here" in payload(self.app.store, alpha["ROWID"]),
                 what="the edit in the store in use")

    def test_copies_waiting_for_the_store_in_use_keep_it_in_use(self):
        self.make_other_store([("picture", "Bitmap", PICTURE, "", 0)])
        other_digest = digest(self.other_store)
        tray_menu_click("Hide Stashling")
        wait_for(lambda: not any(w["visible"] for w in main_windows()), what="hiding")
        # The store in use refuses new clips with an error of its own: the
        # copy waits for it, with the category id it was filed under there.
        con = sqlite3.connect(self.app.store, isolation_level=None)
        con.execute("CREATE TRIGGER refuse BEFORE INSERT ON CLIPDATA "
                    "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
        try:
            copy_text("copied before the switch")
            wait_for(message_boxes, what="the store's error")
            dismiss_message_box()
            self.switch()
            box = wait_for(message_boxes, what="the warning")[0]
            self.assertIn("1 clip waiting: refused by the test.", message_text(box))
            self.assertIn("the current clip store, which stays in use", message_text(box))
            dismiss_message_box()
        finally:
            con.execute("DROP TRIGGER refuse")
            con.close()
        self.assertIsNone(read_registry("DataDir"), "the folder is not remembered")
        wait_for(lambda: [c["Name"] for c in clips(self.app.store)][-1:] ==
                 ["copied before the switch"], what="the waiting copy in the store in use")
        self.assertEqual(digest(self.other_store), other_digest)


if __name__ == "__main__":
    unittest.main()
