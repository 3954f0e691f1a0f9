"""Copies offered in one format only become clips: a picture offered only as
"PNG" (as many Windows programs offer it, and as Wine offers a Linux
program's image/png), "JFIF" or "GIF" is stored as a bitmap like any other
picture and shown by the viewer; "HTML Format" alone becomes a text clip of
the page's text, with the page's address and HTML as its notes."""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from harness import (BUILD, REPORTS, Stashling, click, clips, copy_text, list_row, message_boxes,
                     payload, run_wine, screenshot, stop_copiers, wait_for)

SETCLIP = os.path.join(BUILD, "setclip.exe")
# A colour no other part of the window has, so the viewer's pixels can be counted.
COLOUR = (200, 30, 150)


def picture_file(fmt, width, height, extra=()):
    """A picture file of COLOUR made by ImageMagick ("png", "jpeg", "gif")."""
    colour = "rgb(%d,%d,%d)" % COLOUR
    return subprocess.run(["convert", "-size", f"{width}x{height}", f"xc:{colour}", *extra,
                           "-strip", f"{fmt}:-"], capture_output=True, check=True).stdout


def bmp_facts(data):
    """(width, height, bits, pixel(x, y) -> (r, g, b)) of a BMP file."""
    assert data[:2] == b"BM", data[:16]
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    stride = (width * bits // 8 + 3) & ~3

    def pixel(x, y):
        at = offset + (height - 1 - y) * stride + x * bits // 8
        b, g, r = data[at:at + 3]
        return r, g, b
    return width, height, bits, pixel


def html_format(before, fragment, after, url):
    """"HTML Format" as browsers write it: a header of byte offsets, then the page."""
    layout = ("Version:0.9\r\nStartHTML:{:010d}\r\nEndHTML:{:010d}\r\nStartFragment:{:010d}\r\n"
              "EndFragment:{:010d}\r\nSourceURL:" + url + "\r\n")
    header = len(layout.format(0, 0, 0, 0).encode())
    before, fragment, after = (s.encode() for s in (before, fragment, after))
    start = header + len(before)
    return (layout.format(header, start + len(fragment) + len(after), start,
                          start + len(fragment)).encode() + before + fragment + after)


def colour_pixels(path):
    """How many pixels of the screenshot have exactly COLOUR."""
    colour = "rgb(%d,%d,%d)" % COLOUR
    out = subprocess.run(["convert", path, "-fill", "black", "+opaque", colour, "-fill", "white",
                          "-opaque", colour, "-format", "%[fx:mean*w*h]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return round(float(out))


class SingleFormatTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="stashling-single-")
        self.app = Stashling()
        # Hidden to the tray: copies are made "in another program".
        self.app.prepare_store({"StartMin": "1"})
        self.app.start(wait_window=False)
        self.app.wait_started()
        self.wait_clips(1)  # the welcome clip

    def tearDown(self):
        stop_copiers()
        self.app.cleanup()
        shutil.rmtree(self.folder, ignore_errors=True)

    def wait_clips(self, count):
        """The clips once there are `count` of them and the newest has its payload."""
        def ready():
            rows = clips(self.app.store)
            return rows if len(rows) == count and payload(self.app.store, rows[-1]["ROWID"]) else None
        return wait_for(ready, what=f"{count} clips")

    def put(self, **formats):
        """One clipboard change of a Windows program: each format's bytes."""
        args = []
        for i, (name, data) in enumerate(formats.items()):
            path = os.path.join(self.folder, f"{i}.bin")
            with open(path, "wb") as f:
                f.write(data)
            args.append(f"{name.replace('_', ' ')}=Z:{path.replace('/', chr(92))}")
        run_wine([SETCLIP, "put"] + args)

    def xclip(self, target, data):
        """A copy of a Linux program; xclip serves it until the next copy."""
        path = os.path.join(self.folder, "xclip.bin")
        with open(path, "wb") as f:
            f.write(data)
        subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-i", path],
                       check=True, timeout=60)

    def assert_picture(self, clip, width, height, coloured=None):
        """The clip is a bitmap of that size, stored as pictures are, COLOUR at
        the points (by default its corners)."""
        self.assertEqual((clip["Type"], clip["Name"]), ("Bitmap", f"Image {width} x {height}"))
        body = payload(self.app.store, clip["ROWID"])
        self.assertEqual(clip["Size"], len(body))
        w, h, bits, pixel = bmp_facts(body)
        self.assertEqual((w, h, bits), (width, height, 24))
        for x, y in coloured or ((0, 0), (width - 1, height - 1)):
            self.assertTrue(all(abs(a - b) <= 6 for a, b in zip(pixel(x, y), COLOUR)),
                            f"{pixel(x, y)} at {x},{y}")
        return pixel

    def test_png_alone_from_a_windows_program_is_a_picture_the_viewer_shows(self):
        # Its right quarter transparent: a bitmap has no transparency, so white.
        png = picture_file("png", 240, 160, ["-alpha", "set", "(", "-size", "60x160", "xc:none",
                                             ")", "-geometry", "+180+0", "-compose", "copy",
                                             "-composite"])
        self.put(PNG=png)
        clip = self.wait_clips(2)[-1]
        pixel = self.assert_picture(clip, 240, 160, coloured=((0, 0), (179, 159)))
        self.assertEqual(pixel(239, 80), (255, 255, 255))
        self.assertEqual(message_boxes(), [])

        # The viewer shows it, as any picture clip: none of its colour while
        # the text clip is shown, its opaque part once the picture is chosen.
        self.app.show_from_tray()
        click(list_row("Welcome to Stashling")["point"])
        screenshot("single-format-text-shown")
        self.assertEqual(colour_pixels(os.path.join(REPORTS, "single-format-text-shown.png")), 0)
        click(list_row("Image 240 x 160")["point"])
        wait_for(lambda: screenshot("single-format-png-shown") or colour_pixels(
            os.path.join(REPORTS, "single-format-png-shown.png")) >= 180 * 160 // 4,
                 what="the picture in the viewer")

    def test_pictures_of_linux_programs_png_jpeg_and_gif(self):
        # Wine offers a Linux program's image/png as "PNG" alone, image/jpeg as
        # "JFIF", image/gif as "GIF".
        cases = [("image/png", picture_file("png", 30, 20), 30, 20),
                 ("image/jpeg", picture_file("jpeg", 64, 48, ["-quality", "95"]), 64, 48),
                 ("image/gif", picture_file("gif", 17, 9), 17, 9)]
        # After a Windows program's copy Wine tells the next change twice:
        # still one clip.
        self.put(PNG=picture_file("png", 8, 8))
        self.assert_picture(self.wait_clips(2)[-1], 8, 8)
        for n, (target, data, width, height) in enumerate(cases, start=3):
            with self.subTest(target):
                self.xclip(target, data)
                self.assert_picture(self.wait_clips(n)[-1], width, height)
        # The same picture copied again is another clip, as pictures are.
        self.xclip("image/gif", cases[2][1])
        self.assert_picture(self.wait_clips(6)[-1], 17, 9)
        copy_text("the next copy")
        self.assertEqual(self.wait_clips(7)[-1]["Name"], "the next copy")

    def test_html_alone_is_a_text_clip_with_its_page(self):
        data = html_format("<html><head><title>Shop</title><style>b{}</style></head><body>"
                           "<!--StartFragment-->",
                           "<h2>Caf&eacute; menu</h2><ul><li>tea &amp; cake</li>"
                           "<li>coffee<br>2&nbsp;&euro;</li></ul>",
                           "<!--EndFragment--></body></html>", "https://shop.example/menu")
        self.put(HTML_Format=data + b"\0")
        clip = self.wait_clips(2)[-1]
        self.assertEqual((clip["Type"], clip["Name"]),
                         ("Text", "Caf\u00e9 menu  tea & cake  coffee  2 \u20ac"))
        body = payload(self.app.store, clip["ROWID"])
        self.assertEqual(clip["Size"], len(body))
        self.assertTrue(body.startswith(b"{\\rtf"))
        self.assertEqual(clip["URL"], "https://shop.example/menu")
        notes = wait_for(lambda: clips(self.app.store)[-1]["Notes"], what="the notes")
        self.assertIn("<li>tea &amp; cake</li>", notes)

        # Nothing but markup has no text: no clip, no box, and the next copy counts.
        self.put(HTML_Format=html_format("<html><body>", "<img src=x.png>", "</body></html>", ""))
        copy_text("after the markup")
        rows = self.wait_clips(3)
        self.assertEqual(rows[-1]["Name"], "after the markup")
        self.assertEqual(message_boxes(), [])

    def test_picture_files_that_do_not_decode_are_no_clips_and_the_next_one_is(self):
        png = picture_file("png", 30, 20)
        # A header claiming a side no picture has (its CRC made right).
        ihdr = struct.pack(">IIBBBBB", 100_001, 1, 8, 2, 0, 0, 0)
        wide = (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + ihdr +
                struct.pack(">I", zlib.crc32(b"IHDR" + ihdr)) + png[33:])
        for label, formats in (("cut short", {"PNG": png[:60]}),
                               ("too wide", {"PNG": wide}),
                               ("a GIF as JFIF", {"JFIF": picture_file("gif", 5, 5)}),
                               ("a GIF of its header only", {"GIF": picture_file("gif", 5, 5)[:13]})):
            with self.subTest(label):
                self.put(**formats)
        self.put(PNG=png)
        self.assert_picture(self.wait_clips(2)[-1], 30, 20)
        self.assertEqual(message_boxes(), [])


if __name__ == "__main__":
    unittest.main()
