#!/usr/bin/env python3
"""What a large store costs the user, measured: the same operations on a
store of 1,000 clips and one of 100,000, side by side, with the real program
under Wine. The stores are written by build/native/make_bench_store through
the program's own capture and category code. A benchmark, not a test: run it
with `make bench`.

Each operation is timed from the user's action (a start, a click, a key, a
copy on the Linux side) to what the user waits for, as seen from outside: a
wintool wait command inside Wine watches the window and prints "done" the
moment it sees the result, so neither Wine's process start nor its exit is
timed. The median of RUNS runs is reported.

STASHLING_BENCH_SIZES (e.g. "1000,10000") and STASHLING_BENCH_RUNS change
the sizes and the number of runs; STASHLING_BENCH_OPS (e.g.
"select,select_down,copy") measures only the operations named, with their
peer figures (the start, listing and capture of each run still happen, as
the operations named need them)."""

import os
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import run_all  # noqa: E402
import peer  # noqa: E402

SIZES = [int(s) for s in os.environ.get("STASHLING_BENCH_SIZES", "1000,100000").split(",")]
RUNS = int(os.environ.get("STASHLING_BENCH_RUNS", "3"))
ONLY = {op for op in os.environ.get("STASHLING_BENCH_OPS", "").split(",") if op} or None


def wanted(*ops):
    """Whether any of the operations is to be measured."""
    return ONLY is None or any(op in ONLY for op in ops)
GENERATOR = os.path.join(run_all.BUILD, "native", "make_bench_store")
LARGEST = "Work"       # the generator files half the clips there
START = "Stashling"    # the default category, listed at start
OTHERS = ("Code", "Web")  # small categories, one listed before each search
VIEWER_ID, EDITOR_ID = 105, 6  # the viewer panel of the main window, its editor
WAIT_MS = 600000


