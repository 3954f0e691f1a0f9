"""Whatever another program puts on the clipboard, the program stays sound:
huge texts, rich text that is not rich text, pictures that claim impossible
sizes, headers that lie. Each case is one clipboard change made by a Windows
program (setclip) or on the Linux side (xclip), the outcome decided for it
(stored with this type and name, or not stored), and after it: the program
runs, shows no box, lets go of the clipboard, its store is whole, and it
records the next ordinary copy. The time to the row and the memory peak of
each case go into build/reports/hostile.md."""

import os
import random
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib
from dataclasses import dataclass, field

from harness import (BUILD, REPORTS, WINE, WINTOOL, Stashling, copy_text, read_store, run_wine,
                     stop_copiers, wait_for, windows, wine_env)

SETCLIP = os.path.join(BUILD, "setclip.exe")
# A case that has not come to its outcome by then has hung the program.
CASE_SECONDS = 60
# Beyond this the case has failed already; stop before it starves the machine.
MEMORY_LIMIT_MB = 3000
# Reading even the biggest case's data takes less; a program that holds the
# clipboard longer works on the data before closing it.
OPEN_MILLISECONDS = 2000
# An ordinary copy is recorded in a fraction of a second; one that takes
# longer than this met a program still stuck in the case before.
NEXT_COPY_SECONDS = 5


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass") + b"\0\0"


def long_text(size, line_break):
    """Numbered words, a line break after every 40, until `size` characters."""
    words, n = [], 0
    total = 0
    while total < size:
        word = f"w{n:07d}" + (line_break if n % 40 == 39 else " ")
        words.append(word)
        total += len(word)
        n += 1
    return "".join(words)


def clean_name(text):
    """The name a text gives its clip: its first 200 characters, control
    characters as blanks."""
    return re.sub(r"[\x00-\x1f]", " ", text[:200])


def noise(size, seed):
    """Random bytes without a NUL, so that all of them are read as text."""
    return bytes(b or 1 for b in random.Random(seed).randbytes(size))


def dib(width, height, bits, pixels):
    """A packed DIB: its header claims the size, `pixels` are what follows."""
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 2835, 2835, 0, 0) + pixels


def emf_claiming(low, high):
    """An enhanced metafile of a header and an end record, whose bounds and
    frame claim (low, low) to (high, high)."""
    header_size, eof_size = 108, 20
    total = header_size + eof_size
    header = struct.pack("<II4i4iIIIIHHIII2i2iIII2i",
                         1, header_size, low, low, high, high, low, low, high, high,
                         0x464D4520, 0x10000, total, 2, 1, 0, 0, 0, 0,
                         1280, 1024, 338, 270, 0, 0, 0, 338000, 270000)
    return header + struct.pack("<IIIII", 14, eof_size, 0, 16, eof_size)


def html_with_fragment(fragment):
    """"HTML Format" whose offsets are right, around the fragment's bytes."""
    before, after = b"<html><body><!--StartFragment-->", b"<!--EndFragment--></body></html>"
    layout = ("Version:0.9\r\nStartHTML:{:010d}\r\nEndHTML:{:010d}\r\n"
              "StartFragment:{:010d}\r\nEndFragment:{:010d}\r\n")
    start = len(layout.format(0, 0, 0, 0))
    first = start + len(before)
    last = first + len(fragment)
    header = layout.format(start, last + len(after), first, last).encode()
    return header + before + fragment + after + b"\0"


