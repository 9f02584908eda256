"""FTP server of the test network's bad host that invents its folders: every folder, at any depth, holds the folders
sub1, sub2 and sub3 and the file file.txt, so a walk of it never ends by itself. Anonymous, read-only; MLSD with the
"unique" fact (a different one for every path), LIST, MLST; no downloads. Nothing is read from or written to disk.
Each listing comes after a pause of LISTING_PAUSE, so that a walk goes deep at a steady pace (about 50 folders a
second) and a test can watch it under way; command lines may be long, as the paths of a deep walk are.

Usage: inventftp.py ADDRESS PORT EMPTY_FOLDER LOG_FILE   (EMPTY_FOLDER: an existing folder that stands for the root)
"""
import errno
import hashlib
import logging
import os
import stat
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

FOLDERS = ("sub1", "sub2", "sub3")
FILE = "file.txt"
FILE_TEXT = b"invented\n"
STARTED = time.time()
LISTING_PAUSE = 0.02
MAX_COMMAND = 64 * 1024  # pyftpdlib's own limit, 2048, answers a longer command twice and so breaks the session


class InventedFS(AbstractedFS):
    def _kind(self, path):
        """"dir", "file" or None for a path of the real file system below the root."""
        rel = os.path.relpath(os.path.normpath(path), self.root)
        if rel == ".":
            return "dir"
        parts = rel.split(os.sep)
        if parts[0] == "..":
            return None
        if all(p in FOLDERS for p in parts):
            return "dir"
        if parts[-1] == FILE and all(p in FOLDERS for p in parts[:-1]):
            return "file"
        return None

    def _missing(self, path):
        return OSError(errno.ENOENT, os.strerror(errno.ENOENT), self.fs2ftp(path))

    def realpath(self, path):
        return os.path.normpath(path)  # no links

    def chdir(self, path):
        if self._kind(path) != "dir":
            raise self._missing(path)
        self.cwd = self.fs2ftp(path)

    def listdir(self, path):
        if self._kind(path) != "dir":
            raise self._missing(path)
        time.sleep(LISTING_PAUSE)  # in this session's own thread
        return list(FOLDERS) + [FILE]

    listdirinfo = listdir

    def stat(self, path):
        kind = self._kind(path)
        if kind is None:
            raise self._missing(path)
        mode = stat.S_IFDIR | 0o555 if kind == "dir" else stat.S_IFREG | 0o444
        size = 0 if kind == "dir" else len(FILE_TEXT)
        # A different inode for every path: a walk that tells folders apart by "unique" sees each one as new.
        inode = int.from_bytes(hashlib.sha1(os.path.normpath(path).encode("utf-8")).digest()[:7], "big")
        return os.stat_result((mode, inode, 1, 1, 0, 0, size, int(STARTED), int(STARTED), int(STARTED)))

    lstat = stat

    def isdir(self, path):
        return self._kind(path) == "dir"

    def isfile(self, path):
        return self._kind(path) == "file"

    def islink(self, path):
        return False

    def lexists(self, path):
        return self._kind(path) is not None

    def getsize(self, path):
        return self.stat(path).st_size

    def getmtime(self, path):
        return self.stat(path).st_mtime


class Handler(FTPHandler):
    def collect_incoming_data(self, data):
        self._in_buffer.append(data)
        self._in_buffer_len += len(data)
        if self._in_buffer_len > MAX_COMMAND:
            self.respond_w_warning("500 Command too long.")
            self.close_when_done()


def main():
    address, port, root, log_file = sys.argv[1:5]
    logging.basicConfig(filename=log_file, level=logging.INFO, format="%(asctime)s %(message)s")

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="el")

    handler = Handler
    handler.authorizer = authorizer
    handler.abstracted_fs = InventedFS
    handler.encoding = "utf8"
    handler.permit_foreign_addresses = False
    handler.banner = "Ostrilo inventing FTP server ready."

    server = ThreadedFTPServer((address, int(port)), handler)
    server.max_cons = 64
    server.serve_forever()


if __name__ == "__main__":
    main()