class Waiter:
    """A wintool wait command running inside Wine, started before the action
    it times; it prints "ready" once it looks and "done" when it sees."""

    def __init__(self, harness, *args):
        self.proc = subprocess.Popen([harness.WINE, harness.WINTOOL, *map(str, args)],
                                     env=harness.wine_env(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if self.proc.stdout.readline().strip() != b"ready":
            raise AssertionError(f"wintool {args[0]} did not start")

    def time(self, action):
        """Milliseconds from the action to the waiter's "done"; None when it
        gave up."""
        started = time.monotonic()
        action()
        done = self.proc.stdout.readline().strip() == b"done"
        elapsed = (time.monotonic() - started) * 1000
        self.proc.stdout.close()
        self.proc.wait(timeout=60)
        return elapsed if done else None


def click_now(harness, point):
    """A click, without the pause the tests make after one. xdotool's click
    sleeps its repeat delay (100 ms) after the last click before it returns,
    which every click timed here would count: --delay 0."""
    harness.xdotool("mousemove", point[0], point[1], "click", "--delay", "0", "1")


def key_now(harness, key):
    """A key press, timed as the click is: xdotool's key sleeps its delay
    (12 ms) between the events of a chord and after them before it returns,
    by when Wine has long handled the key (measured: the clip is shown or on
    the clipboard 1-8 ms after the press arrives). --delay 0 sends the same
    events in the same order."""
    harness.xdotool("key", "--delay", "0", key)


def poll_ms(action, seen, timeout=120.0):
    """Milliseconds from the action until seen() holds, polled from Linux."""
    started = time.monotonic()
    action()
    while not seen():
        if time.monotonic() - started > timeout:
            return None
        time.sleep(0.01)
    return (time.monotonic() - started) * 1000


class StoreBench:
    """The benchmark of one store size: installs the program with a store
    the generator writes, and times operations on it."""

    def __init__(self, harness, size):
        self.harness = harness
        self.size = size
        self.installs = []
        self.folder = tempfile.mkdtemp(prefix="stashling-bench-stores-")
        self.stores = {}  # (old, trash) -> (store file, categories)
        self.answers = []  # the window's longest answer during each Empty Trash
        self.index_times = []  # each Empty Trash until its index rows were gone too
        # The same from the question's close, and the longest answer after it.
        self.closed_times, self.closed_index_times, self.closed_answers = [], [], []

    def install(self, old=0, trash=0):
        """A new installation of the program whose store holds `size` clips,
        plus `old` clips dated five to six years back in "Archive" and
        `trash` clips in Trash: a copy of the store the generator wrote for
        these numbers, so that a run may change it. The program has started
        on it once and ended: a store in use holds its settings, and the
        first start, which stores their defaults one commit each, is not
        what is measured. Returns (installation, {category name: (id,
        clips)})."""
        if (old, trash) not in self.stores:
            path = os.path.join(self.folder, f"{old}-{trash}.db3")
            out = subprocess.run([GENERATOR, path, str(self.size), "--old", str(old),
                                  "--trash", str(trash)],
                                 capture_output=True, text=True, check=True).stdout
            categories = {}
            for line in out.splitlines():
                cat_id, name, clips = line.split("\t")
                categories[name] = (int(cat_id), int(clips))
            self.stores[old, trash] = (path, categories)
        path, categories = self.stores[old, trash]
        app = self.harness.Stashling()
        self.installs.append(app)
        shutil.copyfile(path, app.store)
        # On the disk before the program reads it: the kernel's write of a
        # fresh 300 MB file would otherwise slow the start that follows.
        fd = os.open(app.store, os.O_RDONLY)
        os.fsync(fd)
        os.close(fd)
        app.start(wait_window=False)
        app.wait_started()
        app.exit_through_tray()
        return app, categories

    def clips_in(self, app, category_id):
        return self.harness.store_rows(app.store, "SELECT COUNT(*) FROM CLIPDATA WHERE CatID = ?",
                                       (category_id,))[0][0]

    def start(self, app, category_id):
        """Milliseconds from starting the program to a main window that answers
        and lists all the clips of the start category."""
        rows = self.clips_in(app, category_id)
        waiter = Waiter(self.harness, "waitmain", rows, WAIT_MS)
        return waiter.time(lambda: app.start(wait_window=False))

    def median_of_runs(self, one_run):
        """The median of RUNS calls of one_run() (milliseconds, or None for a
        run that gave no time); None when no run gave one."""
        times = [ms for ms in (one_run() for _ in range(RUNS)) if ms is not None]
        return statistics.median(times) if times else None

    def cleanup(self):
        for app in self.installs:
            app.cleanup()
        shutil.rmtree(self.folder, ignore_errors=True)

    # ---- The operations of one run on the main store -------------------------

    def list_largest(self, rows):
        """Clicks the largest category in the tree; until its clips are listed."""
        list_hwnd, _ = self.harness.control(self.harness.LIST_ID)
        point = self.harness.tree_point(LARGEST)
        waiter = Waiter(self.harness, "waitrows", list_hwnd, rows, WAIT_MS)
        return waiter.time(lambda: click_now(self.harness, point))

    def first_rows(self, count):
        """The list's first rows as (point, name, type), read without the rest."""
        list_hwnd, _ = self.harness.control(self.harness.LIST_ID)
        out = self.harness.run_wine([self.harness.WINTOOL, "lvdump", list_hwnd, str(count)])[1]
        rows = []
        for line in out.splitlines():
            parts = line.split("\t")
            x, y = (int(v) for v in parts[2].split(","))
            rows.append(((x, y), parts[3], parts[7]))
        return rows

    def select_clip(self, point, name):
        """Clicks a text clip's row; until the viewer shows its text."""
        viewer, _ = self.harness.control(VIEWER_ID)
        editor = self.harness.run_wine([self.harness.WINTOOL, "child", viewer,
                                        str(EDITOR_ID)])[1].split("\t")[0]
        prefix = name.split(":")[0] + ":"
        waiter = Waiter(self.harness, "waittext", editor, prefix, WAIT_MS)
        return waiter.time(lambda: click_now(self.harness, point))

    def select_down(self, name):
        """The Down key in the list; until the viewer shows the next clip's text."""
        viewer, _ = self.harness.control(VIEWER_ID)
        editor = self.harness.run_wine([self.harness.WINTOOL, "child", viewer,
                                        str(EDITOR_ID)])[1].split("\t")[0]
        waiter = Waiter(self.harness, "waittext", editor, name.split(":")[0] + ":", WAIT_MS)
        return waiter.time(lambda: key_now(self.harness, "Down"))

    def copy_back(self, name):
        """Ctrl+C on the selected clip; until a Linux program pastes its text.
        None when a paste hung on the way: the time would be the hang's."""
        prefix = (name.split(":")[0] + ":").encode()
        xid = self.harness.xdotool("search", "--onlyvisible", "--name", "^Stashling$").split()[0]
        self.harness.xdotool("windowfocus", "--sync", xid)
        hung = []

        def pasted():
            # A paste asked while the clipboard changes hands now and then
            # gets no answer at all.
            try:
                out = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t",
                                      "UTF8_STRING"], capture_output=True, timeout=3,
                                     env=self.harness.wine_env()).stdout
            except subprocess.TimeoutExpired:
                hung.append(True)
                return False
            return out.startswith(prefix)
        ms = poll_ms(lambda: key_now(self.harness, "ctrl+c"), pasted)
        return None if hung else ms

    def stored(self, app, newest, text):
        """The one clip after `newest` is named `text`."""
        return self.harness.store_rows(app.store, "SELECT Name FROM CLIPDATA WHERE ROWID > ?",
                                       (newest,)) == [(text,)]

    def newest_clip(self, app):
        return self.harness.store_rows(app.store, "SELECT MAX(ROWID) FROM CLIPDATA")[0][0]

    def capture_linux(self, app, text):
        """A copy on the Linux side (xclip); until its CLIPDATA row is in the
        store. Wine's bridge between the two clipboards takes its share."""
        newest = self.newest_clip(app)
        # Timed from the moment the copying program holds the clipboard.
        self.harness.copy_text(text)
        return poll_ms(lambda: None, lambda: self.stored(app, newest, text))

    def capture_windows(self, app, text):
        """A copy by a Windows program (setclip); from the moment it closes
        the clipboard until the CLIPDATA row is in the store."""
        newest = self.newest_clip(app)
        seen = []
        done = threading.Event()

        def watch():
            while not done.is_set() and not seen:
                if self.stored(app, newest, text):
                    seen.append(time.time())
                time.sleep(0.005)
        watcher = threading.Thread(target=watch)
        watcher.start()
        with tempfile.NamedTemporaryFile(suffix=".bin") as data:
            data.write(text.encode("utf-16-le") + b"\0\0")
            data.flush()
            out = self.harness.run_wine([os.path.join(self.harness.BUILD, "setclip.exe"), "put",
                                         "CF_UNICODETEXT=Z:" + data.name.replace("/", "\\")])[1]
        closed = int(re.search(r"closed (\d+)", out).group(1)) / 1000
        deadline = time.monotonic() + 120
        while not seen and time.monotonic() < deadline:
            time.sleep(0.01)
        done.set()
        watcher.join()
        return (seen[0] - closed) * 1000 if seen else None


