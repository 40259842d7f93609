#!/bin/sh
# Unmounts the test drives of a build tree (the tmpfs disks that
# make-prefix.sh mounted), so that nothing of the tree stays busy. Fails,
# naming it, when a mount stays.
#   unmount-drives.sh BUILD_DIR
set -u
drives="${1:?usage: unmount-drives.sh BUILD_DIR}/drives"
[ -d "$drives" ] || exit 0

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"
    elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then sudo "$@"
    else return 1
    fi
}

left=0
for d in "$drives"/*; do
    mountpoint -q "$d" 2>/dev/null || continue
    as_root umount "$d" 2>/dev/null || as_root umount -l "$d" 2>/dev/null || true
    if mountpoint -q "$d" 2>/dev/null; then
        echo "unmount-drives: $d is still mounted" >&2
        left=1
    fi
done
exit $left
