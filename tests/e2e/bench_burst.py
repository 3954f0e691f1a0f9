#!/usr/bin/env python3
"""A burst of copies from one Windows program, measured: 1,000 numbered texts
at 50 a second (setclip), watched by stashling.exe and, at the same time, by
the plainest clipboard listener (clipwatch); then the same burst watched by
the listener alone. Reports how many copies each saw, which ones were lost and
when, so that a loss of Wine's clipboard bridge (seen by the listener too) is
told from a loss of the program. A benchmark, not a test: `make bench`."""

import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import run_all  # noqa: E402

COUNT, RATE = 1000, 50


def burst(harness, label, store=None):
    """Makes the burst while clipwatch listens (and, given its store, the
    program records); returns {number: unix seconds} of the copies, of the
    listener's readings and of the rows' first sight in the store."""
    folder = tempfile.mkdtemp(prefix="stashling-burst-")
    log = os.path.join(folder, "clipwatch.log")
    seconds = COUNT // RATE + 15
    listener = subprocess.Popen([harness.WINE, os.path.join(harness.BUILD, "clipwatch.exe"),
                                 "Z:" + log.replace("/", "\\"), str(seconds)],
                                env=harness.wine_env(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    harness.wait_for(lambda: os.path.exists(log) and open(log).read().startswith("ready"),
                     what="the listener")
    prefix = f"burst {label} "
    rows, done = {}, threading.Event()

    def watch():
        # Reads without the file's lock, as the harness does; a read that
        # meets a write half done is simply tried again.
        while store and not done.is_set():
            now = time.time()
            try:
                con = sqlite3.connect("file:" + store + "?mode=ro&immutable=1", uri=True)
                for (name,) in con.execute("SELECT Name FROM CLIPDATA WHERE Name LIKE ?",
                                           (prefix + "%",)):
                    rows.setdefault(int(name[len(prefix):]), now)
                con.close()
            except sqlite3.DatabaseError:
                pass
            time.sleep(0.01)

    watcher = threading.Thread(target=watch)
    watcher.start()
    _, out = harness.run_wine([os.path.join(harness.BUILD, "setclip.exe"), "burst", str(COUNT),
                               str(RATE), prefix.strip()], timeout=seconds * 3, check=False)
    copies = {}
    for line in out.splitlines():
        number, ms = line.split("\t")
        copies[int(number)] = int(ms) / 1000
    listener.wait(timeout=seconds + 30)
    done.set()
    watcher.join()
    heard, notifications = {}, []
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f.read().splitlines()[1:]:
            ms, _, text = line.partition("\t")
            notifications.append(int(ms) / 1000)
            if text.startswith(prefix):
                heard.setdefault(int(text[len(prefix):]), int(ms) / 1000)
    shutil.rmtree(folder, ignore_errors=True)
    print(f"burst {label}: {len(copies)} of {COUNT} copies made in "
          f"{max(copies.values()) - min(copies.values()):.1f} s; the listener was told of "
          f"{len(notifications)} changes")
    return copies, heard, rows


def ranges(numbers):
    """1-3, 7, 9-10 for [1, 2, 3, 7, 9, 10]."""
    spans = []
    for n in sorted(numbers):
        if spans and n == spans[-1][1] + 1:
            spans[-1][1] = n
        else:
            spans.append([n, n])
    return ", ".join(str(a) if a == b else f"{a}-{b}" for a, b in spans)


def show(label, copies, seen):
    """How many copies the watcher saw, which it missed, and when it stood
    still: every gap of more than 100 ms between two sightings, from the
    first copy on (at 50 copies a second there is one every 20 ms)."""
    start = min(copies.values())
    lost = sorted(set(copies) - set(seen))
    print(f"  {label}: {len(seen)} seen, {len(lost)} lost: {ranges(lost) or '-'}")
    times = [start] + sorted(seen.values())
    stalls = [(a - start, b - a) for a, b in zip(times, times[1:]) if b - a > 0.1]
    print("    stood still (at second: for seconds): " +
          (", ".join(f"{at:.2f}: {gap:.2f}" for at, gap in stalls) or "never"))
    return set(lost)


def main():
    with run_all.bench_session() as harness:
        app = harness.Stashling()
        app.prepare_store({"StartMin": "1"})
        app.start(wait_window=False)
        app.wait_started()
        copies, heard, stored = burst(harness, "A", app.store)
        by_program = show("stashling.exe", copies, stored)
        by_listener = show("the listener beside it", copies, heard)
        print(f"  lost by both: {len(by_program & by_listener)}; by stashling.exe only: "
              f"{len(by_program - by_listener)}; by the listener only: "
              f"{len(by_listener - by_program)}")
        app.exit_through_tray()
        app.cleanup()

        copies, heard, _ = burst(harness, "B")
        show("the listener alone", copies, heard)


if __name__ == "__main__":
    main()