def measure_main(bench):
    """Start, listing, selecting, copying back and capturing: RUNS runs on one
    store, each from a fresh start. {operation: [ms, ...]}."""
    app, categories = bench.install()
    times = {op: [] for op in MAIN_OPERATIONS}
    for run in range(RUNS):
        def record(op, ms):
            if ms is None:
                print(f"{bench.size:,} clips, run {run + 1}: {op} gave no time "
                      "(it timed out or a paste hung)")
            else:
                times[op].append(ms)
        record("start", bench.start(app, categories[START][0]))
        bench.harness.wait_for(bench.harness.tray_window, what="the tray icon")
        record("list", bench.list_largest(categories[LARGEST][1]))
        if run == 0:
            time.sleep(1)  # the tree's new selection painted too
            bench.harness.screenshot(f"bench-store-{bench.size}")
        # Each run takes another clip, so that the clipboard changes each time.
        # Among the first rows only: the window of a new prefix shows about
        # six, and a click below them selects nothing.
        texts = [r for r in bench.first_rows(12)[1:] if r[2] in ("Text", "RTF")][:3]
        point, name, _ = texts[run % len(texts)]
        record("select", bench.select_clip(point, name))
        # The Down key on the list, to the next text clip.
        rows = bench.first_rows(14)
        below = [r for r in rows if r[1] == name]
        index = rows.index(below[0]) if below else -1
        if 0 <= index < len(rows) - 1 and rows[index + 1][2] in ("Text", "RTF"):
            record("select_down", bench.select_down(rows[index + 1][1]))
            name = rows[index + 1][1]  # what is selected now, and so copied
        record("copy", bench.copy_back(name))
        # A copy made in the main window is not captured: it goes to the tray.
        bench.harness.tray_menu_click("Hide Stashling")
        bench.harness.wait_for(lambda: not any(w["visible"] for w in bench.harness.main_windows()),
                               what="the main window hidden")
        tag = f"{bench.size} run {run + 1}"
        record("capture_windows", bench.capture_windows(app, "bench capture (Windows) " + tag))
        record("capture_linux", bench.capture_linux(app, "bench capture (Linux) " + tag))
        app.exit_through_tray()
    bench.harness.stop_copiers()
    return times


