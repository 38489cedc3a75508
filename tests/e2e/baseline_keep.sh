#!/usr/bin/env bash
# The CI pattern of quorrel-bench, twice: `--baseline main --save-baseline main
# --fail-on-regression`. A run on a machine made busier (the same run, its processors shared
# with busy loops started beside it) is slower: it fails with status 3 and leaves the baseline
# as it was, saying so; a later run on the machine as it was passes against that same baseline,
# and then replaces it.
# Usage: baseline_keep.sh QUORREL_BENCH
#
# The machine may be shared and noisy (see bench_compare.sh): each claim gets a few attempts.
set -u
bench=$1
work=$(mktemp -d)
hogs=()
stop_hogs() { [ ${#hogs[@]} -gt 0 ] && kill "${hogs[@]}" 2> /dev/null; wait "${hogs[@]}" 2> /dev/null; hogs=(); }
trap 'stop_hogs; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
baseline="$XDG_DATA_HOME/quorrel/baselines/main.json"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

common=(--backend dx --device software --sprites 20000 --frames 60 --warmup 10 --seed 5 --quiet)
# A shared machine can run a third to a half slower for minutes at a time, while the busy loops
# below make the run several times slower: a noise threshold of 100 % tells the two apart.
ci=("${common[@]}" --baseline main --save-baseline main --fail-on-regression --threshold 100)

# The reference.
"$bench" "${common[@]}" --save-baseline main > /dev/null 2> "$work/err.txt" ||
  { fail "the first run failed: $(cat "$work/err.txt")"; exit 1; }
cp "$baseline" "$work/original.json"

# 1. Slower: the same run with three busy loops per processor beside it, in its session (and so
# in its share of the machine under the kernel's session groups).
slower=0
for attempt in 1 2 3; do
  for _ in $(seq $((3 * $(nproc)))); do
    (while :; do :; done) &
    hogs+=($!)
  done
  "$bench" "${ci[@]}" > "$work/slow.txt" 2> "$work/err.txt"
  status=$?
  stop_hogs
  echo "busy machine, attempt $attempt: status $status"
  if [ "$status" = 3 ]; then slower=1; break; fi
  # Not found slower: the baseline was replaced as a passing run should; start again from it.
  cp "$baseline" "$work/original.json"
done
if [ "$slower" = 1 ]; then
  cmp -s "$baseline" "$work/original.json" || fail "the failed run replaced the baseline"
  grep -q "baseline main left as it was: this run failed its comparison" "$work/err.txt" ||
    fail "the failed run did not say the baseline was kept: $(cat "$work/err.txt")"
  [ -z "$(find "$XDG_DATA_HOME/quorrel/baselines" -type f ! -name main.json)" ] ||
    fail "files left beside the baseline: $(ls "$XDG_DATA_HOME/quorrel/baselines")"
else
  fail "the run on a busy machine was never slower: $(cat "$work/slow.txt")"
fi

# 2. The machine as it was: the same command passes against the original, and replaces it.
passed=0
for attempt in 1 2 3 4; do
  "$bench" "${ci[@]}" > "$work/normal.txt" 2> "$work/err.txt"
  status=$?
  echo "machine as it was, attempt $attempt: status $status"
  [ "$status" = 0 ] && { passed=1; break; }
  cmp -s "$baseline" "$work/original.json" || { fail "a failed check replaced the baseline"; break; }
done
if [ "$passed" = 1 ]; then
  grep -q "^A: baseline main$" "$work/normal.txt" && grep -q "^1 compared: .*, 0 slower," "$work/normal.txt" ||
    fail "the passing run was not compared with the baseline: $(cat "$work/normal.txt")"
  cmp -s "$baseline" "$work/original.json" && fail "the passing run did not replace the baseline"
else
  fail "the run on the machine as it was did not pass against the original: $(cat "$work/normal.txt")"
fi

[ "$failures" -eq 0 ] && echo "baselines kept: passed" || { echo "baselines kept: $failures failed"; exit 1; }
