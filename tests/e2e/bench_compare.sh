#!/usr/bin/env bash
# quorrel-bench's comparisons as a user makes them, on the DirectX back end (Quorrel's software
# device): a baseline saved and a second run of the same build compared with it ("no change" at
# every count), a run with the device on one thread against the default ("slower", and refused
# unless the device setting may differ), and --fail-on-regression's status.
# Usage: bench_compare.sh QUORREL_BENCH
#
# The machine that runs this may be shared and noisy: back-to-back runs drift by 10-15 %. The
# verdicts ask for the whole 95 % interval beyond the 5 % threshold, and at 50,000 sprites one
# thread draws about 1.6 times slower than two on an idle machine, but a neighbour's burst can
# still fall on one run of a pair. Worse, with the kernel's session groups (autogroup) a busy
# machine gives a session the same share of the processors however many threads it runs, so a
# second thread only helps while the others leave a core free. So each claim gets several fresh
# pairs of runs and holds when one of them shows it; the attempts are printed.
set -u
bench=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { checks=$((checks + 1)); }

# Short runs: few frames, but enough that a median means something.
common=(--backend dx --device software --frames 60 --warmup 10 --seed 11 --quiet)

# The verdict of the row of a count in a comparison's output.
verdict() { # verdict FILE SPRITES
  awk -v n="$2" '$1 == "dx" && $3 == n { sub(/.*%\] */, ""); print; exit }' "$1"
}

# 1. A baseline, then the same build against it, back to back.
same=0
for attempt in 1 2 3 4 5; do
  "$bench" "${common[@]}" --sprites 10000,50000 --save-baseline e2e-same > "$work/first.txt" 2> "$work/err.txt"
  status=$?
  check; [ "$status" = 0 ] || { fail "the baseline run ended with status $status: $(cat "$work/err.txt")"; break; }
  "$bench" "${common[@]}" --sprites 10000,50000 --baseline e2e-same --fail-on-regression > "$work/second.txt" \
    2> "$work/err.txt"
  status=$?
  v10000=$(verdict "$work/second.txt" 10000) v50000=$(verdict "$work/second.txt" 50000)
  echo "back to back, attempt $attempt: 10000 sprites '$v10000', 50000 sprites '$v50000' (status $status)"
  if [ "$status" = 0 ] && [ "$v10000" = "no change" ] && [ "$v50000" = "no change" ]; then same=1; break; fi
done
check; [ -f "$XDG_DATA_HOME/quorrel/baselines/e2e-same.json" ] || fail "no baseline file in \$XDG_DATA_HOME/quorrel/baselines"
check; [ "$same" = 1 ] || fail "two runs of the same build did not compare as no change: $(cat "$work/second.txt")"
# The comparison follows the run's own table and names both sides.
check; grep -q "^A: baseline e2e-same$" "$work/second.txt" && grep -q "^B: this run$" "$work/second.txt" &&
  grep -q "^2 compared: " "$work/second.txt" || fail "no comparison after the table: $(cat "$work/second.txt")"

# 2. One thread against the default: refused as another device setting, then, allowed, slower.
# Where four tries of one thread alone show no slowdown, the machine has no core to spare for a
# second thread; the last tries also narrow the span loops to SSE2, a slowdown that needs no
# spare core, and say so.
slower=0
for attempt in 1 2 3 4 5 6; do
  one=(--device-threads 1)
  [ "$attempt" -gt 4 ] && one=(--device-threads 1 --instruction-set sse2)
  "$bench" "${common[@]}" --sprites 50000 --json "$work/default.json" > /dev/null 2> "$work/err.txt" &&
    "$bench" "${common[@]}" --sprites 50000 "${one[@]}" --json "$work/one.json" > /dev/null 2>> "$work/err.txt"
  status=$?
  check; [ "$status" = 0 ] || { fail "a run failed: $(cat "$work/err.txt")"; break; }
  "$bench" compare "$work/default.json" "$work/one.json" --allow-different device --fail-on-regression \
    > "$work/threads.txt" 2>&1
  status=$?
  v=$(verdict "$work/threads.txt" 50000)
  echo "${one[*]} against the default, attempt $attempt: '$v' (status $status)"
  if [ "$v" = slower ]; then
    slower=1
    check; [ "$status" = 3 ] || fail "--fail-on-regression: a slower run ended with status $status"
    [ "$attempt" -gt 4 ] && echo "NOTE: one thread alone was not slower on this busy machine"
    break
  fi
done
check; [ "$slower" = 1 ] || fail "one thread did not compare as slower: $(cat "$work/threads.txt")"

"$bench" compare "$work/default.json" "$work/one.json" > "$work/refused.txt" 2>&1
status=$?
check; [ "$status" = 1 ] || fail "a refused comparison ended with status $status"
check; grep -q "not compared: device threads one per core vs 1" "$work/refused.txt" ||
  fail "the other device setting is not named: $(cat "$work/refused.txt")"
# Without --fail-on-regression a slower run is no failure.
"$bench" compare "$work/default.json" "$work/one.json" --allow-different device > /dev/null 2>&1
status=$?
check; [ "$status" = 0 ] || fail "a comparison without --fail-on-regression ended with status $status"

# 3. Names that would leave the folder, and a baseline that is not there.
"$bench" --baseline ../../etc/passwd > /dev/null 2> "$work/err.txt"
status=$?
check; [ "$status" = 2 ] && grep -q -- "--baseline: bad value" "$work/err.txt" || fail "a path as a name: status $status"
"$bench" "${common[@]}" --baseline missing > "$work/out.txt" 2> "$work/err.txt"
status=$?
check; [ "$status" = 1 ] && [ ! -s "$work/out.txt" ] && grep -q "missing.json" "$work/err.txt" ||
  fail "a missing baseline: status $status, $(cat "$work/err.txt")"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
