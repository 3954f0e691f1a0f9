#!/usr/bin/env python3
"""The rules benchmark (benchmarks/rules_bench.cpp) as the Windows build runs
it: under Wine, on the private display and prefix of the other benchmarks,
the build STASHLING_TARGET names (the 32-bit product by default). A
benchmark, not a test: run it with `make bench`."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import run_all  # noqa: E402


def main():
    with run_all.bench_session() as harness:
        print(f"rules under Wine ({harness.TARGET} build)", flush=True)
        subprocess.run([harness.WINE, os.path.join(harness.BUILD, "rules_bench.exe")],
                       check=True, timeout=1200)


if __name__ == "__main__":
    main()