MAIN_OPERATIONS = {
    "start": "Start to a responsive window",
    "list": f"List the largest category ({LARGEST}, half the clips)",
    "select": "Select a clip with a click (viewer shown)",
    "select_down": "Select the next clip with the Down key",
    "copy": "Copy a clip back to the clipboard",
    "capture_windows": "Capture one new copy (a Windows program's)",
    "capture_linux": "Capture one new copy (xclip, through Wine's bridge)",
}


# ---- Operations still to come: each returns the median in ms, or None --------
# Each gets the StoreBench of one size: bench.install(old=, trash=) makes an
# installation with its own copy of a store, bench.start() starts it, Waiter
# (inside Wine: waitrows for any list view, waittext) and poll_ms (from Linux,
# e.g. on the store file) time an action, bench.median_of_runs() repeats one.

# The Find dialog's controls.
RB_TEXT, RB_NAME, RB_ALL, FIND_NOW, CANCEL = 104, 105, 111, 1, 2
MARKERS = 3  # clips only the searches find, in every store size


def add_markers(app, category_id):
    """Files MARKERS clips that the searches look for, named and worded so
    that no generated clip matches, as a program of an earlier version would
    (no search index rows: the index catches them up)."""
    con = sqlite3.connect(app.store)
    for n in range(MARKERS):
        body = f"the zephyrine marker text {n}".encode()
        cur = con.execute(
            "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, Notes, "
            "HotkeyChars, HotkeyAction) VALUES (?, ?, ?, '12/15/2026 10:00:00', 'bench', "
            "'Text', '', '', '', 0)", (category_id, f"Zephyrine marker {n}", len(body)))
        con.execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)", (cur.lastrowid, body))
    con.commit()
    con.close()


def open_find(harness):
    harness.press_keys_in_main_window("ctrl+shift+f")
    dialog = harness.wait_for(
        lambda: next((w for w in harness.windows() if w["title"] == "Find" and w["visible"]), None),
        what="the Find dialog")
    xid = harness.wait_for(lambda: harness.xdotool("search", "--onlyvisible", "--name",
                                                   "^Find$").split(), what="Find on screen")[0]
    harness.xdotool("windowfocus", "--sync", xid)
    return dialog["hwnd"]


def dialog_point(harness, dialog, control_id):
    out = harness.run_wine([harness.WINTOOL, "child", dialog, str(control_id)])[1].split("\t")
    left, top, right, bottom = (int(v) for v in out[1].split(","))
    return (left + right) // 2, (top + bottom) // 2


