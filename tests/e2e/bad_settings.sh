#!/usr/bin/env bash
# The real program with a settings file it cannot use as it is: empty, binary, huge, a directory,
# unreadable, or in a folder it cannot write to. Each run must still open the display the file
# (or its absence) asks for, draw, end with status 0 on Escape or a close request, and change
# nothing in its folder but options.ini; settings it cannot write there go to the user's copy.
# Usage: bad_settings.sh QUORREL XPROBE ASSETS_DIR
set -u
quorrel=$1
xprobe=$2
assets=$3
work=$(mktemp -d)
failures=0

. "$(dirname "$0")/lib.sh"
prepare_game

read_screen

# The run's own user settings folder (lib.sh), open to the user nobody too; user_copy is the
# copy kept there.
mkdir -m 777 "$XDG_CONFIG_HOME"
user_copy="$XDG_CONFIG_HOME/quorrel/options.ini"
# expect_user_copy CONTENT WHAT: the user's copy holds exactly CONTENT.
expect_user_copy() {
  [ "$(cat "$user_copy" 2>/dev/null)" = "$(printf '%b' "$1")" ] ||
    fail "$2: the user's copy is '$(cat "$user_copy" 2>/dev/null)', expected '$(printf '%b' "$1")'"
}

# Permissions stop nobody running as root, so those cases run as the user nobody, who is let
# onto the display for them; without such a user they are skipped.
unprivileged=()
granted=""
if [ "$(id -u)" != 0 ]; then
  unprivileged=(env)
elif id nobody > /dev/null 2>&1 && command -v xhost > /dev/null && xhost +si:localuser:nobody > /dev/null; then
  granted=yes
  unprivileged=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  chmod 755 "$work"
else
  echo "SKIP: running as root without the user nobody or xhost: the unreadable-file and read-only-folder cases cannot be made"
fi
cleanup() {
  chmod -R u+rwx "$work" 2> /dev/null
  rm -rf "$work"
  [ -n "$granted" ] && xhost -si:localuser:nobody > /dev/null
}
trap cleanup EXIT

# run_case WHAT MODE END: starts the program on the settings as they stand; it must show the
# benchmark full screen or windowed (MODE full or windowed), end on END (escape or close) with
# status 0 and without a crash, and leave everything in its folder but options.ini as it was.
run_case() {
  local what=$1 mode=$2 how=$3 before x y width height colourful
  before=$(listing)
  launch
  if wait_for_window Quorrel > /dev/null; then
    sleep 1
    read -r x y width height <<< "$("$xprobe" geometry Quorrel)"
    if [ "$mode" = full ]; then
      [ "$x $y ${width}x$height" = "0 0 $screen" ] || fail "$what: not full screen ($x $y ${width}x$height)"
    else
      [ "${width}x$height" = 800x600 ] || fail "$what: not an 800 x 600 window (${width}x$height)"
    fi
    colourful=$(colourful_pixels Quorrel)
    [ "${colourful:-0}" -gt 0 ] || fail "$what: nothing drawn"
    if [ "$how" = escape ]; then xdotool key Escape; else "$xprobe" close Quorrel; fi
  else
    fail "$what: no window appeared ($(cat "$work/stderr"))"
  fi
  finish
  expect_no_crash "$what"
  [ "$status" = 0 ] || fail "$what: ended with status $status ($(cat "$work/stderr"))"
  [ "$(listing)" = "$before" ] || fail "$what: the folder changed: $(diff <(echo "$before") <(listing))"
}

defaults='[options]\nfullscreen=1\nopengl=0\n'

# 1. Empty: as if there were none, full screen on DirectX, and the defaults are written back.
: > "$game/options.ini"
run_case "empty file" full escape
expect_settings "$defaults" "empty file"

