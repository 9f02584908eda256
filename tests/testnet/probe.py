"""Waits until the servers of the test network answer; run inside the client namespace.

Usage: probe.py SECONDS CHECK...   where CHECK is tcp:ADDRESS:PORT or nbns:ADDRESS:NAME
Exits 0 when every check passed within SECONDS, else 1 naming the checks that never passed.
"""
import os
import socket
import struct
import sys
import time


def tcp_ok(address, port):
    try:
        with socket.create_connection((address, int(port)), timeout=1.0):
            return True
    except OSError:
        return False


def encode_netbios_name(name, suffix=0x20):
    raw = name.upper().encode("ascii")[:15].ljust(15, b" ") + bytes([suffix])
    encoded = bytearray()
    for b in raw:
        encoded += bytes([0x41 + (b >> 4), 0x41 + (b & 0x0F)])
    return bytes([32]) + bytes(encoded) + b"\x00"


def nbns_ok(address, name):
    # A broadcast address asks the way the program does (broadcast flag, SO_BROADCAST): nmbd answers those only
    # after its own name registration, seconds after it answers unicast queries.
    broadcast = address.endswith(".255")
    transaction = os.getpid() & 0xFFFF
    flags = 0x0010 if broadcast else 0x0000
    query = struct.pack(">HHHHHH", transaction, flags, 1, 0, 0, 0) + encode_netbios_name(name) + struct.pack(">HH", 0x20, 1)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(0.5)
        if broadcast:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        try:
            s.sendto(query, (address, 137))
            reply, _ = s.recvfrom(1024)
        except OSError:
            return False
    if len(reply) < 12:
        return False
    got_id, flags, _, answers = struct.unpack(">HHHH", reply[:8])
    return got_id == transaction and flags & 0x8000 and flags & 0x000F == 0 and answers >= 1


def main():
    deadline = time.monotonic() + float(sys.argv[1])
    pending = list(sys.argv[2:])
    while pending and time.monotonic() < deadline:
        still = []
        for check in pending:
            kind, address, arg = check.split(":", 2)
            ok = tcp_ok(address, arg) if kind == "tcp" else nbns_ok(address, arg)
            if not ok:
                still.append(check)
        pending = still
        if pending:
            time.sleep(0.2)
    if pending:
        print("not answering: " + " ".join(pending), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