def searches(bench):
    """Name and Text searches over all categories for the marker clips, until
    the list holds their hits; the medians {op: ms}. The first search of a
    session starts the index's catch-up in the background (printed apart),
    and the searches are timed once it has finished."""
    harness = bench.harness
    app, categories = bench.install()
    start_id = categories[START][0]
    add_markers(app, start_id)
    bench.start(app, start_id)
    list_hwnd, _ = harness.control(harness.LIST_ID)
    began = time.monotonic()
    dialog = open_find(harness)
    click_now(harness, dialog_point(harness, dialog, CANCEL))
    harness.wait_for(lambda: not any(w["title"] == "Find" and w["visible"]
                                     for w in harness.windows()), what="Find closed")
    harness.wait_for(lambda: not any("Indexing" in t for t in harness.status_texts()),
                     timeout=900, interval=0.5, what="the search index caught up")
    print(f"{bench.size:,} clips: the search index caught up "
          f"{time.monotonic() - began:.1f} s after the first need", flush=True)
    results = {}
    for op, radio, text in (("name_search", RB_NAME, "zephyrine"),
                            ("text_search", RB_TEXT, "zephyrine marker text")):
        def one_run():
            # Another category's list, so that the hits replace it.
            list_other(harness, list_hwnd)
            dialog = open_find(harness)
            harness.type_text(text)
            for control in (radio, RB_ALL):
                click_now(harness, dialog_point(harness, dialog, control))
            waiter = Waiter(harness, "waitrows", list_hwnd, MARKERS, WAIT_MS)
            return waiter.time(lambda: click_now(harness, dialog_point(harness, dialog, FIND_NOW)))
        results[op] = bench.median_of_runs(one_run)
    app.exit_through_tray()
    return results


def list_other(harness, list_hwnd):
    """Lists a small category that is not the tree's selection (a click on
    the selected one does not list it again)."""
    for _ in range(5):
        selected = {name for _, name, _, chosen in harness.tree_items() if chosen}
        click_now(harness, harness.tree_point(OTHERS[0] if OTHERS[0] not in selected
                                              else OTHERS[1]))
        try:
            harness.wait_for(lambda: bench_rows(harness, list_hwnd) > MARKERS, timeout=5,
                             what="the category listed")
            return
        except AssertionError:
            harness.screenshot("bench-store-not-listed")
    raise AssertionError("the category was not listed")


def bench_rows(harness, list_hwnd):
    """The list's rows, counted up to MARKERS + 1."""
    out = harness.run_wine([harness.WINTOOL, "lvdump", list_hwnd, str(MARKERS + 1)])[1]
    return len(out.splitlines())


