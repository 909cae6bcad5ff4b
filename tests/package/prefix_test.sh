#!/usr/bin/env bash
# `cmake --install` of a build to prefixes other than /usr: the desktop entries
# start the launchers by their absolute path (quoted where the path needs it),
# the launchers start the programs, and no installed program searches the build
# tree for libraries. Usage: tests/package/prefix_test.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "${1:?usage: prefix_test.sh BUILD_DIR}")
fail() { echo "FAIL: $*" >&2; exit 1; }
limit() { timeout --kill-after=10 "$@"; }
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# prefix | DESTDIR | the Exec= value expected, NAME standing for the program
cases=(
    "$work/opt||$work/opt/bin/NAME"
    "$work/my apps||\"$work/my apps/bin/NAME\""
    "$work/a\$b%c||\"$work/a\\\\\$b%%c/bin/NAME\""
    "/opt/kestrine|$work/stage|/opt/kestrine/bin/NAME"
)
for case in "${cases[@]}"; do
    IFS='|' read -r prefix destdir want <<< "$case"
    echo "== prefix '$prefix'${destdir:+ with DESTDIR '$destdir'}"
    DESTDIR=$destdir limit 120 cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; fail "cmake --install failed"; }
    root=$destdir$prefix
    for program in kestrine kestrine-ui; do
        entry=$root/share/applications/$program.desktop
        limit 30 desktop-file-validate "$entry" || fail "$entry is not valid"
        got=$(sed -n 's/^Exec=//p' "$entry")
        [ "$got" = "${want//NAME/$program}" ] || fail "$entry has Exec=$got, expected Exec=${want//NAME/$program}"
    done
    if [ -z "$destdir" ]; then
        out=$(limit 30 "$prefix/bin/kestrine" --version) || fail "$prefix/bin/kestrine --version failed"
        [ "$out" = "kestrine v$version" ] || fail "$prefix/bin/kestrine --version says '$out'"
        limit 30 "$prefix/bin/rastrel" formats > /dev/null || fail "$prefix/bin/rastrel cannot run"
    fi
    for program in "$root"/lib/kestrine/kestrine-ui "$root"/lib/kestrine/rastrel; do
        runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
        [ "$runpath" = '$ORIGIN' ] || fail "$program searches '$runpath' for libraries"
    done
done
echo "prefix install test passed: ${#cases[@]} prefixes"
