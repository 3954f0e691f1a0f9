#!/usr/bin/env python3
"""Capture under load, measured: 200 distinct texts copied on the Linux side,
one every 50 ms, while stashling.exe runs under Wine. Reports whether every
copy is in the store, in order and once, and the time from each copy to its
row. A benchmark, not a test: run it with `make bench`."""

import os
import sqlite3
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import run_all  # noqa: E402

COUNT, GAP = 200, 0.05


def main():
    with run_all.bench_session() as harness:
        app = harness.Stashling()
        app.prepare_store({"StartMin": "1"})
        app.start(wait_window=False)
        app.wait_started()

        seen = {}
        done = threading.Event()

        def watch():
            # Reads without taking the file's lock: a reading connection
            # would make the program's own writes fail as "database is
            # locked", which no user's setup does. A read that catches a
            # write half done is simply tried again.
            uri = "file:" + app.store + "?mode=ro&immutable=1"
            while not done.is_set():
                now = time.monotonic()
                try:
                    con = sqlite3.connect(uri, uri=True)
                    for (name,) in con.execute("SELECT Name FROM CLIPDATA"):
                        seen.setdefault(name, now)
                    con.close()
                except sqlite3.DatabaseError:
                    pass
                time.sleep(0.005)

        watcher = threading.Thread(target=watch)
        watcher.start()
        copied = {}
        texts = [f"benchmark text {i:03d}" for i in range(COUNT)]
        for text in texts:
            copied[text] = time.monotonic()
            harness.copy_text(text)
            time.sleep(max(0.0, GAP - (time.monotonic() - copied[text])))
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not all(t in seen for t in texts):
            time.sleep(0.1)
        done.set()
        watcher.join()

        names = [n for (n,) in harness.store_rows(app.store,
                                                  "SELECT Name FROM CLIPDATA ORDER BY ROWID")]
        stored = [n for n in names if n.startswith("benchmark text")]
        latencies = sorted((seen[t] - copied[t]) * 1000 for t in texts if t in seen)
        missing = [t for t in texts if t not in stored]
        print(f"copies: {COUNT}, stored: {len(stored)}, distinct: {len(set(stored))}, "
              f"in copy order: {stored == sorted(stored)}, missing: {missing}")
        if latencies:
            print(f"copy to row: median {statistics.median(latencies):.0f} ms, "
                  f"90th percentile {latencies[int(len(latencies) * 0.9) - 1]:.0f} ms, "
                  f"max {latencies[-1]:.0f} ms")
        app.exit_through_tray()
        harness.stop_copiers()
        app.cleanup()


if __name__ == "__main__":
    main()
