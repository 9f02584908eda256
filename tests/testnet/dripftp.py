"""FTP servers of the test network's bad host that send a byte at a time, each byte well inside any sensible wait for
one read, so that only a deadline on a listing or a reply as a whole ends the wait.

  LISTING_PORT  greeting, login and replies come at once; any folder can be entered; every listing (MLSD, LIST, NLST)
                and download then sends its data one byte every INTERVAL seconds, without end. A command on the
                control connection, or the client closing the data connection, ends that transfer ("426").
  GREETING_PORT the greeting is a multi-line "220-" reply sent one byte every INTERVAL seconds, never finished.

Passive (PASV, EPSV) and active (PORT, EPRT: only to the client's own address) data connections.
Bounded: at most MAX_SESSIONS sessions per port at once (more are refused with "421"), each ends after
SESSION_SECONDS; every wait is bounded.

Usage: dripftp.py ADDRESS LISTING_PORT GREETING_PORT INTERVAL LOG_FILE
"""
import itertools
import logging
import select
import socket
import socketserver
import sys
import threading
import time

MAX_SESSIONS = 32
SESSION_SECONDS = 900
CONNECT_SECONDS = 10


class Session:
    def __init__(self, conn, address, interval):
        self.conn = conn
        self.peer = conn.getpeername()[0]
        self.address = address
        self.interval = interval
        self.deadline = time.monotonic() + SESSION_SECONDS
        self.buffer = b""
        self.passive = None  # listening socket after PASV/EPSV
        self.active = None  # (address, port) after PORT/EPRT

    def left(self):
        return self.deadline - time.monotonic()

    def say(self, text):
        self.conn.sendall(text.encode("utf-8") + b"\r\n")

    def fill(self, timeout):
        """Reads what the client sent within `timeout`; False once the client has gone."""
        readable, _, _ = select.select([self.conn], [], [], max(0, timeout))
        if not readable:
            return True
        data = self.conn.recv(4096)
        if not data or len(self.buffer) > 65536:
            return False
        self.buffer += data
        return True

    def command(self):
        while b"\n" not in self.buffer:
            if self.left() <= 0 or not self.fill(min(self.left(), 5)):
                return None
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.rstrip(b"\r").decode("utf-8", "replace")

    def drip_greeting(self):
        text = b"220-This server answers one byte at a time, and never finishes.\r\n"
        for byte in itertools.cycle(text):
            if self.left() <= 0:
                return
            self.conn.sendall(bytes([byte]))
            end = time.monotonic() + self.interval
            while time.monotonic() < end:
                if not self.fill(end - time.monotonic()):
                    return
                self.buffer = b""  # commands before the greeting ends are dropped

    def open_data(self):
        if self.passive is not None:
            listener, self.passive = self.passive, None
            with listener:
                end = time.monotonic() + CONNECT_SECONDS
                while time.monotonic() < end:
                    readable, _, _ = select.select([listener], [], [], end - time.monotonic())
                    if not readable:
                        break
                    data, (host, _) = listener.accept()
                    if host == self.peer:
                        return data
                    data.close()  # only the client itself may connect
            return None
        if self.active is not None:
            target, self.active = self.active, None
            try:
                return socket.create_connection(target, timeout=CONNECT_SECONDS)
            except OSError:
                return None
        return None

    def drip_transfer(self, kind):
        if self.passive is None and self.active is None:
            self.say("425 Use PASV or PORT first.")
            return True
        self.say("150 Here it comes, one byte at a time.")
        data = self.open_data()
        if data is None:
            self.say("425 No data connection.")
            return True
        logging.info("%s: %s drips", self.peer, kind)
        with data:
            for byte in itertools.chain.from_iterable(self.lines(kind)):
                if self.left() <= 0:
                    return False
                try:
                    data.sendall(bytes([byte]))
                except OSError:
                    break
                end = time.monotonic() + self.interval
                while time.monotonic() < end:
                    readable, _, _ = select.select([data, self.conn], [], [], end - time.monotonic())
                    if data in readable and not data.recv(4096):
                        end = 0  # the client closed the data connection
                        break
                    if self.conn in readable:
                        if not self.fill(0):
                            return False
                        if b"\n" in self.buffer:
                            end = 0
                            break
                if end == 0:
                    break
        logging.info("%s: %s broken off", self.peer, kind)
        self.say("426 Transfer aborted.")
        return True

    @staticmethod
    def lines(kind):
        for n in itertools.count(1):
            if kind == "MLSD":
                yield b"type=file;size=1;modify=20260101000000; drip-%06d.txt\r\n" % n
            elif kind == "LIST":
                yield b"-rw-r--r-- 1 ftp ftp 1 Jan 01  2026 drip-%06d.txt\r\n" % n
            else:
                yield b"drip-%06d.txt\r\n" % n

    def run_listing(self):
        self.say("220 Ostrilo dripping FTP server ready.")
        while True:
            line = self.command()
            if line is None:
                return
            verb, _, arg = line.partition(" ")
            verb = verb.upper()
            if verb == "USER":
                self.say("331 Send the password.")
            elif verb == "PASS":
                self.say("230 Logged in.")
            elif verb == "FEAT":
                self.say("211-Features:\r\n MLST type*;size*;modify*;\r\n UTF8\r\n211 End")
            elif verb in ("OPTS", "TYPE", "NOOP", "MODE", "STRU"):
                self.say("200 OK.")
            elif verb == "SYST":
                self.say("215 UNIX Type: L8")
            elif verb == "PWD":
                self.say('257 "/" is the current folder.')
            elif verb in ("CWD", "CDUP"):
                self.say("250 OK.")
            elif verb == "MLST":
                self.say("250-Listing %s\r\n type=dir;modify=20260101000000; %s\r\n250 End" % (arg, arg))
            elif verb in ("PASV", "EPSV"):
                if self.passive is not None:
                    self.passive.close()
                self.passive = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                self.passive.bind((self.address, 0))
                self.passive.listen(1)
                port = self.passive.getsockname()[1]
                if verb == "PASV":
                    self.say("227 Entering Passive Mode (%s,%d,%d)." % (self.address.replace(".", ","), port >> 8,
                                                                         port & 0xFF))
                else:
                    self.say("229 Entering Extended Passive Mode (|||%d|)." % port)
            elif verb in ("PORT", "EPRT"):
                try:
                    if verb == "PORT":
                        parts = [int(p) for p in arg.split(",")]
                        port = parts[4] * 256 + parts[5]
                    else:
                        port = int(arg.split(arg[0])[3])
                except (ValueError, IndexError):
                    self.say("501 Bad address.")
                    continue
                self.active = (self.peer, port)
                self.say("200 Active data connection set.")
            elif verb in ("MLSD", "LIST", "NLST", "RETR"):
                if not self.drip_transfer(verb):
                    return
            elif verb == "SIZE":
                self.say("550 Not a plain file.")
            elif verb == "ABOR":
                self.say("225 Nothing to abort.")
            elif verb == "QUIT":
                self.say("221 Goodbye.")
                return
            else:
                self.say("502 Not implemented.")


def serve(address, port, mode, interval):
    slots = threading.BoundedSemaphore(MAX_SESSIONS)

    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            conn = self.request
            if not slots.acquire(blocking=False):
                conn.sendall(b"421 Too many sessions.\r\n")
                return
            peer = conn.getpeername()[0]
            logging.info("%s: %s session on port %d", peer, mode, port)
            try:
                session = Session(conn, address, interval)
                session.drip_greeting() if mode == "greeting" else session.run_listing()
            except OSError as e:
                logging.info("%s: %s", peer, e)
            finally:
                slots.release()
                logging.info("%s: session on port %d ended", peer, port)

    class Server(socketserver.ThreadingTCPServer):
        allow_reuse_address = True
        daemon_threads = True
        request_queue_size = 64  # a scan connects from many threads at once

    server = Server((address, port), Handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return thread


def main():
    address, listing_port, greeting_port, interval, log_file = sys.argv[1:6]
    logging.basicConfig(filename=log_file, level=logging.INFO, format="%(asctime)s %(message)s")
    threads = [serve(address, int(listing_port), "listing", float(interval)),
               serve(address, int(greeting_port), "greeting", float(interval))]
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    main()
