#!/usr/bin/env python3
"""Start-up of the settings program to its first painted window, and its idle cost.

Each case starts kestrine-ui RUNS times on a private Xvfb, the cases taking turns so a
change of the machine's load falls on all alike, and times from the start of the process
to the end of its first paint (the program prints that moment when KESTRINE_STARTUP_TRACE
is set). The target: at most 300 ms with a 10,000-line wallpaper list; the ratio to the
same start with an empty list shows what the list costs. Then one window is left idle past
its 7.5 s status clear and its CPU time and wake-ups are counted over five seconds.

Usage: bench/settings_startup.py BUILD_DIR   (RUNS=n, default 7)
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TARGET_MS = 300.0
LINES = 10000


def sql(store, text):
    subprocess.run(["sqlite3", store], input=text, text=True, check=True)


def prepare(home, lines, page):
    config = os.path.join(home, ".config", "kestrine")
    data = os.path.join(home, ".local", "share", "kestrine")
    os.makedirs(config, exist_ok=True)
    os.makedirs(data, exist_ok=True)
    store = os.path.join(config, "registry.sqlite3")
    if os.path.exists(store):
        os.remove(store)
    key = "Software\\Tolvik soft\\Kestrine"
    sql(store, f"""
CREATE TABLE keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);
CREATE TABLE vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,
                  type INTEGER NOT NULL, data, PRIMARY KEY(path, name));
INSERT INTO keys VALUES('{key}');
INSERT INTO vals VALUES('{key}', 'Language', 1, 'English.lng'), ('{key}', 'ActivePage', 4, {page}),
                       ('{key}', 'Count', 4, {lines});
""")
    user = subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
    with open(os.path.join(data, user + ".lst"), "wb") as f:
        for i in range(lines):
            f.write(b"/home/pictures/holidays %04d/picture %05d.jpg\r\n" % (i // 100, i))


def start_to_paint(program, env):
    started = time.monotonic()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    painted = None
    for line in proc.stderr:
        if line.startswith("kestrine-ui: painted "):
            painted = float(line.split()[2])
            break
    return proc, (painted - started) * 1000 if painted is not None else None


def stop(proc):
    # SIGKILL: the closing save is not part of start-up and would rewrite the list.
    proc.send_signal(signal.SIGKILL)
    proc.wait()


def cpu_and_wakeups(pid):
    ticks = 0
    switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
    return ticks, switches


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/default"
    program = os.path.abspath(os.path.join(build, "kestrine", "kestrine-ui"))
    runs = int(os.environ.get("RUNS", "7"))
    work = tempfile.mkdtemp(prefix="kestrine-ui-bench-")
    home = os.path.join(work, "home")
    run = os.path.join(work, "run")
    os.makedirs(run, mode=0o700)
    display_file = os.path.join(work, "display")
    with open(display_file, "w") as out:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp",
                                 "-screen", "0", "1280x800x24"], stdout=out,
                                stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.getsize(display_file):
                break
            time.sleep(0.05)
        with open(display_file) as f:
            display = ":" + f.read().strip()
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_RUNTIME_DIR=run,
                   DISPLAY=display, KESTRINE_STARTUP_TRACE="1")
        for name in ("XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY"):
            env.pop(name, None)

        cases = [("empty list, page 0", 0, 0), (f"{LINES} lines, page 0", LINES, 0),
                 (f"{LINES} lines, list page shown", LINES, 1)]
        times = {name: [] for name, _, _ in cases}
        for _ in range(runs):
            for name, lines, page in cases:
                prepare(home, lines, page)
                proc, ms = start_to_paint(program, env)
                stop(proc)
                if ms is not None:
                    times[name].append(ms)
        base = statistics.median(times[cases[0][0]]) if times[cases[0][0]] else None
        print(f"{'start to painted window':34} {'median':>9} {'min':>9} {'max':>9}  vs empty")
        missed = False
        for name, lines, _ in cases:
            t = times[name]
            if not t:
                print(f"{name:34} no painted window")
                missed = True
                continue
            med = statistics.median(t)
            ratio = f"{med / base:.2f}x" if base else "-"
            mark = ""
            if lines:
                mark = "  (target <= %d ms: %s)" % (TARGET_MS, "met" if med <= TARGET_MS else "MISSED")
                missed |= med > TARGET_MS
            print(f"{name:34} {med:7.1f} ms {min(t):7.1f} ms {max(t):7.1f} ms  {ratio:>7}{mark}")

        # Idle: past the one status clear, nothing should run.
        prepare(home, LINES, 0)
        proc, _ = start_to_paint(program, env)
        time.sleep(8.5)
        ticks0, switches0 = cpu_and_wakeups(proc.pid)
        time.sleep(5)
        ticks1, switches1 = cpu_and_wakeups(proc.pid)
        stop(proc)
        hz = os.sysconf("SC_CLK_TCK")
        print(f"idle window, 5 s after the status clear: CPU {(ticks1 - ticks0) * 1000 // hz} ms, "
              f"wake-ups {switches1 - switches0}")
        with open("/proc/loadavg") as f:
            print("load average during the run:", " ".join(f.read().split()[:3]))
        return 1 if missed else 0
    finally:
        xvfb.terminate()
        xvfb.wait()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    sys.exit(main())
