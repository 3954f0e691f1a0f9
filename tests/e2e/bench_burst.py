#!/usr/bin/env python3
"""A burst of copies from one Windows program, measured: 1,000 numbered texts
at 50 a second (setclip), watched by stashling.exe and, at the same time, by
the plainest clipboard listener (clipwatch); then the same burst watched by
the listener alone. Reports how many copies each saw, which ones were lost and
when, so that a loss of Wine's clipboard bridge (seen by the listener too) is
told from a loss of the program. Then bursts from the Linux side (xclip): 500
copies 25 ms apart and 1,000 at 50 a second, each alone and while another
process writes to the disk, counted in the same runs by stashling.exe, by
clipwatch and by CopyQ, the peer (`copyq eval`). STASHLING_BURST_RUNS sets the
runs (5). A benchmark, not a test: `make bench`."""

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
import peer  # noqa: E402

COUNT, RATE = 1000, 50
# Linux-side bursts: (label, copies, seconds between two).
LINUX_BURSTS = (("500 copies 25 ms apart", 500, 0.025), ("1,000 copies at 50/s", 1000, 0.02))
BURST_RUNS = int(os.environ.get("STASHLING_BURST_RUNS", "5"))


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


class DiskWriter:
    """Another process writing to the disk the store lives on: 1 MB at a
    time, each synced, over a 64 MB file, until stopped (by its pid)."""

    SCRIPT = ("import os, sys\n"
              "fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT, 0o600)\n"
              "block = os.urandom(1 << 20)\n"
              "while True:\n"
              "    for _ in range(64):\n"
              "        os.write(fd, block)\n"
              "        os.fsync(fd)\n"
              "    os.lseek(fd, 0, 0)\n")

    def __init__(self, folder):
        self.path = os.path.join(folder, "disk-writer.bin")
        self.proc = subprocess.Popen([sys.executable, "-c", self.SCRIPT, self.path])

    def stop(self):
        self.proc.kill()
        self.proc.wait(timeout=10)
        os.remove(self.path)


def linux_burst(harness, tag, count, gap, store, copyq):
    """`count` xclip copies `gap` seconds apart while clipwatch, the program
    (its store) and CopyQ watch; (stored, heard by clipwatch, kept by CopyQ)."""
    folder = tempfile.mkdtemp(prefix="stashling-burst-")
    log = os.path.join(folder, "clipwatch.log")
    listener = subprocess.Popen([harness.WINE, os.path.join(harness.BUILD, "clipwatch.exe"),
                                 "Z:" + log.replace("/", "\\"), str(int(count * gap) + 12)],
                                env=harness.wine_env(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    harness.wait_for(lambda: os.path.exists(log) and open(log).read().startswith("ready"),
                     what="the listener")
    prefix = f"xburst {tag} "
    env = harness.wine_env()
    started = time.monotonic()
    for i in range(count):
        # xclip returns once it owns the clipboard; it serves it from the
        # background until the next copy takes it.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=f"{prefix}{i}".encode(),
                       env=env, check=True)
        time.sleep(max(0.0, started + (i + 1) * gap - time.monotonic()))
    listener.wait(timeout=count * gap + 60)
    harness.copy_text("burst over")  # the last xclip lets go
    heard = set()
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f.read().splitlines()[1:]:
            text = line.partition("\t")[2]
            if text.startswith(prefix):
                heard.add(text)
    shutil.rmtree(folder, ignore_errors=True)

    def stored_count():
        rows = harness.store_rows(store, "SELECT COUNT(DISTINCT Name) FROM CLIPDATA "
                                  "WHERE Name LIKE ?", (prefix + "%",))
        return rows[0][0]
    # The writer may still be storing what it took in.
    stored, deadline = stored_count(), time.monotonic() + 20
    while time.monotonic() < deadline:
        time.sleep(1)
        now = stored_count()
        if now == stored:
            break
        stored = now
    kept = copyq.count(prefix) if copyq else None
    harness.stop_copiers()
    return stored, len(heard), kept


def linux_bursts(harness):
    """Every Linux-side burst BURST_RUNS times, alone and beside a disk
    writer; prints each figure beside its peer and its limit."""
    app = harness.Stashling()
    app.prepare_store({"StartMin": "1"})
    app.start(wait_window=False)
    app.wait_started()
    copyq = peer.CopyQ(harness.wine_env()).start() if peer.available() else None
    if not copyq:
        print("copyq is not installed (scripts/install-deps.sh --bench): no peer figures")
    results = {}
    try:
        for run in range(BURST_RUNS):
            for label, count, gap in LINUX_BURSTS:
                for loaded in (False, True):
                    writer = DiskWriter(app.folder) if loaded else None
                    try:
                        figures = linux_burst(harness, f"{count}-{int(loaded)}-{run}", count,
                                              gap, app.store, copyq)
                    finally:
                        if writer:
                            writer.stop()
                    key = (label, loaded)
                    results.setdefault(key, []).append(figures)
                    print(f"{label}{', disk busy' if loaded else ''}, run {run + 1}: "
                          f"stored {figures[0]}, clipwatch {figures[1]}, CopyQ {figures[2]}",
                          flush=True)
    finally:
        if copyq:
            copyq.stop()
        app.exit_through_tray()
        app.cleanup()
    print(f"\nLinux-side bursts, copies kept ({BURST_RUNS} runs, each watched by all three):")
    header = ("burst", "Stashling", "CopyQ", "clipwatch (limit)")
    lines = []
    for (label, loaded), runs in results.items():
        lines.append((label + (" while another process writes to the disk" if loaded else ""),
                      *(", ".join("n/a" if r[i] is None else str(r[i]) for r in runs)
                        for i in (0, 2, 1))))
    widths = [max(len(row[i]) for row in [header] + lines) for i in range(len(header))]
    for row in [header] + lines:
        print(" | ".join(text.ljust(width) for text, width in zip(row, widths)))


def main():
    with run_all.bench_session() as harness:
        linux_bursts(harness)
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