class Pings:
    """wintool pings on a window from now until stop(): the longest answer."""

    def __init__(self, harness, hwnd):
        self.proc = subprocess.Popen([harness.WINE, harness.WINTOOL, "pings", str(hwnd), str(WAIT_MS)],
                                     env=harness.wine_env(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise AssertionError("wintool pings did not start")
        self.answers = []  # (when it arrived, ms)
        self.reader = threading.Thread(target=lambda: self.answers.extend(
            (time.monotonic(), float(line)) for line in self.proc.stdout))
        self.reader.start()

    def stop(self, since=None):
        """The longest answer; with `since` (a time.monotonic()), the longest
        of those asked after it."""
        time.sleep(0.1)  # an answer under way arrives
        self.proc.kill()
        self.proc.wait(timeout=10)
        self.reader.join()
        answers = [ms for at, ms in self.answers if since is None or at - ms / 1000 >= since]
        return max(answers) if answers else None


def first_filter(bench):
    """The filter box (Ctrl+E) after a start, typed until the list holds the
    marker clips; then the same filter warm. {op: ms}. The markers are filed
    from outside, which leaves the index not to be trusted: a first session
    catches their rows up (its filter is printed, not reported), so that the
    start timed is one on the store as the program leaves it, with none of
    the store in the page cache."""
    harness = bench.harness
    app, categories = bench.install()
    start_id = categories[START][0]
    add_markers(app, start_id)

    def index_in_step():
        return harness.store_rows(app.store,
                                  "SELECT Changes = Indexed FROM CLIPSEARCHSTATE") == [(1,)]

    def one_filter(what):
        list_hwnd, _ = harness.control(harness.LIST_ID)
        harness.press_keys_in_main_window("ctrl+e")
        waiter = Waiter(harness, "waitrows", list_hwnd, MARKERS, WAIT_MS)
        ms = waiter.time(lambda: harness.xdotool("type", "--delay", "0", "zephyrine"))
        print(f"{bench.size:,} clips: {what} {cell(ms)}", flush=True)
        harness.xdotool("key", "Escape")
        harness.wait_for(lambda: bench_rows(harness, list_hwnd) > MARKERS, timeout=120,
                         what="the category back")
        return ms
    bench.start(app, start_id)
    one_filter("a filter with the index to catch up")
    # Its first need started the catch-up; the store says when it is done.
    harness.wait_for(index_in_step, timeout=900, interval=0.5, what="the search index caught up")
    app.exit_through_tray()
    # Its pages out of the page cache, as after a reboot: the first filter
    # then reads the index from the disk. Only this file's pages go.
    fd = os.open(app.store, os.O_RDONLY)
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)
    results = {}
    bench.start(app, start_id)
    results["filter_first"] = one_filter("the first filter after a start")
    results["filter_warm"] = bench.median_of_runs(lambda: one_filter("a filter warm"))
    app.exit_through_tray()
    return results


def copyq_figures(harness, size):
    """CopyQ's side of the same operations on its largest store of this
    size: a tab of min(size, 10,000) texts (its ceiling per tab) with the
    markers among them, and a Trash tab of 10,000. {op: ms}."""
    copyq = peer.CopyQ(harness.wine_env()).start()
    results = {}
    try:
        items = min(size, peer.MAX_TAB_ITEMS)
        texts = [f"Clip {n}: the report meeting invoice project deadline customer order "
                 f"shipping address please review attached draft budget quarter {n % 97}"
                 for n in range(items - MARKERS)]
        for n in range(MARKERS):
            texts.insert((n + 1) * len(texts) // (MARKERS + 1), f"the zephyrine marker text {n}")
        copyq.fill("&clipboard", texts)
        copyq.fill("Trash", [f"Trashed {n}: the notes of a clip deleted since" for n in
                             range(peer.MAX_TAB_ITEMS)])
        find = ("tab('&clipboard'); show('&clipboard'); filter('zephyrine'); filter();"
                "var n = 0; for (var i = 0; i < size(); ++i)"
                " if (str(read(i)).indexOf('zephyrine') >= 0) ++n; filter(''); print(n)")
        if wanted("filter_first", "filter_warm"):
            copyq.restart()
            results["filter_first"] = copyq.timed_eval(find)
            results["filter_warm"] = statistics.median(copyq.timed_eval(find)
                                                       for _ in range(RUNS))

        copies = []
        for run in range(RUNS if wanted("copy") else 0):
            row = 1 + run
            text = copyq.eval(f"tab('&clipboard'); print(str(read({row})).split(':')[0])") + ":"

            def pasted():
                try:
                    out = subprocess.run(["xclip", "-o", "-selection", "clipboard"],
                                         capture_output=True, timeout=3,
                                         env=harness.wine_env()).stdout
                except subprocess.TimeoutExpired:
                    return False
                return out.decode(errors="replace").startswith(text)
            ms = poll_ms(lambda: copyq.eval(f"tab('&clipboard'); select({row})"), pasted)
            if ms is not None:
                copies.append(ms)
        if wanted("copy"):
            results["copy"] = statistics.median(copies) if copies else None
        if not wanted("empty_trash", "empty_trash_answer"):
            return results

        # Empty its Trash: every row removed in one call, while another
        # client asks the server for nothing throughout.
        answers, done = [], threading.Event()

        def ask():
            while not done.is_set():
                answers.append(copyq.timed_eval("print(1)"))
                time.sleep(0.02)
        asker = threading.Thread(target=ask)
        asker.start()
        results["empty_trash"] = poll_ms(
            lambda: copyq.eval("tab('Trash'); var rows = [];"
                               "for (var i = 0; i < size(); ++i) rows.push(i);"
                               "remove.apply(this, rows)"),
            lambda: copyq.eval("tab('Trash'); print(size())") == "0")
        done.set()
        asker.join()
        results["empty_trash_answer"] = max(answers) if answers else None
    finally:
        copyq.stop()
    return results


def purge_at_start(bench):
    """A start on a store whose "Archive" has a purge by age covering its
    10,000 old clips, until they are gone from the store."""
    harness = bench.harness

    def one_run():
        app, categories = bench.install(old=10000)
        archive, clips = categories["Archive"]
        con = sqlite3.connect(app.store)
        con.execute("UPDATE CATEGORIES SET PurgeOpts = 'D00800' WHERE ROWID = ?", (archive,))
        con.commit()
        con.close()
        left = clips - 10000

        def purged():
            return bench.clips_in(app, archive) == left
        ms = poll_ms(lambda: app.start(wait_window=False), purged, timeout=600)
        harness.wait_for(harness.tray_window, what="the tray icon")
        app.exit_through_tray()
        return ms
    return bench.median_of_runs(one_run)


def index_rows_waiting(harness, app):
    return harness.store_rows(app.store, "SELECT COUNT(*) FROM CLIPSEARCHGONE")[0][0]


def empty_trash(bench):
    """Empty Trash holding 10,000 clips, from the answer Yes until the
    clips are gone from the store; and until their index rows are gone too
    (bench.index_times)."""
    harness = bench.harness

    def one_run():
        app, categories = bench.install(trash=10000)
        trash = categories["Trash"][0]
        bench.start(app, categories[START][0])
        harness.press_keys_in_main_window("alt+t", "e")
        harness.wait_for(harness.message_boxes, what="the question")
        main = harness.main_windows()[0]["hwnd"]
        pings = Pings(harness, main)
        # Without a window manager Wine waits up to 2 s for the X server to
        # withdraw the closed question (see the README), which holds the
        # window before Empty Trash even runs: the times from the question's
        # close are given beside the times from the key.
        closed = []

        def watch_question():
            while harness.message_boxes():
                time.sleep(0.01)
            closed.append(time.monotonic())
        watcher = threading.Thread(target=watch_question)

        def answer_yes():
            harness.xdotool("key", "y")
            watcher.start()
        started = time.monotonic()
        ms = poll_ms(answer_yes, lambda: bench.clips_in(app, trash) == 0, timeout=600)
        gone = time.monotonic()
        watcher.join()
        if ms is not None:
            while index_rows_waiting(harness, app) > 0 and time.monotonic() - started < 900:
                time.sleep(0.02)
            bench.index_times.append((time.monotonic() - started) * 1000)
            bench.closed_times.append((gone - closed[0]) * 1000)
            bench.closed_index_times.append((time.monotonic() - closed[0]) * 1000)
        bench.closed_answers.append(pings.stop(since=closed[0]) if closed else None)
        bench.answers.append(max(ms for _, ms in pings.answers) if pings.answers else None)
        harness.wait_for(lambda: not harness.message_boxes(), what="the question to close")
        app.exit_through_tray()
        return ms
    return bench.median_of_runs(one_run)


OTHER_OPERATIONS = {
    "name_search": "Name search (all categories, 3 hits)",
    "text_search": "Text search (all categories, 3 hits)",
    "purge": "Purge of 10,000 old clips at start",
    "empty_trash": "Empty Trash of 10,000 scattered clips",
    "empty_trash_index": "  until their index rows are gone too",
    "empty_trash_closed": "  from the question closed: clips gone",
    "empty_trash_closed_index": "  from the question closed: index rows gone too",
    "empty_trash_closed_answer": "  from the question closed: the longest answer",
    "empty_trash_answer": "  the longest answer meanwhile (window / CopyQ server)",
    "filter_first": "First filter (Ctrl+E) after a start",
    "filter_warm": "The same filter warm",
}


# What CopyQ is asked beside them (its tabs hold at most 10,000 items, so
# its larger store is a tab of 10,000; its copy is select(), its filter the
# filter() of its window, asked through `copyq eval`).
PEER_OPERATIONS = ("copy", "empty_trash", "empty_trash_answer", "filter_first", "filter_warm")


def cell(ms):
    return "n/a" if ms is None else f"{ms:,.0f} ms"


def print_table(results, peers):
    """results, peers (CopyQ's): {size: {operation: median ms or None}}."""
    labels = {op: label for op, label in MAIN_OPERATIONS.items()}
    labels.update(OTHER_OPERATIONS)
    header = ["operation"]
    for size in SIZES:
        header += [f"{size:,} clips", "CopyQ"]
    header.append("ratio")
    lines = []
    for op, label in labels.items():
        if not wanted(op):
            continue
        values = [results[size].get(op) for size in SIZES]
        ratio = ("n/a" if None in values or len(values) < 2 or not values[0]
                 else f"{values[-1] / values[0]:.1f}x")
        row = [label]
        for size, value in zip(SIZES, values):
            row += [cell(value), cell(peers.get(size, {}).get(op)) if op in PEER_OPERATIONS
                    else ""]
        lines.append(row + [ratio])
    widths = [max(len(row[i]) for row in [header] + lines) for i in range(len(header))]
    for row in [header] + lines:
        print(" | ".join(text.ljust(width) for text, width in zip(row, widths)))


def main():
    if not os.path.exists(GENERATOR):
        sys.exit(f"{GENERATOR} is missing: run make build-native")
    results, peers = {}, {}
    with run_all.bench_session() as harness:
        for size in SIZES:
            bench = StoreBench(harness, size)
            try:
                started = time.monotonic()
                times = measure_main(bench) if wanted(*MAIN_OPERATIONS) else {}
                results[size] = {op: statistics.median(t) if t else None
                                 for op, t in times.items()}
                if wanted("name_search", "text_search"):
                    results[size].update(searches(bench))
                if wanted("purge"):
                    results[size]["purge"] = purge_at_start(bench)
                if wanted("empty_trash", "empty_trash_answer"):
                    results[size]["empty_trash"] = empty_trash(bench)
                    results[size]["empty_trash_answer"] = (max(a for a in bench.answers if a)
                                                           if any(bench.answers) else None)
                    results[size]["empty_trash_index"] = (statistics.median(bench.index_times)
                                                          if bench.index_times else None)
                    for op, values in (("empty_trash_closed", bench.closed_times),
                                       ("empty_trash_closed_index", bench.closed_index_times),
                                       ("empty_trash_closed_answer",
                                        [a for a in bench.closed_answers if a])):
                        results[size][op] = max(values) if op.endswith("answer") and values \
                            else (statistics.median(values) if values else None)
                    print(f"{size:,} clips, Empty Trash per run: "
                          f"{' '.join(f'{a:.0f}' for a in bench.answers if a)} ms longest answers, "
                          f"{' '.join(f'{t:.0f}' for t in bench.index_times)} ms with the index",
                          flush=True)
                if wanted("filter_first", "filter_warm"):
                    results[size].update(first_filter(bench))
                if peer.available() and wanted(*PEER_OPERATIONS):
                    peers[size] = copyq_figures(harness, size)
                    print(f"{size:,} clips, CopyQ: " + "; ".join(
                        f"{op} {cell(ms)}" for op, ms in peers[size].items()), flush=True)
                runs = "; ".join(f"{op} " + " ".join(f"{ms:.0f}" for ms in t)
                                 for op, t in times.items())
                print(f"{size:,} clips, ms per run: {runs} ({time.monotonic() - started:.0f} s)",
                      flush=True)
            finally:
                harness.end_processes(harness.Stashling.started)
                bench.cleanup()
    print(f"The {os.environ['STASHLING_TARGET']} build. Median of {RUNS} runs, milliseconds "
          "of wall time; the machine is shared, so single runs vary.")
    if not peers:
        print("copyq is not installed (scripts/install-deps.sh --bench): no peer figures")
    print_table(results, peers)


if __name__ == "__main__":
    main()
