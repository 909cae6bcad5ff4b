#!/usr/bin/env bash
# Installs the Debian package a package build made (cpack -G DEB) on this
# machine with apt-get, checks what a user gets from it, then purges it and
# checks that none of its files is left behind. It changes the system, so it
# needs root (or sudo without a password) and refuses to touch a Kestrine
# installed by someone else. Exit status 0 passed, 1 failed, 77 skipped.
# Usage: tests/package/install_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*" >&2; exit 77; }
# Every step that waits has a deadline.
limit() { timeout --kill-after=10 "$@"; }

if ! command -v dpkg >/dev/null || ! command -v apt-get >/dev/null; then skip "not a Debian system"; fi
root=()
if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || skip "needs root or sudo without a password"
    root=(sudo -n)
fi
for tool in lintian desktop-file-validate appstreamcli; do
    command -v $tool >/dev/null || fail "$tool is missing (scripts/deps.sh package installs it)"
done

arch=$(dpkg --print-architecture)
shopt -s nullglob
debs=("$build"/kestrine_*_"$arch".deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package in $build (cpack -G DEB makes it), found ${#debs[@]}"
deb=$(readlink -f "${debs[0]}")
version=$(dpkg-deb -f "$deb" Version)

state=$(dpkg-query -W -f='${db:Status-Abbrev}' kestrine 2>/dev/null || true)
case "$state" in
    "" | un*) ;;
    *) fail "kestrine is already on this machine (dpkg state '$state'); purge it before the test" ;;
esac

