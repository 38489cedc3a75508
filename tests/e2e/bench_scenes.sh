#!/usr/bin/env bash
# quorrel-bench's scenes as a user runs them: the list, a short suite of every scene on both back
# ends with its score, JSON and CSV per scene, a comparison of two suites lined up scene by scene
# (and refused against a run of other scenes), and a validation of every scene on every back end.
# Usage: bench_scenes.sh QUORREL_BENCH
set -u
bench=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
scenes="sprites blits rotozoom quads primitives text upload readback screen-pictures"

# 1. The list: every scene, its options with defaults.
"$bench" --list-scenes > "$work/list.txt" || fail "--list-scenes ended with status $?"
for scene in $scenes; do
  grep -q "^$scene\$" "$work/list.txt" || fail "--list-scenes does not list $scene"
done
grep -q "^    size=32 " "$work/list.txt" || fail "--list-scenes does not give sprites' size and its default"

# 2. A short suite on both back ends, twice (21 frames: the fewest a comparison takes).
for run in a b; do
  "$bench" --backend both --device software --scene all --frames 21 --warmup 2 --seed 5 --quiet --json "$work/$run.json" \
    --csv "$work/$run.csv" > "$work/$run.txt" 2> "$work/$run.err"
  status=$?
  [ "$status" = 0 ] || fail "the suite ended with status $status: $(cat "$work/$run.err")"
done
grep -q "^score gl: .* 9 scenes: sprites, blits, rotozoom, quads, primitives, text, upload, readback, screen-pictures)" \
  "$work/a.txt" || fail "no OpenGL score over the nine scenes: $(grep score "$work/a.txt")"
grep -q "^score dx (software): " "$work/a.txt" || fail "no DirectX score: $(grep score "$work/a.txt")"
python3 - "$work/a.json" <<'PY' || fail "the suite's JSON"
import json, sys
report = json.load(open(sys.argv[1]))
runs = report["runs"]
for backend in ("gl", "dx"):
    names = [r["scene"] for r in runs if r["backend"] == backend]
    assert names == "sprites blits rotozoom quads primitives text upload readback screen-pictures".split(), names
assert all(r["scene_options"] for r in runs), "a run without its options"
scores = report["scores"]
assert len(scores) == 2 and all(len(s["scenes"]) == 9 and s["score"] > 0 for s in scores), scores
PY
[ "$(grep -c ',screen-pictures,layers=2$' "$work/a.csv")" = 2 ] || fail "the CSV has no screen-pictures line per back end"

# 3. Two suites compared scene by scene; a run of other scenes is refused.
"$bench" compare "$work/a.json" "$work/b.json" > "$work/compare.txt" 2>&1 || fail "compare ended with status $?"
for scene in $scenes; do
  [ "$(grep -c "  $scene:" "$work/compare.txt")" = 2 ] || fail "compare does not line up $scene on both back ends"
done
grep -q "^score gl: A .* over 9 scenes" "$work/compare.txt" || fail "compare does not set the scores side by side"
"$bench" --backend gl --scene text:colours=8 --frames 8 --warmup 2 --seed 5 --quiet --json "$work/text.json" \
  > /dev/null 2>&1 || fail "a text run ended with status $?"
"$bench" compare "$work/a.json" "$work/text.json" > "$work/unlike.txt" 2>&1
[ $? = 1 ] || fail "compare of unlike scenes did not end with status 1"
grep -q "0 compared" "$work/unlike.txt" || fail "compare paired unlike scenes: $(cat "$work/unlike.txt")"

# 4. Every scene validated on every back end and device here.
"$bench" --validate --scene all --validate-out "$work/failures" > "$work/validate.txt" 2>&1
status=$?
[ "$status" = 0 ] || fail "validation ended with status $status: $(cat "$work/validate.txt")"
grep -q "^18 checked, 18 passed, 0 failed" "$work/validate.txt" || fail "validation: $(tail -1 "$work/validate.txt")"
[ ! -e "$work/failures" ] || fail "a passing validation wrote pictures"

# 5. A scene that is not there is a usage error.
"$bench" --scene sprites:size=7 > /dev/null 2>&1
[ $? = 2 ] || fail "a bad scene option did not end with status 2"

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every check passed"
