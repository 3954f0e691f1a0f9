"""Drives the real stashling.exe under Wine on a virtual display, from outside,
as a user would: starts it, clicks the tray icon and its menu, copies with
xclip, reads the clip store with sqlite3."""

import os
import re
import sys
import shutil
import sqlite3
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The build under test: "win32" (the product, run in WoW64 as on a 64-bit
# Windows) or "win64". The helper tools are of the same build, so that they
# read the program's lists and trees with its own structure layouts.
TARGET = os.environ.get("STASHLING_TARGET", "win32")
LOADERS = {"win32": "/usr/lib/wine/wine", "win64": "/usr/lib/wine/wine64"}
BUILD = os.environ.get("STASHLING_BUILD", os.path.join(ROOT, "build", TARGET))
WINE = LOADERS[TARGET]
WINESERVER = "/usr/lib/wine/wineserver64"
WINTOOL = os.path.join(BUILD, "wintool.exe")
REPORTS = os.environ.get("STASHLING_REPORTS", os.path.join(ROOT, "build", "reports"))


def wine_env():
    """The environment of the test prefix and display (set by the test runner)."""
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    return env


def end_processes(processes):
    """Ends the processes of the list that still run, by their own process
    ids, and empties the list. Never by name: a user's own copy of a program,
    or another test run's, shares the machine."""
    for proc in processes:
        if proc.poll() is None:
            proc.kill()
            proc.wait(timeout=10)
    processes.clear()


def wait_for(predicate, timeout=20.0, interval=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def run_wine(args, timeout=60, check=True):
    """Runs a Windows program and returns (exit code, output). Output goes
    through a file, not a pipe: a Wine service process started on the way
    inherits the pipe and would hold it open long after the program ended."""
    with tempfile.TemporaryFile() as out:
        proc = subprocess.run([WINE] + args, env=wine_env(), stdin=subprocess.DEVNULL,
                              stdout=out, stderr=subprocess.DEVNULL, timeout=timeout)
        out.seek(0)
        text = out.read().decode("utf-8", "replace")
    if check and proc.returncode != 0:
        raise AssertionError(f"{args[0]} ended with {proc.returncode}")
    return proc.returncode, text


def windows():
    """Top-level windows as dicts: hwnd, pid, visible, rect, cls, title."""
    # A start can fail while the Wine server restarts; callers wait and ask again.
    code, out = run_wine([WINTOOL, "windows"], check=False)
    if code != 0:
        return []
    result = []
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) < 6:
            continue
        rect = tuple(int(v) for v in parts[3].split(","))
        result.append({"hwnd": parts[0], "pid": parts[1], "visible": parts[2] == "1",
                       "rect": rect, "cls": parts[4], "title": parts[5]})
    return result


def main_windows():
    return [w for w in windows() if w["cls"] == "TfrmMain"]


def xdotool(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True,
                          timeout=20).stdout


def screenshot(name):
    os.makedirs(REPORTS, exist_ok=True)
    path = os.path.join(REPORTS, name + ".png")
    subprocess.run(["import", "-window", "root", path], timeout=30, check=False)
    return path


def keys_down():
    """The modifier keys Wine holds down for every program (shift, ctrl, alt, win)."""
    return run_wine([WINTOOL, "keysdown"])[1].split()


def message_boxes():
    return [w for w in windows() if w["cls"] == "#32770" and w["visible"]]


def message_text(box):
    """The text of a message box on screen."""
    # The tool's text-mode output writes a CR LF of the text as CR CR LF.
    out = run_wine([WINTOOL, "texts", box["hwnd"]])[1].replace("\r\r\n", "\n")
    # A text of several lines goes on in the lines that name no class.
    children = []
    for line in out.splitlines():
        if re.match(r"[\w#]+\t", line):
            children.append(line.split("\t", 1))
        elif children:
            children[-1][1] += "\n" + line
    texts = [text for cls, text in children if cls == "Static"]
    return "\n".join(t for t in texts if t)


def focus_main_window():
    """Gives the visible main window the keyboard, once Wine has it in front."""
    main = wait_for(lambda: next((w for w in main_windows() if w["visible"]), None),
                    what="the main window")
    give_focus("Stashling", main["hwnd"])


def press_keys_in_main_window(*keys):
    """Gives the main window the keyboard and presses the keys, one by one."""
    focus_main_window()
    for key in keys:
        xdotool("key", key)
        time.sleep(0.3)


def foreground():
    """Wine's foreground window, as the handle text `windows()` gives."""
    return run_wine([WINTOOL, "foreground"], check=False)[1].strip()


def give_focus(title, hwnd):
    """Gives the keyboard to the window `hwnd`, whose exact title is `title`,
    and waits until it is Wine's foreground window. Another window of the
    same title (a message box, the splash) may be found first on the display."""
    name = f"^{re.escape(title)}$"

    def focused():
        for xid in xdotool("search", "--onlyvisible", "--name", name).split():
            xdotool("windowfocus", "--sync", xid)
            try:
                return wait_for(lambda: foreground() == hwnd, timeout=1)
            except AssertionError:
                pass
        return False
    wait_for(focused, what=f"the {title} window in the foreground")


def menu_open():
    """Whether a pop-up menu (a menu bar's, a tray's or a context menu) shows."""
    return any(w["cls"] == "#32768" and w["visible"] for w in windows())


def open_menu(key):
    """Presses the key that opens a menu (e.g. "alt+f") and waits until it shows."""
    xdotool("key", key)
    wait_for(menu_open, what=f"the menu of {key}")


def window_exists(hwnd):
    return any(w["hwnd"] == hwnd for w in windows())


def dismiss_message_box():
    """Presses the default button of the message box on screen and waits
    until the box is destroyed. A hidden box is not enough: on a display
    without a window manager Wine holds the program's thread for up to 2 s
    after hiding a window, and only then does the program go on (and answer
    the clipboard, take its hotkeys, activate its window again)."""
    box = wait_for(message_boxes, what="a message box")[0]
    left, top, right, bottom = box["rect"]
    # The OK button sits centred near the bottom edge.
    xdotool("mousemove", (left + right) // 2, bottom - 25, "click", "1")
    wait_for(lambda: not window_exists(box["hwnd"]), what="the message box to close")


def reset_registry():
    run_wine(["reg", "delete", r"HKCU\Software\VELNOR", "/f"], check=False)


def read_registry(value):
    out = run_wine(["reg", "query", r"HKCU\Software\VELNOR\Stashling\Settings", "/v", value],
                   check=False)[1]
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[0] == value:
            return parts[2].strip()
    return None


def wine_path_to_unix(path):
    return run_wine(["winepath", "-u", path])[1].strip()


def read_store(db_path, work, text_factory=str):
    """Reads the store without taking its lock: a reading connection would
    make the running program's writes fail as "database is locked". A read
    that meets a write half done is tried again. With text_factory=bytes a
    text that is not UTF-8 shows as such."""
    for _ in range(50):
        try:
            con = sqlite3.connect("file:" + db_path + "?mode=ro&immutable=1", uri=True)
            con.text_factory = text_factory
            try:
                return work(con)
            finally:
                con.close()
        except sqlite3.DatabaseError:
            time.sleep(0.05)
    raise AssertionError("cannot read " + db_path)


def store_rows(db_path, sql, params=()):
    return read_store(db_path, lambda con: con.execute(sql, params).fetchall())


class Stashling:
    """One installation of the program in its own folder, started and stopped."""

    # Every instance the harness started: a leftover of an earlier test is
    # found here, by its process id.
    started = []

    def __init__(self, local=True, with_splash=True):
        self.folder = tempfile.mkdtemp(prefix="stashling-e2e-")
        shutil.copy(os.path.join(BUILD, "stashling.exe"), self.folder)
        if with_splash:
            shutil.copy(os.path.join(BUILD, "splash40.jpg"), self.folder)
        # The spelling dictionary, the help and the licence notices are
        # installed beside the program.
        for name in ("en_US.aff", "en_US.dic", "stashling.html", "notices.txt"):
            shutil.copy(os.path.join(BUILD, name), self.folder)
        self.local = local
        self.process = None

    @property
    def exe(self):
        return os.path.join(self.folder, "stashling.exe")

    @property
    def store(self):
        return os.path.join(self.folder, "stashling.db3")

    def prepare_store(self, settings):
        """A store made before the first start, holding the given settings."""
        con = sqlite3.connect(self.store)
        con.execute("CREATE TABLE SETTINGS (NAME TEXT,VALUE TEXT);")
        con.executemany("INSERT INTO SETTINGS VALUES (?,?)", list(settings.items()))
        con.commit()
        con.close()

    def add_clips(self, rows, date="12/15/2026 10:00:00"):
        """Makes the store with a first start, then files clips in the default
        category: rows of (name, type, payload, HotkeyChars, HotkeyAction).
        The program is stopped afterwards; the last row is the newest."""
        self.start(wait_window=False)
        self.wait_started()
        self.exit_through_tray()
        con = sqlite3.connect(self.store)
        category = con.execute(
            "SELECT CatID FROM CLIPDATA WHERE Name = 'Welcome to Stashling'").fetchone()[0]
        for name, kind, body, hotkey, action in rows:
            cur = con.execute(
                "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, Notes, "
                "HotkeyChars, HotkeyAction) VALUES (?, ?, ?, ?, 'test', ?, '', '', ?, ?)",
                (category, name, len(body), date, kind, hotkey, action))
            con.execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)", (cur.lastrowid, body))
        con.commit()
        con.close()

    def start(self, wait_window=True, extra_args=()):
        # A leftover instance of an earlier test would take this start as a second one.
        end_processes(Stashling.started)
        args = [WINE, self.exe] + (["-LOCAL"] if self.local else []) + list(extra_args)
        self.process = subprocess.Popen(args, env=wine_env(), cwd=self.folder,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        Stashling.started.append(self.process)
        if wait_window:
            self.wait_main_window()
        return self

    # A start on a busy two-core machine, the first in a prefix among them,
    # can take longer than any other step.
    START_SECONDS = 60

    def wait_main_window(self, visible=True):
        def found():
            wins = [w for w in main_windows() if w["visible"] == visible]
            return wins[0] if wins else None
        return wait_for(found, timeout=self.START_SECONDS, what="the main window")

    def wait_started(self):
        """The main window exists and its first activation has run (tray icon shown)."""
        wait_for(main_windows, timeout=self.START_SECONDS, what="the main window")
        wait_for(tray_window, timeout=self.START_SECONDS, what="the tray icon")

    def setting(self, name):
        rows = store_rows(self.store, "SELECT VALUE FROM SETTINGS WHERE NAME = ?", (name,))
        return rows[0][0] if rows else None

    def show_from_tray(self):
        click_tray_icon()
        return self.wait_main_window()

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=30):
        self.process.wait(timeout=timeout)

    def exit_through_tray(self):
        tray_menu_click("Exit Stashling")
        self.wait_exit()

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait(timeout=10)

    def cleanup(self):
        self.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


def tray_window():
    wins = [w for w in windows() if w["title"] == "Wine System Tray" and w["visible"]]
    return wins[0] if wins else None


def tray_icon_point():
    """The centre of our icon, the only one, in the first slot of Wine's own
    tray window. The window is raised and given the focus first, as a click
    on a panel's tray does: on a desktop another window may lie over it, and
    the focus moving to it during the click would close the menu it opens."""
    wait_for(tray_window, what="the tray icon")
    xid = wait_for(
        lambda: xdotool("search", "--onlyvisible", "--name", "^Wine System Tray$").split(),
        what="the tray window on the display")[0]
    xdotool("windowraise", xid)
    xdotool("windowfocus", "--sync", xid)
    # Its client area on the screen: a window manager's frame and title bar
    # stand where Wine's own caption would.
    info = subprocess.run(["xwininfo", "-id", xid], capture_output=True, text=True, timeout=20,
                          env=wine_env()).stdout
    left, top, height = (int(re.search(pattern + r":\s+(-?\d+)", info).group(1)) for pattern in
                         ("Absolute upper-left X", "Absolute upper-left Y", "Height"))
    return left + height // 2, top + height // 2


def click_tray_icon(button=1):
    x, y = tray_icon_point()
    xdotool("mousemove", x, y, "click", button)


# The tray menu's items in order, without its separators: the keyboard walks
# them with Down, disabled ones included.
TRAY_MENU = ["Show Stashling", "Capture On", "DirectPaste On", "Options ...",
             "Set Default Category", "Capture Screen", "Capture Screen Area", "Exit Stashling",
             "Move Last Clip ...", "Copy Clip ..."]


def tray_menu_click(caption):
    """Opens the tray menu with a right click and chooses the item by keyboard."""
    downs = 1 + (TRAY_MENU.index(caption) if caption != "Hide Stashling" else 0)
    click_tray_icon(3)
    wait_for(lambda: run_wine([WINTOOL, "menukeys", str(downs)], check=False)[0] == 0,
             what="the tray menu")


XCOPY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xcopy.py")
_copiers = []


def copy_to_clipboard(formats, late=None):
    """Copies on the Linux side, as another program: formats maps an X target
    ("UTF8_STRING", "text/html", "text/rtf", "image/bmp", "text/uri-list") to
    its bytes. The copying process serves the clipboard until the next copy,
    answering the first request for content `late` seconds late if given."""
    folder = tempfile.mkdtemp(prefix="stashling-copy-")
    args = ["--late", str(late)] if late else []
    for i, (target, data) in enumerate(formats.items()):
        path = os.path.join(folder, f"{i}.bin")
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        args.append(f"{target}={path}")
    proc = subprocess.Popen([sys.executable, XCOPY] + args, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=wine_env())
    ready = proc.stdout.readline().strip() == b"ready"
    proc.stdout.close()
    shutil.rmtree(folder, ignore_errors=True)  # the copier has read its files by then
    if not ready:
        raise AssertionError("the copy did not take the clipboard")
    _copiers.append(proc)
    # Earlier copiers end by themselves when they lose the clipboard.
    for old in [p for p in _copiers if p.poll() is not None]:
        _copiers.remove(old)


def copy_text(text):
    copy_to_clipboard({"UTF8_STRING": text, "text/plain;charset=utf-8": text})


def stop_copiers():
    for proc in _copiers:
        if proc.poll() is None:
            proc.kill()
    _copiers.clear()


def clips(db_path):
    """Every clip row, oldest first, as dicts with the column names."""
    def work(con):
        con.row_factory = sqlite3.Row
        return [dict(r) | {"ROWID": r["ROWID"]} for r in
                con.execute("SELECT *, ROWID FROM CLIPDATA ORDER BY ROWID")]
    return read_store(db_path, work)


def payload(db_path, clip_id):
    rows = store_rows(db_path, "SELECT ITEM FROM BLOBS WHERE ClipID = ?", (clip_id,))
    return bytes(rows[0][0]) if rows else None


# Control ids of the main window's panes.
STATUS_ID, TREE_ID, LIST_ID = 101, 102, 103


def control(control_id):
    """(hwnd, (left, top, right, bottom)) of a control of the main window."""
    # The visible main window; a hidden one (in the tray) still has its controls.
    main = wait_for(lambda: sorted(main_windows(), key=lambda w: not w["visible"]),
                    what="the main window")[0]
    out = run_wine([WINTOOL, "child", main["hwnd"], str(control_id)])[1].split("\t")
    return out[0], tuple(int(v) for v in out[1].split(","))


def tree_items():
    """The category tree as (depth, name, (x, y), selected) in display order."""
    hwnd, _ = control(TREE_ID)
    items = []
    for line in run_wine([WINTOOL, "tvdump", hwnd])[1].splitlines():
        depth, name, point, selected, _expanded = line.split("\t")
        x, y = (int(v) for v in point.split(","))
        items.append((int(depth), name, (x, y), selected == "1"))
    return items


def tree_point(name, occurrence=0):
    return [i[2] for i in tree_items() if i[1] == name][occurrence]


def status_texts():
    """The texts of the status bar's panels, left to right."""
    hwnd, _ = control(STATUS_ID)
    return run_wine([WINTOOL, "sbtexts", hwnd])[1].splitlines()


def list_rows():
    """The clip list's rows as dicts: selected, point, and the eight cells."""
    hwnd, _ = control(LIST_ID)
    rows = []
    for line in run_wine([WINTOOL, "lvdump", hwnd])[1].splitlines():
        parts = line.split("\t")
        x, y = (int(v) for v in parts[2].split(","))
        rows.append({"selected": parts[1] == "1", "point": (x, y), "cells": parts[3:]})
    return rows


def list_row(name):
    """The clip list's row whose first cell is `name`."""
    return next(r for r in list_rows() if r["cells"][0] == name)


def stored_payload(db_path, name):
    """The payload of the clip named `name` (b"" when it has none)."""
    clip = next(c for c in clips(db_path) if c["Name"] == name)
    return payload(db_path, clip["ROWID"]) or b""


def click(point, button=1):
    xdotool("mousemove", point[0], point[1], "click", button)
    time.sleep(0.3)


def drag(start, end):
    """A mouse drag in small steps, so that the controls see a drag start."""
    xdotool("mousemove", start[0], start[1])
    time.sleep(0.2)
    xdotool("mousedown", "1")
    steps = 8
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        xdotool("mousemove", x, y)
        time.sleep(0.1)
    xdotool("mouseup", "1")
    time.sleep(0.5)


def type_text(text):
    xdotool("type", "--delay", "20", text)


def read_clipboard(target="UTF8_STRING"):
    """What a Linux program gets when it pastes the clipboard as the target."""
    proc = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target],
                          capture_output=True, timeout=20, env=wine_env())
    return proc.stdout if proc.returncode == 0 else None


