"""Times one wallpaper change against feh and xwallpaper on one X server: the
engine asked for "next" on its socket, `feh --no-fehbg --bg-max FILE` and
`xwallpaper --maximize FILE` (each fits the picture inside the screen, as the
engine's default placement does), in turn, RUNS rounds, the first round of
each a warm-up that is not counted.

Time: from the request or the start of the command to the last change of the
root window's _XROOTPMAP_ID, as a client watching the root window sees it.

Memory: a peer's peak resident set is that of its whole process (wait4's
ru_maxrss). The engine keeps running between changes, so what a change costs
it is the growth of its peak over what it held just before: the peak is reset
(5 into /proc/PID/clear_refs) and VmRSS read before the request, and VmHWM
read after it. The engine's whole peak is printed beside it.

A peer that refuses the picture in the warm-up round is left out of the case.
Prints one JSON object: the case, the medians and the peaks.
Usage: desktop_peers.py DISPLAY SOCKET ENGINE_PID PICTURE RUNS"""
import json
import os
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time

from Xlib import X, display as xdisplay

display_name, sock_path, engine_pid, picture, runs = sys.argv[1:6]
engine_pid, runs = int(engine_pid), int(runs)
SETTLE = 0.25  # seconds after a command ends in which a later change still counts
DEADLINE = 30.0

changes = []  # monotonic times of _XROOTPMAP_ID changes
changes_lock = threading.Lock()


def watch():
    d = xdisplay.Display(display_name)
    root = d.screen().root
    atom = d.intern_atom("_XROOTPMAP_ID")
    root.change_attributes(event_mask=X.PropertyChangeMask)
    d.sync()
    ready.set()
    while True:
        event = d.next_event()
        if event.type == X.PropertyNotify and event.atom == atom:
            with changes_lock:
                changes.append(time.monotonic())


ready = threading.Event()
threading.Thread(target=watch, daemon=True).start()
if not ready.wait(10):
    sys.exit("no connection to " + display_name)


def last_change_since(start):
    time.sleep(SETTLE)
    with changes_lock:
        seen = [t for t in changes if t >= start]
    if not seen:
        sys.exit("no _XROOTPMAP_ID change after %s" % current)
    return (seen[-1] - start) * 1000


def status_kb(field):
    with open("/proc/%d/status" % engine_pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


def run_engine():
    with open("/proc/%d/clear_refs" % engine_pid, "w") as f:
        f.write("5")
    before = status_kb("VmRSS")
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(DEADLINE)
    s.connect(sock_path)
    start = time.monotonic()
    s.sendall(struct.pack("<III", 32769, 23433, 0))
    answer = b""
    while len(answer) < 8:
        chunk = s.recv(8 - len(answer))
        if not chunk:
            sys.exit("the engine closed the connection")
        answer += chunk
    s.close()
    ms = last_change_since(start)
    peak = status_kb("VmHWM")
    return ms, peak - before, peak


class Refused(Exception):
    pass


def run_peer(argv):
    env = dict(os.environ, DISPLAY=display_name)
    start = time.monotonic()
    p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    timer = threading.Timer(DEADLINE, p.kill)
    timer.start()
    _, status, usage = os.wait4(p.pid, 0)
    timer.cancel()
    p.returncode = status
    if status != 0:
        raise Refused("%s failed: %s" % (argv[0], p.stderr.read().decode(errors="replace")))
    ms = last_change_since(start)
    return ms, usage.ru_maxrss, usage.ru_maxrss


tools = {
    "kestrine": run_engine,
    "feh": lambda: run_peer(["feh", "--no-fehbg", "--bg-max", picture]),
    "xwallpaper": lambda: run_peer(["xwallpaper", "--maximize", picture]),
}
times = {name: [] for name in tools}
growth = {name: [] for name in tools}
peaks = {name: [] for name in tools}
current = ""
unsupported = []
for i in range(runs + 1):
    for name, run in list(tools.items()):
        current = name
        try:
            ms, grown, peak = run()
        except Refused as e:
            # A peer that cannot read the format at all drops out in the warm-up round.
            if i > 0:
                sys.exit(str(e))
            print(str(e).strip(), file=sys.stderr)
            unsupported.append(name)
            del tools[name], times[name], growth[name], peaks[name]
            continue
        if i > 0:
            times[name].append(ms)
            growth[name].append(grown)
            peaks[name].append(peak)
print(json.dumps({
    "picture": os.path.basename(picture),
    "ms": {n: statistics.median(v) for n, v in times.items()},
    "peak_kb": {n: max(v) for n, v in growth.items()},
    "whole_peak_kb": {n: max(v) for n, v in peaks.items()},
    "unsupported": unsupported,
}))
