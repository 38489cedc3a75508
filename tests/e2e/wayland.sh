#!/usr/bin/env bash
# The real program on a Wayland desktop: sway of its own, headless on its pixman renderer, one back
# end natively (SDL's Wayland driver) or through XWayland (SDL's X11 driver). Four runs:
#   1. full screen, no keyboard on the desktop (so never the focus): the compositor's full screen,
#      the picture drawing, centred on black; a termination signal ends it;
#   2. windowed, no keyboard: an 800 x 600 window the compositor floats, drawing; the
#      compositor's close ends it;
#   3. windowed and 4. full screen, with a keyboard: Right five times and S show the count 2500,
#      Escape ends it; in 3 the compositor first makes the window full screen itself, and the
#      picture shows centred on black.
# Every run ends with status 0 and the settings written. sway refuses to run as root: as root
# the test runs it, and the programs, as a system user of its own (made when missing).
# Usage: wayland.sh QUORREL SHOTPROBE ASSETS_DIR OPENGL DRIVER
#   OPENGL: 1 for OpenGL, 0 for DirectX; DRIVER: wayland (native) or x11 (XWayland)
set -u
quorrel=$1
shotprobe=$2
assets=$3
opengl=$4
driver=$5
work=$(mktemp -d)
chmod 755 "$work"
compositor=
keyboard=
cleanup() {
  [ -n "$keyboard" ] && kill "$keyboard" 2> /dev/null
  [ -n "$compositor" ] && kill "$compositor" 2> /dev/null && wait "$compositor" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0

. "$(dirname "$0")/lib.sh"
prepare_game

for tool in sway swaymsg wtype grim jq; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (scripts/lib/install-deps installs it)"; exit 1; }
done

# The desktop's user: this one, or a system user of the test's own when this one is root.
as_user=()
if [ "$(id -u)" = 0 ]; then
  user=quorrel-wayland
  id "$user" > /dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ||
    { echo "FAIL: cannot make the user $user"; exit 1; }
  as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)
  chown -R "$user:" "$work"
fi
# The settings file as the desktop's user left it: the program replaces only a file it may write.
start_as_user() {
  rm -f "$game/options.ini"
  "${as_user[@]}" sh -c 'printf "%b" "$1" > "$2"' - "$1" "$game/options.ini"
  launch
}
runtime="$work/runtime"
"${as_user[@]}" mkdir -m 700 "$runtime"

cat > "$work/sway.config" << 'EOF'
output HEADLESS-1 resolution 1024x768 position 0 0
xwayland enable
EOF
screen_width=1024
screen_height=768
# Where the 800 x 600 picture starts on the screen in full screen.
left=$(((screen_width - 800) / 2))
top=$(((screen_height - 600) / 2))

# The desktop's own environment, for sway and every client of it: no X display of the machine's
# (CI runs under Xvfb) and no session bus; the sanitizers' settings of a sanitizer build pass on.
desktop_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$runtime"
  XDG_CONFIG_HOME="$XDG_CONFIG_HOME" ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}"
  LSAN_OPTIONS="${LSAN_OPTIONS:-}")
"${as_user[@]}" "${desktop_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway --config "$work/sway.config" > "$work/sway.log" 2>&1 &
compositor=$!
socket=
display=
for _ in $(seq 100); do
  socket=$(ls "$runtime" 2> /dev/null | grep -m 1 '^sway-ipc\.')
  display=$(ls "$runtime" 2> /dev/null | grep -m 1 '^wayland-[0-9]*$')
  [ -n "$socket" ] && [ -n "$display" ] && break
  sleep 0.1
done
[ -n "$socket" ] && [ -n "$display" ] || { echo "FAIL: sway did not start ($(tail -n 5 "$work/sway.log"))"; exit 1; }
client=("${as_user[@]}" "${desktop_env[@]}" WAYLAND_DISPLAY="$display" SWAYSOCK="$runtime/$socket")
swaymsg() { "${client[@]}" swaymsg "$@"; }

