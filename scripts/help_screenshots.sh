#!/usr/bin/env bash
# Remakes the guide's pictures in help/images/: runs the end-to-end tests that
# photograph the windows (KESTRINE_SCREENSHOTS) and copies the ones the pages show.
# Usage: scripts/help_screenshots.sh [BUILD_DIR]   (default build/default, configured)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
tests=(settings_e2e_test settings_lists_e2e_test engine_desktop_e2e_test settings_info_e2e)
# The pages name these files; -ru beside -en where the tests photograph both languages.
shown=(settings-page0-en settings-page0-ru settings-page1-en settings-page1-ru
       settings-page2-en settings-page2-ru settings-page3-en settings-page3-ru
       settings-page4-en settings-page4-ru settings-dlg-search-walls-en
       dialog-languages-en dialog-languages-ru tray-menu pause-menu information-window)

# Everything: one of the tests installs the whole build.
cmake --build "$build" -j 4
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
failed=0
for t in "${tests[@]}"; do
    # A test that fails still leaves the pictures it took; the missing ones are named below.
    KESTRINE_SCREENSHOTS=$shots timeout 900 "$build/tests/$t" >"$shots/$t.log" 2>&1 ||
        { echo "help_screenshots: $t failed (log follows)" >&2; tail -n 30 "$shots/$t.log" >&2; failed=1; }
done
for name in "${shown[@]}"; do
    if [ -s "$shots/$name.png" ]; then
        cp "$shots/$name.png" "$root/help/images/$name.png"
    else
        echo "help_screenshots: no $name.png was taken; the old one stays" >&2
        failed=1
    fi
done
exit $failed
