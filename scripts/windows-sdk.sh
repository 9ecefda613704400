#!/usr/bin/env bash
# Builds the Windows SDK the program is cross-built with: Qt (trimmed to what the program
# uses), zlib, libzip, libjpeg-turbo and the HEIF decoders (libheif, libde265, dav1d),
# cross-compiled with MinGW-w64 from Debian's source packages. It goes into a cache folder named after a hash of this script, so a changed
# recipe builds a new SDK and an unchanged one is built once per machine; a library whose
# stamp is there is not built again.
#
#   scripts/windows-sdk.sh            build what is missing (a line per library on stderr),
#                                     then print the SDK's folder
#   scripts/windows-sdk.sh --prefix   print the SDK's folder only
#
# TALLOWQUINCE_WINDOWS_SDK_CACHE replaces the cache root ($XDG_CACHE_HOME/tallowquince).
set -euo pipefail

script="$(readlink -f "$0")"
repo="$(cd "$(dirname "$script")/.." && pwd)"
hash="$(sha256sum "$script" | cut -c1-12)"
cache="${TALLOWQUINCE_WINDOWS_SDK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tallowquince}"
sdk="$cache/windows-sdk-$hash"
prefix="$sdk/prefix"

if [ "${1:-}" = "--prefix" ]; then
    echo "$prefix"
    exit 0
fi

host=x86_64-w64-mingw32
qt_version=6.4.2
jobs="$(nproc)"

fail() {
    echo "windows-sdk: $*" >&2
    exit 1
}

