#!/usr/bin/env bash
# A burst of pointer motions over the OpenGL window, which takes one message a frame at its
# 2000 sprites, and then a burst of wheel notches: Escape right after each must still end the
# program within a second (of what ending takes it without the burst), so neither the motions
# nor the notches can have queued up one message each.
# Usage: pointer_burst.sh QUORREL XPROBE ASSETS_DIR
set -u
quorrel=$1
xprobe=$2
assets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

. "$(dirname "$0")/lib.sh"
prepare_game

# escape_ms: sends Escape and prints how many milliseconds the program took to end (at most
# 10 s; "hung" and the program killed beyond).
escape_ms() {
  local escaped ended
  xdotool key Escape
  escaped=$(date +%s%N)
  for _ in $(seq 500); do
    if ! kill -0 "$pid" 2> /dev/null; then
      ended=$(date +%s%N)
      echo $(((ended - escaped) / 1000000))
      return
    fi
    sleep 0.02
  done
  kill -9 "$pid"
  echo hung
}

# The same program without the burst, for what ending takes it anyway (a sanitizer build draws
# its frames far slower).
start '[options]\nfullscreen=0\nopengl=1\n'
if wait_for_window Quorrel > /dev/null && [ "$(colourful_pixels Quorrel)" -gt 0 ]; then
  alone=$(escape_ms)
else
  fail "no window drawn ($(cat "$work/stderr"))"
fi
finish
[ "$status" = 0 ] || fail "without the burst: ended with status $status"

motions=2000
start '[options]\nfullscreen=0\nopengl=1\n'
if read -r x y width height < <(wait_for_window Quorrel) && [ "$(colourful_pixels Quorrel)" -gt 0 ]; then
  # One xdotool run, so the motions arrive as one burst; each goes somewhere new in the window.
  moves=()
  for ((i = 0; i < motions; i++)); do
    moves+=(mousemove $((x + 10 + i % (width - 20))) $((y + 10 + (i * 7) % (height - 20))))
  done
  xdotool "${moves[@]}"
  took=$(escape_ms)
  if [ "$took" = hung ]; then
    fail "still running 10 s after Escape, behind $motions pointer motions"
  else
    echo "Escape ended the program in ${alone:-?} ms alone, in $took ms after $motions pointer motions"
    [ "$took" -le $((1000 + ${alone:-0})) ] ||
      fail "ended $took ms after Escape: more than a second beyond its ${alone:-?} ms without the burst"
  fi
else
  fail "no window drawn ($(cat "$work/stderr"))"
fi
finish
[ "$status" = 0 ] || fail "ended with status $status"
expect_settings '[options]\nfullscreen=0\nopengl=1\n' "after the burst"

notches=200
start '[options]\nfullscreen=0\nopengl=1\n'
if read -r x y width height < <(wait_for_window Quorrel) && [ "$(colourful_pixels Quorrel)" -gt 0 ]; then
  xdotool mousemove $((x + width / 2)) $((y + height / 2)) click --repeat "$notches" --delay 0 4
  took=$(escape_ms)
  if [ "$took" = hung ]; then
    fail "still running 10 s after Escape, behind $notches wheel notches"
  else
    echo "Escape ended the program in $took ms after $notches wheel notches"
    [ "$took" -le $((1000 + ${alone:-0})) ] ||
      fail "ended $took ms after Escape behind the wheel: more than a second beyond its ${alone:-?} ms without it"
  fi
else
  fail "no window drawn ($(cat "$work/stderr"))"
fi
finish
[ "$status" = 0 ] || fail "after the wheel: ended with status $status"

if [ "$failures" -eq 0 ]; then echo "pointer burst: passed"; else echo "pointer burst: $failures failed"; exit 1; fi
