#!/usr/bin/env python3
"""Big copies, measured: a 2 MB and a 20 MB text copied on the Linux side,
and pictures of BIG_PICTURE_SIDES pixels square (24 bits, as a DIB from a
Windows program), while stashling.exe runs under Wine. Reports the time from
the copy to the clip's row, the program's CPU time spent on it, and its
memory (VmRSS, and VmHWM, the peak since the copy) before, when the row is
there, and once it is idle again, with the peak above the memory before as
a multiple of the copy's size. A copy that is not stored is reported with
the status bar's line and any box. BIG_COPY_MB sets the text sizes
("10,50,100"), BIG_PICTURE_SIDES the pictures ("8000,12000"; none by
default); STASHLING_TARGET the build. A benchmark, not a test."""

import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import run_all  # noqa: E402

SIZES = [int(s) for s in os.environ.get("BIG_COPY_MB", "2,20").split(",") if s]
SIDES = [int(s) for s in os.environ.get("BIG_PICTURE_SIDES", "").split(",") if s]


def memory(pid):
    facts = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                facts[key] = int(value.split()[0]) // 1024
    return facts


def reset_peak(pid):
    """Starts VmHWM again from the memory now, so each copy has its own peak."""
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rows(store):
    try:
        con = sqlite3.connect("file:" + store + "?mode=ro&immutable=1", uri=True)
        count = con.execute("SELECT COUNT(*) FROM CLIPDATA").fetchone()[0]
        con.close()
        return count
    except sqlite3.DatabaseError:
        return -1


def idle(pid, quiet=1.0, limit=300):
    """Waits until the program used no CPU for `quiet` seconds; the seconds waited."""
    start = time.monotonic()
    while time.monotonic() - start < limit:
        before = cpu_seconds(pid)
        time.sleep(quiet)
        if cpu_seconds(pid) - before < 0.05:
            return time.monotonic() - start - quiet
    return None


def main():
    with run_all.bench_session() as harness:
        app = harness.Stashling()
        app.prepare_store({"StartMin": "1"})
        app.start(wait_window=False)
        app.wait_started()
        pid = app.process.pid
        harness.wait_for(lambda: rows(app.store) == 1, what="the welcome clip")
        idle(pid)
        copies = [("text", mb) for mb in SIZES] + [("picture", side) for side in SIDES]
        for kind, amount in copies:
            count = rows(app.store)
            folder = tempfile.mkdtemp(prefix="big-copy-")
            path = os.path.join(folder, "copy.bin")
            if kind == "text":
                line = "a short line of text, number %07d\n"
                lines = amount * 1024 * 1024 // len(line % 0)
                with open(path, "w") as f:
                    for start in range(0, lines, 100_000):
                        f.write("".join(line % i for i in range(start, min(lines, start + 100_000))))
                what = f"{amount} MB text"
            else:
                row = bytes([0x40, 0x80, 0xc0]) * amount + bytes((4 - amount * 3 % 4) % 4)
                with open(path, "wb") as f:
                    f.write(struct.pack("<IiiHHIIiiII", 40, amount, amount, 1, 24, 0, 0,
                                        2835, 2835, 0, 0))
                    for _ in range(amount):
                        f.write(row)
                what = f"{amount:,} x {amount:,} picture"
            size = os.path.getsize(path)
            reset_peak(pid)
            before, cpu = memory(pid), cpu_seconds(pid)
            copied = time.monotonic()
            if kind == "text":
                # xclip, as a user's Linux program would copy it.
                subprocess.run(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-i", path],
                               check=True)
            else:
                # setclip of the same build: the 32-bit one is large-address-aware
                # too, and holds a 16,000-pixel-square picture.
                harness.run_wine([os.path.join(harness.BUILD, "setclip.exe"), "put",
                                  "CF_DIB=Z:" + path.replace("/", "\\")], timeout=600)
            refused = None
            while rows(app.store) <= count and time.monotonic() - copied < 600:
                line = ""
                if time.monotonic() - copied > 5:
                    try:
                        line = (harness.status_texts() or [""])[0]
                    except (AssertionError, subprocess.TimeoutExpired):
                        pass  # the window is busy with the copy and does not answer yet
                if line.startswith("The copy is too large"):
                    refused = line
                    break
                time.sleep(0.2)
            stored = time.monotonic() - copied
            at_row, cpu_row = memory(pid), cpu_seconds(pid) - cpu
            busy = idle(pid)
            after, cpu_all = memory(pid), cpu_seconds(pid) - cpu
            os.remove(path)
            os.rmdir(folder)
            boxes = [w["title"] for w in harness.message_boxes()]
            outcome = f"refused: \"{refused}\"" if refused else (
                "row" if rows(app.store) > count else "no row, no line")
            print(f"{what} ({size:,} bytes): {outcome} after {stored:.2f} s "
                  f"({cpu_row:.1f} s CPU); busy {busy if busy is None else round(busy, 1)} s more "
                  f"({cpu_all:.1f} s CPU in all); boxes {boxes}")
            peak = (after["VmHWM"] - before["VmRSS"]) * 1024 * 1024 / size
            print(f"  memory MB  before {before}  at the row {at_row}  idle {after}")
            print(f"  peak above before: {peak:.2f} times the copy")
            sys.stdout.flush()
        harness.stop_copiers()
        app.cleanup()


if __name__ == "__main__":
    main()
