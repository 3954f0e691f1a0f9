#!/usr/bin/env python3
"""Runs every test layer: native unit tests, the Windows tests of both builds
under Wine, and the end-to-end tests of the real program, the 32-bit build
(the product) and the 64-bit one. Its last line is "N passed, N failed".

Every Wine layer runs on desks of its own: a private Xvfb display, a copy of
one booted prefix and that copy's wineserver, so the clipboard, the tray, the
single-instance lock, the registry and the foreground window of one run never
meet another's. The end-to-end tests run in parallel jobs, one desk each, with
a window manager, as a user's desktop has; the Windows tests run where Wine
alone places their windows, as Windows does."""

import concurrent.futures
import contextlib
import json
import os
import shutil
import subprocess
import sys
import threading
import time
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
REPORTS = os.path.join(BUILD, "reports")
E2E = os.path.join(ROOT, "tests", "e2e")
TARGETS = ("win32", "win64")
LOADERS = {"win32": "/usr/lib/wine/wine", "win64": "/usr/lib/wine/wine64"}
WINESERVER = "/usr/lib/wine/wineserver64"
WINE_SETTINGS = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
# Durations of the end-to-end test classes in the last run: the longest start first.
TIMES = os.path.join(BUILD, "e2e-times.json")


def gtest_counts(xml_path):
    """(passed, failed) from a GoogleTest XML report."""
    passed = failed = 0
    for case in ET.parse(xml_path).getroot().iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif case.get("result", "completed") == "completed" and case.get("status") == "run":
            passed += 1
    return passed, failed


def run_gtest(name, command, xml_path, env=None, log=None):
    print(f"== {name}", flush=True)
    if os.path.exists(xml_path):
        os.remove(xml_path)
    started = time.monotonic()
    proc = subprocess.run(command, env=env, timeout=1200, stdin=subprocess.DEVNULL,
                          stdout=log, stderr=subprocess.STDOUT if log else None)
    seconds = time.monotonic() - started
    if not os.path.exists(xml_path):
        print(f"{name}: no report (exit code {proc.returncode})")
        return 0, 1, seconds
    passed, failed = gtest_counts(xml_path)
    if proc.returncode != 0 and failed == 0:
        failed = 1  # crashed after writing its report
    return passed, failed, seconds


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


def end_wine(env):
    """Ends what runs in the prefix of `env`, by its own server: Wine programs
    of other prefixes, such as a user's own, go on running."""
    for option in ("-k", "-w"):
        subprocess.run([WINESERVER, option], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False, timeout=60)


