#!/usr/bin/env bash
# The real program on one back end with its sprite sheet or its font missing or damaged. A
# picture that does not decode must bring up the box "Couldn't load NAME" (its text also on
# standard error) and, once the box is closed, end the program with status 1 without writing the
# settings file; damage a decoder cannot see (pixel bytes of an uncompressed TGA) is drawn. No
# run may crash or change anything in the program's folder.
# Usage: bad_pictures.sh QUORREL XPROBE ASSETS_DIR OPENGL (1 OpenGL, 0 DirectX)
set -u
quorrel=$1
xprobe=$2
assets=$3
opengl=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

. "$(dirname "$0")/lib.sh"
prepare_game

# damage KIND FILE: breaks the picture FILE in the program's folder.
damage() {
  local file="$game/$2" size
  size=$(stat -c %s "$file")
  case $1 in
    missing) rm "$file" ;;
    empty) : > "$file" ;;
    truncated) head -c $((size / 2)) "$assets/$2" > "$file" ;;
    overwritten) head -c 64 /dev/zero | tr '\0' '\245' |
      dd of="$file" bs=1 seek=$((size / 2)) conv=notrunc status=none ;;
    garbage) yes 'not a picture at all' | head -c 4096 > "$file" ;;
  esac
}

# wait_for_box TITLE: waits (at most 10 s) for a window titled TITLE while the program runs.
wait_for_box() {
  for _ in $(seq 100); do
    "$xprobe" geometry "$1" > /dev/null 2>&1 && return 0
    kill -0 "$pid" 2> /dev/null || return 1
    sleep 0.1
  done
  return 1
}

# settings_as_set_up FULLSCREEN OPENGL: the settings file, with a comment that writing it back
# would drop.
settings_as_set_up() { printf '; set up by the test\n[options]\nfullscreen=%d\nopengl=%d\n' "$1" "$2"; }

# run_broken OPENGL PICTURE KIND OUTCOME FULLSCREEN: one run with PICTURE damaged as KIND;
# OUTCOME is box or drawn.
run_broken() {
  local opengl=$1 picture=$2 kind=$3 outcome=$4 fullscreen=$5 before colourful
  local what="opengl=$opengl fullscreen=$fullscreen, $picture $kind"
  rm -f "$game/t1.png" "$game/font.tga"
  cp "$assets/t1.png" "$assets/font.tga" "$game/"
  damage "$kind" "$picture"
  settings_as_set_up "$fullscreen" "$opengl" > "$game/options.ini"
  before=$(listing)
  launch
  if [ "$outcome" = box ]; then
    if wait_for_box "Couldn't load $picture"; then
      "$xprobe" close "Couldn't load $picture"
    else
      fail "$what: no box appeared"
    fi
    finish
    expect_no_crash "$what"
    [ "$status" = 1 ] || fail "$what: ended with status $status, expected 1"
    grep -q -x "Couldn't load $picture: Error" "$work/stderr" ||
      fail "$what: standard error lacks the box text: $(head -c 300 "$work/stderr")"
    [ "$(cat "$game/options.ini")" = "$(settings_as_set_up "$fullscreen" "$opengl")" ] || fail "$what: options.ini was written"
  else
    if wait_for_window Quorrel > /dev/null; then
      colourful=$(colourful_pixels Quorrel)
      [ "${colourful:-0}" -gt 0 ] || fail "$what: nothing drawn"
      "$xprobe" close Quorrel
    else
      fail "$what: no window appeared ($(cat "$work/stderr"))"
    fi
    finish
    expect_no_crash "$what"
    [ "$status" = 0 ] || fail "$what: ended with status $status ($(cat "$work/stderr"))"
    expect_settings "[options]\nfullscreen=$fullscreen\nopengl=$opengl\n" "$what"
  fi
  [ "$(listing)" = "$before" ] || fail "$what: the folder changed: $(diff <(echo "$before") <(listing))"
}

# The PNG's chunks carry checksums, so overwritten bytes are found; the uncompressed TGA has none.
while read -r -u 3 picture kind outcome fullscreen; do
  run_broken "$opengl" "$picture" "$kind" "$outcome" "$fullscreen"
done 3<< 'CASES'
t1.png missing box 0
t1.png empty box 0
t1.png truncated box 0
t1.png overwritten box 0
t1.png garbage box 0
font.tga missing box 0
font.tga empty box 0
font.tga truncated box 0
font.tga overwritten drawn 0
font.tga garbage box 0
t1.png missing box 1
font.tga overwritten drawn 1
CASES

if [ "$failures" -eq 0 ]; then echo "$started cases, no failure"; else echo "$started cases, $failures failures"; exit 1; fi
