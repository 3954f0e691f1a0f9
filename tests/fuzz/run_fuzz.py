#!/usr/bin/env python3
"""Runs each fuzz target of build/fuzz for a bounded time, one after another,
and prints the executions per target. Inputs that crash, hang or run out of
memory land in build/fuzz/findings/<target>/; the run then fails.

    run_fuzz.py [--seconds N] [target ...]
"""

import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.path.join(ROOT, "build", "fuzz")


def target_names():
    with open(os.path.join(HERE, "targets.txt")) as listing:
        return [line.strip() for line in listing if re.fullmatch(r"[a-z0-9_]+", line.strip())]


def saved_inputs(target):
    """The target's folders of seeds and of inputs that once failed it."""
    folders = (os.path.join(HERE, "seeds", target), os.path.join(HERE, "regressions", target))
    return [folder for folder in folders if os.path.isdir(folder)]


def fuzz(target, seconds):
    """(executions, new findings, log file) of one bounded run of the target."""
    corpus = os.path.join(BUILD, "corpus", target)    # grows from run to run
    findings = os.path.join(BUILD, "findings", target)
    os.makedirs(corpus, exist_ok=True)
    os.makedirs(findings, exist_ok=True)
    before = set(os.listdir(findings))
    log_path = os.path.join(BUILD, f"{target}.log")
    with open(log_path, "w") as log:
        subprocess.run([os.path.join(BUILD, "fuzz_" + target), corpus, *saved_inputs(target),
                        f"-max_total_time={seconds}", "-timeout=5", "-rss_limit_mb=2048",
                        "-print_final_stats=1", "-artifact_prefix=" + findings + os.sep],
                       stdout=log, stderr=subprocess.STDOUT, timeout=seconds * 3 + 60, check=False)
    with open(log_path, errors="replace") as log:
        text = log.read()
    runs = re.findall(r"stat::number_of_executed_units:\s*(\d+)", text)
    found = sorted(set(os.listdir(findings)) - before)
    return (int(runs[-1]) if runs else 0), [os.path.join(findings, f) for f in found], log_path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=int, default=int(os.environ.get("FUZZ_SECONDS") or 30))
    parser.add_argument("targets", nargs="*")
    args = parser.parse_args()
    failed = []
    for target in args.targets or target_names():
        runs, found, log = fuzz(target, args.seconds)
        print(f"{target:16} {runs:>12,} executions in {args.seconds} s"
              + (f"  FOUND {len(found)}, see {log}" if found else ""), flush=True)
        for path in found:
            print(f"    {path}")
        if found:
            failed.append(target)
    if failed:
        print("Save each finding under tests/fuzz/regressions/<target>/ once it is fixed: "
              + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
