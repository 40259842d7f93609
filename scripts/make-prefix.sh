#!/bin/sh
# Prepares a Wine prefix inside a build tree.
#   make-prefix.sh BUILD_DIR run    the prefix of `make run`, drawing on the display
#   make-prefix.sh BUILD_DIR cp1252 a prefix with the null graphics driver and
#                                   no test drives, for the checks that run
#                                   the programs under ANSI code page 1252
#                                   (TARVELL_LOCALE=C.UTF-8); a prefix of its
#                                   own, since a wineserver serves one prefix
#   make-prefix.sh BUILD_DIR dpi144 a prefix with the null graphics driver,
#                                   no test drives and a system DPI of 144,
#                                   for the check that measures the dialogs'
#                                   texts there
#   make-prefix.sh BUILD_DIR        the prefix of the tests, with:
#   - Wine's null graphics driver, so that dialogs run without a display;
#   - the test drives below. The disks among them are mounted only for a
#     test run (mount-drives.sh, by run-tests.sh); this script mounts nothing.
# In every prefix the dialogs' face reads Chinese whatever the locale.
set -eu
build=$(cd "${1:?usage: make-prefix.sh BUILD_DIR [run]}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
run="$here/wine-run"

# The dialogs ask for 新細明體 (PMingLiU in English), which Wine does not
# have. Under code page 950 Wine falls back to a font with Chinese glyphs;
# under any other (1252, under en_US.UTF-8 or C.UTF-8) it falls back to a Latin
# one, and every Chinese text shows as boxes. So both names stand for the CJK
# font that setup.sh installs, in any locale. Wine's own faces (of message
# boxes and captions) take their Chinese from PMingLiU, so those read too.
replace_fonts() {
    for face in 新細明體 PMingLiU; do
        "$run" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Micro Hei" /f >/dev/null
    done
}

if [ "${2:-}" = run ]; then
    export WINEPREFIX="$build/wineprefix-run"
    if [ ! -f "$WINEPREFIX/.tarvell-prefix-2" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        "$run" wineboot -i >/dev/null 2>&1 || true
        replace_fonts
        wineserver -w
        touch "$WINEPREFIX/.tarvell-prefix-2"
    fi
    exit 0
fi

if [ "${2:-}" = cp1252 ]; then
    export WINEPREFIX="$build/wineprefix-cp1252"
    export TARVELL_LOCALE=C.UTF-8
    if [ ! -f "$WINEPREFIX/.tarvell-prefix-2" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        "$run" wineboot -i >/dev/null 2>&1 || true
        "$run" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
        replace_fonts
        wineserver -w
        touch "$WINEPREFIX/.tarvell-prefix-2"
    fi
    exit 0
fi

if [ "${2:-}" = dpi144 ]; then
    export WINEPREFIX="$build/wineprefix-dpi144"
    if [ ! -f "$WINEPREFIX/.tarvell-prefix-2" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        "$run" wineboot -i >/dev/null 2>&1 || true
        "$run" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
        "$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
        replace_fonts
        # Wine reads the DPI when its server starts.
        wineserver -w
        touch "$WINEPREFIX/.tarvell-prefix-2"
    fi
    exit 0
fi

export WINEPREFIX="$build/wineprefix"
prefix="$WINEPREFIX"
drives="$build/drives"
stamp="$prefix/.tarvell-prefix-8"

# Drive letters of the tests, each a directory of the build tree:
#   S: a plain directory (a drive root to split from and to)
#   T:, U:, V:, W:, X: and Y: a 1 MiB tmpfs each, real disks that fill up
#      (one per test that fills one, since CTest runs the tests side by side)
#   R: a read-only tmpfs, where nothing can be created
#   A: a floppy, E: a CD-ROM and N: a network drive, plain directories that
#      Wine reports with those drive types
#   B: a second floppy, whose root only one test uses
mkdir -p "$drives/plain" "$drives/full-t" "$drives/full-u" "$drives/full-v" "$drives/full-w" "$drives/full-x" \
    "$drives/full-y" "$drives/readonly" "$drives/floppy" "$drives/floppy-b" "$drives/cdrom" "$drives/network"

if [ ! -f "$stamp" ]; then
    rm -rf "$prefix"
    mkdir -p "$prefix"
    "$run" wineboot -i >/dev/null 2>&1 || true
    "$run" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
    replace_fonts
    # The drive types are read by Wine's 64-bit mount manager, so they go to
    # the 64-bit view of the registry, not the 32-bit reg.exe's own; Wine
    # reads them when it next starts.
    for drive in s:hd t:hd u:hd v:hd w:hd x:hd y:hd r:hd a:floppy b:floppy e:cdrom n:network; do
        "$run" reg add 'HKLM\Software\Wine\Drives' /v "${drive%%:*}:" /d "${drive#*:}" \
            /reg:64 /f >/dev/null
    done
    wineserver -w
    touch "$stamp"
fi
ln -sfn "$drives/plain" "$prefix/dosdevices/s:"
ln -sfn "$drives/full-t" "$prefix/dosdevices/t:"
ln -sfn "$drives/full-u" "$prefix/dosdevices/u:"
ln -sfn "$drives/full-v" "$prefix/dosdevices/v:"
ln -sfn "$drives/full-w" "$prefix/dosdevices/w:"
ln -sfn "$drives/full-x" "$prefix/dosdevices/x:"
ln -sfn "$drives/full-y" "$prefix/dosdevices/y:"
ln -sfn "$drives/readonly" "$prefix/dosdevices/r:"
ln -sfn "$drives/floppy" "$prefix/dosdevices/a:"
ln -sfn "$drives/floppy-b" "$prefix/dosdevices/b:"
ln -sfn "$drives/cdrom" "$prefix/dosdevices/e:"
ln -sfn "$drives/network" "$prefix/dosdevices/n:"