# The program's video driver: natively SDL's Wayland one, with no X display to go to; through
# XWayland the X display that sway started (it tells its children). shell_wanted: how the
# compositor then sees the window.
if [ "$driver" = wayland ]; then
  as_user=("${client[@]}" SDL_VIDEODRIVER=wayland)
  shell_wanted=xdg_shell
else
  shell_wanted=xwayland
  swaymsg "exec echo \$DISPLAY > $work/display" > /dev/null
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "FAIL: sway started no XWayland"; exit 1; }
  as_user=("${client[@]}" SDL_VIDEODRIVER=x11 DISPLAY="$(cat "$work/display")")
fi

# window: "type x y width height fullscreen shell" of the program's window titled Quorrel in the
# compositor's tree (x y width height: its client area on the screen); empty while there is none.
window() {
  swaymsg -t get_tree 2> /dev/null | jq -r --argjson pid "$pid" '.. | objects | select(.name? == "Quorrel" and .pid? == $pid)
    | "\(.type) \(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y) \(.window_rect.width) \(.window_rect.height) \(.fullscreen_mode) \(.shell)"' |
    head -n 1
}

# wait_for_placed: waits up to 10 s for the window in the compositor's tree, placed (the same in
# two looks in a row: a new window may still get its title bar), and sets type, x, y, width,
# height, fullscreen and shell; fails when none comes.
wait_for_placed() {
  local found= last=
  for _ in $(seq 50); do
    found=$(window)
    [ -n "$found" ] && [ "$found" = "$last" ] && break
    last=$found
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.2
  done
  [ -n "$found" ] || { fail "$what: no window in the compositor's tree ($(tail -n 3 "$work/stderr"))"; return 1; }
  read -r type x y width height fullscreen shell <<< "$found"
  echo "$what: $found"
  [ "$shell" = "$shell_wanted" ] || fail "$what: the window came through $shell, not $shell_wanted"
}

# shot N: screenshot N of the whole output.
shot() { "${client[@]}" grim -t ppm - > "$work/shot$1.ppm"; }

# expect_drawing X Y: within ten pairs of screenshots the 800 x 600 picture at (X, Y) shows sprites and changes.
expect_drawing() {
  local colourful=0
  for _ in $(seq 10); do
    shot 1
    shot 2
    read -r colourful _ <<< "$("$shotprobe" colours "$work/shot2.ppm" "$1" "$2" 800 600)"
    [ "${colourful:-0}" -gt 1000 ] && ! cmp -s "$work/shot1.ppm" "$work/shot2.ppm" && return 0
  done
  fail "$what: the picture at $1 $2 shows no moving sprites ($colourful coloured pixels)"
}

# expect_full_screen: the compositor's full screen over the output, the picture centred on black.
expect_full_screen() {
  [ "$fullscreen $x $y ${width}x$height" = "1 0 0 ${screen_width}x$screen_height" ] ||
    fail "$what: not the compositor's full screen (full screen $fullscreen, $x $y ${width}x$height)"
  expect_drawing "$left" "$top"
  local black
  read -r _ black <<< "$("$shotprobe" colours "$work/shot2.ppm" 0 0 "$screen_width" "$top")"
  [ "${black:-0}" = $((screen_width * top)) ] || fail "$what: the strip above the picture is not black"
  read -r _ black <<< "$("$shotprobe" colours "$work/shot2.ppm" 0 "$top" "$left" 600)"
  [ "${black:-0}" = $((left * 600)) ] || fail "$what: the strip left of the picture is not black"
}

# expect_windowed: an 800 x 600 window that the compositor floats rather than tiles.
expect_windowed() {
  [ "$fullscreen ${width}x$height" = "0 800x600" ] ||
    fail "$what: the window is ${width}x$height (full screen $fullscreen), not 800x600"
  [ "$type" = floating_con ] || fail "$what: the compositor tiled the window ($type)"
  expect_drawing "$x" "$y"
}