def make_prefix(env):
    prefix = env["WINEPREFIX"]
    if os.path.isdir(prefix):
        end_wine(env)
    shutil.rmtree(prefix, ignore_errors=True)
    started = time.monotonic()
    subprocess.run([LOADERS["win64"], "wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=300)
    end_wine(env)  # the registry written out whole before the prefix is copied
    print(f"test prefix ready in {time.monotonic() - started:.1f} s", flush=True)


class Desk:
    """A private display, a copy of the booted prefix with its own wineserver,
    and a temporary folder, all gone again at close()."""

    def __init__(self, name, base_prefix, window_manager=True):
        self.root = os.path.join(BUILD, "test-desks", name)
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(os.path.join(self.root, "tmp"))
        self.prefix = os.path.join(self.root, "prefix")
        subprocess.run(["cp", "-a", base_prefix, self.prefix], check=True)
        self.xvfb, display = start_display()
        self.env = dict(os.environ, DISPLAY=display, WINEPREFIX=self.prefix,
                        TMPDIR=os.path.join(self.root, "tmp"), **WINE_SETTINGS)
        # One wineserver for the desk keeps every Wine process start cheap.
        subprocess.Popen([WINESERVER, "-p"], env=self.env).wait()
        self.window_manager = None
        if window_manager:
            # A window manager, as a user's desktop has: without one, Wine waits
            # up to 2 s for the X server to withdraw each window that closes.
            self.window_manager = subprocess.Popen(
                ["openbox", "--sm-disable"], env=self.env, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_window_manager(self.env)
        else:
            # Windows as Windows places them: Wine hands none to a window
            # manager, so none is moved and none waits to be withdrawn.
            subprocess.run([LOADERS["win64"], "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v",
                            "Managed", "/t", "REG_SZ", "/d", "N", "/f"], env=self.env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True, timeout=60)

    def close(self):
        end_wine(self.env)
        for proc in (self.window_manager, self.xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
                proc.wait(timeout=20)
        shutil.rmtree(self.root, ignore_errors=True)


def wait_window_manager(env, timeout=20):
    """Until the window manager has taken the display (it names itself on
    the root window), so the first window the tests open is managed."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                             capture_output=True, text=True).stdout
        if "window id" in out:
            return
        time.sleep(0.1)
    raise RuntimeError("the window manager did not start")


def can_run_32_bit():
    """Whether this machine executes the 32-bit Wine loader at all."""
    try:
        return subprocess.run([LOADERS["win32"], "--version"], capture_output=True,
                              timeout=60).returncode == 0
    except OSError:
        return False


def run_windows_tests(target, base_prefix):
    """The Windows tests of one build under its own loader, on a desk of
    their own. They check the program's own windows, so nothing but Wine
    places them."""
    desk = Desk("windows-" + target, base_prefix, window_manager=False)
    try:
        xml = os.path.join(REPORTS, f"windows-{target}.xml")
        with open(os.path.join(REPORTS, f"windows-{target}.log"), "w") as log:
            return run_gtest(f"Windows tests ({target}, log in build/reports/windows-{target}.log)",
                             [LOADERS[target], os.path.join(BUILD, target, "win_tests.exe"),
                              "--gtest_output=xml:Z:" + xml.replace("/", "\\")],
                             xml, desk.env, log)
    finally:
        desk.close()


def e2e_classes():
    """The ids of the end-to-end test classes ("module.Class"), which are the
    jobs' units of work: a class shares its set-up between its tests."""
    pattern = os.environ.get("STASHLING_E2E", "test*.py")
    suite = unittest.defaultTestLoader.discover(E2E, pattern=pattern, top_level_dir=E2E)
    classes = []

    def walk(item):
        if isinstance(item, unittest.TestSuite):
            for sub in item:
                walk(sub)
        else:
            if isinstance(item, unittest.loader._FailedTest):
                raise RuntimeError(f"cannot load {item.id()}")
            name = f"{type(item).__module__}.{type(item).__qualname__}"
            if name not in classes:
                classes.append(name)
    walk(suite)
    return classes


class EndToEnd:
    """The end-to-end tests of both builds, in parallel jobs on desks of their
    own. Each job takes the longest work left; a test that fails is run once
    more at the end, and one that passes then is named as flaky, not hidden."""

    def __init__(self, base_prefix, targets, jobs):
        self.base_prefix = base_prefix
        self.targets = targets
        self.jobs = jobs
        self.lock = threading.Lock()
        self.results = {t: {"passed": [], "failed": [], "skipped": []} for t in targets}
        self.seconds = {t: 0.0 for t in targets}
        self.times = {}
        with contextlib.suppress(OSError, ValueError):
            with open(TIMES) as f:
                self.times = json.load(f)

    def run(self):
        classes = e2e_classes()
        work = [(t, c) for t in self.targets for c in classes]
        work.sort(key=lambda w: -self.times.get(f"{w[0]} {w[1]}", 60.0))
        failed = self.run_work(work, "tests")
        flaky = {t: [] for t in self.targets}
        if failed:
            print("== end-to-end tests that failed, once more: " +
                  ", ".join(f"{t} {i}" for t, i in failed), flush=True)
            for target, test_id in failed:
                self.results[target]["failed"].remove(test_id)
            still = set(self.run_work(failed, "again"))
            for target, test_id in failed:
                if (target, test_id) not in still:
                    flaky[target].append(test_id)
        os.makedirs(BUILD, exist_ok=True)
        with open(TIMES, "w") as f:
            json.dump(self.times, f, indent=1, sort_keys=True)
        return flaky

    def run_work(self, work, label):
        """Runs the (target, test id) items on the jobs' desks; returns the
        failed tests as (target, test id)."""
        queue = list(work)
        failed = []

        def job(number):
            desk = None
            try:
                while True:
                    with self.lock:
                        if not queue:
                            return
                        target, test_id = queue.pop(0)
                    if desk is None:
                        desk = Desk(f"e2e-{label}-{number}", self.base_prefix)
                    failed.extend((target, t) for t in self.run_one(desk, target, test_id, label))
            finally:
                if desk:
                    desk.close()

        with concurrent.futures.ThreadPoolExecutor(self.jobs) as pool:
            for future in [pool.submit(job, n) for n in range(min(self.jobs, len(queue)))]:
                future.result()
        return failed

    def run_one(self, desk, target, test_id, label):
        """One class (or test) of one build on a desk, in a process of its own;
        returns the ids of the tests that failed."""
        reports = os.path.join(REPORTS, f"e2e-{target}")
        os.makedirs(reports, exist_ok=True)
        result_file = os.path.join(desk.root, "result.json")
        log_path = os.path.join(reports, f"{test_id}{'' if label == 'tests' else '.again'}.log")
        env = dict(desk.env, STASHLING_TARGET=target, STASHLING_REPORTS=reports)
        started = time.monotonic()
        with open(log_path, "w") as log:
            try:
                subprocess.run([sys.executable, os.path.join(E2E, "job.py"), result_file, test_id],
                               cwd=E2E, env=env, stdin=subprocess.DEVNULL, stdout=log,
                               stderr=subprocess.STDOUT, timeout=1800)
                with open(result_file) as f:
                    result = json.load(f)
            except (subprocess.TimeoutExpired, OSError, ValueError) as error:
                log.write(f"\nthe job did not finish: {error}\n")
                result = {"passed": [], "failed": [test_id], "skipped": []}
        seconds = time.monotonic() - started
        with self.lock:
            for key in ("passed", "failed", "skipped"):
                self.results[target][key] += result[key]
            self.seconds[target] += seconds
            if label == "tests":
                self.times[f"{target} {test_id}"] = round(seconds, 1)
            verdict = "FAILED" if result["failed"] else "ok"
            print(f"{target} {test_id}: {len(result['passed'])} passed, "
                  f"{len(result['failed'])} failed, {seconds:.0f} s {verdict}", flush=True)
            if result["failed"]:
                with open(log_path) as f:
                    print(f.read()[-6000:], flush=True)
        return result["failed"]


def jobs_for_machine():
    """As many end-to-end jobs as the machine has cores, at least two."""
    if os.environ.get("STASHLING_JOBS"):
        return max(1, int(os.environ["STASHLING_JOBS"]))
    return max(2, min(len(os.sched_getaffinity(0)), 12))


@contextlib.contextmanager
def bench_session():
    """A private display and a fresh prefix for a benchmark script; yields
    the end-to-end harness, imported once the environment is set."""
    xvfb, display = start_display()
    # Two benchmarks at once each need a prefix of their own.
    prefix = os.environ.get("STASHLING_BENCH_PREFIX", os.path.join(BUILD, "bench-wine"))
    os.environ.update({"DISPLAY": display, "WINEPREFIX": prefix,
                       **WINE_SETTINGS})
    # The product unless told otherwise: STASHLING_TARGET=win64 for its twin.
    os.environ.setdefault("STASHLING_TARGET", "win32")
    sys.path.insert(0, E2E)
    window_manager = None
    try:
        make_prefix(dict(os.environ))
        subprocess.Popen([WINESERVER, "-p"]).wait()
        # As on the test desks and a user's desktop: without a window manager
        # Wine holds a thread up to 2 s for each window that closes, which
        # would be timed as the program's.
        window_manager = subprocess.Popen(["openbox", "--sm-disable"], stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_window_manager(dict(os.environ))
        import harness
        yield harness
    finally:
        subprocess.run([WINESERVER, "-k"], check=False)
        if window_manager and window_manager.poll() is None:
            window_manager.terminate()
            window_manager.wait(timeout=20)
        xvfb.terminate()


def main():
    os.makedirs(REPORTS, exist_ok=True)
    started = time.monotonic()
    totals = []  # (layer, passed, failed, seconds)

    passed, failed, seconds = run_gtest(
        "unit tests (native)",
        [os.path.join(BUILD, "native", "unit_tests"),
         "--gtest_output=xml:" + os.path.join(REPORTS, "unit.xml")],
        os.path.join(REPORTS, "unit.xml"))
    totals.append(("unit (native)", passed, failed, seconds))
    t0 = time.monotonic()
    totals.append(("fuzz replays (native)", *run_fuzz_replays(), time.monotonic() - t0))

    targets = list(TARGETS)
    if not can_run_32_bit():
        print("this machine cannot run 32-bit Windows programs (no 32-bit Wine): "
              "the 32-bit layers count as failed", flush=True)
        targets.remove("win32")
        totals.append(("Windows tests (32-bit)", 0, 1, 0.0))
        totals.append(("end-to-end (32-bit)", 0, 1, 0.0))

    xvfb, display = start_display()
    base_env = dict(os.environ, DISPLAY=display, WINEPREFIX=os.path.join(BUILD, "test-wine"),
                    **WINE_SETTINGS)
    try:
        make_prefix(base_env)
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=20)
    base_prefix = base_env["WINEPREFIX"]

    flaky = {}
    end_to_end = EndToEnd(base_prefix, targets, jobs_for_machine())
    try:
        with concurrent.futures.ThreadPoolExecutor(len(targets)) as pool:
            windows = {t: pool.submit(run_windows_tests, t, base_prefix) for t in targets}
            print(f"== end-to-end tests ({', '.join(targets)}) in {end_to_end.jobs} jobs, "
                  "logs in build/reports/e2e-<target>/", flush=True)
            e2e_started = time.monotonic()
            flaky = end_to_end.run()
            e2e_seconds = time.monotonic() - e2e_started
            for target in targets:
                totals.append((f"Windows tests ({target[3:]}-bit)", *windows[target].result()))
    finally:
        shutil.rmtree(base_prefix, ignore_errors=True)
        shutil.rmtree(os.path.join(BUILD, "test-desks"), ignore_errors=True)
    for target in targets:
        result = end_to_end.results[target]
        totals.append((f"end-to-end ({target[3:]}-bit)", len(result["passed"]),
                       len(result["failed"]), end_to_end.seconds[target]))

    print()
    for layer, passed, failed, seconds in totals:
        print(f"{layer}: {passed} passed, {failed} failed  ({seconds:.0f} s)")
    for target, tests in flaky.items():
        if tests:
            print(f"flaky ({target[3:]}-bit; failed once, passed when run again): "
                  + ", ".join(tests))
    print(f"end-to-end wall time {e2e_seconds:.0f} s; whole run {time.monotonic() - started:.0f} s")
    passed = sum(t[1] for t in totals)
    failed = sum(t[2] for t in totals)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
