"""Printing to a real printer: a CUPS server of the test's own, with a PDF
queue writing into the test's folder, reached by Wine's printing through
libcups. The PDFs are read back with pdftotext and pdftoppm."""

import os
import re
import shutil
import socket
import sqlite3
import subprocess
import tempfile
import time
import unittest

from harness import (REPORTS, WINTOOL, Stashling, click, focus_main_window, give_focus,
                     list_rows, message_boxes, message_text, open_menu, run_wine, screenshot,
                     wait_for, windows, xdotool)

CUPSD = "/usr/sbin/cupsd"
PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
# The PDF backend reads the configuration of a queue whose device is
# cups-pdf:/NAME from this folder; nothing else of it can be moved.
CUPS_PDF_CONF = "/etc/cups/cups-pdf-{}.conf"

IDYES, IDNO = 6, 7
PREVIEW_PRINT = 100  # the preview window's Print button
# The system's Page Setup dialog (Wine's title) and its left margin's edit box.
PAGE_SETUP, LEFT_MARGIN = "Setup Page", 0x483
LINES = 120  # three pages of 12-point lines inside one-inch margins
RTF = (b"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
       + b"".join(b"Line %03d\\par " % n for n in range(1, LINES + 1)) + b"}")
# A word processor's copy of one bold word among plain ones.
PLAIN_BOLD = (b"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
              b"\\pard\\f0\\fs24 Plain \\b BOLD\\b0  end\\par\r\n}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def bmp_file(width, height, rgb):
    """A 24-bit bottom-up BMP of one colour."""
    row = bytes(rgb[::-1]) * width
    row += b"\0" * (-len(row) % 4)
    bits = row * height
    header = (b"BM" + (54 + len(bits)).to_bytes(4, "little") + b"\0\0\0\0"
              + (54).to_bytes(4, "little"))
    info = ((40).to_bytes(4, "little") + width.to_bytes(4, "little")
            + height.to_bytes(4, "little") + (1).to_bytes(2, "little") + (24).to_bytes(2, "little")
            + b"\0" * 24)
    return header + info + bits


class PdfPrinter:
    """cupsd on a free port of 127.0.0.1, a cups-pdf queue, stopped by pid."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="stashling-cups-")
        os.chmod(self.root, 0o755)
        self.out = os.path.join(self.root, "out")
        for sub in ("spool", "cache", "state", "log", "ppd", "out"):
            os.makedirs(os.path.join(self.root, sub))
        tmp = os.path.join(self.root, "tmp")
        os.makedirs(tmp)
        os.chmod(tmp, 0o1777)  # the filters run as the lp user
        self.port = free_port()
        self.queue = f"stashling{os.getpid()}"
        with open(os.path.join(self.root, "cupsd.conf"), "w") as f:
            f.write(f"Listen 127.0.0.1:{self.port}\nLogLevel debug\nWebInterface No\n"
                    "Browsing Off\nDefaultAuthType None\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
                    "  </Limit>\n</Policy>\n")
        with open(os.path.join(self.root, "cups-files.conf"), "w") as f:
            r = self.root
            f.write(f"ServerRoot {r}\nRequestRoot {r}/spool\nTempDir {tmp}\nCacheDir {r}/cache\n"
                    f"StateDir {r}/state\nErrorLog {r}/log/error_log\nAccessLog {r}/log/access_log\n"
                    f"PageLog {r}/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                    "Sandboxing Relaxed\n")
        self.conf = CUPS_PDF_CONF.format(self.queue)
        with open(self.conf, "w") as f:
            f.write(f"Out {self.out}\nAnonDirName {self.out}\nUserUMask 0000\nGrp root\n")
        self.server = f"127.0.0.1:{self.port}"
        self.process = subprocess.Popen(
            [CUPSD, "-f", "-c", os.path.join(self.root, "cupsd.conf"),
             "-s", os.path.join(self.root, "cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            env = dict(os.environ, CUPS_SERVER=self.server)
            wait_for(lambda: subprocess.run(["lpstat", "-r"], env=env, capture_output=True,
                                            text=True).stdout.startswith("scheduler is running"),
                     what="cupsd")
            subprocess.run(["lpadmin", "-p", self.queue, "-E", "-v", f"cups-pdf:/{self.queue}",
                            "-P", PPD], env=env, check=True, capture_output=True)
            subprocess.run(["lpadmin", "-d", self.queue], env=env, check=True,
                           capture_output=True)
        except BaseException:
            self.stop()
            raise

    def pdfs(self):
        """The printed files in the order of their jobs."""
        names = [n for n in os.listdir(self.out) if n.endswith(".pdf")]
        names.sort(key=lambda n: int(re.search(r"job_(\d+)", n).group(1)))
        return [os.path.join(self.out, n) for n in names]

    def keep(self, pdf, name):
        """A copy beside the screenshots, to look at after the run."""
        os.makedirs(REPORTS, exist_ok=True)
        shutil.copy(pdf, os.path.join(REPORTS, name + ".pdf"))

    def wait_pdfs(self, count, timeout=60):
        # The backend writes the file under its own name, then it is whole
        # once the job has left the queue.
        env = dict(os.environ, CUPS_SERVER=self.server)

        def done():
            queued = subprocess.run(["lpstat", "-o", self.queue], env=env, capture_output=True,
                                    text=True).stdout.strip()
            return len(self.pdfs()) >= count and not queued
        wait_for(done, timeout=timeout, interval=0.5, what=f"{count} printed PDF files")
        return self.pdfs()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        if os.path.exists(self.conf):
            os.remove(self.conf)
        shutil.rmtree(self.root, ignore_errors=True)


def pdf_pages(path):
    """The text of each page."""
    text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True,
                          text=True, check=True).stdout
    return text.split("\f")[:-1] if text.endswith("\f") else text.split("\f")


def red_box(path, dpi=72):
    """(left, top, right, bottom) in pixels at the dpi of the red pixels on
    the first page, or None."""
    prefix = os.path.join(os.path.dirname(path), "page")
    subprocess.run(["pdftoppm", "-r", str(dpi), "-f", "1", "-l", "1", "-singlefile", path,
                    prefix], check=True)
    with open(prefix + ".ppm", "rb") as f:
        data = f.read()
    # P6 header: magic, width, height, maxval, each followed by white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    box = None
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if r > 200 and g < 60 and b < 60:
                box = (min(box[0], x), min(box[1], y), max(box[2], x + 1), max(box[3], y + 1)) \
                    if box else (x, y, x + 1, y + 1)
    return box


def word_corner(path, word):
    """(left, top) in points of the first occurrence of the word on the first page."""
    html = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-"],
                          capture_output=True, text=True, check=True).stdout
    match = re.search(r'xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>' + re.escape(word) + "<", html)
    return (float(match.group(1)), float(match.group(2))) if match else None


def pdf_fonts(path):
    """The names of the fonts the PDF uses."""
    out = subprocess.run(["pdffonts", path], capture_output=True, text=True, check=True).stdout
    return [line.split()[0] for line in out.splitlines()[2:] if line.strip()]


def word_heights(path, word):
    """The heights in points of each occurrence of the word, on every page."""
    html = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True,
                          check=True).stdout
    return [float(m.group(2)) - float(m.group(1)) for m in re.finditer(
        r'yMin="([\d.]+)"[^>]*yMax="([\d.]+)">' + re.escape(word) + "<", html)]


def visible(title):
    return next((w for w in windows() if w["title"] == title and w["visible"]), None)


def answer_dialog(title, key="Return"):
    """Gives the dialog of the title the keyboard and presses the key."""
    dialog = wait_for(lambda: visible(title), what=f"the {title} dialog")
    give_focus(title, dialog["hwnd"])
    xdotool("key", key)
    wait_for(lambda: not visible(title), what=f"the {title} dialog to close")


def store_dump(path):
    con = sqlite3.connect(path)
    try:
        return (con.execute("SELECT * FROM CLIPDATA ORDER BY rowid").fetchall(),
                con.execute("SELECT * FROM BLOBS ORDER BY rowid").fetchall())
    finally:
        con.close()


class PrintTest(unittest.TestCase):
    """One printer and one store for the class; tests run in name order."""

    @classmethod
    def setUpClass(cls):
        cls.printer = PdfPrinter()
        cls.addClassCleanup(cls.printer.stop)  # also when the set-up fails after this
        cls.saved_server = os.environ.get("CUPS_SERVER")
        os.environ["CUPS_SERVER"] = cls.printer.server  # Wine's libcups reads it
        cls.addClassCleanup(cls.restore_server)
        cls.app = Stashling()
        cls.addClassCleanup(cls.app.cleanup)
        cls.app.prepare_store({"StartMin": "0"})
        cls.app.add_clips([
            ("red square", "Bitmap", bmp_file(96, 96, (255, 0, 0)), "", 0),
            ("three pages", "RTF", RTF, "", 0),
            ("plain bold", "RTF", PLAIN_BOLD, "", 0),
        ])
        con = sqlite3.connect(cls.app.store)
        con.execute("UPDATE CLIPDATA SET Notes = ? WHERE Name = 'red square'",
                    ("first comment line\r\nsecond comment line",))
        con.commit()
        con.close()
        cls.app.start()
        cls.app.wait_started()

    @classmethod
    def restore_server(cls):
        if cls.saved_server is None:
            os.environ.pop("CUPS_SERVER", None)
        else:
            os.environ["CUPS_SERVER"] = cls.saved_server

    def select(self, name):
        row = next(r for r in list_rows() if r["cells"][0] == name)
        click(row["point"])
        wait_for(lambda: next(r for r in list_rows() if r["cells"][0] == name)["selected"],
                 what=f"{name} selected")

    def test_1_print_gives_each_page_of_a_long_text_once_with_its_number(self):
        before = store_dump(self.app.store)
        self.select("three pages")
        focus_main_window()
        xdotool("key", "ctrl+p")
        wait_for(lambda: visible("Print"), what="the Print dialog")
        screenshot("print-dialog")
        answer_dialog("Print")
        pdfs = self.printer.wait_pdfs(1)
        time.sleep(2)  # a second job, had there been one, would be here by now
        self.assertEqual(len(self.printer.pdfs()), 1, "one job for one press of Print")
        self.printer.keep(pdfs[0], "print-three-pages")
        self.assertIn("Stashling_Document", os.path.basename(pdfs[0]))
        pages = pdf_pages(pdfs[0])
        self.assertEqual(len(pages), 3, pages)
        for number, page in enumerate(pages, 1):
            self.assertIn(f"Page {number}", page)
        # Every line once, in order, from the first page to the last.
        lines = [int(w.split()[1]) for p in pages for w in
                 [line.strip() for line in p.splitlines()] if w.startswith("Line ")]
        self.assertEqual(lines, list(range(1, LINES + 1)))
        self.assertEqual(store_dump(self.app.store), before)

    def test_2_print_selected_puts_the_picture_one_inch_in_and_its_comments_below(self):
        before = store_dump(self.app.store)
        done = len(self.printer.pdfs())
        self.select("red square")
        focus_main_window()
        open_menu("alt+f")
        xdotool("key", "r")  # "P&rint Selected Clips"
        answer_dialog("Print")
        box = wait_for(message_boxes, what="the comments question")[0]
        self.assertEqual(message_text(box), "Print comments with each clip ?")
        rect = run_wine([WINTOOL, "child", box["hwnd"], str(IDYES)])[1].split("\t")[1]
        l, t, r, b = (int(v) for v in rect.split(","))
        click(((l + r) // 2, (t + b) // 2))
        wait_for(lambda: not message_boxes(), what="the question to close")
        pdf = self.printer.wait_pdfs(done + 1)[-1]
        self.printer.keep(pdf, "print-selected-picture")
        # 96 screen pixels are one inch; at 72 dots per inch the square is
        # 72 dots wide, 72 dots from the left and top edges.
        left, top, right, bottom = red_box(pdf)
        for value, expected in ((left, 72), (top, 72), (right - left, 72), (bottom - top, 72)):
            self.assertLessEqual(abs(value - expected), 2, (left, top, right, bottom))
        text = pdf_pages(pdf)
        self.assertEqual(len(text), 1)
        self.assertIn("first comment line", text[0])
        self.assertLess(text[0].index("first comment line"), text[0].index("second comment line"))
        # The comments start below the picture (which ends at 144 points).
        self.assertGreater(word_corner(pdf, "first")[1], 144)
        self.assertLess(word_corner(pdf, "first")[1], 200)
        self.assertEqual(store_dump(self.app.store), before)

    def test_3_the_preview_shows_the_pages_and_its_print_button_prints_them(self):
        done = len(self.printer.pdfs())
        self.select("three pages")
        focus_main_window()
        open_menu("alt+f")
        xdotool("key", "v")  # "Print Pre&view ..."
        preview = wait_for(lambda: visible("Print Preview"), what="the preview")
        time.sleep(1)
        screenshot("print-preview")
        self.assertIn("Page 1 of 3", run_wine([WINTOOL, "texts", preview["hwnd"]])[1])
        button = run_wine([WINTOOL, "child", preview["hwnd"], str(PREVIEW_PRINT)])[1]
        l, t, r, b = (int(v) for v in button.split("\t")[1].split(","))
        click(((l + r) // 2, (t + b) // 2))
        answer_dialog("Print")
        pdf = self.printer.wait_pdfs(done + 1)[-1]
        self.assertEqual([f"Page {n}" in page for n, page in enumerate(pdf_pages(pdf), 1)],
                         [True, True, True])

    def test_4_page_setup_margins_move_the_printed_text(self):
        done = len(self.printer.pdfs())
        focus_main_window()
        open_menu("alt+f")
        xdotool("key", "u")  # "Page Set&up ..."
        dialog = wait_for(lambda: visible(PAGE_SETUP), what="the Page Setup dialog")
        give_focus(PAGE_SETUP, dialog["hwnd"])
        edit = run_wine([WINTOOL, "child", dialog["hwnd"], str(LEFT_MARGIN)])[1]
        l, t, r, b = (int(v) for v in edit.split("\t")[1].split(","))
        click(((l + r) // 2, (t + b) // 2))
        xdotool("key", "End", "shift+Home")
        xdotool("type", "2")
        screenshot("print-page-setup")
        answer_dialog(PAGE_SETUP)
        self.select("three pages")
        focus_main_window()
        xdotool("key", "ctrl+p")
        answer_dialog("Print")
        pdf = self.printer.wait_pdfs(done + 1)[-1]
        self.assertAlmostEqual(word_corner(pdf, "Line")[0], 144, delta=2)  # two inches

    def test_5_print_selected_prints_one_job_per_clip_in_list_order(self):
        done = len(self.printer.pdfs())
        focus_main_window()
        click(list_rows()[0]["point"])
        xdotool("key", "ctrl+a")
        wait_for(lambda: all(r["selected"] for r in list_rows()), what="every clip selected")
        names = [r["cells"][0] for r in list_rows()]
        focus_main_window()
        open_menu("alt+f")
        xdotool("key", "r")
        answer_dialog("Print")
        box = wait_for(message_boxes, what="the comments question")[0]
        rect = run_wine([WINTOOL, "child", box["hwnd"], str(IDNO)])[1].split("\t")[1]
        l, t, r, b = (int(v) for v in rect.split(","))
        click(((l + r) // 2, (t + b) // 2))
        pdfs = self.printer.wait_pdfs(done + len(names))[done:]
        self.assertEqual(len(pdfs), len(names))
        for name, pdf in zip(names, pdfs):
            text = "".join(pdf_pages(pdf))
            if name == "red square":
                self.assertIsNotNone(red_box(pdf))
                self.assertNotIn("comment", text)  # No: the clips alone
            elif name == "three pages":
                self.assertIn("Line 001", text)
            else:
                self.assertNotIn("Line 001", text, name)
                self.assertIsNone(red_box(pdf), name)

    def test_6_printed_text_keeps_the_look_of_its_runs(self):
        done = len(self.printer.pdfs())
        printed = {}
        for name in ("plain bold", "Welcome to Stashling"):
            self.select(name)
            focus_main_window()
            xdotool("key", "ctrl+p")
            answer_dialog("Print")
            done += 1
            printed[name] = self.printer.wait_pdfs(done)[-1]
            self.printer.keep(printed[name], "print-look-" + name.split()[0].lower())

        # A bold face and an upright regular one (the page number is italic),
        # and the words in their order.
        for name, pdf in printed.items():
            fonts = [f.lower() for f in pdf_fonts(pdf)]
            self.assertTrue(any("bold" in f for f in fonts), (name, fonts))
            self.assertTrue(any(not any(w in f for w in ("bold", "oblique", "italic"))
                                for f in fonts), (name, fonts))
        self.assertIn("Plain BOLD end", "".join(pdf_pages(printed["plain bold"])))
        welcome = " ".join(" ".join(pdf_pages(printed["Welcome to Stashling"])).split())
        order = [welcome.find(t) for t in
                 ("Welcome to Stashling", "Overview", "Stashling keeps a copy", "Options.")]
        self.assertTrue(all(i >= 0 for i in order) and order == sorted(order), order)
        # The heading is printed larger than the body text (22 points and 10).
        heading = word_heights(printed["Welcome to Stashling"], "Welcome")[0]
        body = word_heights(printed["Welcome to Stashling"], "clipboard.")[0]
        self.assertGreater(heading, 1.8 * body, (heading, body))
        subprocess.run(["pdftoppm", "-r", "60", "-png", "-f", "1", "-l", "1", "-singlefile",
                        printed["Welcome to Stashling"],
                        os.path.join(REPORTS, "print-look-welcome-page1")], check=True)


if __name__ == "__main__":
    unittest.main()
