"""CopyQ, the peer the benchmarks measure beside Stashling: Debian's `copyq`,
run natively on the benchmark's own X display with a configuration folder of
its own and a session name, so that a user's CopyQ is never touched, and
ended by its process id. Everything is asked through `copyq eval`."""

import os
import shutil
import subprocess
import tempfile
import time

COPYQ = shutil.which("copyq")
# CopyQ keeps at most this many items in a tab (its "maxitems" ceiling).
MAX_TAB_ITEMS = 10000


def available():
    return COPYQ is not None


class CopyQ:
    def __init__(self, env, session=None):
        # CopyQ's server is found by its session name alone, so two benchmarks
        # at once on this machine each need a name of their own (16 characters at most).
        session = session or f"stashling{os.getpid()}"
        self.folder = tempfile.mkdtemp(prefix="stashling-copyq-")
        self.session = session
        self.env = dict(env, XDG_CONFIG_HOME=self.folder,
                        COPYQ_SETTINGS_PATH=os.path.join(self.folder, "copyq"),
                        XDG_DATA_HOME=os.path.join(self.folder, "data"),
                        XDG_CACHE_HOME=os.path.join(self.folder, "cache"))
        self.process = None

    def start(self):
        self.process = subprocess.Popen([COPYQ, "--session=" + self.session], env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                if self.eval("print(1)", timeout=5) == "1":
                    break
            except (subprocess.TimeoutExpired, subprocess.CalledProcessError):
                pass
            time.sleep(0.2)
        else:
            raise AssertionError("CopyQ did not start")
        self.eval(f"config('maxitems', {MAX_TAB_ITEMS})")
        return self

    def eval(self, script, timeout=120):
        """The script's printed output; one client call of the server."""
        return subprocess.run([COPYQ, "--session=" + self.session, "eval", "--", script],
                              env=self.env, capture_output=True, text=True, timeout=timeout,
                              check=True).stdout.strip()

    def timed_eval(self, script, timeout=600):
        """Milliseconds of one client call, from its start to its answer."""
        started = time.monotonic()
        self.eval(script, timeout=timeout)
        return (time.monotonic() - started) * 1000

    def count(self, prefix, tab="&clipboard"):
        """The distinct items of `tab` starting with `prefix`."""
        return int(self.eval(
            f"tab({tab!r}); var seen = {{}}; var n = 0; var p = {prefix!r};"
            "for (var i = 0; i < size(); ++i) { var t = str(read(i));"
            " if (t.indexOf(p) == 0 && !seen[t]) { seen[t] = 1; ++n; } } print(n)"))

    def fill(self, tab, texts):
        """Adds the texts to `tab` (the last one ends up on top), in chunks
        small enough for one command line."""
        for at in range(0, len(texts), 500):
            chunk = texts[at:at + 500]
            self.eval(f"tab({tab!r}); add.apply(this, {chunk!r}.reverse()); print(size())")

    def restart(self):
        """Ends the server and starts it again on the same folder, for a
        first action after a start."""
        self.end()
        return self.start()

    def end(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)