# expect_count X Y: Right five times and S show the count 2500 at (10, 30) of the picture at (X, Y),
# within ten pairs of screenshots (only pixels white in both count).
expect_count() {
  local key
  for key in Right Right Right Right Right s; do press "$key"; done
  local count=
  for _ in $(seq 10); do
    shot 1
    shot 2
    count=$("$shotprobe" digits "$game/font.tga" $(($1 + 10)) $(($2 + 30)) "$work"/shot[12].ppm)
    [ "$count" = 2500 ] && return 0
  done
  fail "$what: the count overlay shows '$count', not 2500"
}

# end_run: the program ends by itself within 20 s, with status 0 and its settings written.
end_run() {
  finish
  expect_no_crash "$what"
  [ "$status" = 0 ] || fail "$what: ended with status $status ($(tail -n 3 "$work/stderr"))"
  expect_settings "$1" "$what"
}

settings() { echo "[options]\nfullscreen=$1\nopengl=$opengl\n"; }

# 1 and 2: no keyboard on the desktop yet, so the window never gets the focus.
what="$driver opengl=$opengl full screen, no keyboard"
start_as_user "$(settings 1)"
if wait_for_placed; then
  expect_full_screen
  kill -TERM "$pid"
fi
end_run "$(settings 1)"

what="$driver opengl=$opengl windowed, no keyboard"
start_as_user "$(settings 0)"
if wait_for_placed; then
  expect_windowed
  swaymsg '[title="^Quorrel$"] kill' > /dev/null
fi
end_run "$(settings 0)"

# The keys the test types. wtype gives each keyboard a key map of the keys its command names, in
# order, and each wtype that types adds a keyboard for a moment, whose map the seat then sends.
# XWayland's clients read a changed map late, after the seat went back to the previous keyboard:
# so every keyboard here has the same map, these keys in this order (a key before the one
# typed is named by releasing it, which does nothing).
keys=(Right s Escape)

# press KEY: types one of the keys.
press() {
  local named=()
  for key in "${keys[@]}"; do
    [ "$key" = "$1" ] && break
    named+=(-p "$key")
  done
  "${client[@]}" wtype "${named[@]}" -k "$1"
}

# start_with_keyboard SETTINGS: starts the program once a virtual keyboard of its own is on the
# desktop, held until the run ends (it is killed long before its pause ends and it would type).
# SDL 2.26 fails on a first keyboard that appears after it started, and on a keyboard without a
# key map: the seat's keyboard must be a live one that has its map, not what is left after
# another wtype went.
start_with_keyboard() {
  "${client[@]}" wtype -s 600000 -k Right -k s -k Escape &
  keyboard=$!
  for _ in $(seq 50); do swaymsg -t get_inputs 2> /dev/null | grep -q '"type": "keyboard"' && break; sleep 0.1; done
  start_as_user "$1"
}

# end_keyboard_run SETTINGS: end_run, then the keyboard goes.
end_keyboard_run() {
  end_run "$1"
  kill "$keyboard" 2> /dev/null
  wait "$keyboard" 2> /dev/null
  keyboard=
}

# 3 and 4: with a keyboard.
what="$driver opengl=$opengl windowed"
start_with_keyboard "$(settings 0)"
if wait_for_placed; then
  expect_windowed
  expect_count "$x" "$y"
  # The compositor's own full screen on the windowed program: the picture centred on black.
  what="$driver opengl=$opengl windowed, made full screen by the compositor"
  swaymsg "[pid=$pid] fullscreen enable" > /dev/null
  sleep 0.5
  wait_for_placed && expect_full_screen
  press Escape
fi
end_keyboard_run "$(settings 0)"

what="$driver opengl=$opengl full screen"
start_with_keyboard "$(settings 1)"
if wait_for_placed; then
  expect_full_screen
  expect_count "$left" "$top"
  press Escape
fi
end_keyboard_run "$(settings 1)"

if [ "$failures" -eq 0 ]; then echo "$started cases, no failure"; else echo "$started cases, $failures failures"; exit 1; fi
