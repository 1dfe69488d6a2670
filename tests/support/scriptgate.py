#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starts the fixtures' Python servers for test programs that cannot start
Linux programs themselves: the Windows build's tests under Wine. Listens on
127.0.0.1 with a free port, printed as "PORT <n>". Each connection sends one
line, a JSON list: the script and its arguments, where a path below a drive
letter ("Z:\\tmp\\x", "C:/users/...") becomes the Linux path it stands for in
$WINEPREFIX. The server runs with Debian's python3 for as long as the
connection lasts; its output comes back line by line, "EXIT <code>" at its end. The connection may send
TERM, KILL, STOP or CONT; the gate closes it once the server has ended."""
import json
import os
import re
import signal
import socket
import subprocess
import sys
import threading

DRIVE = re.compile(r"^([A-Za-z]):[\\/]")


def unix_path(arg):
    match = DRIVE.match(arg)
    if not match:
        return arg
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    drive = os.path.join(prefix, "dosdevices", match.group(1).lower() + ":")
    rest = arg[match.end():].replace("\\", "/")
    return os.path.realpath(drive) + "/" + rest if rest else os.path.realpath(drive)


def serve(conn):
    reader = conn.makefile("rb")
    try:
        args = [unix_path(a) for a in json.loads(reader.readline())]
    except (ValueError, TypeError):
        conn.close()
        return
    server = subprocess.Popen(["/usr/bin/python3"] + args, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)

    def relay():
        for line in server.stdout:
            try:
                conn.sendall(line)
            except OSError:
                break
        try:
            conn.sendall(b"EXIT %d\n" % server.wait())
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    output = threading.Thread(target=relay, daemon=True)
    output.start()
    signals = {b"TERM": signal.SIGTERM, b"KILL": signal.SIGKILL, b"STOP": signal.SIGSTOP,
               b"CONT": signal.SIGCONT}
    for line in reader:
        number = signals.get(line.strip())
        if number and server.poll() is None:
            server.send_signal(number)
            if number == signal.SIGTERM:
                try:
                    server.wait(3)
                except subprocess.TimeoutExpired:
                    server.kill()
    # The test program is gone or done with the server.
    if server.poll() is None:
        server.send_signal(signal.SIGCONT)
        server.kill()
    output.join(5)
    conn.close()


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("PORT", listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
