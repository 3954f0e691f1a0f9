"""A local SMTP server for the e-mail tests, run with /usr/bin/python3 (where
Debian's aiosmtpd imports). It listens on 127.0.0.1, prints "ready <port>"
once it accepts connections, and writes what it saw, one JSON object a line,
to the log file: each AUTH command and its mechanism, the credentials
offered, whether the connection was encrypted by then, and each message.

  smtp_peer.py LOG PORT starttls CERT KEY USER PASSWORD   STARTTLS, then AUTH
  smtp_peer.py LOG PORT plain USER PASSWORD               no STARTTLS, AUTH offered in the clear
"""

import asyncio
import base64
import json
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

LOG = sys.argv[1]
PORT = int(sys.argv[2])
MODE = sys.argv[3]


def record(event):
    with open(LOG, "a", encoding="utf-8") as f:
        f.write(json.dumps(event) + "\n")


class RecordingSMTP(SMTP):
    async def smtp_AUTH(self, arg):
        record({"event": "auth", "arg": arg.split()[0] if arg else "", "tls": self._tls_protocol is not None})
        return await super().smtp_AUTH(arg)

    async def smtp_MAIL(self, arg):
        record({"event": "mail", "arg": arg, "tls": self._tls_protocol is not None})
        return await super().smtp_MAIL(arg)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        record({"event": "message", "from": envelope.mail_from, "to": envelope.rcpt_tos,
                "tls": session.ssl is not None,
                "data": base64.b64encode(envelope.original_content or envelope.content).decode()})
        return "250 OK"


class Authenticator:
    def __init__(self, user, password):
        self.user, self.password = user.encode(), password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and \
            (auth_data.login, auth_data.password) == (self.user, self.password)
        record({"event": "credentials", "mechanism": mechanism,
                "login": auth_data.login.decode(), "password": auth_data.password.decode(),
                "ok": ok})
        # Not handled: the server itself answers 535 to a refusal.
        return AuthResult(success=ok, handled=False)


class PeerController(Controller):
    def __init__(self, handler, **kwargs):
        self.smtp_kwargs = kwargs
        super().__init__(handler, hostname="127.0.0.1", port=PORT)

    def factory(self):
        return RecordingSMTP(self.handler, **self.smtp_kwargs)


def main():
    if MODE == "starttls":
        cert, key, user, password = sys.argv[4:8]
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        kwargs = dict(tls_context=context, require_starttls=True, auth_required=True,
                      auth_require_tls=True)
    else:
        user, password = sys.argv[4:6]
        kwargs = dict(auth_required=False, auth_require_tls=False)
    controller = PeerController(Handler(), authenticator=Authenticator(user, password), **kwargs)
    controller.start()
    print("ready", controller.port, flush=True)
    try:
        asyncio.run(asyncio.sleep(10 ** 6))
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
