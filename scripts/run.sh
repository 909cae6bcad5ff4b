#!/usr/bin/env bash
# Starts what exists of Kestrine from the build's program folder.
set -euo pipefail
build=${1:-build/default}
prog="$build/kestrine"
if [ -x "$prog/rastrel" ]; then
    "$prog/rastrel" formats
fi
