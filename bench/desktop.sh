# Sourced by the benchmarks that run Kestrine's programs: a scratch folder
# removed at exit, the processes they start ended last-first, a private user's
# folders, private X servers and a store to start from.

work=$(mktemp -d /tmp/kestrine-bench-XXXXXX)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

store_key='Software\Tolvik soft\Kestrine'

# make_home DIR: a user's folders under DIR, its runtime folder private.
make_home() {
    mkdir -p "$1/.config/kestrine" "$1/.local/share/kestrine" "$1/run"
    chmod 700 "$1/run"
}

# use_home DIR: the programs started from here on belong to the user of DIR,
# on no desktop but the X root window.
use_home() {
    export HOME="$1" XDG_CONFIG_HOME="$1/.config" XDG_DATA_HOME="$1/.local/share"
    export XDG_RUNTIME_DIR="$1/run" KESTRINE_WALLPAPER_BACKEND=x11
    unset XDG_CURRENT_DESKTOP DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
}

# start_xvfb WxH: a private X server of that size; sets xvfb_display.
start_xvfb() {
    local file
    file=$(mktemp "$work/display-XXXXXX")
    Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 "$1x24" 5>"$file" 2>/dev/null &
    pids+=("$!")
    for _ in $(seq 1 200); do [ -s "$file" ] && break; sleep 0.1; done
    xvfb_display=":$(head -n1 "$file")"
}

# make_store FILE ROWS: a store holding the program's key and ROWS, SQL value
# rows such as "('$store_key', 'Count', 4, 1)".
make_store() {
    sqlite3 "$1" <<SQL
CREATE TABLE IF NOT EXISTS keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name));
INSERT INTO keys VALUES('$store_key');
INSERT INTO vals VALUES $2;
SQL
}

# The desktops below run $prog/kestrine and ask through $here/engine_request.py,
# both set by the script that sources this.

# start_desktop NAME WxH MONITORS ROWS PICTURE...: an X server and an engine
# with a home of their own under $work/NAME, both list files holding the
# pictures and the store "Count" with ROWS (more value rows, or ""); with
# MONITORS 2 the screen is split into two 1920x1080 monitors, left and right.
start_desktop() {
    local name=$1 size=$2 monitors=$3 rows=$4 home="$work/$1"
    shift 4
    make_home "$home"
    start_xvfb "$size"
    local display=$xvfb_display
    if [ "$monitors" = 2 ]; then
        DISPLAY=$display xrandr --setmonitor left 1920/508x1080/286+0+0 screen >/dev/null
        DISPLAY=$display xrandr --setmonitor right 1920/508x1080/286+1920+0 none >/dev/null
    fi
    local lists
    lists="$home/.local/share/kestrine/$(id -un)"
    printf '%s\r\n' "$@" > "$lists.lst"
    cp "$lists.lst" "$lists.Random.lst"
    make_store "$home/.config/kestrine/registry.sqlite3" \
        "('$store_key', 'Count', 4, $#), ('$store_key', 'ChangeOnStartup', 4, 0), ('$store_key', 'CorePriority', 4, 3)${rows:+, $rows}"
    (use_home "$home" && DISPLAY="$display" exec "$prog/kestrine" 2>"$home/engine.log") &
    pids+=("$!")
}

# alternate_changes CHANGES: wakes the engines of the desktops "one" and
# "two", then asks each for CHANGES changes in turn; prints each latency and
# keeps them in the arrays one and two.
alternate_changes() {
    local name i
    for name in one two; do python3 "$here/engine_request.py" "$work/$name/run/kestrine/Kestrine" 32770 0 >/dev/null; done
    sleep 1
    one=() two=()
    for i in $(seq 1 "$1"); do
        one+=("$(python3 "$here/engine_request.py" "$work/one/run/kestrine/Kestrine" 32769 23433)")
        two+=("$(python3 "$here/engine_request.py" "$work/two/run/kestrine/Kestrine" 32769 23433)")
        echo "change $i: one monitor ${one[-1]} ms, two monitors ${two[-1]} ms"
    done
}

# print_ratio ONE_NAME TWO_NAME TARGET: the medians of one and two, named as
# given, and their ratio against TARGET.
print_ratio() {
    python3 - "${one[*]}" "${two[*]}" "$1" "$2" "$3" <<'PY'
import statistics, sys
one = [float(v) for v in sys.argv[1].split()]
two = [float(v) for v in sys.argv[2].split()]
target = float(sys.argv[5])
m1, m2 = statistics.median(one), statistics.median(two)
print("median: %s %.1f ms, %s %.1f ms, ratio %.2f (target <= %.2f)%s"
      % (sys.argv[3], m1, sys.argv[4], m2, m2 / m1, target, "" if m2 / m1 <= target else "  MISSED"))
PY
}
