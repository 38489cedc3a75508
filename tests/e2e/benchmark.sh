#!/usr/bin/env bash
# The benchmark as a user sees it: moving sprites, the keys and their overlays, the end, and the
# boxes for missing pictures; on OpenGL in a window, on DirectX in a window, and on DirectX full
# screen as it starts without a settings file. Usage: benchmark.sh QUORREL XPROBE ASSETS_DIR
set -u
quorrel=$1
xprobe=$2
assets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
check() { checks=$((checks + 1)); }

game="$work/game"
mkdir -p "$game"
cp "$quorrel" "$game/quorrel"
program="$game/quorrel"
. "$(dirname "$0")/lib.sh"

# White pixels in a part of the window, the fewest (or most) of a few looks: sprites pass under
# the overlays, the overlays' ink stays.
white_in() { # white_in fewest|most X Y W H
  local pick=$1 best=""
  shift
  for _ in 1 2 3 4 5; do
    read -r _ _ _ white <<< "$("$xprobe" colours Quorrel "$@")"
    if [ -z "$best" ] || { [ "$pick" = fewest ] && [ "$white" -lt "$best" ]; } ||
       { [ "$pick" = most ] && [ "$white" -gt "$best" ]; }; then best=$white; fi
    sleep 0.05
  done
  echo "$best"
}

read_screen

# run_keys WHAT SETTINGS EXPECTED FULLSCREEN: the whole run with its keys; the 800 x 600 picture
# sits at the window's corner, or centred on the screen in full screen.
run_keys() {
  local what=$1 settings=$2 expected=$3 left=0 top=0
  if [ "$4" = 1 ]; then left=$(((screen_width - 800) / 2)); top=$(((screen_height - 600) / 2)); fi
  cp "$assets/t1.png" "$assets/font.tga" "$game/"
  start "$settings"
  if wait_for_window Quorrel > /dev/null; then
    sleep 1.5
    if [ "$4" = 1 ]; then
      read -r _ _ width height <<< "$("$xprobe" geometry Quorrel)"
      check; [ "${width}x$height" = "$screen" ] || fail "$what: the window is ${width}x$height, not the screen"
      # A 16-bit back surface: every colour shown is a 5-6-5 colour widened by bit replication.
      wide=0 sampled=0
      for i in $(seq 0 59); do
        hex=$("$xprobe" pixel $((left + 13 * i + 7)) $((top + 10 * i + 3)))
        r=$((16#${hex:0:2})) g=$((16#${hex:2:2})) b=$((16#${hex:4:2}))
        [ $((r + g + b)) -gt 0 ] && sampled=$((sampled + 1))
        if [ $((r & 7)) != $((r >> 5)) ] || [ $((g & 3)) != $((g >> 6)) ] || [ $((b & 7)) != $((b >> 5)) ]; then
          wide=$((wide + 1))
        fi
      done
      check; [ "$sampled" -gt 10 ] && [ "$wide" = 0 ] || fail "$what: not a 16-bit frame ($wide of $sampled lit pixels have 8-bit colours)"
    fi
    # Moving sprites: two looks differ, and both show colours over black.
    read -r sum1 colourful1 black1 _ <<< "$("$xprobe" colours Quorrel $left $top 800 600)"
    sleep 0.5
    read -r sum2 colourful2 black2 _ <<< "$("$xprobe" colours Quorrel $left $top 800 600)"
    check; [ "$sum1" != "$sum2" ] || fail "$what: the frame did not change"
    check; [ "$colourful1" -gt 5000 ] && [ "$colourful2" -gt 5000 ] || fail "$what: few sprite colours ($colourful1, $colourful2)"
    check; [ "$black1" -gt 50000 ] && [ "$black2" -gt 50000 ] || fail "$what: no black background ($black1, $black2)"

    # Right five times and S: the count overlay appears (its digits are checked in-process).
    count_before=$(white_in most $((left + 10)) $((top + 30)) 80 20)
    fps_before=$(white_in most $((left + 10)) $((top + 10)) 80 20)
    for _ in 1 2 3 4 5; do xdotool key Right; sleep 0.1; done
    xdotool key s
    sleep 0.8
    count_after=$(white_in fewest $((left + 10)) $((top + 30)) 80 20)
    check; [ "$count_after" -ge $((count_before + 40)) ] || fail "$what: no count overlay (white $count_before -> $count_after)"
    xdotool key f
    sleep 0.8
    fps_after=$(white_in fewest $((left + 10)) $((top + 10)) 80 20)
    check; [ "$fps_after" -ge $((fps_before + 20)) ] || fail "$what: no frame-rate overlay (white $fps_before -> $fps_after)"
    xdotool key Escape
  else
    fail "$what: no window appeared ($(cat "$work/stderr"))"
  fi
  finish
  check; [ "$status" = 0 ] || fail "$what: Escape ended with status $status"
  check; [ "$(cat "$game/options.ini")" = "$(printf '%b' "$expected")" ] || fail "$what: settings written as '$(cat "$game/options.ini")'"
}

run_keys "OpenGL" '[options]\nfullscreen=0\nopengl=1\n' '[options]\nfullscreen=0\nopengl=1' 0
run_keys "DirectX windowed" '[options]\nfullscreen=0\nopengl=0\n' '[options]\nfullscreen=0\nopengl=0' 0
run_keys "no settings file: DirectX full screen" - '[options]\nfullscreen=1\nopengl=0' 1

# A missing picture: its box, then exit status 1, on either back end.
for case in "t1.png 1" "font.tga 1" "t1.png 0" "font.tga 0"; do
  read -r missing opengl <<< "$case"
  cp "$assets/t1.png" "$assets/font.tga" "$game/"
  rm "$game/$missing"
  start "[options]\\nfullscreen=0\\nopengl=$opengl\\n"
  if wait_for_window "Couldn't load $missing" > /dev/null; then
    "$xprobe" close "Couldn't load $missing"
  else
    fail "no box for the missing $missing (opengl=$opengl)"
  fi
  finish
  check; [ "$status" = 1 ] || fail "missing $missing (opengl=$opengl): ended with status $status"
  check; grep -q "Couldn't load $missing" "$work/stderr" || fail "missing $missing: nothing on standard error"
done

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
