#!/usr/bin/env bash
# Quorrel as its users get it: installed into a staging prefix, the example game built on its own
# against that install (and against the build tree), and the installed programs run on the X
# display: quorrel-bench and quorrel through their links in bin, the game driven by keys.
# Usage: install_check.sh BUILD_DIR SOURCE_DIR XPROBE BUILD_TYPE SANITIZE(ON|OFF)
set -u
build=$1
source=$2
xprobe=$3
build_type=${4:-Release}
sanitize=${5:-OFF}
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

prefix="$work/prefix"
program_dir="$prefix/lib/quorrel"
# The runs leave no settings in the user's own folder.
export XDG_CONFIG_HOME="$work/config"

# 1. The layout: the program's folder with its pictures, relative links in bin, and of the
# headers exactly the public ones.
if ! cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
  fail "cmake --install failed: $(tail -n 5 "$work/install.log")"
fi
for file in quorrel quorrel-bench t1.png font.tga; do
  [ -f "$program_dir/$file" ] || fail "layout: lib/quorrel/$file is missing"
done
for program in quorrel quorrel-bench; do
  link=$(readlink "$prefix/bin/$program")
  [ "$link" = "../lib/quorrel/$program" ] || fail "layout: bin/$program links to '$link'"
done
expected_headers='app/BitmapFont.h
engine/core/Clock.h
engine/core/KList.h
engine/core/KObjectBase.h
engine/core/KObjectListable.h
engine/core/KResource.h
engine/graphic/KGraphic.h
engine/window/KEvent.h
engine/window/KWindow.h
platform/shared/Types.h'
headers=$(cd "$prefix/include/quorrel" 2> /dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$headers" = "$expected_headers" ] || fail "headers: installed $(echo $headers), expected $(echo $expected_headers)"
# Each public header stands alone on the installed headers: whatever it includes was installed.
for header in $headers; do
  echo "#include \"$header\"" | c++ -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I "$prefix/include/quorrel" \
    -x c++ - > "$work/header.log" 2>&1 || fail "header $header does not compile alone: $(head -n 3 "$work/header.log")"
done

# 2. The example game out of the tree, once on the installed package and once on the build tree.
flags=()
if [ "$sanitize" = ON ]; then
  # The engine's libraries were built with the sanitizers; a game linking them needs their runtime.
  flags=(-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
fi
build_game() { # FOLDER PACKAGE-ARGUMENT
  cmake -S "$source/examples/catch" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$2" "${flags[@]}" \
    > "$1.log" 2>&1 && cmake --build "$1" >> "$1.log" 2>&1
}
build_game "$work/catch" -DCMAKE_PREFIX_PATH="$prefix" || fail "the game does not build on the install: $(tail -n 15 "$work/catch.log")"
grep -q -e "-I$source" -e "-isystem $source" "$work/catch/build.ninja" 2> /dev/null &&
  fail "the game built on the install sees the source folder's headers"
build_game "$work/catch-tree" -DQuorrel_DIR="$build" || fail "the game does not build on the build tree: $(tail -n 15 "$work/catch-tree.log")"
[ -x "$work/catch-tree/quorrel-catch" ] || fail "the game on the build tree: no executable"

# 3. quorrel-bench from the install, started through its link in bin from elsewhere.
(cd "$work" && "$prefix/bin/quorrel-bench" --sprites 100 --frames 10 --warmup 2 --quiet --csv "$work/bench.csv" \
  > "$work/bench.out" 2> "$work/bench.err")
status=$?
[ "$status" = 0 ] || fail "quorrel-bench ended with status $status: $(cat "$work/bench.err")"
grep -q ',100,10,' "$work/bench.csv" 2> /dev/null || fail "quorrel-bench reported no run of 100 sprites: $(cat "$work/bench.csv" 2> /dev/null)"

# 4. quorrel through a link to its link: it finds its pictures, draws, and keeps its settings in
# its own folder, the link's target.
mkdir "$work/elsewhere"
ln -s "$prefix/bin/quorrel" "$work/elsewhere/quorrel"
printf '[options]\nfullscreen=0\nopengl=0\n' > "$program_dir/options.ini"
(cd "$work" && exec "$work/elsewhere/quorrel" > "$work/quorrel.out" 2>&1) &
pid=$!
if geometry=$(for _ in $(seq 100); do "$xprobe" geometry Quorrel 2> /dev/null && break; sleep 0.1; done) && [ -n "$geometry" ]; then
  colourful=0
  for _ in $(seq 100); do
    read -r _ colourful _ _ <<< "$("$xprobe" colours Quorrel)"
    [ "${colourful:-0}" -gt 0 ] && break
    sleep 0.1
  done
  [ "${colourful:-0}" -gt 0 ] || fail "quorrel through links: no sprite drawn"
  xdotool key Escape
else
  fail "quorrel through links: no window ($(cat "$work/quorrel.out"))"
fi
# wait_for PID: sets status to its exit status, or to "hung" after 30 s.
wait_for() {
  for _ in $(seq 300); do
    if ! kill -0 "$1" 2> /dev/null; then
      wait "$1"
      status=$?
      return
    fi
    sleep 0.1
  done
  kill -9 "$1"
  status=hung
}
wait_for "$pid"
pid=""
[ "$status" = 0 ] || fail "quorrel through links ended with $status: $(cat "$work/quorrel.out")"
[ "$(cat "$program_dir/options.ini")" = "$(printf '[options]\nfullscreen=0\nopengl=0')" ] ||
  fail "quorrel through links: settings not written back to its folder"
[ ! -e "$work/elsewhere/options.ini" ] && [ ! -e "$prefix/bin/options.ini" ] && [ ! -e "$work/options.ini" ] ||
  fail "quorrel through links: settings written beside a link or in the working directory"

# 5. The game, built on the install, played by keys: Right held moves the basket from the middle
# (368) to the right; Escape ends it with status 0.
(cd "$work" && exec "$work/catch/quorrel-catch" > "$work/catch.out" 2>&1) &
pid=$!
if xdotool search --sync --onlyvisible --name '^Catch$' > /dev/null 2>&1; then
  sleep 1
  xdotool keydown Right
  sleep 1
  xdotool keyup Right
  sleep 0.3
  xdotool key Escape
else
  fail "the game opened no window"
fi
wait_for "$pid"
pid=""
[ "$status" = 0 ] || fail "the game ended with $status: $(cat "$work/catch.out")"
basket=$(sed -n 's/.*basket at \([0-9]*\).*/\1/p' "$work/catch.out")
[ "${basket:-0}" -gt 368 ] || fail "the game: the basket did not move right ($(cat "$work/catch.out"))"

if [ "$failures" -eq 0 ]; then echo "install check passed"; else echo "install check: $failures failures"; exit 1; fi
