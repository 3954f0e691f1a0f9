"""A clip sent by e-mail to a real SMTP server on 127.0.0.1 (aiosmtpd, run
by Debian's /usr/bin/python3) that insists on STARTTLS, with a certificate
made here and trusted in the test's Wine prefix: the message arrives with
its sender, recipient, subject, body and the clip as attachment; failures
say "Unable to Connect" and why; a server without encryption never sees the
password; a server that hangs leaves the dialog answering, and Cancel ends it."""

import base64
import email
import email.policy
import hashlib
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import unittest

from harness import (WINTOOL, Stashling, click, focus_main_window, give_focus, list_rows,
                     open_menu, run_wine, screenshot, wait_for, windows, xdotool)

PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "smtp_peer.py")
DEBIAN_PYTHON = "/usr/bin/python3"  # where python3-aiosmtpd imports
TITLE = "Send Clip to Email Recipient"
COMBO, STATUS = 102, 104
USER, PASSWORD = "clipper", "s3cret pass"
SENDER, RECIPIENT = "me@example.org", "friend@example.com"
TEXT = "Mail this clip, please"


def bmp_picture():
    return subprocess.run(["convert", "-size", "24x16", "xc:red", "bmp3:-"],
                          capture_output=True, check=True).stdout


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_certificate(folder, name):
    """A self-signed certificate for localhost; returns (cert, key) paths."""
    cert, key = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"],
                   check=True, capture_output=True)
    return cert, key


def trust_in_prefix(cert):
    """Adds the certificate to the machine's trusted roots of the Wine prefix,
    where Windows keeps them: a registry key named by the SHA-1 of the
    certificate, holding it as a serialized property (id 32, the encoded
    certificate)."""
    der = subprocess.run(["openssl", "x509", "-in", cert, "-outform", "DER"],
                         capture_output=True, check=True).stdout
    thumb = hashlib.sha1(der).hexdigest().upper()
    blob = struct.pack("<III", 32, 1, len(der)) + der
    key = r"HKLM\Software\Microsoft\SystemCertificates\Root\Certificates" + "\\" + thumb
    run_wine(["reg", "add", key, "/v", "Blob", "/t", "REG_BINARY", "/d", blob.hex(), "/f"])


