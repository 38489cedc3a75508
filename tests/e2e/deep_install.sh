#!/usr/bin/env bash
# The program installed deep down, in a folder whose path is longer than 300 characters (a CI
# workspace, a deep home folder): it must run from that folder, find its pictures there, and
# read and write the settings file there, nowhere else.
# Usage: deep_install.sh QUORREL XPROBE ASSETS_DIR
set -u
quorrel=$1
xprobe=$2
assets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

. "$(dirname "$0")/lib.sh"

game=$work
for part in 1 2 3 4 5 6; do game="$game/folder-$part-of-a-deep-installation-with-long-names-$part"; done
[ ${#game} -gt 300 ] || { echo "FAIL: the folder path is only ${#game} characters"; exit 1; }
mkdir -p "$game/Release"
cp "$quorrel" "$game/Release/quorrel"
program="$game/Release/quorrel"
cp "$assets/t1.png" "$assets/font.tga" "$game/"
echo "installed in a folder of ${#game} characters"

# Windowed DirectX only if this settings file is read; the program rewrites it at exit.
start '; set up by hand\n[options]\nfullscreen=0\nopengl=0\n'
if read -r _ _ width height < <(wait_for_window Quorrel); then
  [ "${width}x$height" = 800x600 ] || fail "not the 800 x 600 window its settings ask for (${width}x$height)"
  [ "$(colourful_pixels Quorrel)" -gt 0 ] || fail "nothing drawn: the pictures were not found ($(cat "$work/stderr"))"
  xdotool key Escape
else
  fail "no window appeared ($(cat "$work/stderr"))"
fi
finish
expect_no_crash "deep installation"
[ "$status" = 0 ] || fail "ended with status $status ($(cat "$work/stderr"))"
expect_settings '[options]\nfullscreen=0\nopengl=0\n' "deep installation"
written=$(find "$work" -name options.ini)
[ "$written" = "$game/options.ini" ] || fail "settings files: $written"

if [ "$failures" -eq 0 ]; then echo "deep installation: passed"; else echo "deep installation: $failures failed"; exit 1; fi
