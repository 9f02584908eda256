"""A server of the test network's bad host that accepts TCP connections and never answers: whatever a client sends is
read and dropped, nothing is ever sent back, and the connection is held open (an SMB endpoint that stalls).

Bounded: at most MAX_HELD connections are held (the oldest is closed for a new one), each for at most HOLD_SECONDS.

Usage: stallserver.py ADDRESS PORT[,PORT...] LOG_FILE
"""
import logging
import selectors
import socket
import sys
import time

MAX_HELD = 256
HOLD_SECONDS = 600


def main():
    address, ports, log_file = sys.argv[1:4]
    logging.basicConfig(filename=log_file, level=logging.INFO, format="%(asctime)s %(message)s")
    selector = selectors.DefaultSelector()
    for port in ports.split(","):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((address, int(port)))
        listener.listen(64)
        listener.setblocking(False)
        selector.register(listener, selectors.EVENT_READ, "listener")
    held = {}  # socket -> when accepted, oldest first

    def close(conn):
        selector.unregister(conn)
        conn.close()
        del held[conn]

    while True:
        for key, _ in selector.select(timeout=5):
            if key.data == "listener":
                try:
                    conn, peer = key.fileobj.accept()
                except OSError:
                    continue
                if len(held) >= MAX_HELD:
                    close(next(iter(held)))
                conn.setblocking(False)
                selector.register(conn, selectors.EVENT_READ, "held")
                held[conn] = time.monotonic()
                logging.info("held %s:%d on port %d (%d held)", peer[0], peer[1], conn.getsockname()[1], len(held))
                continue
            try:
                data = key.fileobj.recv(65536)
            except OSError:
                data = b""
            if not data:
                close(key.fileobj)
        now = time.monotonic()
        for conn in [c for c, since in held.items() if now - since > HOLD_SECONDS]:
            close(conn)


if __name__ == "__main__":
    main()