work=$(mktemp -d)
installed=false
cleanup() {
    if $installed; then
        limit 300 "${root[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get purge -y -qq -o DPkg::Lock::Timeout=120 kestrine >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "== lintian"
status=0
limit 300 lintian --fail-on error "$deb" > "$work/lintian.log" 2>&1 || status=$?
grep -v "running with root privileges" "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors (status $status)"

echo "== control fields"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
for want in libqt6widgets6 libsqlite3-0 libc6; do
    [[ ", $depends," == *", $want "* ]] || fail "Depends lacks $want: $depends"
done
# Qt's platform for Wayland sessions, where the programs start first.
[[ ", $depends," == *", qt6-wayland,"* ]] || fail "Depends lacks qt6-wayland: $depends"
for want in libwebp7 libavif15 libheif1 libjxl0.7 fonts-noto-cjk; do
    [[ ", $recommends," == *", $want,"* ]] || fail "Recommends lacks $want: $recommends"
done

# What the package holds, and which of those paths this machine had before:
# those (shared folders such as /usr/bin) may stay after the purge.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$' > "$work/contents"
for want in /usr/bin/{kestrine,kestrine-ui,kestrinectl,rastrel} \
    /usr/lib/kestrine/{kestrine,kestrine-ui,kestrinectl,rastrel,librastrel.so} \
    /usr/lib/kestrine/Languages/{English,Russian,German,French,Spanish,PortugueseBrazil}.lng /usr/lib/kestrine/Help/index.htm \
    /usr/share/doc/kestrine/{copyright,changelog.gz} /usr/share/man/man1/kestrinectl.1.gz; do
    grep -qxF "$want" "$work/contents" || fail "the package lacks $want"
done
# Every page of the guide in the source tree and every picture those pages show: a new
# translation or picture that never reaches the package would be a dead link there.
help_src=$(cd "$(dirname "$0")/../.." && pwd)/help
pages=("$help_src"/index*.htm)
[ ${#pages[@]} -gt 0 ] || fail "no help pages in $help_src to look for in the package"
shown=0
for page in "${pages[@]}"; do
    name=${page##*/}
    grep -qxF "/usr/lib/kestrine/Help/$name" "$work/contents" || fail "the package lacks the help page $name"
    # A tag may span lines.
    while IFS= read -r picture; do
        [ -n "$picture" ] || continue
        shown=$((shown + 1))
        grep -qxF "/usr/lib/kestrine/Help/${picture#./}" "$work/contents" ||
            fail "the package lacks $picture, which $name shows or links"
    done < <(tr '\n' ' ' < "$page" | grep -oE '<(img [^>]*src|link [^>]*href)="[^"]*"' |
        sed -E 's/.*(src|href)="([^"]*)"/\2/' | sort -u)
done
[ "$shown" -gt 0 ] || fail "the help pages in $help_src show no pictures; the check would prove nothing"
while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || echo "$path"
done < "$work/contents" > "$work/new"
grep -qx /usr/lib/kestrine "$work/new" || fail "/usr/lib/kestrine exists before the install"

echo "== apt-get install $deb"
installed=true
limit 300 "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends -o DPkg::Lock::Timeout=120 "$deb" > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
dpkg-query -L kestrine | grep -v '^/\.$' > "$work/listed"
while IFS= read -r path; do
    [ -e "$path" ] || fail "$path is in the package but not installed"
done < "$work/contents"

echo "== the programs from PATH"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
[ "$(command -v kestrine)" = /usr/bin/kestrine ] || fail "kestrine on PATH is '$(command -v kestrine)'"
out=$(limit 30 kestrine --version) || fail "kestrine --version failed: $out"
[ "$out" = "kestrine v$version" ] || fail "kestrine --version says '$out', the package is $version"
out=$(limit 30 kestrinectl --version) || fail "kestrinectl --version failed: $out"
[[ "$out" == *"$version"* ]] || fail "kestrinectl --version says '$out', the package is $version"
# No engine runs for this fresh user: status 1 and a message, not a hang.
status=0
out=$(limit 30 kestrinectl uptime 2>&1) || status=$?
if [ "$status" -ne 1 ] || [ -z "$out" ]; then
    fail "kestrinectl uptime without an engine: status $status, '$out'"
fi
# rastrel needs the library beside it: the installed run path must find it.
formats=$(limit 30 rastrel formats) || fail "rastrel formats failed: $formats"
[ "$(wc -l <<< "$formats")" -ge 40 ] || fail "rastrel lists only: $formats"

echo "== desktop entries, icons and metainfo"
for entry in kestrine kestrine-ui; do
    file=/usr/share/applications/$entry.desktop
    limit 30 desktop-file-validate "$file" || fail "$file is not valid"
    exec_line=$(grep '^Exec=' "$file")
    [ "$exec_line" = "Exec=/usr/bin/$entry" ] || fail "$file starts '$exec_line'"
done
for size in 16 22 24 32 48 64 128 256; do
    [ -f /usr/share/icons/hicolor/${size}x$size/apps/kestrine.png ] || fail "no ${size}x$size icon"
done
[ -f /usr/share/icons/hicolor/scalable/apps/kestrine.svg ] || fail "no scalable icon"
metainfo=$(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' "$work/listed") || fail "no metainfo file"
limit 60 appstreamcli validate --no-net "$metainfo" || fail "$metainfo is not valid"
grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo names no release $version"

echo "== apt-get purge kestrine"
limit 300 "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq \
    -o DPkg::Lock::Timeout=120 kestrine > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get purge failed"; }
installed=false
state=$(dpkg-query -W -f='${db:Status-Abbrev}' kestrine 2>/dev/null || true)
case "$state" in "" | un*) ;; *) fail "after the purge dpkg still has kestrine as '$state'" ;; esac
declare -A existed
while IFS= read -r path; do existed[$path]=1; done < <(grep -vxFf "$work/new" "$work/contents")
left=()
while IFS= read -r path; do
    if [ -z "${existed[$path]:-}" ] && { [ -e "$path" ] || [ -L "$path" ]; }; then
        left+=("$path")
    fi
done < "$work/listed"
[ ${#left[@]} -eq 0 ] || fail "left behind after the purge: ${left[*]}"

echo "package install test passed: $(wc -l < "$work/listed") paths installed and removed"