# 2. Binary bytes without a zero byte, so the reader walks all of it: no options section, so
# both switches count as 0 (windowed, DirectX).
head -c 1048576 "$program" | tr '\0' '\377' > "$game/options.ini"
run_case "binary file" windowed close
expect_settings '[options]\nfullscreen=0\nopengl=0\n' "binary file"

# 3. 100 MB of text with the options section at its very end: all of it is read.
yes 'filler line of a settings file grown far too big' | head -c 104857600 > "$game/options.ini"
printf '\n[options]\nfullscreen=0\nopengl=1\n' >> "$game/options.ini"
run_case "100 MB file" windowed escape
expect_settings '[options]\nfullscreen=0\nopengl=1\n' "100 MB file"

# 4. A directory of that name: nothing to read and nothing can replace it.
rm -f "$game/options.ini"
mkdir "$game/options.ini"
echo kept > "$game/options.ini/kept"
run_case "directory" full close
[ -d "$game/options.ini" ] || fail "directory: options.ini is no longer a directory"
rm -rf "$game/options.ini"
expect_user_copy "$defaults" "directory"
rm -rf "${user_copy%/*}"

if [ ${#unprivileged[@]} -gt 0 ]; then
  as_user=("${unprivileged[@]}")

  # 5. Unreadable: the defaults, and the file is neither read nor replaced.
  printf '[options]\nfullscreen=0\nopengl=1\n' > "$game/options.ini"
  chmod 000 "$game/options.ini"
  run_case "unreadable file" full escape
  [ "$(stat -c %a "$game/options.ini")" = 0 ] || fail "unreadable file: its mode changed"
  chmod 644 "$game/options.ini"
  expect_settings '[options]\nfullscreen=0\nopengl=1\n' "unreadable file"
  expect_user_copy "$defaults" "unreadable file"
  rm -f "$user_copy"

  # 6. A read-only folder with a read-only settings file: read, but not written back (a write
  # would have dropped the comment): the settings go to the user's copy.
  kept='; kept as it is\n[options]\nfullscreen=0\nopengl=0\n'
  printf '%b' "$kept" > "$game/options.ini"
  chmod 444 "$game/options.ini"
  chmod 555 "$game"
  run_case "read-only folder and file" windowed close
  expect_settings "$kept" "read-only folder and file"
  expect_user_copy '[options]\nfullscreen=0\nopengl=0\n' "read-only folder and file"

  # 7. From then on the user's copy is read in preference to the folder's file, and written.
  printf '; the copy\n[options]\nfullscreen=1\nopengl=0\n' > "$user_copy"
  chmod 666 "$user_copy"
  run_case "user's copy" full escape
  expect_settings "$kept" "user's copy"
  expect_user_copy "$defaults" "user's copy"
  rm -f "$user_copy"

  # 8. A read-only settings file in a folder that can be written: read, not replaced by the new
  # file written beside it, and the settings go to the user's copy.
  chmod 755 "$game"
  chmod 444 "$game/options.ini"
  run_case "read-only file" windowed escape
  expect_settings "$kept" "read-only file"
  [ "$(stat -c %a "$game/options.ini")" = 444 ] || fail "read-only file: its mode changed"
  [ ! -e "$game/options.ini.new" ] || fail "read-only file: a new file was left beside it"
  grep -q "kept in $user_copy instead" "$work/stderr" || fail "read-only file: the user's copy not named on standard error"
  expect_user_copy '[options]\nfullscreen=0\nopengl=0\n' "read-only file"
  rm -f "$user_copy"

  # 9. A read-only folder without a settings file: the defaults, none is created there, and
  # the user's copy holds them.
  rm -f "$game/options.ini"
  chmod 555 "$game"
  run_case "read-only folder" full escape
  [ ! -e "$game/options.ini" ] || fail "read-only folder: options.ini was created"
  expect_user_copy "$defaults" "read-only folder"
  chmod 755 "$game"
  as_user=()
fi

if [ "$failures" -eq 0 ]; then echo "$started cases, no failure"; else echo "$started cases, $failures failures"; exit 1; fi
