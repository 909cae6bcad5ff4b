#!/usr/bin/env bash
# Installs the Debian package into a fresh minimal root of this machine's
# Debian release (made by mmdebstrap), where nothing but what the package
# names as its dependencies is present: a dependency the package forgets shows
# here, never on a build machine that has them all. Then it checks what a new
# user gets (the programs from PATH, the locale's language at the first start),
# purges the package and checks that none of its files is left behind.
# Needs root (chroot, mounts) and the network for the release's packages.
# Exit status 0 passed, 1 failed, 77 skipped.
# Usage: tests/package/clean_root_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: clean_root_test.sh BUILD_DIR}

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*" >&2; exit 77; }
limit() { timeout --kill-after=10 "$@"; }

[ "$(id -u)" -eq 0 ] || skip "needs root for the chroot"
command -v mmdebstrap >/dev/null || skip "mmdebstrap is missing (scripts/deps.sh package installs it)"
. /etc/os-release
[ "${ID:-}" = debian ] && [ -n "${VERSION_CODENAME:-}" ] || skip "not a Debian release"

arch=$(dpkg --print-architecture)
shopt -s nullglob
debs=("$build"/kestrine_*_"$arch".deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package in $build, found ${#debs[@]}"
deb=$(readlink -f "${debs[0]}")
version=$(dpkg-deb -f "$deb" Version)

work=$(mktemp -d /var/tmp/kestrine-root-XXXXXX)
root=$work/root
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    $KEEP_ROOT && return
    rm -rf "$work"
}
trap cleanup EXIT
KEEP_ROOT=${KEEP_ROOT:-false}

echo "== a minimal $VERSION_CODENAME root"
# The machine's own archive: the same mirror and release the build ran against.
if ! limit 600 mmdebstrap --variant=apt --quiet --skip=cleanup/apt/lists --include=locales "$VERSION_CODENAME" "$root" \
    > "$work/mmdebstrap.log" 2>&1; then
    tail -n 20 "$work/mmdebstrap.log" >&2
    # Without the archive there is no clean root to make; the package test on
    # this machine itself still runs.
    grep -qiE "could not resolve|failed to fetch|temporary failure|unable to connect" "$work/mmdebstrap.log" &&
        skip "the Debian archive cannot be reached"
    fail "mmdebstrap could not make the root"
fi
# $ORIGIN in the programs' run path is read from /proc/self/exe.
mount -t proc proc "$root/proc"
in_root() { limit 300 chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

echo "== apt-get install ./$(basename "$deb") in it"
cp "$deb" "$root/tmp/"
in_root find / -xdev -path /proc -prune -o -print 2> /dev/null | sort > "$work/before"
if ! in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "/tmp/$(basename "$deb")" > "$work/apt.log" 2>&1; then
    tail -n 30 "$work/apt.log" >&2
    grep -qiE "failed to fetch|temporary failure|could not resolve" "$work/apt.log" &&
        skip "the Debian archive cannot be reached"
    fail "apt-get install in the clean root failed"
fi
in_root dpkg-query -L kestrine | grep -v '^/\.$' > "$work/listed"

echo "== a new user's first start"
printf 'de_DE.UTF-8 UTF-8\n' > "$root/etc/locale.gen"
in_root locale-gen > /dev/null 2>&1 || fail "locale-gen failed in the root"
as_user() {
    limit 30 chroot "$root" env -i PATH=/usr/bin:/bin HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run "$@"
}
mkdir -p "$root/tmp/home" && mkdir -m 700 "$root/tmp/run"
out=$(as_user kestrine --version) || fail "kestrine --version failed: $out"
[ "$out" = "kestrine v$version" ] || fail "kestrine --version says '$out', the package is $version"
status=0
out=$(as_user kestrinectl uptime 2>&1) || status=$?
[ "$status" -eq 1 ] && [ -n "$out" ] || fail "kestrinectl uptime without an engine: status $status, '$out'"
formats=$(as_user rastrel formats) || fail "rastrel formats failed: $formats"
[ "$(wc -l <<< "$formats")" -ge 40 ] || fail "rastrel lists only: $formats"
# Nothing stored yet: the texts follow the locale, here German.
help_de=$(as_user env LANG=de_DE.UTF-8 kestrine --help) || fail "kestrine --help failed"
help_en=$(as_user env LANG=en_US.UTF-8 kestrine --help) || fail "kestrine --help failed"
[ "$help_de" != "$help_en" ] || fail "kestrine --help is the same under a German and an English locale"
grep -q "Hintergrundbild" <<< "$help_de" || fail "kestrine --help under LANG=de_DE.UTF-8 is not German: $help_de"
# No window system at all: one line and status 2, never an abort.
status=0
out=$(as_user env LANG=de_DE.UTF-8 kestrine-ui 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "kestrine-ui without a display ended with $status: $out"
[ "$(wc -l <<< "$out")" -eq 1 ] || fail "kestrine-ui without a display said more than one line: $out"

echo "== apt-get purge kestrine"
rm -rf "$root/tmp/home" "$root/tmp/run" "$root/tmp/$(basename "$deb")"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq kestrine > "$work/apt.log" 2>&1 ||
    { tail -n 30 "$work/apt.log" >&2; fail "apt-get purge failed"; }
left=()
while IFS= read -r path; do
    if ! grep -qxF "$path" "$work/before" && { [ -e "$root$path" ] || [ -L "$root$path" ]; }; then
        left+=("$path")
    fi
done < "$work/listed"
[ ${#left[@]} -eq 0 ] || fail "left behind after the purge: ${left[*]}"

echo "clean root install test passed: $(wc -l < "$work/listed") paths installed and removed in a fresh $VERSION_CODENAME root"
