#!/usr/bin/env bash
# The real program on a desktop: under a window manager (openbox) on an X server of its own, one
# back end windowed and full screen. The window appears titled Quorrel, framed and centred or
# covering the screen; another window takes the focus and gives it back; the manager minimises
# and restores it; keys work; the manager's close ends it (also while another window has the
# focus) with status 0 and the settings written.
# Usage: window_manager.sh QUORREL XPROBE ASSETS_DIR OPENGL (1 for OpenGL, 0 for DirectX)
set -u
if [ -z "${QUORREL_OWN_DISPLAY:-}" ]; then
  QUORREL_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$(readlink -f "$0")" "$@"
fi
quorrel=$1
xprobe=$2
assets=$3
opengl=$4
export SDL_VIDEODRIVER=x11
work=$(mktemp -d)
manager=
spy=
trap '[ -n "$spy" ] && kill "$spy" 2>/dev/null; [ -n "$manager" ] && kill "$manager" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

. "$(dirname "$0")/lib.sh"
prepare_game
read_screen
ticks_per_second=$(getconf CLK_TCK)

openbox --sm-disable > "$work/openbox.log" 2>&1 &
manager=$!
for _ in $(seq 100); do wmctrl -m > /dev/null 2>&1 && break; sleep 0.1; done
wmctrl -m > /dev/null 2>&1 || { echo "FAIL: openbox did not start ($(cat "$work/openbox.log"))"; exit 1; }

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
window_id() { xdotool search --name '^Quorrel$' 2> /dev/null | head -n 1; }
net_state() { xprop -id "$wid" _NET_WM_STATE 2> /dev/null; }
# Minimised as the manager has it (ICCCM's WM_STATE; SDL rewrites _NET_WM_STATE of its own).
is_hidden() { xprop -id "$wid" WM_STATE 2> /dev/null | grep -q 'window state: Iconic'; }

# picture: checksum and coloured pixels of the 800 x 600 picture (centred in full screen).
picture() {
  if [ "$mode" = fullscreen ]; then
    "$xprobe" colours Quorrel $(((screen_width - 800) / 2)) $(((screen_height - 600) / 2)) 800 600
  else
    "$xprobe" colours Quorrel 0 0 800 600
  fi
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
  fail "$what: not drawing again within 2 s of $1"
}

# expect_placed: windowed, the 800 x 600 client centred in a frame of the manager; full screen,
# the whole screen in the manager's full-screen state, the picture centred on black.
expect_placed() {
  local x y width height extents
  read -r x y width height <<< "$("$xprobe" geometry Quorrel)"
  if [ "$mode" = windowed ]; then
    [ "$x $y ${width}x$height" = "$(((screen_width - 800) / 2)) $(((screen_height - 600) / 2)) 800x600" ] ||
      fail "$what: client at $x $y ${width}x$height, not 800x600 centred on $screen"
    extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS 2> /dev/null | sed 's/.*= //')
    [ -n "$extents" ] && [ "$extents" != "0, 0, 0, 0" ] || fail "$what: no frame from the manager ($extents)"
  else
    [ "$x $y ${width}x$height" = "0 0 $screen" ] || fail "$what: window at $x $y ${width}x$height, screen $screen"
    net_state | grep -q _NET_WM_STATE_FULLSCREEN || fail "$what: the manager was not asked for full screen"
    local black
    read -r _ _ black _ <<< "$("$xprobe" colours Quorrel 0 0 "$screen_width" $(((screen_height - 600) / 2)))"
    [ "${black:-0}" = $((screen_width * (screen_height - 600) / 2)) ] || fail "$what: the strip above the picture is not black"
  fi
}