def png(width, height, data):
    """A PNG of an IHDR chunk claiming the size (8-bit RGB, its CRC right), an
    IDAT chunk of the data, compressed, and the end."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b""))


# 8,000 x 8,000 black pixels, each row after its filter byte: 192 MB to decode from 190 KB.
BIG_PNG = png(8000, 8000, bytes(8000 * (1 + 3 * 8000)))
HTML_WORDS = "<p>" + "word &amp; <i>more</i> " * 2_000 + "</p>"
# A long page as a browser copies it: its markup on one line of 600 KB.
BIG_PAGE = ("<div class=\"page\">" + "<p class=\"x\">word &amp; <a href=\"http://example.org/\">more</a></p>" * 9_000
            + "</div>").encode()


NONSENSE_HTML = (b"Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:4294967295\r\n"
                 b"StartFragment:9999999999\r\nEndFragment:0000000002\r\n"
                 b"SourceURL:http://example.org/\xff\r\n" + random.Random(6).randbytes(4096) + b"\0")


def dropfiles(offset, paths):
    """A DROPFILES block of wide paths, the list claimed at `offset`."""
    return struct.pack("<IiiII", offset, 0, 0, 0, 1) + paths.encode("utf-16-le")


@dataclass
class Case:
    name: str
    # Formats and their bytes, set in one change by setclip; or an X target
    # and its bytes, copied with xclip.
    put: list = field(default_factory=list)
    xclip: tuple = None
    # None: not stored. Otherwise the clip's Type and its Name (a text, or a
    # test of the name).
    stored: tuple = None
    payload: bytes = None  # the exact payload, where it is known
    no_notes: bool = False
    notes: bytes = None  # the exact notes, where they are known


DEEP_RTF = b"{\\rtf1 " + b"{" * 200_000 + b"word" + b"}" * 200_000 + b"}"
def sound_rtf(depth):
    """A well-formed document whose groups nest depth deep, its own included."""
    inner = depth - 1
    return (b"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 sound " + b"{\\b " * inner + b"rich" +
            b"}" * inner + b" text\\par}")
TWO_MB = long_text(1024 * 1024, "\r\n")  # 2 MB as UTF-16
TWENTY_MB = long_text(20 * 1024 * 1024, "\n")
CONTROLS = "col one\tcol two\x01\x02\x1b[0m end\x0b\x0cmore\r\nsecond line"

CASES = [
    Case("2 MB Unicode text", put=[("CF_UNICODETEXT", utf16(TWO_MB))],
         stored=("Text", clean_name(TWO_MB))),
    Case("20 MB text from xclip", xclip=("UTF8_STRING", TWENTY_MB.encode()),
         stored=("Text", clean_name(TWENTY_MB))),
    Case("200,000 nested braces, text beside",
         put=[("Rich Text Format", DEEP_RTF + b"\0"), ("CF_UNICODETEXT", utf16("deep braces beside"))],
         stored=("Text", "deep braces beside")),
    Case("200,000 nested braces, picture beside",
         put=[("Rich Text Format", DEEP_RTF + b"\0"),
              ("CF_DIB", dib(20, 10, 24, bytes(10 * 60)))],
         stored=("Bitmap", "Image 20 x 10")),
    # Wine's rich-text control crashes on groups nested 33 deep.
    Case("sound RTF, 50 deep, text beside",
         put=[("Rich Text Format", sound_rtf(50) + b"\0"), ("CF_UNICODETEXT", utf16("sound rich text"))],
         stored=("Text", "sound rich text")),
    Case("sound RTF, 32 deep, text beside",
         put=[("Rich Text Format", sound_rtf(32) + b"\0"), ("CF_UNICODETEXT", utf16("sound rich text"))],
         stored=("RTF", "sound rich text"), payload=sound_rtf(32)),
    Case("100 KB random bytes as RTF, text beside",
         put=[("Rich Text Format", noise(100 * 1024, 1) + b"\0"),
              ("CF_UNICODETEXT", utf16("random rich text beside"))],
         stored=("Text", "random rich text beside")),
    Case("100 KB random bytes as RTF alone",
         put=[("Rich Text Format", noise(100 * 1024, 2) + b"\0")]),
    Case("30 KB random bytes as RTF, text beside",
         put=[("Rich Text Format", noise(30 * 1024, 3) + b"\0"),
              ("CF_UNICODETEXT", utf16("smaller random rich text"))],
         stored=("Text", "smaller random rich text")),
    Case("30 KB random bytes as RTF alone",
         put=[("Rich Text Format", noise(30 * 1024, 4) + b"\0")]),
    Case("{\\rtf1 and 30 KB random bytes alone",
         put=[("Rich Text Format", b"{\\rtf1 " + noise(30 * 1024, 5) + b"\0")]),
    Case("HTML Format with nonsense offsets and binary bytes",
         put=[("HTML Format", NONSENSE_HTML), ("CF_UNICODETEXT", utf16("html with nonsense offsets"))],
         stored=("Text", "html with nonsense offsets"), no_notes=True),
    Case("HTML Format whose fragment is not UTF-8",
         put=[("HTML Format", html_with_fragment(b"caf\xe9 \xc3\x28 \xff\xfe")),
              ("CF_UNICODETEXT", utf16("html fragment not utf-8"))],
         stored=("Text", "html fragment not utf-8"), no_notes=True),
    Case("empty Unicode text", put=[("CF_UNICODETEXT", b"\0\0")]),
    Case("whitespace-only Unicode text", put=[("CF_UNICODETEXT", utf16("  \t \r\n \r\n   "))]),
    Case("tabs and control characters in the first line",
         put=[("CF_UNICODETEXT", utf16(CONTROLS))], stored=("Text", clean_name(CONTROLS))),
    Case("an unpaired surrogate in the text",
         put=[("CF_UNICODETEXT", utf16("lone \ud800 surrogate"))],
         stored=("Text", lambda name: name.startswith("lone ") and name.endswith(" surrogate"))),
    Case("8-bit text only", put=[("CF_TEXT", b"eight bit only text\0")],
         stored=("Text", "eight bit only text")),
    Case("EMF whose frame claims +-2^31", put=[("CF_ENHMETAFILE", emf_claiming(-2**31, 2**31 - 1))]),
    Case("DIB claiming a width of 2^31-1", put=[("CF_DIB", dib(2**31 - 1, 1, 24, bytes(64)))]),
    Case("DIB 100,001 x 1, every pixel there", put=[("CF_DIB", dib(100_001, 1, 24, bytes(300_004)))]),
    Case("DIB 100,000 x 1", put=[("CF_DIB", dib(100_000, 1, 24, bytes(300_000)))],
         stored=("Bitmap", "Image 100000 x 1")),
    Case("HDROP whose list lies beyond its data",
         put=[("CF_HDROP", dropfiles(0x7FFFFFF0, "Z:\\a"))]),
    Case("HDROP whose list has no end",
         put=[("CF_HDROP", dropfiles(20, "Z:\\tmp\\no end"))]),
    Case("HTML Format alone, 46 KB of tags and references",
         put=[("HTML Format", html_with_fragment(HTML_WORDS.encode()))],
         stored=("Text", ("word & more " * 17)[:200])),
    Case("PNG alone of 8,000 x 8,000 from 190 KB", put=[("PNG", BIG_PNG)],
         stored=("Bitmap", "Image 8000 x 8000")),
    Case("HTML Format of 600 KB on one line, text beside",
         put=[("HTML Format", html_with_fragment(BIG_PAGE)),
              ("CF_UNICODETEXT", utf16("a long page beside its text"))],
         stored=("Text", "a long page beside its text"),
         notes=html_with_fragment(BIG_PAGE).split(b"\r\n")[-1].rstrip(b"\0")),
]


class CaseFailed(Exception):
    pass


def read_bytes(path, work):
    """Reads the store as the harness does, texts as bytes."""
    return read_store(path, work, text_factory=bytes)


def clip_rows(path, after_rowid):
    """Clips newer than the rowid, with whether each has its payload, its
    length and its first bytes."""
    return read_bytes(path, lambda con: con.execute(
        "SELECT c.ROWID, c.Type, c.Name, c.Size, c.Notes, b.ITEM IS NOT NULL, length(b.ITEM), "
        "substr(b.ITEM, 1, 5) "
        "FROM CLIPDATA c LEFT JOIN BLOBS b ON b.ClipID = c.ROWID WHERE c.ROWID > ? "
        "ORDER BY c.ROWID", (after_rowid,)).fetchall())


def store_faults(path):
    """What is wrong with the store, in words; empty when it is sound."""
    def work(con):
        faults = []
        check = con.execute("PRAGMA integrity_check").fetchall()
        if check != [(b"ok",)]:
            faults.append("integrity_check: " + repr(check[:3]))
        bare = con.execute("SELECT COUNT(*) FROM CLIPDATA WHERE ROWID NOT IN "
                           "(SELECT ClipID FROM BLOBS WHERE ClipID IS NOT NULL)").fetchone()[0]
        orphans = con.execute("SELECT COUNT(*) FROM BLOBS WHERE ClipID IS NULL OR ClipID NOT IN "
                              "(SELECT ROWID FROM CLIPDATA)").fetchone()[0]
        if bare:
            faults.append(f"{bare} clip(s) without payload")
        if orphans:
            faults.append(f"{orphans} payload(s) without clip")
        return faults
    return read_bytes(path, work)


class Program:
    """The running stashling.exe, seen from Linux: its process's memory and
    CPU from /proc, its windows through wintool."""

    def __init__(self):
        self.app = Stashling()
        self.app.prepare_store({"StartMin": "1"})
        self.app.start(wait_window=False)
        self.app.wait_started()
        # The loader becomes the program: the process started is stashling.exe.
        self.pid = self.app.process.pid
        self.windows_pid = wait_for(
            lambda: next((w["pid"] for w in windows() if w["cls"] == "TfrmMain"), None),
            what="the main window's process")
        wait_for(lambda: clip_rows(self.app.store, 0), what="the welcome clip")

    def status(self, key):
        """A size from /proc/<pid>/status in MB; 0 once the process is gone."""
        try:
            with open(f"/proc/{self.pid}/status") as f:
                for line in f:
                    if line.startswith(key + ":"):
                        return int(line.split()[1]) // 1024
        except OSError:
            pass
        return 0

    def reset_peak(self):
        """From here VmHWM is the peak of what comes next."""
        with open(f"/proc/{self.pid}/clear_refs", "w") as f:
            f.write("5")
        self.peak = 0

    def peak_mb(self):
        """The memory peak since reset_peak, also after the process ended."""
        self.peak = max(self.peak, self.status("VmHWM"))
        return self.peak

    def cpu_seconds(self):
        """User and system time so far; 0 once the process is gone."""
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            return 0.0
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def alive(self):
        return self.app.running()

    def dialogs(self):
        return [w["title"] for w in windows()
                if w["pid"] == self.windows_pid and w["cls"] == "#32770" and w["visible"]]

    def last_rowid(self):
        return read_bytes(self.app.store,
                          lambda con: con.execute("SELECT MAX(ROWID) FROM CLIPDATA").fetchone()[0])

    def watch(self, until, what, seconds=CASE_SECONDS):
        """Waits for `until` to give a value while the program lives and stays
        within the memory bound; a case that does neither fails."""
        deadline = time.monotonic() + seconds
        while True:
            if not self.alive():
                raise CaseFailed(f"crashed (exit code {self.app.process.returncode})")
            self.peak_mb()
            rss = self.status("VmRSS")
            if rss > MEMORY_LIMIT_MB:
                self.app.kill()
                raise CaseFailed(f"memory: {rss} MB resident, stopped")
            value = until()
            if value:
                return value
            if time.monotonic() > deadline:
                raise CaseFailed(f"hang: {what} after {seconds} s "
                                 f"({self.cpu_seconds():.0f} s CPU so far)")
            time.sleep(0.1)

    def wait_idle(self, since):
        """Waits until the program has used no CPU for a second, and at least
        1.5 s since the copy: its handling of the copy is over."""
        samples = []

        def idle():
            samples.append((time.monotonic(), self.cpu_seconds()))
            recent = [c for t, c in samples if t >= samples[-1][0] - 1.0]
            return (time.time() - since > 1.5 and samples[-1][0] - samples[0][0] > 1.0
                    and recent[-1] - recent[0] < 0.02)
        self.watch(idle, "still busy")

    def stop(self):
        self.app.cleanup()


def copy_case(case, folder):
    """Makes the case's clipboard change; returns its time (Unix seconds)."""
    if case.xclip:
        target, data = case.xclip
        path = os.path.join(folder, "xclip.bin")
        with open(path, "wb") as f:
            f.write(data)
        # xclip goes on serving in the background until the next copy takes over.
        subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-i", path],
                       check=True, timeout=60)
        return time.time()
    args = []
    for i, (fmt, data) in enumerate(case.put):
        path = os.path.join(folder, f"{i}.bin")
        with open(path, "wb") as f:
            f.write(data)
        args.append(f"{fmt}=Z:{path.replace('/', chr(92))}")
    out = run_wine([SETCLIP, "put"] + args)[1]
    return int(re.search(r"closed (\d+)", out).group(1)) / 1000


