"""A copy made while a browser is in front carries the address of its page:
our test browser (ddebrowser.exe) names it over DDE, or shows it in an
address bar for the "AltIE" setting. A browser that takes the DDE
conversation and never answers must not hold up capture: the delay from
each copy to its row is measured and printed."""

import os
import subprocess
import time
import unittest

from harness import (BUILD, WINE, WINTOOL, Stashling, clips, copy_text, end_processes,
                     run_wine, screenshot, stop_copiers, wait_for, windows, wine_env, xdotool)

DDEBROWSER = os.path.join(BUILD, "ddebrowser.exe")
ADDRESS = "http://example.test/page"


class Browser:
    """ddebrowser.exe, started by the test and ended by its process id."""

    started = []

    def __init__(self, *args):
        end_processes(Browser.started)
        self.process = subprocess.Popen([WINE, DDEBROWSER] + list(args), env=wine_env(),
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        Browser.started.append(self.process)
        line = self.process.stdout.readline().decode().split()
        self.process.stdout.close()
        if not line or line[0] != "ready":
            raise AssertionError("the test browser did not start")
        self.hwnd = line[1]
        self.title = next(w["title"] for w in windows() if w["hwnd"] == self.hwnd)

    def focus(self):
        """Makes it Wine's foreground window, as a click would."""
        xid = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", self.title).split(),
                       what="the browser on the display")[0]
        for _ in range(5):
            xdotool("windowfocus", "--sync", xid)
            try:
                wait_for(lambda: run_wine([WINTOOL, "foreground"])[1].strip() == self.hwnd,
                         timeout=3)
                return
            except AssertionError:
                pass
        raise AssertionError("the browser did not come to the foreground")

    def close(self):
        end_processes(Browser.started)


class SourceUrlTest(unittest.TestCase):
    """One program for the class; the tests run in the order of their names."""

    @classmethod
    def setUpClass(cls):
        cls.app = Stashling()
        cls.app.prepare_store({"StartMin": "1", "AltIE": "Fireweasel"})
        cls.app.start(wait_window=False)
        cls.app.wait_started()

    @classmethod
    def tearDownClass(cls):
        stop_copiers()
        end_processes(Browser.started)
        cls.app.cleanup()

    def copy_and_wait(self, text):
        """Copies the text; returns its row and the seconds from the copy to the row."""
        start = time.monotonic()
        copy_text(text)
        row = wait_for(lambda: next((r for r in clips(self.app.store) if r["Name"] == text), None),
                       interval=0.02, what=f"the clip {text!r}")
        return row, time.monotonic() - start

    def test_1_answering_browser_names_the_page(self):
        browser = Browser(ADDRESS)
        try:
            browser.focus()
            # A few ticks of the tracker.
            time.sleep(1.5)
            screenshot("source-url-browser")
            row, delay = self.copy_and_wait("copied from the page")
            print(f"\n[ measured ] answering browser: copy to row {delay * 1000:.0f} ms")
            self.assertEqual(row["URL"], ADDRESS)
            self.assertEqual(row["Window"], browser.title)
        finally:
            browser.close()

    def test_2_silent_browser_holds_nothing_up(self):
        browser = Browser("--silent", "http://never.test/")
        try:
            browser.focus()
            time.sleep(1.0)
            delays = []
            for i in range(5):
                row, delay = self.copy_and_wait(f"copied while the browser is silent {i}")
                delays.append(delay)
                # The address of the last browser that answered stays.
                self.assertEqual(row["URL"], ADDRESS)
                time.sleep(0.7)
            print("\n[ measured ] silent browser: copy to row " +
                  ", ".join(f"{d * 1000:.0f}" for d in delays) + " ms")
        finally:
            browser.close()

    def test_3_further_browser_address_bar(self):
        browser = Browser("--altie", "Mosaic Page - Fireweasel", "http://alt.test/page..")
        try:
            browser.focus()
            time.sleep(1.5)
            screenshot("source-url-address-bar")
            row, _ = self.copy_and_wait("copied from the further browser")
            self.assertEqual(row["URL"], "http://alt.test/page")
        finally:
            browser.close()

    def test_4_other_windows_get_no_address(self):
        browser = Browser("--altie", "Just a window")
        try:
            browser.focus()
            time.sleep(1.0)
            row, delay = self.copy_and_wait("copied from another program")
            print(f"\n[ measured ] no browser: copy to row {delay * 1000:.0f} ms")
            self.assertEqual(row["URL"], "")
        finally:
            browser.close()

    def tracked_then(self, *args):
        """A browser that answers well, so that its address is the one
        tracked, then one started with the arguments, in front."""
        good = Browser("http://good.test/page")
        good.focus()
        time.sleep(1.5)
        row, _ = self.copy_and_wait(f"copied from the good page before {args[0]}")
        self.assertEqual(row["URL"], "http://good.test/page")
        browser = Browser(*args)
        browser.focus()
        # Ticks of the tracker while the reply comes in (10 MB take a while).
        time.sleep(3)
        return browser

    def test_5_control_characters_from_a_browser_are_no_address(self):
        browser = self.tracked_then("--garbage")
        try:
            screenshot("source-url-garbage")
            row, _ = self.copy_and_wait("copied while the browser sends garbage")
            self.assertEqual(row["URL"], "http://good.test/page")
            self.assertTrue(self.app.running())
        finally:
            browser.close()

    def test_6_replies_too_long_for_an_address_are_refused(self):
        # 3,000 characters: a reply that is read, and an address too long to
        # keep; 10 MB: a reply that is not even read.
        for size in ("3000", "10000000"):
            browser = self.tracked_then("--huge", size)
            try:
                row, _ = self.copy_and_wait(f"copied while the browser sends {size} bytes")
                self.assertEqual(row["URL"], "http://good.test/page", size)
                # Wine's box for a program that crashed (ours, or the
                # process our request ran in) would hold it up; none shows.
                self.assertFalse([w for w in windows() if w["title"] == "Program Error"], size)
                self.assertTrue(self.app.running(), size)
                self.assertFalse(any(len(r["URL"]) > 2048 for r in clips(self.app.store)))
            finally:
                browser.close()


if __name__ == "__main__":
    unittest.main()
