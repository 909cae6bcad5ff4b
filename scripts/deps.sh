#!/usr/bin/env bash
# Installs the Debian packages that building, testing or benchmarking needs,
# only those that are missing. Usage: scripts/deps.sh build|test|bench|package
set -euo pipefail

build=(cmake ninja-build g++ pkg-config make qt6-base-dev libgl-dev libjpeg62-turbo-dev zlib1g-dev
       libsqlite3-dev libblkid-dev libxcb1-dev libxcb-randr0-dev libxcb-keysyms1-dev libxcb-res0-dev libgtest-dev libgmock-dev)
test=(xvfb xauth xdotool x11-utils x11-apps imagemagick graphicsmagick netpbm libtiff-tools
      libjpeg-turbo-progs clang libclang-rt-14-dev trayer libsdl2-mixer-2.0-0 dbus-x11 dbus-daemon
      libglib2.0-bin gsettings-desktop-schemas sqlite3 valgrind xfonts-base dbus-bin
      desktop-file-utils e2fsprogs x11-xserver-utils openbox sway foot xwayland)
# Chinese characters in the windows the tests show in each language.
test+=(fonts-noto-cjk)
# The newer formats: headers of the codec libraries (which pull the libraries
# in), and their encoders and decoders for the fixtures and the benchmarks.
build+=(libwebp-dev libavif-dev libheif-dev libjxl-dev)
test+=(webp libavif-bin libheif-examples libjxl-tools libimage-exiftool-perl)
# Wayland sessions: Qt's platform for them, and the compositor's monitor list
# (the client library, the protocol files and their code generator).
build+=(qt6-wayland libwayland-dev wayland-protocols)
# A headless sway draws the wallpapers that the tests take pictures of.
test+=(swaybg grim)
# A headless GNOME Shell composes the spanned picture; its screenshots are
# asked over D-Bus from python.
test+=(gnome-shell python3-dbus)
# A headless KDE Plasma with the desktop portal binds the hot keys; the key
# chord is injected through KWin's fake-input protocol.
test+=(kwin-wayland plasma-workspace qdbus-qt5 xdg-desktop-portal xdg-desktop-portal-kde
       libkf5globalaccel-bin plasma-wayland-protocols)
# Its outputs are scaled with kscreen-doctor; the shell's wallpaper script is
# also run by a JavaScript engine against a stand-in shell.
test+=(libkf5screen-bin nodejs)
# Qt's own texts (standard buttons, edit menus, file dialogs) in the chosen language.
build+=(qt6-translations-l10n)
# The user guide's pages are opened in a headless browser, every link and picture checked.
test+=(chromium)
bench=(libbenchmark-dev libvips-tools python3-pil time)
# The peers of a change on the X root window, and the watch of its property.
bench+=(feh xwallpaper python3-xlib)
# Making the Debian package (cpack runs file and dpkg-shlibdeps) and checking it,
# and the fresh root the clean-root test installs it into.
package=(dpkg-dev file lintian desktop-file-utils appstream mmdebstrap)

want=("${build[@]}")
case "${1:-build}" in
    build) ;;
    test) want+=("${test[@]}" "${package[@]}") ;;
    bench) want+=("${test[@]}" "${bench[@]}") ;;
    package) want+=("${package[@]}") ;;
    *) echo "usage: $0 build|test|bench|package" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
