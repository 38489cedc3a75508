#!/usr/bin/env bash
# The peers on plain Xlib draw the workload where it is: a few frames of each, its last one read
# back from the window and checked against the workload drawn plainly (peerframe), with their
# result lines and their mistakes. Usage: peer_frames.sh GLX PIXMAN PLAINGL PEERFRAME SHEET.png
set -u
glx=$1
pixman=$2
plaingl=$3
peerframe=$4
sheet=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# 7000 sprites: more than one of the OpenGL batch's draws, and some bounce at the edges within
# the 2 warm-up and 3 measured frames. The last frame shows the sprites moved 4 times.
sprites=7000
steps=4

# shows NAME RESULT-PATTERN COMMAND...: runs a peer with a screenshot; its result line must match
# the pattern and its picture the workload.
shows() {
  local name=$1 pattern=$2
  shift 2
  if ! "$@" "$sheet" "$sprites" 3 2 --screenshot "$work/$name.png" > "$work/$name.out" 2> "$work/$name.err"; then
    fail "$name: exited with $? ($(cat "$work/$name.err"))"
    return
  fi
  grep -Eq -- "$pattern" "$work/$name.out" || fail "$name: result line '$(cat "$work/$name.out")' lacks '$pattern'"
  "$peerframe" "$sheet" "$sprites" "$steps" "$work/$name.png" > "$work/$name.check" ||
    fail "$name: wrong picture: $(cat "$work/$name.check")"
}

# 1. The raw batch on GLX has no depth buffer, and says so on both outputs.
shows glx "^glx $sprites sprites 3 frames .* depth 0 bits renderer " "$glx"
grep -qx "GL_DEPTH_BITS 0" "$work/glx.err" || fail "glx: standard error lacks GL_DEPTH_BITS 0: $(cat "$work/glx.err")"

# 2. pixman on one band, on three uneven ones, and one per core, through shared memory.
shows pixman1 "^pixman $sprites sprites 3 frames .* threads 1 shm yes$" "$pixman" --threads 1
shows pixman3 "^pixman $sprites sprites 3 frames .* threads 3 shm yes$" "$pixman" --threads 3
shows pixman0 "^pixman $sprites sprites 3 frames .* threads $(nproc) shm yes$" "$pixman" --threads 0

# 3. On a server without MIT-SHM pixman puts its picture plainly, and it is the same picture.
other_server() { xvfb-run -a -s "-screen 0 1024x768x24 $1" "${@:2}"; }
shows pixman_noshm "^pixman .* threads 2 shm no$" other_server "-extension MIT-SHM" "$pixman" --threads 2

# 4. The check sees a frame off by one step, and a blank one.
if [ -f "$work/glx.png" ]; then
  "$peerframe" "$sheet" "$sprites" $((steps - 1)) "$work/glx.png" > /dev/null &&
    fail "peerframe took the frame before the last for the last"
  convert -size 800x600 xc:black "$work/black.png"
  "$peerframe" "$sheet" 0 0 "$work/black.png" > "$work/black.check" && fail "peerframe took a black frame"
  grep -q "blank" "$work/black.check" || fail "peerframe did not call the black frame blank"
fi

# 5. The SDL batch reports the depth buffer SDL gave it (SDL asks for 16 bits by default).
out=$("$plaingl" "$sheet" 10 1 0) || fail "plaingl: exited with $?"
bits=$(sed -nE 's/.* depth ([0-9]+) bits .*/\1/p' <<< "$out")
[ "${bits:-0}" -ge 16 ] || fail "plaingl: result line '$out' gives no depth buffer of 16 bits or more"

# 6. Mistakes: a clear message and a failure status, never a run.
expect_refusal() { # STATUS MESSAGE-PATTERN COMMAND...
  local want=$1 pattern=$2 status=0
  shift 2
  "$@" > "$work/refusal.out" 2> "$work/refusal.err" || status=$?
  [ "$status" = "$want" ] || fail "'${*:2}': status $status, expected $want"
  grep -Eq -- "$pattern" "$work/refusal.err" || fail "'${*:2}': message '$(cat "$work/refusal.err")' lacks '$pattern'"
}
for peer in "$glx" "$pixman"; do
  expect_refusal 1 "cannot read $work/none.png" "$peer" "$work/none.png" 10 1
  expect_refusal 2 "usage: " "$peer" "$sheet" ten 1
  expect_refusal 2 "usage: " "$peer" "$sheet" 10 0
  expect_refusal 2 "unknown option" "$peer" "$sheet" 10 1 --fast
done
expect_refusal 2 "--threads needs a count" "$pixman" "$sheet" 10 1 --threads -1
expect_refusal 2 "unknown option" "$glx" "$sheet" 10 1 --threads 2
expect_refusal 1 "not 32-bit x8r8g8b8" xvfb-run -a -s "-screen 0 1024x768x16" "$pixman" "$sheet" 10 1

[ "$failures" = 0 ] && echo "all peer checks passed"
exit $((failures > 0))
