#!/usr/bin/env python3
"""A burst of copies from one Windows program, measured: 1,000 numbered texts
at 50 a second (setclip), watched by stashling.exe and, at the same time, by
the plainest clipboard listener (clipwatch); then the same burst watched by
the listener alone. Reports how many copies each saw, which ones were lost and
when, so that a loss of Wine's clipboard bridge (seen by the listener too) is
told from a loss of the program. A benchmark, not a test: `make bench`."""

import os
import sys
import subprocess
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import run_all  # noqa: E402

COUNT, RATE = 1000, 50


def burst(harness, label):
    """Makes the burst while clipwatch listens; returns the copies'
    {number: unix seconds} and the listener's {number: unix seconds}."""
    folder = tempfile.mkdtemp(prefix="stashling-burst-")
    log = os.path.join(folder, "clipwatch.log")
    seconds = COUNT // RATE + 15
    listener = subprocess.Popen([harness.WINE, os.path.join(harness.BUILD, "clipwatch.exe"),
                                 "Z:" + log.replace("/", "\\"), str(seconds)],
                                env=harness.wine_env(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    harness.wait_for(lambda: os.path.exists(log) and open(log).read().startswith("ready"),
                     what="the listener")
    prefix = f"burst {label}"
    _, out = harness.run_wine([os.path.join(harness.BUILD, "setclip.exe"), "burst", str(COUNT),
                               str(RATE), prefix], timeout=COUNT // RATE * 3 + 60, check=False)
    copies = {}
    for line in out.splitlines():
        number, ms = line.split("\t")
        copies[int(number)] = int(ms) / 1000
    listener.wait(timeout=seconds + 30)
    heard = {}
    for line in open(log, encoding="utf-8", errors="replace").read().splitlines()[1:]:
        ms, _, text = line.partition("\t")
        if text.startswith(prefix + " "):
            heard.setdefault(int(text[len(prefix) + 1:]), int(ms) / 1000)
    return copies, heard


def losses(copies, seen):
    """The numbers copied but not seen, with the second of the burst each
    was copied in."""
    start = min(copies.values())
    return [(n, copies[n] - start) for n in sorted(copies) if n not in seen]


def show(label, copies, seen):
    lost = losses(copies, seen)
    print(f"{label}: {len(seen)} of {len(copies)} seen, {len(lost)} lost")
    if lost:
        print("  lost (number @ second): " +
              ", ".join(f"{n} @ {t:.2f}" for n, t in lost))
        gaps = [b[1] - a[1] for a, b in zip(lost, lost[1:])]
        if gaps:
            print(f"  seconds between losses: min {min(gaps):.2f}, max {max(gaps):.2f}, "
                  f"mean {sum(gaps) / len(gaps):.2f}")
    return {n for n, _ in lost}


def main():
    with run_all.bench_session() as harness:
        app = harness.Stashling()
        app.prepare_store({"StartMin": "1"})
        app.start(wait_window=False)
        app.wait_started()
        copies, heard = burst(harness, "A")
        time.sleep(5)  # the last copies reach the store
        prefix = "burst A "
        stored = {int(name[len(prefix):]) for (name,) in harness.store_rows(
            app.store, "SELECT Name FROM CLIPDATA") if name.startswith(prefix)}
        app.exit_through_tray()
        app.cleanup()

        made = len(copies)
        print(f"burst of {COUNT} copies at {RATE}/s: {made} made, over "
              f"{max(copies.values()) - min(copies.values()):.1f} s")
        by_program = show("stashling.exe", copies, stored)
        by_listener = show("listener beside it", copies, heard)
        print(f"lost by both: {len(by_program & by_listener)}, by stashling.exe only: "
              f"{sorted(by_program - by_listener)}, by the listener only: "
              f"{sorted(by_listener - by_program)}")

        alone_copies, alone_heard = burst(harness, "B")
        show("listener alone (stashling.exe not running)", alone_copies, alone_heard)


if __name__ == "__main__":
    main()
