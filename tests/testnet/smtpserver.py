"""SMTP server of the test network: port 25 with AUTH in clear, port 587 with STARTTLS.

Every accepted message is stored in MAIL_DIR as NNNNNN.eml (the raw message) with NNNNNN.json beside it (envelope
sender, recipients, login). The .json is written first and the .eml appears by rename, so a reader that sees the .eml
sees a complete message and its envelope.

Usage: smtpserver.py ADDRESS MAIL_DIR CERT KEY LOG_FILE
"""
import asyncio
import itertools
import json
import logging
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

LOGIN = b"mailer"
PASSWORD = b"Mail-Pa55"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == LOGIN and auth_data.password == PASSWORD
    return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)


class Store:
    def __init__(self, mail_dir):
        self.mail_dir = mail_dir
        self.lock = threading.Lock()
        self.counter = itertools.count(1)

    @staticmethod
    def port_of(server):
        try:
            return server.transport.get_extra_info("sockname")[1]
        except (AttributeError, TypeError, IndexError):
            return None

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            number = next(self.counter)
        base = os.path.join(self.mail_dir, "%06d" % number)
        login = getattr(session.auth_data, "login", None)
        login = login.decode("utf-8", "replace") if login is not None else None
        sidecar = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": login,
            "port": self.port_of(server),
            "tls": session.ssl is not None,
        }
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(sidecar, f, ensure_ascii=False)
        os.rename(base + ".json.tmp", base + ".json")
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 Message accepted for delivery"


def main():
    address, mail_dir, cert, key, log_file = sys.argv[1:6]
    logging.basicConfig(filename=log_file, level=logging.INFO, format="%(asctime)s %(name)s %(message)s")
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(cert, key)
    store = Store(mail_dir)
    common = dict(authenticator=authenticator, auth_required=True, hostname=address, server_hostname="srv1.testnet")
    plain = Controller(store, port=25, auth_require_tls=False, **common)
    # AUTH is offered on 587 only after STARTTLS, as on a real submission port.
    submission = Controller(store, port=587, tls_context=tls, auth_require_tls=True, **common)
    plain.start()
    submission.start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    plain.stop()
    submission.stop()


if __name__ == "__main__":
    main()
