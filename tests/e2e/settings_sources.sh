#!/usr/bin/env bash
# Which settings file the program reads and writes back: a symbolic link stays a link and the
# file it leads to gets the settings; a user's copy that holds no settings (empty) does not win
# over the program folder's file, which is then read and written, the user's copy left alone.
# Each run ends with Escape, typed into the window.
# Usage: settings_sources.sh QUORREL XPROBE ASSETS_DIR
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

# run_windowed WHAT: one run that must show an 800 x 600 window (not the full screen), ended
# with Escape.
run_windowed() {
  local what=$1 width height
  launch
  if read -r _ _ width height < <(wait_for_window Quorrel); then
    [ "$width" = 800 ] && [ "$height" = 600 ] ||
      fail "$what: the window is ${width}x$height on a ${screen} screen, not the 800x600 window asked for"
    [ "$(colourful_pixels Quorrel)" -gt 0 ] || fail "$what: nothing drawn"
    xdotool key Escape
  else
    fail "$what: no window appeared ($(cat "$work/stderr"))"
  fi
  finish
  expect_no_crash "$what"
  [ "$status" = 0 ] || fail "$what: ended with status $status"
}

# 1. options.ini is a link into a dotfiles folder: the link stays, its target is rewritten.
mkdir -p "$work/dotfiles"
printf '; by hand\n[options]\nfullscreen=0\nopengl=0\n' > "$work/dotfiles/quorrel.ini"
ln -s ../dotfiles/quorrel.ini "$game/options.ini"
run_windowed "linked settings"
[ -L "$game/options.ini" ] || fail "linked settings: options.ini is no longer a link ($(stat -c %F "$game/options.ini"))"
[ "$(cat "$work/dotfiles/quorrel.ini")" = "$(printf '[options]\nfullscreen=0\nopengl=0')" ] ||
  fail "linked settings: the link's target holds '$(cat "$work/dotfiles/quorrel.ini")'"
[ "$(ls "$work/dotfiles")" = quorrel.ini ] || fail "linked settings: left beside the target: $(ls "$work/dotfiles")"
rm "$game/options.ini"

# 2. An empty user's copy and a program folder's file that asks for a window.
mkdir -p "$XDG_CONFIG_HOME/quorrel"
: > "$XDG_CONFIG_HOME/quorrel/options.ini"
printf '[options]\nfullscreen=0\nopengl=0\n' > "$game/options.ini"
touch -d '2020-01-01' "$game/options.ini"
run_windowed "empty user's copy"
[ ! -s "$XDG_CONFIG_HOME/quorrel/options.ini" ] ||
  fail "empty user's copy: it was written: '$(cat "$XDG_CONFIG_HOME/quorrel/options.ini")'"
expect_settings '[options]\nfullscreen=0\nopengl=0\n' "empty user's copy"
[ "$(stat -c %Y "$game/options.ini")" -gt "$(date -d '2020-01-02' +%s)" ] ||
  fail "empty user's copy: the program folder's file, the one read, was not written back"

if [ "$failures" -eq 0 ]; then echo "$started runs, no failure"; else echo "$started runs, $failures failures"; exit 1; fi
