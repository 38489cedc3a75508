# Shared by the end-to-end scripts, which set: program (the executable to start), game (its
# folder, where options.ini lives), work (a scratch folder), xprobe (the X probe) and failures;
# prepare_game sets program and game for most of them.

# prepare_game: the program (quorrel) copied into $work/game/Release, a build folder named Release
# being cut off the program's folder, with the pictures (from assets) in $work/game.
prepare_game() {
  game="$work/game"
  mkdir -p "$game/Release"
  cp "$quorrel" "$game/Release/quorrel"
  program="$game/Release/quorrel"
  cp "$assets/t1.png" "$assets/font.tga" "$game/"
}

# read_screen: the X screen's size as WIDTHxHEIGHT in screen, and in screen_width and screen_height.
read_screen() {
  screen=$(xdpyinfo | awk '/dimensions:/ { print $2 }')
  screen_width=${screen%x*}
  screen_height=${screen#*x}
}

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The user's settings folder is the run's own: a copy of the user's elsewhere is never read.
export XDG_CONFIG_HOME="$work/config"

# launch: starts the program as it stands, counting the runs in started. A test that sets
# as_user (an array, e.g. (setpriv --reuid=nobody ...)) runs it through that prefix.
started=0
as_user=()
launch() {
  started=$((started + 1))
  "${as_user[@]}" "$program" > "$work/stdout" 2> "$work/stderr" &
  pid=$!
}

# start SETTINGS: starts the program with the settings file's content (none when "-" or empty).
start() {
  rm -f "$game/options.ini"
  [ "${1:--}" != - ] && printf '%b' "$1" > "$game/options.ini"
  launch
}

# wait_for_window TITLE [SECONDS]: prints the window's geometry once it is shown; fails when the
# program ends first or after SECONDS (10 by default).
wait_for_window() {
  for _ in $(seq $((${2:-10} * 10))); do
    if geometry=$("$xprobe" geometry "$1" 2>/dev/null); then echo "$geometry"; return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# finish: waits for the program to end (at most 20 s) and sets status to its exit status.
finish() {
  for _ in $(seq 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      return
    fi
    sleep 0.1
  done
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  status="hung"
}

# expect_settings CONTENT WHAT: options.ini holds exactly CONTENT, its last line ended.
expect_settings() {
  local expected actual
  expected=$(printf '%b' "$1")
  actual=$(cat "$game/options.ini" 2>/dev/null)
  [ "$actual" = "$expected" ] && [ "$(tail -c 1 "$game/options.ini" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "$2: options.ini is '$actual', expected '$expected'"
}

# listing: every entry of the program's folder but the settings file (a directory of that name
# is listed with its content), with type, mode, size, modification time and, for files, a
# checksum: two listings differ when the program created, removed or changed anything.
listing() {
  (cd "$game" && find . -mindepth 1 ! -path ./options.ini -printf '%p %y %m %s %T@\n' | sort &&
    find . -type f ! -path ./options.ini -exec md5sum {} + | sort)
}

# expect_no_crash WHAT: the run ended by itself (no signal, not hung) and left no sanitizer report.
expect_no_crash() {
  case "$status" in
    hung) fail "$1: did not end" ;;
    *) [ "$status" -lt 128 ] || fail "$1: killed by signal $((status - 128))" ;;
  esac
  if grep -q -E 'Sanitizer|runtime error' "$work/stderr"; then
    fail "$1: sanitizer report: $(grep -m 3 -E 'Sanitizer|runtime error' "$work/stderr")"
  fi
}

# colourful_pixels TITLE [X Y W H]: how many pixels of the window (or of that part of it) show
# colour, once a drawn frame is there: waits up to 30 s for one, as a loaded machine may be slow
# over the first frame (the sanitizer build is). 0 when none came.
colourful_pixels() {
  local colourful=0 i
  for ((i = 0; i < 300; i++)); do
    read -r _ colourful _ _ <<< "$("$xprobe" colours "$@")"
    [ "${colourful:-0}" -gt 0 ] && break
    sleep 0.1
  done
  echo "${colourful:-0}"
}

# The Windows program's files (scripts/windows-package).

# unpack_windows_package PACKAGE: the zip (or a folder of its files) unpacked into $work/game, as
# a user does; sets program (quorrel.exe) and game (its folder). Fails when a file is missing.
unpack_windows_package() {
  game="$work/game"
  mkdir -p "$game"
  if [ -d "$1" ]; then
    cp -r "$1"/. "$game/"
  else
    (cd "$game" && cmake -E tar xf "$1") || { echo "FAIL: cannot unpack $1"; return 1; }
  fi
  program=$(find "$game" -name quorrel.exe | head -n 1)
  [ -n "$program" ] || { echo "FAIL: no quorrel.exe in $1"; return 1; }
  game=$(dirname "$program")
  for file in t1.png font.tga; do
    [ -f "$game/$file" ] || { echo "FAIL: $file is not beside quorrel.exe in $1"; return 1; }
  done
}

# windows_settings FULLSCREEN OPENGL: the settings file as the program writes it on Windows.
windows_settings() { printf '[options]\r\nfullscreen=%d\r\nopengl=%d\r\n' "$1" "$2"; }
