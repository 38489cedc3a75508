#!/usr/bin/env bash
# The Windows program on our software DirectX device under Wine on a desktop: a window manager
# (openbox) on the X display it is given. Another window takes the focus and gives it back, as a
# user's click would; the picture must move again within 2 s of the return, and Escape then end
# the program with status 0.
#   windowed      the manager gives the focus to another X window and back
#   fullscreen    the same: meanwhile the program is minimised (ICCCM's Iconic state); back, it
#                 covers the screen again
#   mode          full screen in a Wine virtual desktop, where Wine can switch the display's mode
#                 (Xvfb cannot): the desktop takes the program's 800 x 600 and, while another
#                 Windows program (winfocus.exe) has the focus, its own 1024 x 768 back with the
#                 program minimised; back, 800 x 600 again, and drawing within 2 s of winfocus
#                 ending (X focus changes do not reach the programs of a virtual desktop).
# Usage: windows_desktop.sh PACKAGE XPROBE WINFOCUS MODE...
#   PACKAGE: the Windows zip (or a folder of its files); XPROBE: the X probe; WINFOCUS: winfocus.exe
# The display must be 1024 x 768. Wine's launcher is $WINE (default /usr/lib/wine/wine64);
# WINEPREFIX must name a prefix.
set -u
package=$(realpath "$1")
xprobe=$(realpath "$2")
winfocus=$(realpath "$3")
shift 3
wine=${WINE:-/usr/lib/wine/wine64}
work=$(mktemp -d)
manager=
trap '[ -n "$manager" ] && kill "$manager" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

. "$(dirname "$0")/lib.sh"
unpack_windows_package "$package" || exit 1
cd "$work"
as_user=("$wine")
export QUORREL_DIRECTX_DEVICE=software

openbox --sm-disable > "$work/openbox.log" 2>&1 &
manager=$!
for _ in $(seq 100); do wmctrl -m > /dev/null 2>&1 && break; sleep 0.1; done
wmctrl -m > /dev/null 2>&1 || { echo "FAIL: openbox did not start ($(cat "$work/openbox.log"))"; exit 1; }

window_id() { xdotool search --name '^Quorrel$' 2> /dev/null | head -n 1; }
is_hidden() { xprop -id "$wid" WM_STATE 2> /dev/null | grep -q 'window state: Iconic'; }

# picture: checksum and coloured pixels of the 800 x 600 picture, where the window shows it.
picture() {
  local x y width height
  read -r x y width height <<< "$("$xprobe" geometry Quorrel 2> /dev/null)"
  "$xprobe" colours Quorrel $((( ${width:-800} - 800) / 2)) $((( ${height:-600} - 600) / 2)) 800 600
}

# expect_drawing WHAT: within 2 s the picture shows sprites and changes from one look to the next.
expect_drawing() {
  local first last colourful deadline=$((SECONDS + 2))
  read -r first _ <<< "$(picture)"
  while :; do
    sleep 0.2
    read -r last colourful _ <<< "$(picture)"
    [ "$first" != "$last" ] && [ "${colourful:-0}" -gt 0 ] && return 0
    [ $SECONDS -ge $deadline ] && break
    first=$last
  done
  fail "$what: not drawing within 2 s of $1"
}

# expect_covering WHAT: the window covers the whole screen.
expect_covering() {
  local x y width height
  read_screen
  read -r x y width height <<< "$("$xprobe" geometry Quorrel 2> /dev/null)"
  [ "$x $y ${width}x$height" = "0 0 $screen" ] || fail "$what: window at $x $y ${width}x$height on a $screen screen $1"
}

run() {
  local fullscreen=$1
  windows_settings "$fullscreen" 0 > "$game/options.ini"
  launch
  wait_for_window Quorrel 60 > /dev/null || { fail "$what: no window appeared ($(head -c 500 "$work/stderr"))"; return; }
  wid=$(window_id)
  [ "$(colourful_pixels Quorrel)" -gt 0 ] || fail "$what: nothing drawn"
  [ "$fullscreen" = 1 ] && expect_covering "at the start"
  expect_drawing "the start"

  "$xprobe" take-focus 3 &
  thief=$!
  sleep 1.5
  [ "$fullscreen" = 1 ] && ! is_hidden && fail "$what: not minimised while another window has the focus"
  wmctrl -i -a "$wid"
  expect_drawing "the focus coming back"
  is_hidden && fail "$what: still minimised after the focus came back"
  [ "$fullscreen" = 1 ] && expect_covering "after the focus came back"
  wait "$thief"

  "$xprobe" focus Quorrel
  xdotool key Escape
  finish
  [ "$status" = 0 ] || fail "$what: Escape ended the run with status $status ($(head -c 500 "$work/stderr"))"
}

# In the virtual desktop "Desk": its X window shows what the programs there show.
desk=(explorer /desktop=Desk,1024x768)
desk_title="Desk - Wine desktop"
desk_picture() { "$xprobe" colours "$desk_title" 0 0 800 600; }

run_in_desk() {
  local first last colourful deadline report
  windows_settings 1 0 > "$game/options.ini"
  as_user=("$wine" "${desk[@]}")
  launch
  as_user=("$wine")
  wait_for_window "$desk_title" 60 > /dev/null || { fail "$what: no desktop appeared ($(head -c 500 "$work/stderr"))"; return; }
  [ "$(colourful_pixels "$desk_title" 0 0 800 600)" -gt 0 ] || fail "$what: nothing drawn"

  report=$("$wine" "${desk[@]}" "$winfocus" away 3 Quorrel 2> "$work/winfocus.err" | tr -d '\r')
  for expected in "before: shown 800x600" "away: minimised 1024x768" "back: shown 800x600"; do
    grep -qx "$expected" <<< "$report" ||
      fail "$what: winfocus expected '$expected', said: $(echo $report) $(head -c 300 "$work/winfocus.err")"
  done
  deadline=$((SECONDS + 2))
  read -r first _ <<< "$(desk_picture)"
  while :; do
    sleep 0.2
    read -r last colourful _ <<< "$(desk_picture)"
    [ "$first" != "$last" ] && [ "${colourful:-0}" -gt 0 ] && break
    [ $SECONDS -ge $deadline ] && { fail "$what: not drawing within 2 s of the focus coming back"; break; }
    first=$last
  done

  "$xprobe" focus "$desk_title"
  xdotool key Escape
  finish
  [ "$status" = 0 ] || fail "$what: Escape ended the run with status $status ($(head -c 500 "$work/stderr"))"
}

for mode in "$@"; do
  before=$failures
  case $mode in
    windowed) what="software device windowed" run 0 ;;
    fullscreen) what="software device full screen" run 1 ;;
    mode) what="software device full screen in a virtual desktop" run_in_desk ;;
    *) fail "unknown mode $mode" ;;
  esac
  [ "$failures" = "$before" ] && echo "passed: desktop $mode" || echo "FAILED: desktop $mode"
done

if [ "$failures" -eq 0 ]; then echo "$started runs, no failure"; else echo "$started runs, $failures failures"; exit 1; fi
