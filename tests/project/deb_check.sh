#!/usr/bin/env bash
# Checks the Debian packages that scripts/package made: their files and dependencies, and that
# quorrel-bench runs from them, unpacked into a folder (as on a machine without dpkg rights) and,
# with --install, installed with apt-get and started from PATH (then removed again).
# Usage: deb_check.sh PACKAGE_DIR [--install]; needs an X display.
set -u
packages=$(cd "$1" && pwd)
install=${2:-}
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
installed=""
cleanup() {
  [ -n "$installed" ] && apt-get remove -y -qq quorrel > /dev/null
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
for entry in ./usr/lib/quorrel/quorrel ./usr/lib/quorrel/quorrel-bench ./usr/lib/quorrel/t1.png \
             ./usr/lib/quorrel/font.tga "./usr/bin/quorrel -> ../lib/quorrel/quorrel" \
             "./usr/bin/quorrel-bench -> ../lib/quorrel/quorrel-bench"; do
  grep -q -F " $entry" <<< "$listing" || fail "quorrel: $entry is not in the package"
done
grep -q -E '\.(h|a|cmake)$' <<< "$listing" && fail "quorrel: holds development files"
if [ -n "$development" ]; then
  dev_listing=$(dpkg -c "$development")
  for entry in include/quorrel/engine/window/KWindow.h cmake/Quorrel/QuorrelConfig.cmake libquorrel_engine.a; do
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

# 3. Unpacked into a folder: quorrel-bench runs through its link and finds its pictures.
run_bench "unpacked" "$work/root/usr/bin/quorrel-bench"

# 4. Installed: apt-get resolves the dependencies and quorrel-bench runs from PATH.
if [ "$install" = --install ]; then
  if dpkg-query -W -f='${Status}' quorrel 2> /dev/null | grep -q 'install ok installed'; then
    fail "quorrel is already installed on this machine: not touched"
  elif apt-get install -y -qq "$runtime" > "$work/apt.log" 2>&1; then
    installed=yes
    [ "$(command -v quorrel-bench)" = /usr/bin/quorrel-bench ] || fail "installed: quorrel-bench is not /usr/bin's"
    run_bench "installed" quorrel-bench
  else
    fail "apt-get install failed: $(tail -n 5 "$work/apt.log")"
  fi
fi

if [ "$failures" -eq 0 ]; then echo "package check passed"; else echo "package check: $failures failures"; exit 1; fi
