#!/usr/bin/env bash
# quorrel.exe's icon as the Windows build packs it (app/windows/make-ico.sh): every picture of
# assets/icons, given in any order, in one .ico that ImageMagick reads back smallest first, each
# picture's bytes kept as they are. A file that is not a PNG, or a picture too large for an icon,
# fails the pack and leaves no file behind.
# Usage: icon_pack.sh SOURCE_DIR
set -u
source_dir=$1
pack=$source_dir/app/windows/make-ico.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

pictures=("$source_dir"/assets/icons/*.png)
[ -f "${pictures[0]}" ] || { echo "FAIL: no pictures in assets/icons"; exit 1; }
# Largest first on the command line, to see the pack sort them.
mapfile -t given < <(ls -S "${pictures[@]}")
if bash "$pack" "$work/quorrel.ico" "${given[@]}"; then
  expected=$(for p in "${pictures[@]}"; do identify -format '%w\n' "$p"; done | sort -n | tr '\n' ' ')
  read_back=$(identify -format '%w ' "$work/quorrel.ico" 2>&1)
  [ "$read_back" = "$expected" ] || fail "the icon holds sizes '$read_back', expected '$expected'"
  size=6
  for p in "${pictures[@]}"; do size=$((size + 16 + $(stat -c %s "$p"))); done
  [ "$(stat -c %s "$work/quorrel.ico")" = "$size" ] || fail "the icon is $(stat -c %s "$work/quorrel.ico") bytes, not $size"
  smallest=$(for p in "${pictures[@]}"; do echo "$(identify -format '%w' "$p") $p"; done | sort -n | head -n 1 | cut -d' ' -f2-)
  offset=$(od -An -tu4 -j 18 -N 4 "$work/quorrel.ico" | tr -d ' ')
  cmp -s <(tail -c +$((offset + 1)) "$work/quorrel.ico" | head -c "$(stat -c %s "$smallest")") "$smallest" ||
    fail "the first picture in the icon is not $smallest byte for byte"
else
  fail "the pack of assets/icons failed"
fi

# Bad input: nothing written.
echo "not a picture" > "$work/text.png"
convert -size 300x20 xc:red "$work/wide.png"
for bad in text.png wide.png; do
  rm -f "$work/bad.ico"
  bash "$pack" "$work/bad.ico" "${pictures[0]}" "$work/$bad" 2> "$work/err" && fail "$bad: the pack succeeded"
  [ -s "$work/err" ] || fail "$bad: no reason given"
  [ -e "$work/bad.ico" ] || [ -e "$work/bad.ico.partial" ] && fail "$bad: a file was left behind"
done

if [ "$failures" -eq 0 ]; then echo "icon pack: no failure"; else exit 1; fi
