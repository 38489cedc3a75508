#!/usr/bin/env bash
# The real program full screen, on each back end, while another window takes the keyboard focus
# and then gives it back: meanwhile the program must pause without using the processor (and
# show the same frame), then draw again, and end on Escape with status 0.
# Usage: focus_loss.sh QUORREL XPROBE ASSETS_DIR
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
ticks_per_second=$(getconf CLK_TCK)

# cpu_ticks: the processor time the program has used so far, user and system, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# frame: the checksum and the count of coloured pixels of the 800 x 600 picture, centred.
frame() { "$xprobe" colours Quorrel $(((screen_width - 800) / 2)) $(((screen_height - 600) / 2)) 800 600; }

for opengl in 0 1; do
  what="opengl=$opengl"
  start "[options]\nfullscreen=1\nopengl=$opengl\n"
  if wait_for_window Quorrel > /dev/null; then
    sleep 1.5
    read -r x y width height <<< "$("$xprobe" geometry Quorrel)"
    [ "$x $y ${width}x$height" = "0 0 $screen" ] || fail "$what: not full screen ($x $y ${width}x$height)"

    "$xprobe" take-focus 4 &
    thief=$!
    sleep 1
    read -r paused_first _ <<< "$(frame)"
    used=$(cpu_ticks)
    sleep 2
    used=$(($(cpu_ticks) - used))
    read -r paused_last _ <<< "$(frame)"
    echo "$what: without the focus the program used $used of $((2 * ticks_per_second)) ticks in 2 s"
    [ $((used * 10)) -lt $((2 * ticks_per_second)) ] ||
      fail "$what: without the focus it used $used ticks in 2 s, more than 10% of a processor"
    [ "$paused_first" = "$paused_last" ] || fail "$what: the frame kept changing without the focus"
    wait "$thief"

    "$xprobe" focus Quorrel
    sleep 1
    read -r resumed_first colourful _ <<< "$(frame)"
    sleep 0.5
    read -r resumed_last _ <<< "$(frame)"
    [ "${colourful:-0}" -gt 0 ] || fail "$what: nothing drawn after the focus came back"
    [ "$resumed_first" != "$resumed_last" ] || fail "$what: the frame stands still after the focus came back"
    xdotool key Escape
  else
    fail "$what: no window appeared ($(cat "$work/stderr"))"
  fi
  finish
  expect_no_crash "$what"
  [ "$status" = 0 ] || fail "$what: ended with status $status ($(cat "$work/stderr"))"
  expect_settings "[options]\nfullscreen=1\nopengl=$opengl\n" "$what"
done

if [ "$failures" -eq 0 ]; then echo "$started cases, no failure"; else echo "$started cases, $failures failures"; exit 1; fi
