#!/usr/bin/env bash
# A burst of pointer motions over the OpenGL window, which takes one message a frame at its
# 2000 sprites: Escape right after it must still end the program within a second, so the
# motions cannot have queued up one message each. Usage: pointer_burst.sh QUORREL XPROBE ASSETS_DIR
set -u
quorrel=$1
xprobe=$2
assets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

. "$(dirname "$0")/lib.sh"
prepare_game

motions=2000
start '[options]\nfullscreen=0\nopengl=1\n'
if read -r x y width height < <(wait_for_window Quorrel); then
  [ "$(colourful_pixels Quorrel)" -gt 0 ] || fail "nothing drawn before the burst"
  # One xdotool run, so the motions arrive as one burst; each goes somewhere new in the window.
  moves=()
  for ((i = 0; i < motions; i++)); do
    moves+=(mousemove $((x + 10 + i % (width - 20))) $((y + 10 + (i * 7) % (height - 20))))
  done
  xdotool "${moves[@]}"
  xdotool key Escape
  escaped=$(date +%s%N)
  ended=""
  for _ in $(seq 200); do
    if ! kill -0 "$pid" 2> /dev/null; then ended=$(date +%s%N); break; fi
    sleep 0.02
  done
  if [ -z "$ended" ]; then
    fail "still running 4 s after Escape, behind $motions pointer motions"
    kill -9 "$pid"
  else
    took_ms=$(((ended - escaped) / 1000000))
    echo "ended ${took_ms} ms after Escape"
    [ "$took_ms" -le 1000 ] || fail "ended ${took_ms} ms after Escape, more than a second"
  fi
else
  fail "no window titled Quorrel appeared ($(cat "$work/stderr"))"
fi
finish
[ "$status" = 0 ] || fail "ended with status $status"
expect_settings '[options]\nfullscreen=0\nopengl=1\n' "after the burst"

if [ "$failures" -eq 0 ]; then echo "pointer burst: passed"; else echo "pointer burst: $failures failed"; exit 1; fi