def shown(text, length=28):
    """A text for the report: control characters written out, cut short."""
    text = re.sub(r"[\x00-\x1f]", lambda m: f"\\x{ord(m.group()):02x}", text)
    return text[:length] + ("…" if len(text) > length else "")


def describe(row):
    if row is None:
        return "not stored"
    return f'{row[1].decode()} "{shown(row[2].decode("utf-8", "replace"))}"'


def check_outcome(case, new_rows, store):
    """What differs from the case's expected outcome, in words."""
    faults = []
    for row in new_rows:
        _, kind, name, size, notes, paid, length, start = row
        for label, value in (("Name", name), ("Notes", notes)):
            if value is not None:
                try:
                    value.decode("utf-8")
                except UnicodeDecodeError:
                    faults.append(f"{label} is not UTF-8: {value[:30]!r}")
        if not paid or size != length:
            faults.append(f"Size {size} but payload of {length}")
        # A plain text is kept as the rich text it makes.
        if kind == b"Text" and start != b"{\\rtf":
            faults.append(f"a Text payload that starts {start!r}")
    if case.stored is None:
        if new_rows:
            faults.append("stored as " + describe(new_rows[0]) + ", expected not stored")
        return faults
    if len(new_rows) != 1:
        return faults + [f"{len(new_rows)} clips stored, expected one"]
    row = new_rows[0]
    kind, name = row[1].decode(), row[2].decode("utf-8", "replace")
    want_kind, want_name = case.stored
    name_ok = want_name(name) if callable(want_name) else name == want_name
    if kind != want_kind or not name_ok:
        expected = f' "{shown(want_name)}"' if isinstance(want_name, str) else ""
        faults.append(f"stored as {describe(row)}, expected {want_kind}{expected}")
    if case.no_notes and row[4]:
        faults.append("Notes stored, expected none")
    if case.notes is not None and row[4] != case.notes:
        faults.append(f"Notes of {len(row[4] or b'')} bytes stored, expected the {len(case.notes)} "
                      "of the page")
    if case.payload is not None:
        body = read_bytes(store, lambda con: con.execute(
            "SELECT ITEM FROM BLOBS WHERE ClipID = ?", (row[0],)).fetchone()[0])
        if body != case.payload:
            faults.append("the payload is not the bytes offered")
    return faults


