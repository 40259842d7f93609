#!/bin/sh
# Makes a Debian 12 machine ready to build and test Tarvell: the i386
# architecture, the MinGW-w64 cross compiler, Wine, Xvfb (with
# xdpyinfo, which `make run` asks for the display), a CJK font, the
# zh_TW.UTF-8 locale, GoogleTest's sources and the peers the tests compare
# with (par2, 7-Zip); then, given a build directory, the Wine prefixes of the
# tests inside it (scripts/make-prefix.sh): the one with the test drives, the
# one for code page 1252 and the one at 144 DPI. It mounts nothing.
# Safe to run again: it looks first, and only when something is missing does
# it install it: as root directly, else through sudo.
#   setup.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)

packages="make cmake g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
    binutils-mingw-w64-i686 mingw-w64-i686-dev googletest
    wine wine32:i386 wine64 xvfb xauth x11-apps x11-utils netpbm fonts-wqy-microhei
    locales coreutils time par2 7zip"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done
have_locale() { locale -a 2>/dev/null | grep -qix 'zh_TW.utf8'; }

install_system() {
export DEBIAN_FRONTEND=noninteractive
if [ -n "$missing" ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update
    # shellcheck disable=SC2086
    apt-get install -y --no-install-recommends $missing
fi

if ! have_locale; then
    if grep -q '^# *zh_TW.UTF-8 UTF-8' /etc/locale.gen; then
        sed -i 's/^# *zh_TW.UTF-8 UTF-8/zh_TW.UTF-8 UTF-8/' /etc/locale.gen
    elif ! grep -q '^zh_TW.UTF-8 UTF-8' /etc/locale.gen; then
        echo 'zh_TW.UTF-8 UTF-8' >> /etc/locale.gen
    fi
    locale-gen
fi
}

if [ "${1:-}" = --system ]; then
    install_system
    exit 0
fi
if [ -n "$missing" ] || ! have_locale; then
    if [ "$(id -u)" -eq 0 ]; then
        install_system
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$0" --system
    else
        what=${missing:+the packages$missing}
        have_locale || what="${what:+$what and }the zh_TW.UTF-8 locale"
        echo "setup: installing $what needs root: run this as root, or where sudo is" >&2
        exit 1
    fi
fi
# The prefix belongs to the user who runs the programs, not to root.
if [ -n "${1:-}" ]; then
    mkdir -p "$1"
    "$here/make-prefix.sh" "$1"
    "$here/make-prefix.sh" "$1" cp1252
    "$here/make-prefix.sh" "$1" dpi144
fi
