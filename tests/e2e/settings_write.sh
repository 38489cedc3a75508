#!/usr/bin/env bash
# How the program writes its settings back at exit: the whole file replaced at once, or, when
# the new content cannot be written, the old file kept as it was and the failure told on
# standard error; never a file left half written, never a stray file beside it.
# Usage: settings_write.sh QUORREL XPROBE ASSETS_DIR
set -u
quorrel=$1
xprobe=$2
assets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

. "$(dirname "$0")/lib.sh"
prepare_game

# run_once WHAT: one windowed DirectX run ended with Escape; the folder's listing (all but
# options.ini) must be as before.
run_once() {
  local what=$1 before
  before=$(listing)
  launch
  if wait_for_window Quorrel > /dev/null; then
    [ "$(colourful_pixels Quorrel)" -gt 0 ] || fail "$what: nothing drawn"
    xdotool key Escape
  else
    fail "$what: no window appeared ($(cat "$work/stderr"))"
  fi
  finish
  expect_no_crash "$what"
  [ "$status" = 0 ] || fail "$what: ended with status $status"
  [ "$(listing)" = "$before" ] || fail "$what: the folder changed: $(diff <(echo "$before") <(listing))"
}

kept='; set up by hand\n[options]\nfullscreen=0\nopengl=0\n'

# 1. A write that works replaces the whole file with the program's three lines.
printf '%b' "$kept" > "$game/options.ini"
run_once "write"
expect_settings '[options]\nfullscreen=0\nopengl=0\n' "write"
[ -s "$work/stderr" ] && grep -q options.ini "$work/stderr" && fail "write: complained on standard error: $(cat "$work/stderr")"

# 2. No room for a single byte (the file-size limit at 0, its signal ignored, as on a full disk
# or quota): the old file stays as it was, and standard error says so. Standard error goes
# through a pipe, which the limit does not touch.
as_user=(bash -c 'set -o pipefail; (trap "" XFSZ; ulimit -f 0; exec "$0" 2>&1 > /dev/null) | cat >&2' "$program")
printf '%b' "$kept" > "$game/options.ini"
run_once "no room"
expect_settings "$kept" "no room"
grep -q 'options.ini' "$work/stderr" || fail "no room: nothing said on standard error"

# 3. The same without a settings file: none appears.
rm "$game/options.ini"
run_once "no room, no file"
[ ! -e "$game/options.ini" ] || fail "no room, no file: options.ini appeared ($(od -c "$game/options.ini" | head -3))"
as_user=()

if [ "$failures" -eq 0 ]; then echo "$started runs, no failure"; else echo "$started runs, $failures failures"; exit 1; fi
