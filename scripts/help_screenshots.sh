#!/usr/bin/env bash
# Remakes the guide's pictures in help/images/: runs the end-to-end tests that
# photograph the windows (KESTRINE_SCREENSHOTS) and copies the ones the pages show.
# Usage: scripts/help_screenshots.sh [BUILD_DIR [TEST...]]
#   BUILD_DIR  default build/default, configured
#   TEST       some of the tests below: only they run, and only their pictures are remade
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
all_tests=(settings_e2e_test settings_lists_e2e_test engine_desktop_e2e_test settings_info_e2e)
# The pages name these files; -ru beside -en where the tests photograph both languages.
shown=(settings-page0-en settings-page0-ru settings-page1-en settings-page1-ru
       settings-page2-en settings-page2-ru settings-page3-en settings-page3-ru
       settings-page4-en settings-page4-ru settings-dlg-search-walls-en
       dialog-languages-en dialog-languages-ru tray-menu pause-menu information-window)
# Photographed as the whole screen, so that the dialog shows over the window it belongs
# to; cut to the windows, since the rest is the empty screen's one colour.
whole_screen=(settings-dlg-search-walls-en)

tests=("${all_tests[@]}")
named=0
if [ $# -gt 1 ]; then
    tests=("${@:2}")
    named=1
    for t in "${tests[@]}"; do
        case " ${all_tests[*]} " in
        *" $t "*) ;;
        *) echo "help_screenshots: $t takes none of the pictures; use one of: ${all_tests[*]}" >&2
           exit 2 ;;
        esac
    done
fi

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

# Crops a whole-screen shot ($1) to the windows on it, into $2. Fails when nothing is
# left to cut away (no empty screen around the windows) or nothing but the screen is
# left (no window on it), so that such a shot never replaces a picture.
crop_to_windows() {
    local full w h
    full=$(identify -format '%wx%h' "$1")
    convert "$1" -trim +repage "$2" 2>/dev/null || return 1
    read -r w h <<<"$(identify -format '%w %h' "$2")"
    [ "${w}x${h}" != "$full" ] && [ "$w" -ge 64 ] && [ "$h" -ge 64 ]
}

for name in "${shown[@]}"; do
    shot=$shots/$name.png
    if [ ! -s "$shot" ]; then
        # Named tests remake their own pictures only.
        if [ $named -eq 0 ]; then
            echo "help_screenshots: no $name.png was taken; the old one stays" >&2
            failed=1
        fi
        continue
    fi
    case " ${whole_screen[*]} " in
    *" $name "*)
        if ! crop_to_windows "$shot" "$shots/$name.cut.png"; then
            echo "help_screenshots: $name.png shows no window on an empty screen to cut" \
                "it to; the old one stays" >&2
            failed=1
            continue
        fi
        shot=$shots/$name.cut.png ;;
    esac
    cp "$shot" "$root/help/images/$name.png"
done
exit $failed
