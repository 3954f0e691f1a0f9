#!/usr/bin/env python3
"""Big copies, measured: a 2 MB and a 20 MB text copied on the Linux side
while stashling.exe runs under Wine. Reports the time from the copy to the
clip's row, the program's CPU time spent on it, and its memory (VmRSS, and
VmHWM, the peak since the copy) before, when the row is there, and once it is
idle again, with the peak above the memory before as a multiple of the
text's size. BIG_COPY_MB sets the sizes ("10,50,100"); STASHLING_TARGET the
build. A benchmark, not a test."""

import os
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import run_all  # noqa: E402

SIZES = [int(s) for s in os.environ.get("BIG_COPY_MB", "2,20").split(",")]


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
        for megabytes in SIZES:
            line = "a short line of text, number %07d\n"
            text = "".join(line % i for i in range(megabytes * 1024 * 1024 // len(line % 0)))
            count = rows(app.store)
            reset_peak(pid)
            before, cpu = memory(pid), cpu_seconds(pid)
            copied = time.monotonic()
            # xclip, as a user's Linux program would copy it.
            xclip = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-i"],
                                     stdin=subprocess.PIPE)
            xclip.communicate(text.encode())
            while rows(app.store) <= count and time.monotonic() - copied < 600:
                time.sleep(0.01)
            stored = time.monotonic() - copied
            at_row, cpu_row = memory(pid), cpu_seconds(pid) - cpu
            busy = idle(pid)
            after, cpu_all = memory(pid), cpu_seconds(pid) - cpu
            print(f"{megabytes} MB text ({len(text):,} bytes): row after {stored:.2f} s "
                  f"({cpu_row:.1f} s CPU); busy {busy if busy is None else round(busy, 1)} s more "
                  f"({cpu_all:.1f} s CPU in all)")
            peak = (after["VmHWM"] - before["VmRSS"]) * 1024 * 1024 / len(text)
            print(f"  memory MB  before {before}  at the row {at_row}  idle {after}")
            print(f"  peak above before: {peak:.2f} times the text")
        harness.stop_copiers()
        app.cleanup()


if __name__ == "__main__":
    main()
