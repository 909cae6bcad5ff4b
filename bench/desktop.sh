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