class Peer:
    """One run of the SMTP server; its log says what it saw."""

    def __init__(self, folder, port, *args):
        self.log = os.path.join(folder, f"peer-{time.monotonic_ns()}.log")
        self.process = subprocess.Popen([DEBIAN_PYTHON, PEER, self.log, str(port)] + list(args),
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode()
        if not line.startswith("ready"):
            self.stop()
            raise AssertionError("the SMTP server did not start")

    def events(self, kind=None):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            found = [json.loads(line) for line in f if line.strip()]
        return [e for e in found if kind is None or e["event"] == kind]

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        self.process.stdout.close()


class EmailTest(unittest.TestCase):
    """One store and one program for the class; the tests run in name order."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="stashling-mail-")
        cls.port = free_port()
        cls.cert, cls.key = make_certificate(cls.work, "trusted")
        cls.stranger_cert, cls.stranger_key = make_certificate(cls.work, "stranger")
        trust_in_prefix(cls.cert)
        cls.picture = bmp_picture()
        cls.app = Stashling()
        cls.app.prepare_store({"StartMin": "0", "email": SENDER,
                               "smtpserver": f"localhost:{cls.port}",
                               "smtpuser": USER, "smtppass": PASSWORD})
        cls.app.add_clips([
            ("red picture", "Bitmap", cls.picture, "", 0),
            ("mail text", "Text", TEXT.encode(), "", 0),
        ])
        cls.app.start()

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.peers = []

    def tearDown(self):
        for peer in self.peers:
            peer.stop()
        self.close_dialog()

    def serve(self, *args):
        peer = Peer(self.work, self.port, *args)
        self.peers.append(peer)
        return peer

    def starttls_peer(self, password=PASSWORD, cert=None, key=None):
        return self.serve("starttls", cert or self.cert, key or self.key, USER, password)

    # ---- the dialog ----

    def dialog(self):
        return next((w for w in windows() if w["title"] == TITLE and w["visible"]), None)

    def open_dialog(self, clip_name):
        row = next(r for r in list_rows() if r["cells"][0] == clip_name)
        click(row["point"])
        focus_main_window()
        open_menu("alt+f")
        xdotool("key", "l")
        found = wait_for(self.dialog, what="the e-mail dialog")
        give_focus(TITLE, found["hwnd"])
        return found

    def close_dialog(self):
        dialog = self.dialog()
        if dialog:
            run_wine([WINTOOL, "press", dialog["hwnd"], "2"])  # Cancel
            wait_for(lambda: not self.dialog(), timeout=15, what="the dialog to close")

    def status(self, dialog, timeout=20):
        hwnd = run_wine([WINTOOL, "child", dialog["hwnd"], str(STATUS)],
                        timeout=timeout)[1].split("\t")[0]
        return run_wine([WINTOOL, "sbtexts", hwnd], timeout=timeout)[1].strip()

    def send(self, dialog, address=None):
        """Types the address when given, presses Send and returns the final status."""
        if address is not None:
            xdotool("key", "ctrl+a")
            xdotool("type", "--delay", "20", address)
            time.sleep(0.5)
        # Returns once the dialog has taken the click: the status is the new sending's.
        run_wine([WINTOOL, "press", dialog["hwnd"], "1"])
        busy = ("Connecting", "Sending", "Disconnected")

        def final():
            status = self.status(dialog)
            return status if status and not status.startswith(busy) else None
        return wait_for(final, timeout=60, what="the end of the sending")

    def received(self, peer):
        return [email.message_from_bytes(base64.b64decode(e["data"]), policy=email.policy.default)
                for e in peer.events("message")]

    # ---- the tests ----

    def test_1_text_and_picture_arrive_as_attachments(self):
        peer = self.starttls_peer()
        dialog = self.open_dialog("mail text")
        self.assertEqual(self.send(dialog, RECIPIENT), "All Done!")
        screenshot("email-sent")
        self.close_dialog()
        dialog = self.open_dialog("red picture")
        self.assertEqual(self.send(dialog, RECIPIENT), "All Done!")

        # The password went only after STARTTLS, by AUTH LOGIN.
        self.assertEqual([(e["arg"], e["tls"]) for e in peer.events("auth")], [("LOGIN", True)] * 2)
        self.assertTrue(all(e["ok"] and e["login"] == USER for e in peer.events("credentials")))
        text_mail, picture_mail = self.received(peer)
        for mail in (text_mail, picture_mail):
            self.assertEqual(mail["From"], SENDER)
            self.assertEqual(mail["Reply-To"], SENDER)
            self.assertEqual(mail["To"], RECIPIENT)
            self.assertEqual(mail["Subject"], "Stashling Clip")
            body = mail.get_body(preferencelist=("plain",)).get_content()
            self.assertTrue(body.startswith("Stashling Image Clip Attached ... \r\n\r\n\r\n"),
                            repr(body))
        self.assertEqual([e["to"] for e in peer.events("message")], [[RECIPIENT]] * 2)
        self.assertTrue(all(e["from"] == SENDER for e in peer.events("message")))

        (rtf,) = list(text_mail.iter_attachments())
        self.assertEqual(rtf.get_filename(), "clip.rtf")
        self.assertEqual(rtf["Content-Transfer-Encoding"], "base64")
        self.assertTrue(rtf.get_content().startswith(b"{\\rtf"))
        self.assertTrue(rtf.get_content().endswith(b"}"), rtf.get_content()[-8:])
        self.assertIn(TEXT.encode(), rtf.get_content())
        (bmp,) = list(picture_mail.iter_attachments())
        self.assertEqual(bmp.get_filename(), "clip.bmp")
        self.assertEqual(bmp.get_content(), self.picture)

        # Both went to the same address: the history holds it once; the
        # attachments stay in the data folder.
        with open(os.path.join(self.app.folder, "_emails"), "rb") as f:
            self.assertEqual(f.read(), (RECIPIENT + "\r\n").encode())
        with open(os.path.join(self.app.folder, "clip.bmp"), "rb") as f:
            self.assertEqual(f.read(), self.picture)

    def test_2_failures_say_why(self):
        dialog = self.open_dialog("mail text")
        cases = [
            (lambda: self.starttls_peer(password="another one"), "authentication failed"),
            (lambda: self.starttls_peer(cert=self.stranger_cert, key=self.stranger_key),
             "certificate is not trusted"),
            (lambda: None, "refused the connection"),
        ]
        for start_peer, reason in cases:
            peer = start_peer()
            status = self.send(dialog, RECIPIENT)
            self.assertTrue(status.startswith("Unable to Connect"), (reason, status))
            self.assertIn(reason, status)
            if peer:
                self.assertEqual(peer.events("message"), [])
                peer.stop()
        screenshot("email-unable-to-connect")

    def test_3_no_password_without_encryption(self):
        peer = self.serve("plain", USER, PASSWORD)
        dialog = self.open_dialog("mail text")
        self.assertEqual(self.send(dialog, RECIPIENT),
                         "The server offers no encryption; the password was not sent.")
        self.assertEqual(peer.events("auth"), [])
        self.assertEqual(peer.events("credentials"), [])
        self.assertEqual(peer.events("mail"), [])

    def test_4_a_hanging_server_leaves_the_dialog_answering(self):
        # Takes connections and never says a word.
        with socket.socket() as silent:
            silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            silent.bind(("127.0.0.1", self.port))
            silent.listen(5)
            dialog = self.open_dialog("mail text")
            xdotool("type", "--delay", "20", RECIPIENT)
            time.sleep(0.5)
            run_wine([WINTOOL, "press", dialog["hwnd"], "1"])
            wait_for(lambda: self.status(dialog).startswith("Connecting"),
                     what="the sending to start")
            time.sleep(2)
            # The dialog answers messages while the sending waits.
            self.assertTrue(self.status(dialog, timeout=5).startswith("Connecting"))
            screenshot("email-sending")
            xdotool("key", "Escape")
            wait_for(lambda: not self.dialog(), timeout=15, what="Cancel to close the dialog")
            self.assertTrue(self.app.running())


if __name__ == "__main__":
    unittest.main()
