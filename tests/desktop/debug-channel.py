"""Listens where syslog(3) writes and keeps every message, one a line:
    debug-channel.py SOCKET LOGFILE
The desktop tests read the program's debug channel from LOGFILE."""
import os
import socket
import sys

path, log = sys.argv[1], sys.argv[2]
listener = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
listener.bind(path)
os.chmod(path, 0o666)
with open(log, "ab", buffering=0) as out:
    while True:
        message = listener.recv(65536)
        out.write(message.rstrip(b"\n\0") + b"\n")
