#!/usr/bin/env bash
# Checks the Debian packages that scripts/package made: lintian finds no error or warning, their
# files and dependencies, the menu entry, icon, metainfo and manual pages validate, and
# quorrel-bench runs from them, unpacked into a folder (as on a machine without dpkg rights) and,
# with --install, installed with apt-get and started from PATH, the menu entry's command started
# as an ordinary user, and the manual pages listed by man -k (then removed again).
# Usage: deb_check.sh PACKAGE_DIR [--install]; needs an X display.
set -u
packages=$(cd "$1" && pwd)
install=${2:-}
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
installed=""
granted=""
cleanup() {
  [ -n "$installed" ] && apt-get remove -y -qq quorrel > /dev/null
  [ -n "$granted" ] && xhost -si:localuser:nobody > /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config"

runtime=$(ls "$packages"/quorrel_*.deb 2> /dev/null | head -n 1)
development=$(ls "$packages"/quorrel-dev_*.deb 2> /dev/null | head -n 1)
[ -n "$runtime" ] || { echo "FAIL: no quorrel_*.deb in $packages"; exit 1; }
[ -n "$development" ] || fail "no quorrel-dev_*.deb in $packages"

# 1. The files: the program's folder, the links in bin, and nothing of the engine's development.
listing=$(dpkg -c "$runtime")
desktop_id=$(dpkg-deb -c "$runtime" | grep -o -E 'usr/share/applications/[^ ]+\.desktop$' | head -n 1)
desktop_id=${desktop_id##*/}
desktop_id=${desktop_id%.desktop}
[ -n "$desktop_id" ] || fail "quorrel: no menu entry in usr/share/applications"
for entry in ./usr/lib/quorrel/quorrel ./usr/lib/quorrel/quorrel-bench ./usr/lib/quorrel/t1.png \
             ./usr/lib/quorrel/font.tga "./usr/bin/quorrel -> ../lib/quorrel/quorrel" \
             "./usr/bin/quorrel-bench -> ../lib/quorrel/quorrel-bench" \
             ./usr/share/man/man1/quorrel.1.gz ./usr/share/man/man1/quorrel-bench.1.gz \
             ./usr/share/bash-completion/completions/quorrel-bench ./usr/share/doc/quorrel/copyright \
             ./usr/share/doc/quorrel/changelog.Debian.gz "./usr/share/metainfo/$desktop_id.metainfo.xml"; do
  grep -q -F " $entry" <<< "$listing" || fail "quorrel: $entry is not in the package"
done
grep -q -E '\.(h|a|cmake)$' <<< "$listing" && fail "quorrel: holds development files"
if [ -n "$development" ]; then
  dev_listing=$(dpkg -c "$development")
  for entry in include/quorrel/engine/window/KWindow.h cmake/Quorrel/QuorrelConfig.cmake libquorrel_engine.a \
               doc/quorrel-dev/copyright doc/quorrel-dev/changelog.Debian.gz; do
    grep -q -F "$entry" <<< "$dev_listing" || fail "quorrel-dev: no $entry"
  done
fi

# 2. The dependencies it declares.
depends=$(dpkg-deb -f "$runtime" Depends)
depends_on() { tr ',' '\n' <<< "$depends" | sed 's/^ *//; s/[ (].*//' | grep -q -x -F "$1"; }
for package in libsdl2-2.0-0 libgl1-mesa-dri libdecor-0-plugin-1-cairo libpng16-16 libjpeg62-turbo libopenjp2-7 libc6; do
  depends_on "$package" || fail "quorrel: does not depend on $package ($depends)"
done
# Every library the programs need comes from a package it depends on.
dpkg-deb -x "$runtime" "$work/root"
for program in quorrel quorrel-bench; do
  for library in $(objdump -p "$work/root/usr/lib/quorrel/$program" | awk '/NEEDED/ { print $2 }'); do
    path=$(ldconfig -p | awk -v name="$library" '$1 == name && /x86-64/ { print $NF; exit }')
    owner=$(dpkg -S "$(readlink -f "$path")" 2> /dev/null | head -n 1 | cut -d: -f1)
    [ -z "$owner" ] && owner=$(dpkg -S "$path" 2> /dev/null | head -n 1 | cut -d: -f1)
    depends_on "$owner" || fail "$program needs $library ($owner), not in Depends"
  done
done

# 3. Debian's own checks: lintian (installed when missing) on every package, no error and no
# warning; an override, if ever needed, goes with its reason into the package.
if ! command -v lintian > /dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get install -y -qq --no-install-recommends lintian > /dev/null 2>&1 || fail "lintian could not be installed"
fi
if command -v lintian > /dev/null; then
  debug=$(ls "$packages"/quorrel-dbgsym_*.deb 2> /dev/null | head -n 1)
  [ -n "$debug" ] || fail "no quorrel-dbgsym_*.deb in $packages"
  if ! lintian --allow-root --fail-on error,warning $runtime $development $debug > "$work/lintian" 2>&1; then
    fail "lintian: $(echo; grep -E '^[EW]: ' "$work/lintian" || tail -n 5 "$work/lintian")"
  fi
fi

# 4. The programs are stripped, and their debugging symbols are in quorrel-dbgsym by build ID.
if [ -n "${debug:-}" ]; then
  dpkg-deb -x "$debug" "$work/debug"
  for program in quorrel quorrel-bench; do
    binary="$work/root/usr/lib/quorrel/$program"
    objdump -h "$binary" | grep -q -E ' \.(debug_info|symtab) ' && fail "$program is not stripped"
    id=$(readelf -n "$binary" | awk '/Build ID/ { print $3 }')
    symbols="$work/debug/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
    [ -n "$id" ] && objdump -h "$symbols" 2> /dev/null | grep -q ' \.debug_info ' ||
      fail "$program: no debugging symbols for build ID '$id' in quorrel-dbgsym"
  done
fi

# 5. The menu entry, the software centres' metadata, the icon at each size and the manual pages.
desktop-file-validate "$work/root/usr/share/applications/$desktop_id.desktop" > "$work/desktop" 2>&1 ||
  fail "desktop-file-validate: $(cat "$work/desktop")"
# A reverse-DNS ID needs a domain, which the build has only when it is given a homepage
# (QUORREL_PACKAGE_HOMEPAGE); without one the ID is plain "quorrel" and that one warning is noted
# as information instead.
not_rdns=()
[[ $desktop_id == *.* ]] || not_rdns=(--override=cid-desktopapp-is-not-rdns=info)
appstreamcli validate --no-net "${not_rdns[@]}" "$work/root/usr/share/metainfo/$desktop_id.metainfo.xml" > "$work/metainfo" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/metainfo")"
for size in 16 32 48 128 256; do
  icon="$work/root/usr/share/icons/hicolor/${size}x$size/apps/quorrel.png"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dimensions=$(od -An -tu1 -j16 -N8 "$icon" 2> /dev/null | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [ "$dimensions" = "${size}x$size" ] || fail "icon ${size}x$size: '$dimensions'"
done
grep -q '^Icon=quorrel$' "$work/root/usr/share/applications/$desktop_id.desktop" || fail "the menu entry does not name the icon quorrel"
for page in quorrel quorrel-bench; do
  text=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$work/root/usr/share/man/man1/$page.1.gz" 2> "$work/man")
  grep -q "^NAME" <<< "$text" && [ ! -s "$work/man" ] || fail "man -l $page: $(head -n 3 "$work/man")"
done

run_bench() { # WHAT COMMAND...
  local what=$1
  shift
  if (cd "$work" && "$@" --sprites 100 --frames 10 --warmup 2 --quiet --csv "$work/bench.csv" > "$work/bench.out" 2>&1); then
    grep -q ',100,10,' "$work/bench.csv" || fail "$what: no run of 100 sprites reported"
  else
    fail "$what: quorrel-bench failed: $(cat "$work/bench.out")"
  fi
  rm -f "$work/bench.csv"
}

# 6. Unpacked into a folder: quorrel-bench runs through its link and finds its pictures.
run_bench "unpacked" "$work/root/usr/bin/quorrel-bench"

# run_menu_entry: the installed menu entry's command, started as an ordinary user (nobody, let onto
# the display, when this runs as root) with a home of its own: Quorrel must show its window and
# draw, end on Escape, and write its settings to that user's folder, saying so.
run_menu_entry() {
  local home="$work/home" command user=(env) pid shot
  command=$(sed -n 's/^Exec=//p' "/usr/share/applications/$desktop_id.desktop" | sed 's/ *%[a-zA-Z]//g')
  [ -n "$command" ] || { fail "menu entry: no Exec line"; return; }
  mkdir -p "$home"
  if [ "$(id -u)" = 0 ]; then
    xhost +si:localuser:nobody > /dev/null && granted=yes || { fail "menu entry: nobody cannot be let onto the display"; return; }
    chown nobody "$home"
    chmod 755 "$work"
    user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  fi
  (cd / && env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$DISPLAY" SDL_VIDEODRIVER=x11 \
     "${user[@]}" sh -c "$command" > "$work/menu.out" 2>&1) &
  pid=$!
  for _ in $(seq 100); do
    xdotool search --name '^Quorrel$' > /dev/null 2>&1 && break
    sleep 0.1
  done
  # The share of strongly coloured pixels on the screen: the sprites, not a black or grey screen.
  coloured=0
  for _ in $(seq 50); do
    coloured=$(import -window root png:- 2> /dev/null | convert png:- -colorspace HSL -channel G -separate \
               -threshold 50% -format '%[fx:mean > 0.001 ? 1 : 0]' info: 2> /dev/null)
    [ "$coloured" = 1 ] && break
    sleep 0.2
  done
  [ "$coloured" = 1 ] || fail "menu entry: '$command' drew no sprites ($(head -n 3 "$work/menu.out"))"
  xdotool key Escape
  for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2> /dev/null; then
    pkill -P "$pid"; fail "menu entry: Quorrel did not end on Escape"
  fi
  wait "$pid" || fail "menu entry: Quorrel ended with status $? ($(head -n 3 "$work/menu.out"))"
  [ -s "$home/.config/quorrel/options.ini" ] || fail "menu entry: no settings in the user's folder ($(ls -R "$home"))"
  grep -q "$home/.config/quorrel/options.ini" "$work/menu.out" ||
    fail "menu entry: nothing said about the user's settings file: $(cat "$work/menu.out")"
}

# 7. Installed: apt-get resolves the dependencies and quorrel-bench runs from PATH; the menu
# entry starts Quorrel for an ordinary user, and man -k lists both pages.
if [ "$install" = --install ]; then
  if dpkg-query -W -f='${Status}' quorrel 2> /dev/null | grep -q 'install ok installed'; then
    fail "quorrel is already installed on this machine: not touched"
  elif apt-get install -y -qq "$runtime" > "$work/apt.log" 2>&1; then
    installed=yes
    [ "$(command -v quorrel-bench)" = /usr/bin/quorrel-bench ] || fail "installed: quorrel-bench is not /usr/bin's"
    run_bench "installed" quorrel-bench
    run_menu_entry
    listed=$(man -k quorrel 2> /dev/null)
    for page in quorrel quorrel-bench; do
      grep -q "^$page (1)" <<< "$listed" || fail "man -k quorrel does not list $page: $listed"
    done
  else
    fail "apt-get install failed: $(tail -n 5 "$work/apt.log")"
  fi
fi

if [ "$failures" -eq 0 ]; then echo "package check passed"; else echo "package check: $failures failures"; exit 1; fi
