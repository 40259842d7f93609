#!/bin/sh
# Mounts the test drives of a build tree that are disks of their own: the
# 1 MiB tmpfs disks that fill up and the read-only one (see make-prefix.sh
# for the letters). Only a test run holds them mounted (run-tests.sh), and
# unmount-drives.sh undoes this, so that nothing of the tree stays busy once
# it ends. The mounts need root (or password-less sudo); without them the
# tests that need those drives report themselves as skipped.
#   mount-drives.sh BUILD_DIR
set -u
drives="${1:?usage: mount-drives.sh BUILD_DIR}/drives"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"
    elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then sudo "$@"
    else return 1
    fi
}

mkdir -p "$drives/full-t" "$drives/full-u" "$drives/full-v" "$drives/full-w" "$drives/full-x" \
    "$drives/full-y" "$drives/readonly"
for d in full-t full-u full-v full-w full-x full-y; do
    if ! mountpoint -q "$drives/$d"; then
        as_root mount -t tmpfs -o size=1m,mode=0777 "tarvell-$d" "$drives/$d" ||
            echo "mount-drives: no tmpfs on $drives/$d (needs root): full-disk tests will skip" >&2
    fi
done
if ! mountpoint -q "$drives/readonly"; then
    as_root mount -t tmpfs -o size=64k,ro tarvell-ro "$drives/readonly" ||
        echo "mount-drives: no read-only mount on $drives/readonly (needs root): those tests will skip" >&2
fi
exit 0