# start_run: starts the program in the current mode and waits for its window and first frames.
start_run() {
  start "[options]\nfullscreen=$([ "$mode" = fullscreen ] && echo 1 || echo 0)\nopengl=$opengl\n"
  wait_for_window Quorrel > /dev/null || { fail "$what: no window appeared ($(cat "$work/stderr"))"; return 1; }
  wid=$(window_id)
  [ -n "$wid" ] || { fail "$what: no window titled exactly Quorrel"; return 1; }
  [ "$(colourful_pixels Quorrel)" -gt 0 ] || fail "$what: nothing drawn"
  sleep 0.5
}

# end_run STATUS_WANTED: the program ends by itself with status 0 and its settings written.
end_run() {
  finish
  expect_no_crash "$what"
  [ "$status" = 0 ] || fail "$what: ended with status $status ($(cat "$work/stderr"))"
  expect_settings "[options]\nfullscreen=$([ "$mode" = fullscreen ] && echo 1 || echo 0)\nopengl=$opengl\n" "$what"
}

for mode in windowed fullscreen; do
  # 1. Placement, focus taken and given back, minimise and restore by the manager, Escape.
  what="opengl=$opengl $mode"
  if start_run; then
    expect_placed
    if [ "$mode" = windowed ]; then
      # The window's size is fixed: the manager's maximise leaves it as it is.
      wmctrl -i -r "$wid" -b add,maximized_vert,maximized_horz
      sleep 0.5
      read -r _ _ width height <<< "$("$xprobe" geometry Quorrel)"
      [ "${width}x$height" = 800x600 ] || fail "$what: maximised to ${width}x$height"
      wmctrl -i -r "$wid" -b remove,maximized_vert,maximized_horz
    fi

    xprop -spy -id "$wid" WM_STATE > "$work/states" 2> /dev/null &
    spy=$!
    "$xprobe" take-focus 4 &
    thief=$!
    sleep 1
    used=$(cpu_ticks)
    sleep 1.5
    used=$(($(cpu_ticks) - used))
    echo "$what: away, the program used $used of $((3 * ticks_per_second / 2)) ticks in 1.5 s"
    [ $((used * 20)) -lt $((3 * ticks_per_second)) ] || fail "$what: away, it used $used ticks in 1.5 s (over 10%)"
    wmctrl -i -a "$wid"
    expect_drawing "the focus coming back"
    is_hidden && fail "$what: still minimised after the focus came back"
    expect_placed
    wait "$thief"
    sleep 0.5
    kill "$spy" 2> /dev/null
    wait "$spy" 2> /dev/null
    spy=
    changes=$(awk '/window state:/ { iconic = /Iconic/ ? 1 : 0; if (seen && iconic != last) n++; last = iconic; seen = 1 }
                   END { print n + 0 }' "$work/states")
    echo "$what: the minimised state changed $changes times while the focus was away and back"
    [ "$changes" -le 2 ] || fail "$what: the minimised state changed $changes times"

    xdotool windowminimize "$wid"
    for _ in $(seq 20); do is_hidden && break; sleep 0.1; done
    is_hidden || fail "$what: the manager's minimise did not take"
    sleep 0.5
    wmctrl -i -a "$wid"
    expect_drawing "the manager's restore"
    is_hidden && fail "$what: still minimised after the manager restored it"
    expect_placed

    xdotool key Escape
    end_run
  fi

  # 2. The manager's close while another window has the focus.
  what="opengl=$opengl $mode, closed while away"
  if start_run; then
    "$xprobe" take-focus 6 &
    thief=$!
    sleep 1
    [ "$(xdotool getwindowfocus getwindowname 2> /dev/null)" = "Focus thief" ] ||
      fail "$what: the other window did not take the focus"
    wmctrl -i -c "$wid"
    for _ in $(seq 30); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2> /dev/null && fail "$what: still running 3 s after the close, the other window holding the focus"
    end_run
    kill "$thief" 2> /dev/null
    wait "$thief" 2> /dev/null
  fi
done

if [ "$failures" -eq 0 ]; then echo "$started cases, no failure"; else echo "$started cases, $failures failures"; exit 1; fi
