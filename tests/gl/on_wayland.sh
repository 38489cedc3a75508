#!/usr/bin/env bash
# Runs a test program natively on a Wayland desktop: a headless sway of its own (pixman
# renderer, no XWayland), SDL on its Wayland driver. sway refuses to run as root: as root the
# desktop and the program run as the system user the Wayland end-to-end test uses (made when
# missing).
# Usage: on_wayland.sh PROGRAM [ARGUMENTS...]
set -u
command -v sway > /dev/null || { echo "FAIL: sway is not installed (scripts/lib/install-deps installs it)"; exit 1; }
work=$(mktemp -d)
chmod 755 "$work"
compositor=
cleanup() {
  [ -n "$compositor" ] && kill "$compositor" 2> /dev/null && wait "$compositor" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

as_user=()
if [ "$(id -u)" = 0 ]; then
  user=quorrel-wayland
  id "$user" > /dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ||
    { echo "FAIL: cannot make the user $user"; exit 1; }
  as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)
  chown -R "$user:" "$work"
fi
runtime="$work/runtime"
"${as_user[@]}" mkdir -m 700 "$runtime"
printf 'output HEADLESS-1 resolution 1024x768 position 0 0\nxwayland disable\n' > "$work/sway.config"

# No X display of the machine's and no session bus; a sanitizer build's settings pass on.
desktop_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$runtime"
  ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}")
"${as_user[@]}" "${desktop_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway --config "$work/sway.config" > "$work/sway.log" 2>&1 &
compositor=$!
display=
for _ in $(seq 100); do
  display=$(ls "$runtime" 2> /dev/null | grep -m 1 '^wayland-[0-9]*$')
  [ -n "$display" ] && break
  sleep 0.1
done
[ -n "$display" ] || { echo "FAIL: sway did not start ($(tail -n 5 "$work/sway.log"))"; exit 1; }
"${as_user[@]}" "${desktop_env[@]}" WAYLAND_DISPLAY="$display" SDL_VIDEODRIVER=wayland "$@"
