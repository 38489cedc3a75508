#!/usr/bin/env bash
# Packs PNG pictures into one Windows icon file, each kept as a PNG (which an .ico may hold
# since Windows Vista), smallest first:
#   make-ico.sh OUTPUT.ico PICTURE.png...
# Fails, writing nothing, when a picture is not a PNG or is larger than 256 pixels a side.
set -euo pipefail
output=$1
shift
[ $# -gt 0 ] || { echo "make-ico.sh: no pictures for $output" >&2; exit 1; }

# bytes N: N as the little-endian bytes of printf (\xHH each); width WIDTH in bytes.
bytes() {
  local value=$1 count=$2 out="" i
  for ((i = 0; i < count; i++)); do
    out+=$(printf '\\x%02x' $((value & 255)))
    value=$((value >> 8))
  done
  printf '%s' "$out"
}
# big_endian FILE OFFSET: the 4-byte big-endian number at OFFSET of FILE.
big_endian() { od -An -tu1 -j "$2" -N 4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }

# The pictures sorted by width, each checked: the PNG signature and an IHDR chunk first.
declare -a sorted=()
while read -r _ picture; do sorted+=("$picture"); done < <(
  for picture in "$@"; do
    signature=$(od -An -tx1 -N 16 "$picture" | tr -d ' \n')
    if [ "$signature" != 89504e470d0a1a0a0000000d49484452 ]; then
      echo "make-ico.sh: $picture is not a PNG" >&2
      echo "0 -"
      continue
    fi
    echo "$(big_endian "$picture" 16) $picture"
  done | sort -n)
for picture in "${sorted[@]}"; do [ "$picture" != - ] || exit 1; done

header=$(bytes 0 2)$(bytes 1 2)$(bytes ${#sorted[@]} 2)
offset=$((6 + 16 * ${#sorted[@]}))
for picture in "${sorted[@]}"; do
  width=$(big_endian "$picture" 16) height=$(big_endian "$picture" 20)
  if [ "$width" -lt 1 ] || [ "$width" -gt 256 ] || [ "$height" -lt 1 ] || [ "$height" -gt 256 ]; then
    echo "make-ico.sh: $picture is ${width}x$height; an icon is 1 to 256 pixels a side" >&2
    exit 1
  fi
  size=$(stat -c %s "$picture")
  # 256 is written as 0; 32 bits per pixel, no palette.
  header+=$(bytes $((width & 255)) 1)$(bytes $((height & 255)) 1)$(bytes 0 1)$(bytes 0 1)
  header+=$(bytes 1 2)$(bytes 32 2)$(bytes "$size" 4)$(bytes "$offset" 4)
  offset=$((offset + size))
done

temporary="$output.partial"
{ printf "$header"; cat "${sorted[@]}"; } > "$temporary"
mv "$temporary" "$output"
