#!/usr/bin/env bash
# The real program on DirectX, as a user runs it: the display it opens windowed and full screen
# (also without a settings file), the frame it shows, how it ends, and the settings file it
# leaves. Needs the DirectX pictures: until they exist the program stops at "Couldn't load
# t1.png". Usage: directx_window.sh QUORREL XPROBE ASSETS_DIR
set -u
quorrel=$1
xprobe=$2
assets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

. "$(dirname "$0")/lib.sh"
prepare_game

read_screen

# expect_frame WHAT X Y: the 800 x 600 picture at (X, Y) of the window shows the benchmark (not
# a black frame), and every strip of the window outside it is black.
expect_frame() {
  local what=$1 left=$2 top=$3 colourful black
  colourful=$(colourful_pixels Quorrel "$left" "$top" 800 600)
  [ "${colourful:-0}" -gt 0 ] || fail "$what: the picture shows nothing drawn"
  if [ "$top" -gt 0 ]; then
    read -r _ _ black _ <<< "$("$xprobe" colours Quorrel 0 0 "$screen_width" "$top")"
    [ "${black:-0}" = $((screen_width * top)) ] || fail "$what: the strip above the picture is not black"
  fi
  if [ "$left" -gt 0 ]; then
    read -r _ _ black _ <<< "$("$xprobe" colours Quorrel 0 "$top" "$left" 600)"
    [ "${black:-0}" = $((left * 600)) ] || fail "$what: the strip left of the picture is not black"
  fi
}

# 1. Windowed: an 800 x 600 client area titled Quorrel, centred; a close request ends it with 0.
start '[options]\nfullscreen=0\nopengl=0\n'
if geometry=$(wait_for_window Quorrel); then
  read -r x y width height <<< "$geometry"
  [ "$width x $height" = "800 x 600" ] || fail "windowed: client area is $width x $height"
  [ "$x $y" = "$(((screen_width - 800) / 2)) $(((screen_height - 600) / 2))" ] || fail "windowed: not centred ($x $y)"
  sleep 1
  expect_frame windowed 0 0
  "$xprobe" close Quorrel
else
  fail "windowed: no window titled Quorrel appeared ($(cat "$work/stderr"))"
fi
finish
[ "$status" = 0 ] || fail "windowed: close request ended with status $status ($(cat "$work/stderr"))"
expect_settings '[options]\nfullscreen=0\nopengl=0\n' "windowed"

# 2. Escape ends the run too.
start '[options]\nfullscreen=0\nopengl=0\n'
if wait_for_window Quorrel > /dev/null; then
  sleep 1
  xdotool key Escape
else
  fail "escape: no window appeared"
fi
finish
[ "$status" = 0 ] || fail "escape: ended with status $status"
expect_settings '[options]\nfullscreen=0\nopengl=0\n' "escape"

# 3 and 4. Full screen, asked for and by default: the window covers the screen and shows the
# 800 x 600 picture centred on black.
for settings in '[options]\nfullscreen=1\nopengl=0\n' -; do
  start "$settings"
  what="full screen ($([ "$settings" = - ] && echo "no settings file" || echo "fullscreen=1"))"
  if wait_for_window Quorrel > /dev/null; then
    sleep 1.5
    read -r x y width height <<< "$("$xprobe" geometry Quorrel)"
    [ "$x $y ${width}x$height" = "0 0 $screen" ] || fail "$what: window at $x $y ${width}x$height, screen $screen"
    expect_frame "$what" $(((screen_width - 800) / 2)) $(((screen_height - 600) / 2))
    "$xprobe" close Quorrel
  else
    fail "$what: no window appeared ($(cat "$work/stderr"))"
  fi
  finish
  [ "$status" = 0 ] || fail "$what: ended with status $status"
  expect_settings '[options]\nfullscreen=1\nopengl=0\n' "$what"
done

if [ "$failures" -eq 0 ]; then echo "$started cases, no failure"; else echo "$started cases, $failures failures"; exit 1; fi
