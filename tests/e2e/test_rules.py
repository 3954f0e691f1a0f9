"""The user's rules on every copy: copies filed into a category, dropped,
rewritten, commented through the prompt and pasted into another program's
window, all read back from the store file and from that window."""

import sqlite3
import subprocess
import time
import unittest

from harness import (WINE, WINTOOL, Notepad, Stashling, click, clips, copy_text,
                     dismiss_message_box, end_processes, message_boxes, message_text, payload,
                     press_keys_in_main_window, run_wine, screenshot, stop_copiers, store_rows,
                     type_text, wait_for, windows, wine_env, xdotool)

CR = "\r"
NOTEPAD_TITLE = "Untitled - Notepad"


def click_in(rect):
    """A click in the middle of a rectangle "left,top,right,bottom"."""
    left, top, right, bottom = (int(v) for v in rect.split(","))
    click(((left + right) // 2, (top + bottom) // 2))


class RulesTest(unittest.TestCase):
    def setUp(self):
        self.app = Stashling()
        self.notepad = None

    def tearDown(self):
        stop_copiers()
        if self.notepad:
            self.notepad.close()
        self.app.cleanup()

    def start_with_rules(self, rules):
        """A first start makes the store and its categories; then the category
        "Calls" and the rules (name -> columns) go in, in this order, and the
        program starts again hidden in the tray, so copies count as made in
        another program."""
        self.app.start(wait_window=False)
        self.app.wait_started()
        self.app.exit_through_tray()
        con = sqlite3.connect(self.app.store)
        self.default = int(self.app.setting("DefCat40"))
        self.calls = con.execute(
            "INSERT INTO CATEGORIES VALUES (0, 'Calls', 'N00000')").lastrowid
        columns = ("Field1", "Op1", "Val1", "Field2", "Op2", "Val2", "Logic", "FolderName",
                   "Prompt", "PasteWin", "RepSrc", "RepNew")
        for name, values in rules.items():
            row = dict({"Field2": "-", "Op2": "-", "Val2": "", "Logic": "0", "FolderName": "",
                        "Prompt": "0", "PasteWin": "", "RepSrc": "", "RepNew": ""}, **values)
            con.execute(f"INSERT INTO RULES (Name, {', '.join(columns)}) VALUES "
                        f"(?{', ?' * len(columns)})",
                        [name] + [str(row[c]).replace("{calls}", str(self.calls))
                                  .replace("{default}", str(self.default)) for c in columns])
        settings = {"RuleSeq": "".join(name + "\r\n" for name in rules), "StartMin": "1"}
        for name, value in settings.items():
            con.execute("DELETE FROM SETTINGS WHERE NAME = ?", (name,))
            con.execute("INSERT INTO SETTINGS VALUES (?, ?)", (name, value))
        con.commit()
        con.close()
        self.app.start(wait_window=False)
        self.app.wait_started()

    def copy(self, text):
        """Copies the text and waits for it in the store; None when no clip
        came of it (a marker copied after it shows the capture has gone on)."""
        before = {c["ROWID"] for c in clips(self.app.store)}
        copy_text(text)
        marker = f"marker {time.monotonic()}"
        time.sleep(0.5)
        copy_text(marker)
        rows = wait_for(lambda: [c for c in clips(self.app.store) if c["Name"] == marker]
                        and [c for c in clips(self.app.store) if c["ROWID"] not in before],
                        what="the marker clip")
        new = [c for c in rows if c["Name"] != marker]
        return new[0] if new else None

    def test_rules_file_drop_and_rewrite_copies_until_switched_off(self):
        self.start_with_rules({
            "Notepad passwords": {"Field1": 1, "Op1": 0, "Val1": " notepad ", "Logic": 1,
                                  "Field2": 0, "Op2": 0, "Val2": "password"},
            "Calls": {"Field1": 0, "Op1": 0, "Val1": "CALL", "FolderName": "{calls}",
                      "RepSrc": r"\((\d{3})\) (\d{3})\.(\d{4})" + CR,
                      "RepNew": "+1-$1-$2-$3" + CR},
        })
        call = self.copy("call Ana: (555) 123.4567 ✆ Ελλάδα")
        self.assertEqual((call["CatID"], call["Name"]),
                         (self.calls, "call Ana: +1-555-123-4567 ✆ Ελλάδα"))
        self.assertIn(b"+1-555-123-4567", payload(self.app.store, call["ROWID"]))

        # The same password copied in notepad is dropped; elsewhere it is kept.
        self.assertIsNotNone(self.copy("password: swordfish"))
        self.notepad = Notepad()
        self.notepad.move_aside()
        self.notepad.focus()
        self.assertIsNone(self.copy("my password is tuna"))
        kept = self.copy("an ordinary note")
        self.assertEqual((kept["CatID"], kept["Window"]), (self.default, NOTEPAD_TITLE))

        # Rules off: every copy goes to the default category untouched.
        self.app.show_from_tray()
        # Tools, "Rules Ena&bled": the eleventh item, counting those disabled.
        press_keys_in_main_window("alt+t", *["Down"] * 10, "Return")
        self.notepad.focus()
        self.assertEqual(self.copy("my password again")["CatID"], self.default)
        untouched = self.copy("call Bo: (555) 765.4321")
        self.assertEqual((untouched["CatID"], untouched["Name"]),
                         (self.default, "call Bo: (555) 765.4321"))

    def test_prompt_for_comments_and_paste_into_a_window(self):
        self.start_with_rules({
            "Ask": {"Field1": 0, "Op1": 0, "Val1": "ask me", "FolderName": "{default}",
                    "Prompt": 1},
            "To notepad": {"Field1": 3, "Op1": 0, "Val1": "for notepad",
                           "FolderName": "{default}", "PasteWin": NOTEPAD_TITLE},
            "Wrong case": {"Field1": 3, "Op1": 0, "Val1": "lower case",
                           "FolderName": "{default}", "PasteWin": NOTEPAD_TITLE.lower()},
        })
        self.notepad = Notepad()
        self.notepad.move_aside()
        self.notepad.focus()
        copy_text("ask me about it")
        prompt = wait_for(lambda: next((w for w in windows() if w["title"] == "Stashling Comments"
                                        and w["visible"]), None), what="the comments prompt")
        screenshot("rules_comments_prompt")
        # Without a window manager the keyboard goes where it is sent.
        xid = wait_for(lambda: xdotool("search", "--onlyvisible", "--name",
                                       "^Stashling Comments$").split(), what="the prompt")[0]
        xdotool("windowfocus", "--sync", xid)
        click_in(run_wine([WINTOOL, "child", prompt["hwnd"], "1001"])[1].split("\t")[1])
        type_text("called back")
        xdotool("key", "Return")
        type_text("on Monday")
        screenshot("rules_comments_typed")
        click_in(run_wine([WINTOOL, "child", prompt["hwnd"], "1"])[1].split("\t")[1])
        asked = wait_for(lambda: [c for c in clips(self.app.store)
                                  if c["Name"] == "ask me about it" and c["Notes"]],
                         what="the comments in the store")[0]
        self.assertEqual(asked["Notes"], "called back\r\non Monday\r\n")

        # Copied in another program, pasted into notepad by its exact title;
        # then the program it was copied in has the foreground again.
        game = subprocess.Popen([WINE, r"C:\windows\system32\winemine.exe"], env=wine_env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: end_processes([game]))
        mine = wait_for(lambda: next((w for w in windows() if w["pid"] != self.notepad.window["pid"]
                                      and w["title"] == "WineMine" and w["visible"]), None),
                        what="another program's window")
        xdotool("windowfocus", "--sync", xdotool("search", "--onlyvisible", "--name",
                                                  "^WineMine$").split()[0])
        wait_for(lambda: run_wine([WINTOOL, "foreground"])[1].strip() == mine["hwnd"],
                 what="the other program in the foreground")
        waiter = self.notepad.wait_length(len("for notepad: hi"))
        copy_text("for notepad: hi")
        waiter.wait(timeout=30)
        self.assertEqual(self.notepad.text(), "for notepad: hi")
        wait_for(lambda: run_wine([WINTOOL, "foreground"])[1].strip() == mine["hwnd"],
                 what="the foreground given back")
        # A title that differs only in letter case pastes nothing.
        self.assertIsNotNone(self.copy("lower case copy"))
        self.assertEqual(self.notepad.text(), "for notepad: hi")

    def test_a_runaway_pattern_neither_stops_nor_floods_capture(self):
        self.start_with_rules({
            "Runaway": {"Field1": 0, "Op1": 0, "Val1": "aaa", "FolderName": "{default}",
                        "RepSrc": "(a+)+$" + CR + "(unclosed" + CR, "RepNew": "x" + CR},
        })
        text = "a" * 100000 + "b"
        started = time.monotonic()
        copy_text(text)
        # The name holds no "b": there the pattern matches at once.
        clip = wait_for(lambda: next((c for c in clips(self.app.store) if c["Name"] == "x"), None),
                        what="the clip", timeout=30)
        print(f"\n(a+)+$ on a 100,000-character copy: stored after "
              f"{time.monotonic() - started:.2f} s", end=" ", flush=True)
        self.assertEqual(clip["CatID"], self.default)
        self.assertIn(b"a" * 1000 + b"b", payload(self.app.store, clip["ROWID"]))
        box = wait_for(message_boxes, what="the report of the rule")[0]
        self.assertIn('The rule "Runaway"', message_text(box))
        dismiss_message_box()
        # The next copy the rule spoils is stored without another box.
        copy_text("aaa" + "a" * 5000 + "b")
        wait_for(lambda: len([c for c in clips(self.app.store) if c["Name"] == "x"]) == 2,
                 what="the second clip")
        time.sleep(1)
        self.assertEqual(message_boxes(), [])
    def test_a_rule_made_in_the_editors_files_the_next_copy(self):
        self.app.start()
        self.app.wait_started()
        trash = int(self.app.setting("TrashCat40"))
        press_keys_in_main_window("alt+t", "Down", "Return")  # Tools, "&Filters / Rules"
        rules = self.dialog("Rules / Filters")
        click_in(child_rect(rules, 102))  # New
        editor = self.dialog("Edit Rule")
        click_in(child_rect(editor, 201))  # the name
        type_text("Invoices")
        # Field "Text", operation "contains", by the keyboard as in any list.
        for key in ("Tab", "t", "Tab", "c", "Tab"):
            xdotool("key", key)
        type_text("invoice")
        tree = run_wine([WINTOOL, "child", editor["hwnd"], "212"])[1].split("\t")[0]
        trash_item = next(line.split("\t")[2] for line in
                          run_wine([WINTOOL, "tvdump", tree])[1].splitlines()
                          if line.split("\t")[1] == "Trash")
        click(tuple(int(v) for v in trash_item.split(",")))
        screenshot("rules_editor_in_the_program")
        click_in(child_rect(editor, 1))  # Save
        wait_for(lambda: not [w for w in windows() if w["hwnd"] == editor["hwnd"]],
                 what="the editor to close")
        screenshot("rules_list_in_the_program")
        click_in(child_rect(rules, 1))  # OK
        wait_for(lambda: self.app.setting("RuleSeq") == "Invoices\r\n", what="the rule order")
        rows = store_rows(self.app.store, "SELECT Field1, Op1, Val1, Logic, FolderName, Prompt "
                          "FROM RULES WHERE Name = 'Invoices'")
        self.assertEqual(rows, [("0", "0", "invoice", "0", str(trash), "0")])

        self.notepad = Notepad()
        self.notepad.move_aside()
        self.notepad.focus()
        self.assertEqual(self.copy("Invoice 42 is due")["CatID"], trash)

    def dialog(self, title):
        """The dialog of this title once it is on screen, with the keyboard."""
        found = wait_for(lambda: next((w for w in windows() if w["title"] == title
                                       and w["visible"]), None), what=title)
        xid = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", f"^{title}$").split(),
                       what=f"{title} on the display")[0]
        xdotool("windowfocus", "--sync", xid)
        return found


def child_rect(window, control_id):
    return run_wine([WINTOOL, "child", window["hwnd"], str(control_id)])[1].split("\t")[1]


if __name__ == "__main__":
    unittest.main()
