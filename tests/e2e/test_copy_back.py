"""A clip copied back puts on the clipboard what Windows and Linux programs
read: the text in every text format, the rich text as stored, the picture's
pixels. Read from both sides: wintool (the Windows formats' bytes) and xclip
(what Wine's bridge gives Linux programs)."""

import sqlite3
import subprocess
import unittest

from harness import (WINTOOL, Notepad, Stashling, clips, copy_text, payload, read_clipboard,
                     run_wine, stop_copiers, wait_for)

# A copy of the Linux side, captured for real: the program stores its own RTF.
TEXT = "Gr\u00fc\u00dfe \u2013 na\u00efve \u2603 \U0001F600\nsecond line\twith tab {braces} \\back"
RICH = (b"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        b"{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs20 caf\\'e9 \\b bold\\b0  \\cf1 red\\cf0 "
        b"\\u8364? euro \\u-10179?\\u-8704?\\par\r\n\\i second\\i0\\tab tabbed\\par}")
RICH_TEXT = "caf\u00e9 bold red\u20ac euro \U0001F600\r\nsecond\ttabbed"
CF_TEXT, CF_BITMAP, CF_DIB, CF_UNICODETEXT = 1, 2, 8, 13


def bmp_picture():
    return subprocess.run(["convert", "-size", "5x3", "xc:#123456", "bmp3:-"],
                          capture_output=True, check=True).stdout


def windows_formats():
    """{format name or #id: id} of what the clipboard holds now."""
    lines = run_wine([WINTOOL, "clipformats"])[1].splitlines()
    return {name: int(fid) for fid, name in (line.split("\t") for line in lines)}


def windows_bytes(format_id):
    code, out = run_wine([WINTOOL, "clipbytes", str(format_id)], check=False)
    return bytes.fromhex(out.strip()) if code == 0 else None


def ansi(text):
    """The text as Windows makes CF_TEXT of it: a '?' for each UTF-16 unit
    that Windows-1252 lacks (two for a character beyond the BMP)."""
    return b"".join(c.encode("cp1252", "replace") if ord(c) < 0x10000 else b"??" for c in text)


def up_to_nul(data, width=1):
    for i in range(0, len(data), width):
        if data[i:i + width] == b"\0" * width:
            return data[:i]
    return data


class CopyBackTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = Stashling()
        cls.app.prepare_store({"StartMin": "1"})
        cls.app.start(wait_window=False)
        cls.app.wait_started()
        before = len(clips(cls.app.store))
        notepad = Notepad()
        notepad.focus()
        copy_text(TEXT)
        wait_for(lambda: len(clips(cls.app.store)) > before, what="the copy stored")
        notepad.close()
        cls.app.exit_through_tray()
        stop_copiers()

        # Hotkeys that only copy (action 0), registered at the next start.
        con = sqlite3.connect(cls.app.store)
        captured, category = con.execute(
            "SELECT ROWID, CatID FROM CLIPDATA ORDER BY ROWID DESC LIMIT 1").fetchone()
        con.execute("UPDATE CLIPDATA SET HotkeyChars = '5K', HotkeyAction = 0 WHERE ROWID = ?",
                    (captured,))
        cls.picture = bmp_picture()
        for name, kind, body, hotkey in [("rich", "RTF", RICH, "5J"),
                                         ("picture", "Bitmap", cls.picture, "5B")]:
            cur = con.execute(
                "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, Notes, "
                "HotkeyChars, HotkeyAction) VALUES (?, ?, ?, '12/15/2026 10:00:00', 'test', ?, "
                "'', '', ?, 0)", (category, name, len(body), kind, hotkey))
            con.execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)", (cur.lastrowid, body))
        con.commit()
        con.close()
        cls.stored_text = payload(cls.app.store, captured)
        cls.app.start(wait_window=False)
        cls.app.wait_started()
        cls.clip_count = len(clips(cls.app.store))

    @classmethod
    def tearDownClass(cls):
        stop_copiers()
        cls.app.cleanup()

    def copy_back(self, key, done):
        """Presses the clip's hotkey in notepad; until done() holds."""
        notepad = Notepad()
        try:
            notepad.focus()
            subprocess.run(["xdotool", "key", key], check=True)
            wait_for(done, what="the clip on the clipboard")
        finally:
            notepad.close()

    def copy_text_back(self, key, text):
        self.copy_back(key, lambda: up_to_nul(windows_bytes(CF_UNICODETEXT) or b"", 2)
                       == text.encode("utf-16-le"))

    def assertText(self, text):
        formats = windows_formats()
        # The ANSI text Windows makes of it, for older readers.
        self.assertEqual(up_to_nul(windows_bytes(CF_TEXT)), ansi(text))
        self.assertIn("Rich Text Format", formats)
        # Wine hands line breaks to Linux programs as LF.
        self.assertEqual(read_clipboard(), text.replace("\r\n", "\n").encode())

    def test_text_goes_out_as_text_and_its_stored_rich_text(self):
        self.copy_text_back("ctrl+k", TEXT.replace("\n", "\r\n"))
        self.assertText(TEXT.replace("\n", "\r\n"))
        self.assertTrue(self.stored_text.startswith(b"{\\rtf"))
        rtf = windows_bytes(windows_formats()["Rich Text Format"])
        self.assertEqual(up_to_nul(rtf), self.stored_text)
        self.assertEqual(up_to_nul(read_clipboard("text/rtf")), self.stored_text)
        self.assertEqual(len(clips(self.app.store)), self.clip_count)

    def test_rich_text_with_letters_beyond_ascii_keeps_them(self):
        self.copy_text_back("ctrl+j", RICH_TEXT)
        self.assertText(RICH_TEXT)
        self.assertEqual(up_to_nul(windows_bytes(windows_formats()["Rich Text Format"])), RICH)
        self.assertEqual(up_to_nul(read_clipboard("text/rtf")), RICH)
        self.assertEqual(len(clips(self.app.store)), self.clip_count)

    def test_picture_goes_out_with_its_pixels(self):
        self.copy_back("ctrl+b", lambda: "#8" in windows_formats())
        formats = windows_formats()
        self.assertIn("#2", formats)  # CF_BITMAP
        # The stored BMP is 24 bits a pixel, as CF_DIB is: the same pixels after the header.
        bits = self.picture[int.from_bytes(self.picture[10:14], "little"):]
        dib = windows_bytes(CF_DIB)
        self.assertEqual(int.from_bytes(dib[4:8], "little"), 5)
        self.assertEqual(dib[40:40 + len(bits)], bits)
        linux = read_clipboard("image/bmp")
        self.assertEqual(linux[:2], b"BM")
        self.assertEqual(linux[int.from_bytes(linux[10:14], "little"):][:len(bits)], bits)
        self.assertEqual(len(clips(self.app.store)), self.clip_count)


if __name__ == "__main__":
    unittest.main()
