#!/usr/bin/env python3
"""The rules benchmark (benchmarks/rules_bench.cpp) as the Windows build runs
it: under Wine, on the private display and prefix of the other benchmarks.
A benchmark, not a test: run it with `make bench`."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import run_all  # noqa: E402


def main():
    with run_all.bench_session():
        print("rules under Wine (win64 build)", flush=True)
        subprocess.run([run_all.WINE, os.path.join(run_all.BUILD, "win64", "rules_bench.exe")],
                       check=True, timeout=1200)


if __name__ == "__main__":
    main()
