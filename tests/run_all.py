#!/usr/bin/env python3
"""Runs every test layer: native unit tests, Windows tests under Wine, and the
end-to-end tests of the real program. Its last line is "N passed, N failed"."""

import contextlib
import os
import re
import shutil
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
REPORTS = os.path.join(BUILD, "reports")
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"


def gtest_counts(xml_path):
    """(passed, failed) from a GoogleTest XML report."""
    passed = failed = 0
    for case in ET.parse(xml_path).getroot().iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif case.get("result", "completed") == "completed" and case.get("status") == "run":
            passed += 1
    return passed, failed


def run_gtest(name, command, xml_path, env=None):
    print(f"== {name}", flush=True)
    if os.path.exists(xml_path):
        os.remove(xml_path)
    proc = subprocess.run(command, env=env, timeout=1200)
    if not os.path.exists(xml_path):
        print(f"{name}: no report (exit code {proc.returncode})")
        return 0, 1
    passed, failed = gtest_counts(xml_path)
    if proc.returncode != 0 and failed == 0:
        failed = 1  # crashed after writing its report
    return passed, failed


def run_fuzz_replays():
    """Every seed and every saved failure of each fuzz target, through the
    target built natively with the sanitizers; one result per target."""
    print("== fuzz target replays (native)", flush=True)
    sys.path.insert(0, os.path.join(ROOT, "tests", "fuzz"))
    from run_fuzz import saved_inputs, target_names
    passed = failed = 0
    for target in target_names():
        command = [os.path.join(BUILD, "native", "fuzz_replay_" + target), *saved_inputs(target)]
        try:
            proc = subprocess.run(command, capture_output=True, text=True, errors="replace",
                                  timeout=300)
            ok, output = proc.returncode == 0, proc.stdout + proc.stderr
        except (OSError, subprocess.TimeoutExpired) as error:
            ok, output = False, str(error)
        if ok:
            passed += 1
            print(f"{target}: {proc.stdout.strip()}")
        else:
            failed += 1
            # The report up to the sanitizer's shadow-memory legend, which says nothing here.
            report = output.split("Shadow bytes around")[0].splitlines()
            print(f"{target}: FAILED\n" + "\n".join(report[-25:]))
    return passed, failed


def start_display():
    """A private virtual display, so the tests see only their own windows."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    return xvfb, ":" + number.decode().strip()


def make_prefix(env):
    prefix = env["WINEPREFIX"]
    if os.path.isdir(prefix):
        # What an earlier run left in this prefix ends with its server; Wine
        # programs of other prefixes, such as a user's own, go on running.
        for option in ("-k", "-w"):
            subprocess.run([WINESERVER, option], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False, timeout=60)
    shutil.rmtree(prefix, ignore_errors=True)
    started = time.monotonic()
    subprocess.run([WINE, "wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=300)
    # One wineserver for the whole run keeps every Wine process start cheap.
    subprocess.Popen([WINESERVER, "-p"], env=env).wait()
    print(f"test prefix ready in {time.monotonic() - started:.1f} s", flush=True)


@contextlib.contextmanager
def bench_session():
    """A private display and a fresh prefix for a benchmark script; yields
    the end-to-end harness, imported once the environment is set."""
    xvfb, display = start_display()
    os.environ.update({"DISPLAY": display, "WINEPREFIX": os.path.join(BUILD, "bench-wine"),
                       "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="})
    sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
    try:
        make_prefix(dict(os.environ))
        import harness
        yield harness
    finally:
        subprocess.run([WINESERVER, "-k"], check=False)
        xvfb.terminate()


def failed_test_ids(result):
    """The ids of the tests a run failed, a test with failing subtests once."""
    ids = []
    for test, _ in result.failures + result.errors:
        test = getattr(test, "test_case", test)  # a subtest names its test
        # A failed class or module set-up reads "setUpClass (module.Class)".
        test_id = re.sub(r"^\w+ \((.+)\)$", r"\1", test.id())
        if test_id not in ids:
            ids.append(test_id)
    ids += [t.id() for t in result.unexpectedSuccesses if t.id() not in ids]
    return ids


def main():
    os.makedirs(REPORTS, exist_ok=True)
    totals = []
    flaky = []

    totals.append(("unit", *run_gtest(
        "unit tests (native)",
        [os.path.join(BUILD, "native", "unit_tests"),
         "--gtest_output=xml:" + os.path.join(REPORTS, "unit.xml")],
        os.path.join(REPORTS, "unit.xml"))))
    totals.append(("fuzz replays", *run_fuzz_replays()))

    xvfb, display = start_display()
    env = dict(os.environ)
    env.update({"DISPLAY": display, "WINEPREFIX": os.path.join(BUILD, "test-wine"),
                "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="})
    try:
        make_prefix(env)
        win_xml = os.path.join(REPORTS, "win.xml")
        totals.append(("windows", *run_gtest(
            "Windows tests (Wine)",
            [WINE, os.path.join(BUILD, "win64", "win_tests.exe"),
             "--gtest_output=xml:Z:" + win_xml.replace("/", "\\")],
            win_xml, env)))

        print("== end-to-end tests (stashling.exe under Wine)", flush=True)
        os.environ.update(env)
        # STASHLING_E2E narrows the end-to-end run to matching files, e.g. "test_capture*".
        suite = unittest.defaultTestLoader.discover(os.path.join(ROOT, "tests", "e2e"),
                                                    pattern=os.environ.get("STASHLING_E2E", "test*.py"),
                                                    top_level_dir=os.path.join(ROOT, "tests", "e2e"))
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        failed_ids = failed_test_ids(result)
        passed = result.testsRun - len(failed_ids) - len(result.skipped)
        if failed_ids:
            # The real program on a loaded machine: a test that fails once is run
            # once more, and one that passes then is named as flaky, not hidden.
            print("== end-to-end tests that failed, once more: " + ", ".join(failed_ids), flush=True)
            again = unittest.TextTestRunner(verbosity=2).run(
                unittest.defaultTestLoader.loadTestsFromNames(failed_ids))
            still_failing = failed_test_ids(again)
            flaky = [t for t in failed_ids if t not in still_failing]
            passed += again.testsRun - len(still_failing) - len(again.skipped)
            failed_ids = still_failing
        totals.append(("end-to-end", passed, len(failed_ids)))
    finally:
        subprocess.run([WINESERVER, "-k"], env=env, check=False)
        xvfb.terminate()

    for layer, passed, failed in totals:
        print(f"{layer}: {passed} passed, {failed} failed")
    if flaky:
        print("flaky (failed once, passed when run again): " + ", ".join(flaky))
    passed = sum(t[1] for t in totals)
    failed = sum(t[2] for t in totals)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