AEDEBUG = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug"


class HostileClipboardTest(unittest.TestCase):
    """One test per case (made below from the table), on one running
    program, started again after a case that left it in doubt."""

    program = None
    records = []

    @classmethod
    def setUpClass(cls):
        # A crash ends the program at once instead of waiting in Wine's
        # debugger: no debugger is there to start.
        run_wine(["reg", "add", AEDEBUG, "/v", "Debugger", "/d", "no-debugger.exe %ld %ld", "/f"])
        cls.folder = tempfile.mkdtemp(prefix="stashling-hostile-")
        cls.records = []

    @classmethod
    def tearDownClass(cls):
        stop_copiers()
        if cls.program:
            cls.program.stop()
            cls.program = None
        run_wine(["reg", "add", AEDEBUG, "/v", "Debugger", "/d", "winedbg --auto %ld %ld", "/f"])
        shutil.rmtree(cls.folder, ignore_errors=True)
        write_report(cls.records)

    def check_case(self, number):
        cls = type(self)
        case = CASES[number]
        if cls.program is None:
            cls.program = Program()
        record, faults = self.run_case(case, number)
        cls.records.append(record)
        print(f"{case.name}: {record['verdict']}", flush=True)
        if faults:
            # The next case starts on a program in a known state.
            cls.program.stop()
            cls.program = None
            self.fail("; ".join(faults))

    def run_case(self, case, number):
        """Runs one case; returns its record and what went wrong."""
        program = self.program
        record = {"case": case.name, "outcome": "-", "to row": "-", "next copy": "-",
                  "open wait": "-", "CPU": "-", "VmHWM": "-"}
        faults = []
        before = program.last_rowid()
        program.reset_peak()
        cpu = program.cpu_seconds()
        try:
            copied_at = copy_case(case, self.folder)
            # While the program handles the copy, the clipboard is free again
            # as soon as it has read it.
            with tempfile.TemporaryFile() as out:
                probe = subprocess.Popen([WINE, WINTOOL, "openclip", str(OPEN_MILLISECONDS)],
                                         env=wine_env(), stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=subprocess.DEVNULL)
                try:
                    if case.stored:
                        program.watch(lambda: [r for r in clip_rows(program.app.store, before)
                                               if r[5]], "no clip")
                        record["to row"] = f"{time.time() - copied_at:.2f} s"
                finally:
                    opened = probe.wait(timeout=60) == 0
                    out.seek(0)
                    waited = out.read().decode().strip()
                    record["open wait"] = (f"{waited} ms" if opened
                                           else f"> {OPEN_MILLISECONDS} ms")
            if not opened:
                faults.append("another program cannot open the clipboard")
            program.wait_idle(copied_at)
            record["VmHWM"] = f"{program.peak_mb()} MB"
            record["CPU"] = f"{program.cpu_seconds() - cpu:.1f} s"
            new_rows = clip_rows(program.app.store, before)
            record["outcome"] = describe(new_rows[0] if new_rows else None)
            faults += check_outcome(case, new_rows, program.app.store)

            faults += store_faults(program.app.store)

            after = program.last_rowid()
            text = f"ordinary copy after case {number}"
            copy_text(text)
            started = time.time()
            program.watch(lambda: any(r[2] == text.encode() and r[5]
                                      for r in clip_rows(program.app.store, after)),
                          "the next copy not stored")
            took = time.time() - started
            record["next copy"] = f"{took:.2f} s"
            if took > NEXT_COPY_SECONDS:
                faults.append(f"the next copy took {took:.0f} s")
        except CaseFailed as failure:
            faults.append(str(failure))
        if record["VmHWM"] == "-":
            record["VmHWM"] = f"{program.peak_mb()} MB"
        if program.alive():
            dialogs = program.dialogs()
            if dialogs:
                faults.append(f"a box is waiting: {dialogs}")
            if record["CPU"] == "-":
                record["CPU"] = f"{program.cpu_seconds() - cpu:.1f} s"
        record["verdict"] = "ok" if not faults else "; ".join(faults)
        return record, faults


for _number, _case in enumerate(CASES):
    setattr(HostileClipboardTest, f"test_{_number:02d}_" + re.sub(r"\W+", "_", _case.name).strip("_"),
            lambda self, number=_number: self.check_case(number))


COLUMNS = ["case", "outcome", "to row", "next copy", "open wait", "CPU", "VmHWM", "verdict"]


def write_report(records):
    if not records:
        return
    lines = ["# Hostile clipboard data", "",
             "Per case: the outcome, the time from the copy to its clip row, the time from the "
             "next ordinary copy to its row, how long another program waited to open the "
             "clipboard right after the copy, the program's CPU time and its peak resident memory (VmHWM) during "
             "the case.", "",
             "| " + " | ".join(COLUMNS) + " |", "|" + "---|" * len(COLUMNS)]
    for record in records:
        lines.append("| " + " | ".join(str(record[c]).replace("|", "\\|") for c in COLUMNS) + " |")
    text = "\n".join(lines) + "\n"
    os.makedirs(REPORTS, exist_ok=True)
    with open(os.path.join(REPORTS, "hostile.md"), "w") as f:
        f.write(text)
    print("\n" + text, flush=True)


if __name__ == "__main__":
    unittest.main()
