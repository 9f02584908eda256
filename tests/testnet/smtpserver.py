"""SMTP server of the test network: port 25 with AUTH in clear and no STARTTLS, port 587 with STARTTLS, port 465
with TLS from the start (both with the certificate CERT), and port 2587 with STARTTLS and another certificate (CERT2,
same names): the server "after its certificate was replaced".

Every accepted message is stored in MAIL_DIR as NNNNNN.eml (the raw message) with NNNNNN.json beside it (envelope
sender, recipients, login). The .json is written first and the .eml appears by rename, so a reader that sees the .eml
sees a complete message and its envelope. Every AUTH that reaches the server with a login and a password, right or
wrong, adds a line to MAIL_DIR/auth.jsonl: {"login", "port", "tls", "success"}.

Usage: smtpserver.py ADDRESS MAIL_DIR CERT KEY CERT2 KEY2 LOG_FILE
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


AUTH_LOCK = threading.Lock()
AUTH_LOG = None


def uses_tls(server, session):
    if session.ssl is not None:
        return True
    try:
        return server.transport.get_extra_info("sslcontext") is not None
    except AttributeError:
        return False


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == LOGIN and auth_data.password == PASSWORD
    if isinstance(auth_data, LoginPassword):
        record = {
            "login": auth_data.login.decode("utf-8", "replace"),
            "port": Store.port_of(server),
            "tls": uses_tls(server, session),
            "success": ok,
        }
        with AUTH_LOCK, open(AUTH_LOG, "a", encoding="utf-8") as f:
            f.write(json.dumps(record, ensure_ascii=False) + "\n")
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
            "tls": uses_tls(server, session),
        }
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(sidecar, f, ensure_ascii=False)
        os.rename(base + ".json.tmp", base + ".json")
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 Message accepted for delivery"


def main():
    global AUTH_LOG
    address, mail_dir, cert, key, cert2, key2, log_file = sys.argv[1:8]
    logging.basicConfig(filename=log_file, level=logging.INFO, format="%(asctime)s %(name)s %(message)s")
    AUTH_LOG = os.path.join(mail_dir, "auth.jsonl")
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(cert, key)
    tls2 = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls2.load_cert_chain(cert2, key2)
    store = Store(mail_dir)
    common = dict(authenticator=authenticator, auth_required=True, hostname=address, server_hostname="srv1.testnet")
    plain = Controller(store, port=25, auth_require_tls=False, **common)
    # AUTH is offered on 587 only after STARTTLS, as on a real submission port.
    submission = Controller(store, port=587, tls_context=tls, auth_require_tls=True, **common)
    replaced = Controller(store, port=2587, tls_context=tls2, auth_require_tls=True, **common)
    # TLS from the start: the connection is encrypted before the first command, so AUTH needs no STARTTLS.
    implicit = Controller(store, port=465, ssl_context=tls, auth_require_tls=False, **common)
    servers = [plain, submission, replaced, implicit]
    for server in servers:
        server.start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    for server in servers:
        server.stop()


if __name__ == "__main__":
    main()
