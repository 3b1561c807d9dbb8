#!/usr/bin/python3
# An independent far end for the live data exchange, written apart from the
# project's simulator: it answers like the block, but hands every reply over
# in 4-byte chunks at the line rate, as a USB serial adapter does. The echo
# of the request and the reply go out as one stream of bytes, each chunk when
# its last byte would have crossed the line at 38400 baud. The 16 words of a
# live data reply move from one poll to the next.
#
#   /usr/bin/python3 chunk_peer.py FOLDER
# Publishes FOLDER/dosdevices/com1, prints the slave's path once serving,
# and serves until SIGTERM or SIGINT (then removes the link).
import os
import pty
import select
import signal
import sys
import termios
import time
import tty

START = 0x09
CHUNK = 4
BYTE_S = 10 / 38400
TURNAROUND_S = 0.0003  # the block starts its reply one byte time after the frame
REFUSED = 0x2F


def reply_to(frame, poll):
    command = frame[1]
    if command == 0x85:
        return bytes([START])
    if command == 0x84:
        payload = bytearray()
        for k in range(16):
            word = (poll * 7 + k * 1000) & 0xFFFF
            payload += bytes([word & 0xFF, word >> 8])
        checksum = (START + sum(payload)) & 0xFF
        return bytes([START, checksum]) + bytes(payload)
    return bytes([REFUSED])


def main():
    folder = sys.argv[1]
    master, slave = pty.openpty()
    tty.setraw(slave)
    path = os.ttyname(slave)
    # The slave stays open here too: a master whose slave nobody holds reads
    # as an error between two clients.
    link_dir = os.path.join(folder, "dosdevices")
    os.makedirs(link_dir, exist_ok=True)
    link = os.path.join(link_dir, "com1")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(path, link)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    print(path, flush=True)

    pending = bytearray()
    polls = 0
    try:
        while not stop:
            try:
                ready, _, _ = select.select([master], [], [], 0.2)
            except InterruptedError:
                continue
            if not ready:
                continue
            try:
                data = os.read(master, 256)
            except OSError:
                break
            arrived = time.monotonic()
            pending += data
            while len(pending) >= 6:
                if pending[0] != START:
                    del pending[0]
                    continue
                frame = bytes(pending[:6])
                if sum(frame[:5]) & 0xFF != frame[5]:
                    del pending[0]
                    continue
                del pending[:6]
                if frame[1] == 0x84:
                    polls += 1
                stream = frame + reply_to(frame, polls)
                start = arrived + TURNAROUND_S
                for at in range(0, len(stream), CHUNK):
                    piece = stream[at:at + CHUNK]
                    due = start + (at + len(piece)) * BYTE_S
                    wait = due - time.monotonic()
                    if wait > 0:
                        time.sleep(wait)
                    os.write(master, piece)
    finally:
        try:
            os.remove(link)
        except OSError:
            pass


if __name__ == "__main__":
    main()
