"""One request to an engine's socket: three 32-bit numbers in, its 64-bit answer
out; prints how long the answer took, in ms. The socket may not listen yet.
Usage: engine_request.py SOCKET MESSAGE WPARAM"""
import socket
import struct
import sys
import time

for _ in range(200):
    try:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(sys.argv[1])
        break
    except OSError:
        time.sleep(0.05)
start = time.monotonic()
s.sendall(struct.pack("<III", int(sys.argv[2]), int(sys.argv[3]), 0))
answer = b""
while len(answer) < 8:
    chunk = s.recv(8 - len(answer))
    if not chunk:
        break
    answer += chunk
print("%.1f" % ((time.monotonic() - start) * 1000))
