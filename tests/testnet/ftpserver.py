"""FTP server of the test network: anonymous read-only home, one read-write user.

Usage: ftpserver.py ADDRESS PORT ANON_HOME USER_HOME PASSIVE_FIRST PASSIVE_LAST LOG_FILE
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer


def main():
    address, port, anon_home, user_home, first, last, log_file = sys.argv[1:8]
    logging.basicConfig(filename=log_file, level=logging.INFO, format="%(asctime)s %(message)s")

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(anon_home, perm="elr")
    authorizer.add_user("ftpuser", "ftp-Pa55", user_home, perm="elradfmwMT")

    handler = FTPHandler
    handler.authorizer = authorizer
    handler.encoding = "utf8"
    handler.passive_ports = range(int(first), int(last) + 1)
    handler.permit_foreign_addresses = False
    handler.banner = "Ostrilo test FTP server ready."

    # One thread per session: the single-loop server now and then loses a fresh control connection when several
    # sessions (active and passive) open and close at once, and the client then waits forever for an answer.
    server = ThreadedFTPServer((address, int(port)), handler)
    server.max_cons = 64
    server.serve_forever()


if __name__ == "__main__":
    main()
