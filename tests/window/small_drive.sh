#!/usr/bin/env bash
# A drive of 24 MB for the window's free-space test: a tmpfs at FOLDER,
# given the drive letter P: in the Wine prefix, since Wine reports the free
# space of a drive letter's root. Needs root; without it there is no small
# drive and the test skips. Never fails, so that the window tests run
# either way.
#   small_drive.sh up|down FOLDER
set -u
action=$1 dir=$2
link=${WINEPREFIX:?}/dosdevices/p:
case $action in
  up)
    mkdir -p "$dir"
    mountpoint -q "$dir" || mount -t tmpfs -o size=24m tmpfs "$dir" 2>/dev/null || exit 0
    ln -sfn "$dir" "$link"
    ;;
  down)
    rm -f "$link"
    mountpoint -q "$dir" && umount "$dir" 2>/dev/null
    ;;
esac
exit 0