def clipboard_targets():
    out = read_clipboard("TARGETS")
    return set(out.decode().split()) if out else set()


class Notepad:
    """Wine's own notepad: another Windows application to paste into."""

    # Started by its full path, so that the process started is notepad
    # itself: by its bare name a launcher starts it as a process of its own.
    PATH = r"C:\windows\system32\notepad.exe"
    started = []

    def __init__(self):
        end_processes(Notepad.started)
        self.process = subprocess.Popen([WINE, Notepad.PATH], env=wine_env(),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        Notepad.started.append(self.process)
        self.window = wait_for(
            lambda: next((w for w in windows() if w["cls"] == "Notepad" and w["visible"]), None),
            what="notepad")

    def xid(self):
        return wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "Notepad").split(),
                        what="notepad on the display")[0]

    def move_aside(self):
        """To the lower right corner, clear of the main window."""
        xdotool("windowsize", "--sync", self.xid(), 420, 300)
        xdotool("windowmove", "--sync", self.xid(), 850, 700)

    def focus(self):
        """Gives notepad the keyboard. Right after another window of the
        prefix has gone (a message box, say) the focus alone may not make it
        Wine's foreground window; a click into it, as a user would, does."""
        for attempt in range(5):
            xdotool("windowfocus", "--sync", self.xid())
            if attempt:
                current = next(w for w in windows() if w["hwnd"] == self.window["hwnd"])
                left, top, right, bottom = current["rect"]
                xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", "1")
            try:
                wait_for(lambda: run_wine([WINTOOL, "foreground"])[1].strip() == self.window["hwnd"],
                         timeout=3)
                return
            except AssertionError:
                pass
        raise AssertionError("notepad did not come to the foreground")

    def wait_length(self, length, timeout_ms=20000):
        """Waits inside Wine until notepad's text is at least `length`
        characters long; returns the running waiter, which ends then."""
        return subprocess.Popen([WINE, WINTOOL, "waitlen", self.window["hwnd"], str(length),
                                 str(timeout_ms)], env=wine_env(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def text(self):
        code, out = run_wine([WINTOOL, "edittext", self.window["hwnd"]], check=False)
        if code != 0:
            return None
        # One line, ended by the console's CR LF.
        return out.rstrip("\r\n").replace("\\r", "\r").replace("\\n", "\n")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
