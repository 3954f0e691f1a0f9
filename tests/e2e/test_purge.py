"""Purge and Trash as a user meets them: old clips gone at the next start
(their payloads with them), Empty Trash from the Tools menu with its
question answered, and a category's purge rule chosen in Category
Properties."""

import datetime
import sqlite3
import time
import unittest

from harness import (WINTOOL, Stashling, click, copy_text, drag, list_rows, main_windows,
                     message_boxes, message_text, press_keys_in_main_window, run_wine, screenshot,
                     stop_copiers, tray_menu_click, tree_point, wait_for, windows, xdotool)

# Category Properties' controls.
CHK_LATEST, OK, IDYES = 106, 1, 6


def clip_date(days_ago, hour=12):
    """A Date as the program writes it, the given number of days before today."""
    day = datetime.date.today() - datetime.timedelta(days=days_ago)
    return f"{day.month:02d}/{day.day:02d}/{day.year:04d} {hour:02d}:00:00"


def child_point(window, control_id):
    rect = run_wine([WINTOOL, "child", window["hwnd"], str(control_id)])[1].split("\t")[1]
    left, top, right, bottom = (int(v) for v in rect.split(","))
    return (left + right) // 2, (top + bottom) // 2


class PurgeTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()

    def tearDown(self):
        self.app.cleanup()

    def prepare(self):
        """A store made by a first start, closed again; (default, trash) ids."""
        self.app.prepare_store({"StartMin": "1"})
        self.app.start(wait_window=False)
        self.app.wait_started()
        self.app.exit_through_tray()
        con = sqlite3.connect(self.app.store)
        ids = [int(con.execute("SELECT VALUE FROM SETTINGS WHERE NAME = ?", (name,)).fetchone()[0])
               for name in ("DefCat40", "TrashCat40")]
        con.execute("DELETE FROM SETTINGS WHERE NAME = 'StartMin'")
        con.commit()
        con.close()
        return ids

    def insert(self, con, category, date, name="clip"):
        cur = con.execute("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL) "
                          "VALUES (?, ?, 4, ?, 'test', 'Text', '')", (category, name, date))
        con.execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)", (cur.lastrowid, b"body"))
        return cur.lastrowid

    def rows(self, sql):
        con = sqlite3.connect(self.app.store)
        try:
            return con.execute(sql).fetchall()
        finally:
            con.close()

    def test_old_clips_and_their_payloads_go_at_the_next_start(self):
        default, trash = self.prepare()
        con = sqlite3.connect(self.app.store)
        con.execute("UPDATE CATEGORIES SET PurgeOpts = 'D00030' WHERE ROWID = ?", (default,))
        con.execute("UPDATE CATEGORIES SET PurgeOpts = 'L00002' WHERE ROWID = ?", (trash,))
        welcome = con.execute("SELECT ROWID FROM CLIPDATA").fetchone()[0]
        con.execute("UPDATE CLIPDATA SET Date = ? WHERE ROWID = ?", (clip_date(0), welcome))
        gone, kept = [], [welcome]
        gone.append(self.insert(con, default, clip_date(31, 23)))
        kept.append(self.insert(con, default, clip_date(30, 0)))
        kept.append(self.insert(con, default, "not a date"))
        gone.append(self.insert(con, trash, clip_date(1)))
        kept += [self.insert(con, trash, clip_date(400)) for _ in range(2)]
        kept.append(self.insert(con, default + trash + 100, clip_date(900)))  # no category row
        con.commit()
        con.close()

        self.app.start()
        self.app.wait_started()
        self.assertEqual(self.rows("SELECT ROWID FROM CLIPDATA ORDER BY ROWID"),
                         [(i,) for i in sorted(kept)])
        self.assertEqual(self.rows("SELECT ClipID FROM BLOBS ORDER BY ClipID"),
                         [(i,) for i in sorted(kept)])
        # The list shows what stayed in the default category.
        self.assertEqual(len(list_rows()), 3)

    def test_ten_thousand_old_clips_go_after_the_window_shows(self):
        default, _ = self.prepare()
        con = sqlite3.connect(self.app.store)
        con.execute("UPDATE CATEGORIES SET PurgeOpts = 'D00030' WHERE ROWID = ?", (default,))
        for _ in range(10000):
            self.insert(con, default, clip_date(100))
        con.commit()
        con.close()

        began = time.monotonic()
        self.app.start()
        shown = time.monotonic() - began
        wait_for(lambda: self.rows("SELECT COUNT(*) FROM CLIPDATA")[0][0] == 1, timeout=60,
                 what="the purge to finish")
        done = time.monotonic() - began
        print(f"\n10,000 old clips: window after {shown:.2f} s, purged after {done:.2f} s")
        self.assertEqual(self.rows("SELECT COUNT(*) FROM BLOBS")[0][0], 1)
        # The list is filled again with what stayed: the welcome clip.
        wait_for(lambda: len(list_rows()) == 1, what="the list filled again")

    def test_empty_trash_from_the_tools_menu(self):
        default, trash = self.prepare()
        con = sqlite3.connect(self.app.store)
        for _ in range(3):
            self.insert(con, trash, clip_date(0))
        con.commit()
        con.close()
        self.app.start()
        self.app.wait_started()

        press_keys_in_main_window("alt+t", "e")
        box = wait_for(message_boxes, what="the question")[0]
        self.assertEqual(message_text(box),
                         "Are you sure you want to permanently remove all items from the trash.")
        xdotool("key", "n")
        wait_for(lambda: not message_boxes(), what="the question to close")
        self.assertEqual(self.rows(f"SELECT COUNT(*) FROM CLIPDATA WHERE CatID = {trash}"), [(3,)])

        press_keys_in_main_window("alt+t", "e")
        wait_for(message_boxes, what="the question")
        xdotool("key", "y")
        wait_for(lambda: not message_boxes(), what="the question to close")
        wait_for(lambda: self.rows(f"SELECT COUNT(*) FROM CLIPDATA WHERE CatID = {trash}") == [(0,)],
                 what="the Trash emptied")
        self.assertEqual(self.rows("SELECT COUNT(*) FROM CLIPDATA"), [(1,)])
        self.assertEqual(self.rows("SELECT COUNT(*) FROM BLOBS"), [(1,)])
        # Disabled now: the menu item asks nothing.
        self.assert_empty_trash_asks(False)

        # A clip deleted in the list goes to Trash and enables Empty Trash again.
        click(list_rows()[0]["point"])
        xdotool("key", "Delete")
        wait_for(lambda: self.rows(f"SELECT COUNT(*) FROM CLIPDATA WHERE CatID = {trash}") == [(1,)],
                 what="the clip moved to Trash")
        self.assertEqual(list_rows(), [])
        self.assert_empty_trash_asks(True)

    def test_a_copy_made_while_a_big_empty_trash_runs_is_stored_and_no_row_of_it_stays(self):
        """Empty Trash of 10,000 clips among others, their index rows as the
        program keeps them, and a copy made while they go: the copy is
        stored and indexed, and once done the index holds no row of a
        deleted clip."""
        default, trash = self.prepare()
        con = sqlite3.connect(self.app.store)
        text = "the words of a long clip deleted since " * 50
        trashed = []
        for n in range(15000):
            # Scattered among the others, as deletes over time leave them.
            category = default if n % 3 == 0 else trash
            name = f"clip {n}"
            cur = con.execute("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL) "
                              "VALUES (?, ?, ?, ?, 'test', 'Text', '')",
                              (category, name, len(text), clip_date(0)))
            con.execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)",
                        (cur.lastrowid, text.encode()))
            if category == trash:
                trashed.append(cur.lastrowid)
        # Every clip with its current row, and the state saying so: the index
        # is complete, as the program leaves it.
        con.execute("DELETE FROM CLIPSEARCH")
        con.execute("INSERT INTO CLIPSEARCH (rowid, Name, Date, Size, Text) "
                    "SELECT ROWID, Name, Date, Size, ? FROM CLIPDATA", (text,))
        con.execute("UPDATE CLIPSEARCHSTATE SET Indexed = Changes")
        # Hidden at start, so that the copy is made in another program.
        con.execute("INSERT INTO SETTINGS (NAME, VALUE) VALUES ('StartMin', '1')")
        con.commit()
        con.close()
        self.assertEqual(len(trashed), 10000)
        self.app.start(wait_window=False)
        self.app.wait_started()
        self.app.show_from_tray()

        press_keys_in_main_window("alt+t", "e")
        box = wait_for(message_boxes, what="the question")[0]
        click(child_point(box, IDYES))
        wait_for(lambda: not message_boxes(), what="the question to close")
        # Wine, without a window manager, waits up to 2 s for the closed box
        # to be withdrawn (see the README); a tray click meanwhile is lost.
        time.sleep(2.5)
        tray_menu_click("Hide Stashling")
        wait_for(lambda: not any(w["visible"] for w in main_windows()), what="hiding")
        copy_text("copied while the Trash empties")
        try:
            wait_for(lambda: self.rows("SELECT COUNT(*) FROM CLIPDATA WHERE Name = "
                                       "'copied while the Trash empties'") == [(1,)],
                     timeout=60, what="the copy stored")
            waiting = self.rows("SELECT COUNT(*) FROM CLIPSEARCHGONE")[0][0]
            print(f"\nthe copy stored with {waiting:,} index rows of deleted clips left")
            wait_for(lambda: self.rows("SELECT COUNT(*) FROM CLIPSEARCHGONE") == [(0,)],
                     timeout=300, interval=0.5, what="the index rows of the deleted clips gone")
        finally:
            stop_copiers()
        self.assertEqual(self.rows(f"SELECT COUNT(*) FROM CLIPDATA WHERE CatID = {trash}"), [(0,)])
        self.assertEqual(self.rows("SELECT COUNT(*) FROM BLOBS WHERE ClipID NOT IN "
                                   "(SELECT ROWID FROM CLIPDATA)"), [(0,)])
        self.assertEqual(self.rows("SELECT COUNT(*) FROM CLIPSEARCH WHERE rowid NOT IN "
                                   "(SELECT ROWID FROM CLIPDATA)"), [(0,)],
                         "a row of a deleted clip stayed in the index")
        self.assertEqual(self.rows("SELECT COUNT(*) FROM CLIPDATA c LEFT JOIN CLIPSEARCH s "
                                   "ON s.rowid = c.ROWID WHERE s.rowid IS NULL"), [(0,)],
                         "a clip without its row")
        self.assertEqual(self.rows("SELECT Changes = Indexed FROM CLIPSEARCHSTATE"), [(1,)],
                         "the index is still known complete")

    def test_empty_trash_is_disabled_once_its_clips_are_dragged_out(self):
        default, trash = self.prepare()
        con = sqlite3.connect(self.app.store)
        self.insert(con, trash, clip_date(0), name="kept after all")
        con.commit()
        con.close()
        self.app.start()
        self.app.wait_started()

        click(tree_point("Trash"))
        wait_for(lambda: [r["cells"][0] for r in list_rows()] == ["kept after all"],
                 what="the Trash list")
        drag(list_rows()[0]["point"], tree_point("Stashling", 1))
        wait_for(lambda: self.rows(f"SELECT COUNT(*) FROM CLIPDATA WHERE CatID = {trash}") == [(0,)],
                 what="the clip out of Trash")
        self.assertEqual(self.rows(f"SELECT COUNT(*) FROM CLIPDATA WHERE CatID = {default}"), [(2,)])
        self.assert_empty_trash_asks(False)

    def assert_empty_trash_asks(self, asks):
        press_keys_in_main_window("alt+t", "e")
        time.sleep(1)
        self.assertEqual(bool(message_boxes()), asks)
        xdotool("key", "n" if asks else "Escape")
        wait_for(lambda: not message_boxes(), what="the question to close")
        if not asks:
            xdotool("key", "Escape")

    def test_category_properties_stores_the_rule_chosen(self):
        default, _ = self.prepare()
        self.app.start()
        self.app.wait_started()
        press_keys_in_main_window("alt+c", "p")
        dialog = wait_for(lambda: next((w for w in windows() if w["title"] == "Category Properties"
                                        and w["visible"]), None), what="the dialog")
        xid = wait_for(lambda: xdotool("search", "--onlyvisible", "--name",
                                       "^Category Properties$").split(),
                       what="the dialog on the display")[0]
        xdotool("windowfocus", "--sync", xid)
        click(child_point(dialog, CHK_LATEST))
        time.sleep(0.5)
        screenshot("purge-category-properties")
        click(child_point(dialog, OK))
        wait_for(lambda: not [w for w in windows() if w["hwnd"] == dialog["hwnd"]],
                 what="the dialog to close")
        self.assertEqual(self.rows(f"SELECT PurgeOpts FROM CATEGORIES WHERE ROWID = {default}"),
                         [("L00100",)])


if __name__ == "__main__":
    unittest.main()
