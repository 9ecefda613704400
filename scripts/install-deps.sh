#!/usr/bin/env bash
# Installs the Debian packages the build, the program and its tests need, when missing.
#   scripts/install-deps.sh             the Linux build and its tests
#   scripts/install-deps.sh --windows   also the Windows cross build, its SDK's sources and Wine
set -euo pipefail

windows=false
[ "${1:-}" = "--windows" ] && windows=true

packages=(
    # build
    cmake ninja-build g++ pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-image-formats-plugins libqt6svg6
    libzip-dev libx11-dev libxcb1-dev libxcb-xkb-dev libjpeg-dev
    # HEIF, HEIC and AVIF: libheif with its HEVC (libde265) and AV1 (dav1d, aom) decoders;
    # dav1d's own interface for single AV1 pictures
    libheif-dev libdav1d-dev
    # compile check of the Windows-only sources
    g++-mingw-w64-x86-64-posix
    # fuzzing (the "fuzz" preset): clang, and libFuzzer with the sanitizer runtimes
    clang-14 libclang-rt-14-dev
    # benchmarks: djpeg, libjpeg-turbo's own scaled decode, is the photo-change reference;
    # heif-convert decodes HEIC and AVIF; feh is the start-up reference
    libjpeg-turbo-progs libheif-examples feh
    # the HEIC and AVIF photos of the end-to-end tests are made with heif-enc and avifenc
    libavif-bin
    # desktop tests on a virtual X11 desktop (tests/e2e/desktop-session): the X server, window
    # manager, panel and compositor, the tools that drive and inspect them, a font, keyboard
    # layouts and a private session bus
    xvfb openbox tint2 picom xdotool x11-utils imagemagick python3 fonts-dejavu-core
    x11-xkb-utils dbus-daemon
    # close requests from a tool (wmctrl) and screen changes at run time (xrandr)
    wmctrl x11-xserver-utils
    # the Debian package (make package) and its checks
    dpkg-dev file lintian desktop-file-utils appstream
)
if $windows; then
    packages+=(
        # the cross compilers and the tools the SDK's libraries build with
        gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
        nasm meson
        # Wine's Wintab headers stand in for the ones Debian's Qt sources lack
        libwine-dev
        # the program's icons as PNG and ICO files (the Windows build has no SVG plugin)
        librsvg2-bin icoutils
        # running and testing the Windows program, with Wine's own fonts (Tahoma)
        wine fonts-wine unzip xclip
    )
fi

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "Needs root or sudo: $*" >&2
        exit 1
    fi
}

# The SDK is built from Debian's source packages: apt needs a deb-src entry for the archive
# the machine installs from.
if $windows && ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding deb-src entries for the Windows SDK's sources"
    stanzas=""
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] && stanzas+="$(sed -E 's/^Types:.*/Types: deb-src/' "$file")"$'\n\n'
    done
    lines="$(sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list 2>/dev/null || true)"
    [ -n "$stanzas" ] && printf '%s' "$stanzas" |
        as_root tee /etc/apt/sources.list.d/tallowquince-deb-src.sources >/dev/null
    [ -n "$lines" ] && printf '%s\n' "$lines" |
        as_root tee /etc/apt/sources.list.d/tallowquince-deb-src.list >/dev/null
    if [ -z "$stanzas$lines" ]; then
        echo "No apt source to add a deb-src entry for" >&2
        exit 1
    fi
    as_root apt-get update
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update
as_root apt-get install -y --no-install-recommends "${missing[@]}"
