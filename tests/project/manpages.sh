#!/usr/bin/env bash
# The manual pages the build made (BUILD/man) render without groff's warnings, and the page of
# quorrel-bench names every option its --help lists; a page made without one of them is caught.
# Usage: manpages.sh BUILD_DIR QUORREL_BENCH SOURCE_DIR
set -u
build=$1
bench=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# render PAGE: the page as man shows it, a paragraph a line, hyphens kept whole; groff's
# warnings go to $work/warnings.
render() { MANWIDTH=1000 man --warnings -E UTF-8 -l "$1" 2> "$work/warnings" | sed 's/\xe2\x80\x90/-/g'; }

# missing_options TEXT: the options of quorrel-bench --help that have no entry of their own in
# the OPTIONS section of the rendered page TEXT (an entry's tag starts at the section's indent;
# mentions elsewhere, in the synopsis or the prose, do not count).
help_options=$("$bench" --help | grep -o -E -- '--[a-z0-9-]+' | sort -u)
missing_options() {
  local entries option
  entries=$(awk '/^[A-Z]/ { inside = ($0 == "OPTIONS") } inside && /^       -/' <<< "$1" |
            grep -o -E -- '--[a-z0-9-]+' | sort -u)
  for option in $help_options; do
    grep -q -x -F -e "$option" <<< "$entries" || echo "$option"
  done
}

# 1. Both pages render, with their sections, and groff says nothing about them.
declare -A text
for page in quorrel quorrel-bench; do
  file="$build/man/$page.1.gz"
  [ -s "$file" ] || { fail "$page: no page at $file"; continue; }
  text[$page]=$(render "$file")
  [ -s "$work/warnings" ] && fail "$page: groff warns: $(head -n 3 "$work/warnings")"
  for heading in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
    grep -q "^$heading" <<< "${text[$page]}" || fail "$page: no $heading section"
  done
done
grep -q "^OPTIONS" <<< "${text[quorrel-bench]}" || fail "quorrel-bench: no OPTIONS section"
# The README's sections are in them: the keys of quorrel, the comparisons of quorrel-bench.
grep -q "^KEYS" <<< "${text[quorrel]}" || fail "quorrel: no KEYS section"
grep -q "Escape" <<< "${text[quorrel]}" || fail "quorrel: the Escape key is not described"
grep -q "bootstrap over the frames" <<< "${text[quorrel-bench]}" ||
  fail "quorrel-bench: the README's comparison section is not in the page"

# 2. Every option of --help is on the installed page.
missing=$(missing_options "${text[quorrel-bench]}")
[ -z "$missing" ] || fail "quorrel-bench's page lacks: $missing"

# 3. The check itself: a page made from a --help that lost its --threshold line is caught.
printf '#!/bin/sh\n"%s" --help | grep -v -e "^  --threshold"\n' "$bench" > "$work/shorter-help"
chmod +x "$work/shorter-help"
if bash "$source/packaging/make_manpage.sh" "$work/short.1" quorrel-bench "$work/shorter-help" "$source/README.md" 0; then
  missing=$(missing_options "$(render "$work/short.1")")
  [ "$missing" = "--threshold" ] || fail "a page without --threshold's entry went unnoticed: '$missing'"
else
  fail "make_manpage.sh failed on a shorter --help"
fi

# 4. A program that cannot be run leaves no page behind and fails.
if bash "$source/packaging/make_manpage.sh" "$work/none.1" quorrel-bench "$work/absent" "$source/README.md" 0 2> /dev/null; then
  fail "make_manpage.sh succeeded without a program"
fi
[ -e "$work/none.1" ] && fail "make_manpage.sh left a page without a program"

if [ "$failures" -eq 0 ]; then echo "manual pages: no failure"; else echo "manual pages: $failures failures"; exit 1; fi
