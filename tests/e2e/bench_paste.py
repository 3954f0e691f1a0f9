#!/usr/bin/env python3
"""Paste-back by clip hotkey, measured: the time from the key press to a clip
of 1,000 characters being complete in Wine's notepad, pasted with Ctrl+V
(action 1) and typed key by key (action 2). A benchmark, not a test: run it
with `make bench`."""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import run_all  # noqa: E402

RUNS = 5
LENGTH = 1000


def clip_text():
    # Letters, digits, blanks and shifted characters; no line breaks, so the
    # length in notepad equals the clip's length.
    words = "Stashling pastes 1,000 characters: Quick Brown Fox; jumps over 42 lazy dogs! "
    return (words * (LENGTH // len(words) + 1))[:LENGTH]


def measure(harness, key):
    times = []
    for _ in range(RUNS):
        notepad = harness.Notepad()
        notepad.move_aside()
        notepad.focus()
        time.sleep(1.2)  # DirectPaste's timer takes notepad as the target
        waiter = notepad.wait_length(LENGTH)
        time.sleep(0.5)  # the waiter is running
        started = time.monotonic()
        subprocess.run(["xdotool", "key", key], check=True)
        ok = waiter.wait(timeout=60) == 0
        elapsed = (time.monotonic() - started) * 1000
        if ok and notepad.text() == clip_text():
            times.append(elapsed)
        else:
            print(f"{key}: run failed, notepad holds {len(notepad.text() or '')} characters")
        notepad.close()
    return times


def main():
    with run_all.bench_session() as harness:
        app = harness.Stashling()
        app.prepare_store({"StartMin": "1", "DirectPaste": "1"})
        body = clip_text().encode()
        app.add_clips([("pasted", "Text", body, "5K", 1), ("typed", "Text", body, "5J", 2)])
        app.start(wait_window=False)
        app.wait_started()
        for action, key in ((1, "ctrl+k"), (2, "ctrl+j")):
            times = measure(harness, key)
            if times:
                print(f"action {action} ({LENGTH} characters): median "
                      f"{statistics.median(times):.0f} ms, min {min(times):.0f} ms, "
                      f"max {max(times):.0f} ms over {len(times)} runs")
        app.exit_through_tray()
        app.cleanup()


if __name__ == "__main__":
    main()
