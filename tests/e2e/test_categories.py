"""The category tree and the clip list, used with the mouse and keyboard,
checked on screen and in the store file."""

import unittest

from harness import (Stashling, click, clips, copy_text, drag, list_rows, message_boxes,
                     message_text, press_keys_in_main_window, screenshot, status_texts,
                     store_rows, stop_copiers, tree_items, tree_point, type_text, wait_for,
                     xdotool)


def categories(db):
    return {name: (rowid, parent) for rowid, parent, name in
            store_rows(db, "SELECT ROWID, ParentID, CatName FROM CATEGORIES")}


class CategoryTreeTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()

    def tearDown(self):
        stop_copiers()
        self.app.cleanup()

    def new_category(self, parent, name):
        click(tree_point(parent))
        press_keys_in_main_window("ctrl+Insert")
        box = wait_for(lambda: [w for w in message_boxes() if w["title"] == "Category Edit"],
                       what="the category name dialog")
        self.assertTrue(box)
        type_text(name)
        xdotool("key", "Return")
        wait_for(lambda: name in categories(self.app.store), what="the new category row")

    def test_first_start_tree_and_welcome_clip(self):
        self.app.start()
        self.app.wait_started()
        shape = [(depth, name) for depth, name, _, _ in tree_items()]
        self.assertEqual(shape, [(0, "Stashling"), (1, "Stashling"), (1, "Trash")])
        rows = categories(self.app.store)
        self.assertEqual(set(rows), {"Stashling", "Trash"})
        self.assertEqual(self.app.setting("DefCat40"), str(rows["Stashling"][0]))
        self.assertEqual(self.app.setting("TrashCat40"), str(rows["Trash"][0]))
        welcome = clips(self.app.store)
        self.assertEqual([(c["Name"], c["CatID"]) for c in welcome],
                         [("Welcome to Stashling", rows["Stashling"][0])])
        self.assertEqual([r["cells"][0] for r in list_rows()], ["Welcome to Stashling"])
        screenshot("first_start_tree")

    def test_create_move_and_delete_categories(self):
        self.app.start()
        self.app.wait_started()
        odd = "It's \"odd\"; DROP TABLE x"
        self.new_category("Stashling", odd)
        self.new_category("Stashling", "Inner")
        rows = categories(self.app.store)
        self.assertEqual(rows[odd][1], 0)

        # Inner goes below the odd one.
        drag(tree_point("Inner"), tree_point(odd))
        wait_for(lambda: categories(self.app.store)["Inner"][1] == rows[odd][0],
                 what="the move in the store")
        depths = {name: depth for depth, name, _, _ in tree_items()}
        self.assertEqual((depths[odd], depths["Inner"]), (1, 2))
        # Not onto its own child, not onto Trash.
        drag(tree_point(odd), tree_point("Inner"))
        drag(tree_point(odd), tree_point("Trash"))
        self.assertEqual(categories(self.app.store)[odd][1], 0)
        screenshot("tree_after_move")

        # Deleting it takes the category below it along.
        click(tree_point(odd))
        press_keys_in_main_window("ctrl+Delete")
        wait_for(lambda: odd not in categories(self.app.store), what="the delete")
        self.assertNotIn("Inner", categories(self.app.store))
        self.assertEqual([n for _, n, _, _ in tree_items()], ["Stashling", "Stashling", "Trash"])

        # The tree is saved at exit and read back at the next start.
        self.app.exit_through_tray()
        self.app.start()
        self.app.wait_started()
        self.assertEqual([n for _, n, _, _ in tree_items()], ["Stashling", "Stashling", "Trash"])

    def test_status_follows_renames_and_the_root_and_the_delete_warning_counts(self):
        self.app.start()
        self.app.wait_started()
        self.new_category("Stashling", "Work")
        self.new_category("Work", "Inner")
        # The welcome clip goes two levels down, into Inner.
        click(tree_point("Work"))
        xdotool("key", "Right")  # shows Inner
        wait_for(lambda: tree_point("Inner")[0] >= 0, what="Inner on screen")
        click(tree_point("Stashling", 1))
        wait_for(list_rows, what="the welcome clip")
        drag(list_rows()[0]["point"], tree_point("Inner"))
        wait_for(lambda: not list_rows(), what="the clip moved")

        category_status = lambda: status_texts()[2]
        click(tree_point("Work"))
        wait_for(lambda: category_status() == "Work - 0 items     ", what="the Work status")
        press_keys_in_main_window("alt+c")
        press_keys_in_main_window("r")
        box = wait_for(lambda: [w for w in message_boxes() if w["title"] == "Category Edit"],
                       what="the category name dialog")
        self.assertTrue(box)
        xdotool("key", "ctrl+a")
        type_text("Projects")
        xdotool("key", "Return")
        wait_for(lambda: "Projects" in categories(self.app.store), what="the rename")
        wait_for(lambda: category_status() == "Projects - 0 items     ",
                 what="the new name in the status bar")
        screenshot("status_after_rename")

        # The root shows its caption from the tree, never a blank name.
        click(tree_point("Stashling", 0))
        wait_for(lambda: category_status() == "Stashling - 0 items     ",
                 what="the root's status")

        # Deleting Projects takes Inner and its clip: the question says so.
        click(tree_point("Projects"))
        press_keys_in_main_window("ctrl+Delete")
        box = wait_for(message_boxes, what="the warning")[0]
        self.assertEqual(message_text(box),
                         "Warning - All items within this category will be deleted.\n"
                         "Are you sure you want to continue?\n\n"
                         "\"Projects\" and its sub-categories: 1 clip will be deleted for good.")
        screenshot("delete_warning")
        xdotool("key", "y")  # Yes (No is the default button)
        wait_for(lambda: "Projects" not in categories(self.app.store), what="the delete")
        self.assertEqual(clips(self.app.store), [])

    def test_manual_entry(self):
        self.app.start()
        self.app.wait_started()
        click(tree_point("Stashling", 1))
        press_keys_in_main_window("ctrl+n")
        box = wait_for(lambda: [w for w in message_boxes() if w["title"] == "Stashling"],
                       what="the title question")[0]
        self.assertIn("Please enter a title for your new entry :", message_text(box))
        type_text("My own note")
        xdotool("key", "Return")
        note = wait_for(lambda: [c for c in clips(self.app.store) if c["Name"] == "My own note"],
                        what="the manual entry")[0]
        self.assertEqual((note["Size"], note["Window"], note["Type"], str(note["CatID"])),
                         (0, "Stashling", "Text", self.app.setting("DefCat40")))
        wait_for(lambda: list_rows()[0]["cells"][0] == "My own note", what="the new row on top")

    def test_default_category_cannot_be_deleted(self):
        self.app.start()
        self.app.wait_started()
        click(tree_point("Stashling", 1))
        press_keys_in_main_window("ctrl+Delete")
        box = wait_for(message_boxes, what="the refusal")[0]
        self.assertIn("currently the default category", message_text(box))

    def test_clips_to_trash_to_another_category_and_gone_for_good(self):
        self.app.prepare_store({"StartMin": "1"})
        self.app.start(wait_window=False)
        self.app.wait_started()
        for text in ("first copy", "second copy"):
            copy_text(text)
            wait_for(lambda: any(c["Name"] == text for c in clips(self.app.store)),
                     what=text)
        self.app.show_from_tray()
        self.new_category("Stashling", "Kept")
        click(tree_point("Stashling", 1))
        names = lambda: [r["cells"][0] for r in list_rows()]
        wait_for(lambda: names() == ["second copy", "first copy", "Welcome to Stashling"],
                 what="the clip list")
        ids = {c["Name"]: c for c in clips(self.app.store)}
        kept, trash = categories(self.app.store)["Kept"][0], int(self.app.setting("TrashCat40"))

        # Drag "second copy" onto "Kept".
        drag(list_rows()[0]["point"], tree_point("Kept"))
        wait_for(lambda: {c["Name"]: c["CatID"] for c in clips(self.app.store)}["second copy"] == kept,
                 what="the clip moved")
        self.assertEqual(names(), ["first copy", "Welcome to Stashling"])

        # Shift+Del moves "first copy" to Trash.
        click(list_rows()[0]["point"])
        press_keys_in_main_window("shift+Delete")
        wait_for(lambda: {c["Name"]: c["CatID"] for c in clips(self.app.store)}["first copy"] == trash,
                 what="the clip in Trash")
        self.assertEqual(names(), ["Welcome to Stashling"])

        # In Trash, Delete removes it and its payload for good.
        click(tree_point("Trash"))
        wait_for(lambda: names() == ["first copy"], what="the Trash list")
        click(list_rows()[0]["point"])
        press_keys_in_main_window("Delete")
        wait_for(lambda: "first copy" not in {c["Name"] for c in clips(self.app.store)},
                 what="the clip gone")
        self.assertEqual(store_rows(self.app.store, "SELECT COUNT(*) FROM BLOBS WHERE ClipID = ?",
                                    (ids["first copy"]["ROWID"],)), [(0,)])
        screenshot("trash_emptied_by_hand")


if __name__ == "__main__":
    unittest.main()