# Everything this script runs, with the Debian package that brings it.
need=(
    "$host-gcc-posix:gcc-mingw-w64-x86-64-posix"
    "$host-g++-posix:g++-mingw-w64-x86-64-posix"
    "$host-windres:binutils-mingw-w64-x86-64"
    "$host-strip:binutils-mingw-w64-x86-64"
    "cmake:cmake" "ninja:ninja-build" "nasm:nasm" "meson:meson" "pkg-config:pkg-config" "dpkg-source:dpkg-dev" "apt-get:apt"
    "/usr/lib/qt6/libexec/moc:qt6-base-dev-tools"
    "/usr/include/wine/wine/windows/wintab.h:libwine-dev"
)
missing=()
for entry in "${need[@]}"; do
    what="${entry%%:*}"
    package="${entry#*:}"
    if [[ "$what" == /* ]]; then
        [ -e "$what" ] || missing+=("$package")
    else
        command -v "$what" >/dev/null || missing+=("$package")
    fi
done
[ -e /usr/lib/x86_64-linux-gnu/cmake/Qt6/Qt6Config.cmake ] || missing+=(qt6-base-dev)
if [ ${#missing[@]} -gt 0 ]; then
    fail "missing Debian packages: $(printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' ')(scripts/install-deps.sh --windows installs them)"
fi

mkdir -p "$prefix" "$cache/sources" "$sdk/work"
work="$sdk/work"
sources="$cache/sources"

# Runs the long builds at idle priority so that the desktop stays usable.
idle() { nice -n 19 "$@"; }

step() { printf 'windows-sdk: %-16s %s\n' "$1" "$2" >&2; }

# The CMake toolchain file of the cross compilers; it lives in the SDK and finds the SDK
# relative to itself, so the folder may be moved.
write_toolchain() {
    cat >"$prefix/mingw-w64.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH "${CMAKE_CURRENT_LIST_DIR}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# The source packages, at the versions of the release's own archive: the security archive's
# newer sources are not served by every mirror, and a fixed version keeps the SDK the same.
declare -A versions=(
    [zlib]=1:1.2.13.dfsg-1 [libjpeg-turbo]=1:2.1.5-2 [libzip]=1.7.3-1
    [qt6-base]=6.4.2+dfsg-10 [qt6-imageformats]=6.4.2-1
    [dav1d]=1.0.0-2+deb12u1 [libde265]=1.0.11-1+deb12u2 [libheif]=1.15.1-1+deb12u1
)

# Fetches a Debian source package once (shared between SDK versions) and unpacks it fresh.
unpack() {
    local package="$1" dir="$2"
    local version="${versions[$package]}"
    local dsc="$sources/${package}_${version#*:}.dsc"
    if [ ! -e "$dsc" ]; then
        (cd "$sources" && apt-get source --download-only "$package=$version" >"$sources/$package.log" 2>&1) || {
            if grep -q "You must put some 'deb-src'" "$sources/$package.log"; then
                fail "apt-get source $package: no deb-src entry; run scripts/install-deps.sh --windows"
            fi
            fail "apt-get source $package failed (see $sources/$package.log)"
        }
    fi
    rm -rf "${work:?}/$dir"
    dpkg-source --no-check --skip-patches -x "$dsc" "$work/$dir" >/dev/null
}

cmake_cross() {
    local src="$1" build="$2"
    shift 2
    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" idle cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$build.log" 2>&1 || fail "configuring failed (see $build.log)"
    idle cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 || fail "building failed (see $build.log)"
    cmake --install "$build" >>"$build.log" 2>&1 || fail "installing failed (see $build.log)"
}

build_zlib() {
    # Debian's tarball has no win32/ folder, which zlib's own build needs for its DLL; the
    # library is small enough to compile directly.
    unpack zlib zlib
    local src="$work/zlib"
    (
        cd "$src"
        idle $host-gcc-posix -O2 -shared -o zlib1.dll adler32.c compress.c crc32.c deflate.c \
            gzclose.c gzlib.c gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c \
            trees.c uncompr.c zutil.c -Wl,--out-implib,libz.dll.a
    ) >"$work/zlib.log" 2>&1 || fail "building zlib failed (see $work/zlib.log)"
    mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include"
    cp "$src/zlib1.dll" "$prefix/bin/"
    cp "$src/libz.dll.a" "$prefix/lib/"
    cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}

build_libjpeg_turbo() {
    unpack libjpeg-turbo libjpeg-turbo
    cmake_cross "$work/libjpeg-turbo" "$work/libjpeg-turbo-build" -DENABLE_SHARED=ON \
        -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DCMAKE_ASM_NASM_COMPILER=nasm
}

build_libzip() {
    unpack libzip libzip
    cmake_cross "$work/libzip" "$work/libzip-build" -DBUILD_SHARED_LIBS=ON -DBUILD_TOOLS=OFF \
        -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF \
        -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF \
        -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
        -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.dll.a"
}

# Debian's qtbase has no Wintab headers, which the windows platform plugin includes for
# tablets; Wine's LGPL versions serve, given the Wine macros they are written with.
add_wintab_headers() {
    local dir="$1/src/3rdparty/wintab"
    mkdir -p "$dir"
    cp /usr/include/wine/wine/windows/wintab.h "$dir/wine-wintab.h"
    cp /usr/include/wine/wine/windows/pktdef.h "$dir/pktdef.h"
    cat >"$dir/wintab.h" <<'EOF'
#pragma once
#include <windows.h>
#ifndef WINELIB_NAME_AW
#ifdef UNICODE
#define WINELIB_NAME_AW(name) name##W
#else
#define WINELIB_NAME_AW(name) name##A
#endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
#define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
#define API WINAPI
#endif
#include "wine-wintab.h"
EOF
}

qt_host=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)

build_qtbase() {
    unpack qt6-base qtbase
    add_wintab_headers "$work/qtbase"
    cmake_cross "$work/qtbase" "$work/qtbase-build" "${qt_host[@]}" -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_sql=OFF \
        -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
        -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_direct2d=ON \
        -DFEATURE_direct2d1_1=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF -DFEATURE_icu=OFF \
        -DFEATURE_sql=OFF -DFEATURE_testlib=ON -DFEATURE_xml=ON -DFEATURE_network=ON \
        -DFEATURE_widgets=ON -DFEATURE_gui=ON -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF
    # The toolchain file Qt's own refers to is named relative to it, so the SDK can move.
    sed -i "s|\"$prefix/mingw-w64.cmake\"|\"\${CMAKE_CURRENT_LIST_DIR}/../../../mingw-w64.cmake\"|g" \
        "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
}

build_qtimageformats() {
    unpack qt6-imageformats qtimageformats
    cmake_cross "$work/qtimageformats" "$work/qtimageformats-build" "${qt_host[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DFEATURE_tiff=OFF -DFEATURE_mng=OFF -DFEATURE_jasper=OFF -DFEATURE_webp=ON \
        -DFEATURE_system_webp=OFF
}

build_dav1d() {
    unpack dav1d dav1d
    cat >"$work/dav1d-cross.txt" <<EOF
[binaries]
c = '$host-gcc-posix'
cpp = '$host-g++-posix'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
nasm = 'nasm'
[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
    (
        idle meson setup "$work/dav1d-build" "$work/dav1d" --cross-file "$work/dav1d-cross.txt" \
            --prefix="$prefix" --libdir=lib --buildtype=release -Ddefault_library=shared \
            -Denable_tools=false -Denable_tests=false -Denable_examples=false
        idle ninja -C "$work/dav1d-build" -j "$jobs"
        ninja -C "$work/dav1d-build" install
    ) >"$work/dav1d-build.log" 2>&1 || fail "building dav1d failed (see $work/dav1d-build.log)"
}

build_libde265() {
    unpack libde265 libde265
    cmake_cross "$work/libde265" "$work/libde265-build" -DBUILD_SHARED_LIBS=ON -DENABLE_SDL=OFF \
        -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF
}

build_libheif() {
    unpack libheif libheif
    cmake_cross "$work/libheif" "$work/libheif-build" -DBUILD_SHARED_LIBS=ON \
        -DENABLE_PLUGIN_LOADING=OFF -DWITH_EXAMPLES=OFF -DWITH_GDK_PIXBUF=OFF \
        -DWITH_LIBDE265=ON -DWITH_DAV1D=ON -DWITH_X265=OFF -DWITH_AOM_DECODER=OFF \
        -DWITH_AOM_ENCODER=OFF -DWITH_RAV1E=OFF -DWITH_SvtEnc=OFF
}

write_toolchain
for library in zlib libjpeg_turbo libzip qtbase qtimageformats dav1d libde265 libheif; do
    stamp="$prefix/.built-$library"
    name="${library//_/-}"
    if [ -e "$stamp" ]; then
        step "$name" "present"
        continue
    fi
    step "$name" "building..."
    started=$SECONDS
    "build_$library"
    touch "$stamp"
    rm -rf "${work:?}/$name" "${work:?}/$name-build"
    step "$name" "built in $((SECONDS - started)) s"
done
echo "$prefix"
