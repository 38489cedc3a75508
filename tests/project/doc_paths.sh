#!/usr/bin/env bash
# Every file or folder that a contributor page names exists, so that the guide leads somewhere.
# A name is anything in backticks holding a slash (paths are from the repository's root; a
# leading ../ reaches beside it, as the shared design page is; a * must match a file). Usage: doc_paths.sh SOURCE_DIR [PAGE...]
set -u
root=$1
shift
[ $# -gt 0 ] || set -- docs/architecture.md
failures=0
checked=0
for page in "$@"; do
  if [ ! -f "$root/$page" ]; then
    echo "FAIL: $page is missing"
    failures=$((failures + 1))
    continue
  fi
  while read -r name; do
    checked=$((checked + 1))
    compgen -G "$root/$name" > /dev/null || { echo "FAIL: $page names $name, which does not exist"; failures=$((failures + 1)); }
  done < <(grep -o '`[^` ]*/[^` ]*`' "$root/$page" | tr -d '`' | sort -u)
done
[ "$checked" -gt 0 ] || { echo "FAIL: no path found in $*"; exit 1; }
if [ "$failures" -eq 0 ]; then echo "$checked paths, all there"; else exit 1; fi
