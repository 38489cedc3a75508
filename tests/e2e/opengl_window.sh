#!/usr/bin/env bash
# The real program on OpenGL, as a user runs it: the window it opens, how it ends, and the
# settings file it leaves. Usage: opengl_window.sh QUORREL XPROBE ASSETS_DIR
set -u
quorrel=$1
xprobe=$2
assets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The program runs from its own folder, a build folder named Release being cut off.
. "$(dirname "$0")/lib.sh"
prepare_game

# 1. Windowed: an 800 x 600 client area titled Quorrel; a close request ends it with status 0.
start '[options]\nfullscreen=0\nopengl=1\n'
if geometry=$(wait_for_window Quorrel); then
  read -r _ _ width height <<< "$geometry"
  [ "$width x $height" = "800 x 600" ] || fail "windowed: client area is $width x $height"
  sleep 0.5
  "$xprobe" close Quorrel
else
  fail "windowed: no window titled Quorrel appeared"
fi
finish
[ "$status" = 0 ] || fail "windowed: close request ended with status $status ($(cat "$work/stderr"))"
expect_settings '[options]\nfullscreen=0\nopengl=1\n' "windowed"

# 2. Escape ends the run too.
start '[options]\nfullscreen=0\nopengl=1\n'
if wait_for_window Quorrel > /dev/null; then
  sleep 0.5
  xdotool key Escape
else
  fail "escape: no window appeared"
fi
finish
[ "$status" = 0 ] || fail "escape: ended with status $status"

# 3. Full screen: the window covers the whole screen.
start '[options]\nfullscreen=1\nopengl=1\n'
if wait_for_window Quorrel > /dev/null; then
  sleep 1
  read -r x y width height <<< "$("$xprobe" geometry Quorrel)"
  read_screen
  [ "$x $y ${width}x$height" = "0 0 $screen" ] || fail "full screen: window at $x $y ${width}x$height, screen $screen"
  "$xprobe" close Quorrel
else
  fail "full screen: no window appeared"
fi
finish
[ "$status" = 0 ] || fail "full screen: ended with status $status"
expect_settings '[options]\nfullscreen=1\nopengl=1\n' "full screen"

# 4. A settings file of garbage, binary bytes, a 10,000-character line and no final newline:
# the switches still come from the options section.
long=$(head -c 10000 /dev/zero | tr '\0' 'x')
start "garbage\x01\x02\xff\x7f\n$long\n[options]\nfullscreen=0\r\nopengl=1"
if wait_for_window Quorrel > /dev/null; then
  sleep 0.5
  "$xprobe" close Quorrel
else
  fail "garbage settings: no window appeared ($(cat "$work/stderr"))"
fi
finish
[ "$status" = 0 ] || fail "garbage settings: ended with status $status"
expect_settings '[options]\nfullscreen=0\nopengl=1\n' "garbage settings"

if [ "$failures" -eq 0 ]; then echo "4 passed, 0 failed"; else echo "$((4 - failures)) passed, $failures failed"; exit 1; fi
