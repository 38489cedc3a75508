#!/usr/bin/env bash
# The README's command list is the whole of scripts/: every command there is listed, and every
# listed command exists. Helpers that only the commands call live in scripts/lib/ and are not
# listed. Usage: readme_scripts.sh SOURCE_DIR
set -u
root=$1
# The command list is the README's first code block.
listed=$(awk '/^```/ { if (open) exit; open = 1; next } open' "$root/README.md" |
  grep -o '^scripts/[^ ]*' | sort -u)
present=$(cd "$root" && find scripts -mindepth 1 -maxdepth 1 -type f | sort)
failures=0
for script in $present; do
  grep -qx "$script" <<< "$listed" || { echo "FAIL: $script is not in the README's command list"; failures=$((failures + 1)); }
done
for script in $listed; do
  [ -x "$root/$script" ] || { echo "FAIL: the README lists $script, which is not an executable script"; failures=$((failures + 1)); }
done
[ -n "$present" ] || { echo "FAIL: no script found in $root/scripts"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "$(wc -l <<< "$present") commands, each in the README"
