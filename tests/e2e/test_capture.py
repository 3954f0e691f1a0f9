"""Copies made by other programs become clips: text, rich text, HTML with its
page, pictures and file lists, copied on the Linux side with xclip or a
multi-format copier, and read back from the store file."""

import os
import sqlite3
import subprocess
import time
import unittest

from harness import (BUILD, WINE, Stashling, clips, copy_text, copy_to_clipboard,
                     dismiss_message_box, main_windows, message_boxes, message_text, payload,
                     press_keys_in_main_window, run_wine, screenshot, stop_copiers, store_rows,
                     tray_menu_click, wait_for, wine_env)

SETCLIP = os.path.join(BUILD, "setclip.exe")


def setclip(*args):
    run_wine([SETCLIP] + [str(a) for a in args])


def copy_with_xclip(target, data):
    proc = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", target, "-i"],
                            stdin=subprocess.PIPE)
    proc.communicate(data)


class CaptureTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()

    def tearDown(self):
        stop_copiers()
        self.app.cleanup()

    def start(self, **settings):
        # Hidden to the tray: copies are made "in another program".
        self.app.prepare_store(dict({"StartMin": "1"}, **settings))
        self.app.start(wait_window=False)
        self.app.wait_started()

    def wait_clips(self, count):
        """The clips once there are `count` of them and each has its payload,
        which is written just after the row."""
        def ready():
            rows = clips(self.app.store)
            if len(rows) != count:
                return None
            paid = store_rows(self.app.store, "SELECT COUNT(DISTINCT ClipID) FROM BLOBS "
                              "WHERE ClipID IS NOT NULL")[0][0]
            return rows if paid == count else None
        return wait_for(ready, what=f"{count} clips")

    def settle(self):
        """Waits long enough for a copy that should not be captured."""
        time.sleep(1.5)

    def test_each_kind_is_stored_with_its_payload(self):
        self.start()
        self.wait_clips(1)  # the welcome clip

        copy_with_xclip("UTF8_STRING", "plain words\nsecond line".encode())
        text = self.wait_clips(2)[-1]
        self.assertEqual((text["Name"], text["Type"]), ("plain words  second line", "Text"))
        body = payload(self.app.store, text["ROWID"])
        self.assertTrue(body.startswith(b"{\\rtf"))
        self.assertEqual(text["Size"], len(body))

        copy_to_clipboard({"UTF8_STRING": "rich and bold",
                           "text/rtf": "{\\rtf1\\ansi rich and {\\b bold}}"})
        rich = self.wait_clips(3)[-1]
        self.assertEqual((rich["Name"], rich["Type"]), ("rich and bold", "RTF"))
        self.assertIn(b"\\b", payload(self.app.store, rich["ROWID"]))

        picture = subprocess.run(["convert", "-size", "20x10", "xc:red", "bmp3:-"],
                                 capture_output=True, check=True).stdout
        copy_with_xclip("image/bmp", picture)
        image = self.wait_clips(4)[-1]
        self.assertEqual((image["Name"], image["Type"]), ("Image 20 x 10", "Bitmap"))
        stored = payload(self.app.store, image["ROWID"])
        self.assertTrue(stored.startswith(b"BM"))
        self.assertEqual(image["Size"], len(stored))

        copy_with_xclip("text/uri-list", b"file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n")
        files = self.wait_clips(5)[-1]
        self.assertEqual(files["Type"], "Drop Files")
        self.assertEqual(files["Name"], "Z:\\tmp\\a.txt  Z:\\tmp\\b.txt  ")

        copy_to_clipboard({"UTF8_STRING": "from a page",
                           "text/html": "<p>from a <b>page</b></p>"})
        self.wait_clips(6)
        html = wait_for(lambda: (lambda c: c if c["Notes"] else None)(clips(self.app.store)[-1]),
                        what="the notes")
        self.assertEqual(html["Type"], "Text")
        self.assertIn("<b>page</b>", html["Notes"])

        # Every clip went to the default category, with its date.
        default = self.app.setting("DefCat40")
        for clip in clips(self.app.store):
            self.assertEqual(str(clip["CatID"]), default)
            self.assertRegex(clip["Date"], r"^\d\d/\d\d/\d{4} ")
        self.app.show_from_tray()
        screenshot("clips_of_each_kind")

    def test_repeats_limits_and_the_capture_switch(self):
        self.start(IgnoreText="1", TextSize="300")
        self.wait_clips(1)
        copy_text("once")
        self.wait_clips(2)
        copy_text("once")
        self.settle()
        self.assertEqual(len(clips(self.app.store)), 2, "a repeated text is dropped")

        copy_text("x" * 400)  # its RTF form is beyond 300 bytes
        self.settle()
        self.assertEqual([c["Name"][:10] for c in clips(self.app.store)],
                         ["Welcome to", "once"], "a text beyond the limit is dropped")

        copy_text("http://example.com/a page")
        url = self.wait_clips(3)[-1]
        self.assertEqual(url["URL"], "http://example.com/a")

    def test_copies_of_windows_programs(self):
        self.start()
        self.wait_clips(1)
        setclip("html", "https://example.org/page", "copied from a page")
        self.wait_clips(2)
        # The notes are written just after the row and its payload.
        page = wait_for(lambda: [c for c in clips(self.app.store) if c["Notes"]],
                        what="the notes")[0]
        self.assertEqual((page["Name"], page["URL"]), ("copied from a page", "https://example.org/page"))
        self.assertIn("<b>copied from a page</b>", page["Notes"])

        # Password managers mark their copies; those are not recorded.
        for mark in ("private", "viewerignore", "nohistory"):
            setclip(mark, "secret " + mark)
        self.settle()
        self.assertEqual(len(clips(self.app.store)), 2)
        setclip("history", "history allowed")
        self.assertEqual(self.wait_clips(3)[-1]["Name"], "history allowed")

        setclip("emf", 40, 30)
        picture = self.wait_clips(4)[-1]
        self.assertEqual((picture["Name"], picture["Type"]), ("Image 40 x 30", "Metafile"))
        emf = payload(self.app.store, picture["ROWID"])
        self.assertEqual(emf[40:44], b" EMF")
        self.assertEqual(picture["Size"], len(emf))

    def test_held_clipboard_then_the_next_copy(self):
        self.start()
        self.wait_clips(1)
        holder = subprocess.Popen([WINE, SETCLIP, "hold", "800"], env=wine_env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.2)
        copy_text("while it is held")
        holder.wait(timeout=30)
        self.settle()
        copy_text("after it was let go")
        try:
            wait_for(lambda: any(c["Name"] == "after it was let go" for c in clips(self.app.store)),
                     what="the next copy")
        except AssertionError:
            self.fail("the next copy is missing; stored: " +
                      ", ".join(c["Name"] for c in clips(self.app.store)))
        # Whatever was stored is whole: every clip has exactly one payload.
        counts = store_rows(self.app.store, "SELECT c.ROWID, COUNT(b.ROWID) FROM CLIPDATA c "
                            "LEFT JOIN BLOBS b ON b.ClipID = c.ROWID GROUP BY c.ROWID")
        self.assertTrue(all(n == 1 for _, n in counts), counts)

    def test_a_copy_whose_program_answers_late_once_is_kept(self):
        # Wine gives a Linux program about half a second to hand a copy over.
        self.start()
        self.wait_clips(1)
        copy_to_clipboard({"UTF8_STRING": "answered late", "text/plain;charset=utf-8":
                           "answered late"}, late=1.2)
        self.assertEqual(self.wait_clips(2)[-1]["Name"], "answered late")

    def test_append_clips_merges_texts_into_the_newest_clip(self):
        self.start()
        welcome = self.wait_clips(1)[0]
        self.app.show_from_tray()
        press_keys_in_main_window("alt+t", "a")  # Tools, "&Append Clips"
        tray_menu_click("Hide Stashling")
        wait_for(lambda: not any(w["visible"] for w in main_windows()), what="hiding")
        # The welcome clip is the newest of the category: both texts join it.
        copy_text("older words")
        wait_for(lambda: b"older words" in payload(self.app.store, welcome["ROWID"]),
                 what="the first appended text")
        copy_text("newer words")
        wait_for(lambda: b"newer words" in payload(self.app.store, welcome["ROWID"]),
                 what="the appended text")
        merged = clips(self.app.store)
        self.assertEqual(len(merged), 1, "no new clip is made")
        body = payload(self.app.store, welcome["ROWID"])
        self.assertLess(body.index(b"older words"), body.index(b"newer words"))
        self.assertEqual((merged[0]["Name"], merged[0]["Date"], merged[0]["Size"]),
                         (welcome["Name"], welcome["Date"], len(body)))

    def test_append_clips_leaves_pictures_and_file_lists_whole(self):
        self.start()
        self.wait_clips(1)
        self.app.show_from_tray()
        press_keys_in_main_window("alt+t", "a")  # Tools, "&Append Clips"
        tray_menu_click("Hide Stashling")
        wait_for(lambda: not any(w["visible"] for w in main_windows()), what="hiding")
        picture = subprocess.run(["convert", "-size", "20x10", "xc:red", "bmp3:-"],
                                 capture_output=True, check=True).stdout
        copies = [
            ("Bitmap", lambda: copy_with_xclip("image/bmp", picture)),
            ("Metafile", lambda: setclip("emf", 40, 30)),
            ("Drop Files", lambda: copy_with_xclip(
                "text/uri-list", b"file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n")),
        ]
        count = 1
        for kind, copy in copies:
            copy()
            count += 1
            older = self.wait_clips(count)[-1]
            self.assertEqual(older["Type"], kind)
            older_body = payload(self.app.store, older["ROWID"])
            # A text copied now is a clip of its own, and the older clip
            # keeps its payload, size and type.
            copy_text(f"words after the {kind}")
            count += 1
            rows = self.wait_clips(count)
            self.assertEqual((rows[-1]["Name"], rows[-1]["Type"]),
                             (f"words after the {kind}", "Text"))
            again = next(r for r in rows if r["ROWID"] == older["ROWID"])
            self.assertEqual((again["Type"], again["Size"]), (kind, older["Size"]))
            self.assertEqual(payload(self.app.store, older["ROWID"]), older_body)
        # The next text goes onto the text clip that is now the newest.
        newest = clips(self.app.store)[-1]
        copy_text("appended words")
        wait_for(lambda: b"appended words" in payload(self.app.store, newest["ROWID"]),
                 what="the appended text")
        self.assertEqual(len(clips(self.app.store)), count)

    def test_nothing_is_captured_while_capture_is_off(self):
        self.start(CaptureOff="1")
        self.wait_clips(1)
        copy_text("not wanted")
        self.settle()
        self.assertEqual(len(clips(self.app.store)), 1)

    def test_a_store_error_shows_one_box_and_capture_goes_on(self):
        self.start()
        self.wait_clips(1)
        # The store refuses new clips with an error of its own (a busy store
        # shows no box: test_busy_store).
        con = sqlite3.connect(self.app.store, isolation_level=None)
        con.execute("CREATE TRIGGER refuse BEFORE INSERT ON CLIPDATA "
                    "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
        try:
            copy_text("copied while the store refuses")
            box = wait_for(message_boxes, what="the error box")[0]
            self.assertIn("refused by the test", message_text(box))
            # The same failure again does not open a box on top of the first.
            copy_text("copied again while it refuses")
            self.settle()
            self.assertEqual(len(message_boxes()), 1)
            screenshot("capture_store_error")
        finally:
            con.execute("DROP TRIGGER refuse")
            con.close()
        # The box is still open: the next copy is captured all the same, after
        # the refused ones, which waited.
        copy_text("copied while the box is open")
        rows = self.wait_clips(4)
        self.assertEqual([r["Name"] for r in rows[1:]],
                         ["copied while the store refuses", "copied again while it refuses",
                          "copied while the box is open"])
        dismiss_message_box()
        self.settle()
        self.assertEqual(message_boxes(), [])

if __name__ == "__main__":
    unittest.main()
