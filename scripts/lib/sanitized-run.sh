# Shared by scripts/soak and scripts/device-loss: the sanitizer build of quorrel-bench, one run of
# it under a virtual X display with its resident memory sampled, and what its log and samples say.
# The caller sets root (the source folder) before sourcing this.

soak_dir="$root/build/soak"
bench="$soak_dir/bin/quorrel-bench"
# Seconds between two samples of the resident memory.
sample_seconds=${SOAK_SAMPLE_SECONDS:-1}
# Unmeasured seconds of drawing before the measured frames: long enough for Mesa to compile its
# shaders and for the pools and caches to fill, so that what follows should stay flat.
warmup_seconds=${SOAK_WARMUP_SECONDS:-10}
# End-of-run memory may exceed the post-warm-up memory by this much and still count as flat: the
# larger of a share of it and a fixed amount (allocator pools, Mesa's caches).
flat_percent=5
flat_kb=$((8 * 1024))

# Optimised code with AddressSanitizer (leak checking included) and UndefinedBehaviorSanitizer.
build_soak() {
  "$root/scripts/lib/install-deps"
  cmake -S "$root" -B "$soak_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORREL_SANITIZE=ON \
    -DQUORREL_BUILD_TESTS=OFF -DQUORREL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$soak_dir" -j "$(nproc)" --target quorrel-bench quorrel_assets
}

# run_sampled NAME ARGS...: quorrel-bench ARGS and the warm-up under Xvfb with leak checking at
# exit. Standard output goes to NAME.out, standard error (progress and the sanitizers' reports) to
# NAME.log, and the resident memory (VmRSS) to NAME-rss.csv: seconds since start, kB, and the
# phase: start (window and pictures), warmup, measure, or exit (the table is out: tear-down and
# the leak check). Sets run_status.
run_sampled() {
  local name=$1
  shift
  local out="$soak_dir/$name.out" log="$soak_dir/$name.log" csv="$soak_dir/$name-rss.csv"
  local pidfile="$soak_dir/$name.pid"
  rm -f "$pidfile"
  echo "seconds,rss_kb,phase" >"$csv"

  # A small quarantine: freed memory held back for use-after-free checks would otherwise read as
  # growth (each display loss frees its surfaces), up to ASan's default of 256 MB.
  ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=16" \
    LSAN_OPTIONS="suppressions=$root/tests/soak/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1" SDL_VIDEODRIVER=x11 \
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    bash -c 'echo $$ >"$0"; exec "$@"' "$pidfile" "$bench" --warmup "${warmup_seconds}s" "$@" >"$out" 2>"$log" &
  local runner=$!

  local started pid="" rss now phase=start measured_from=""
  started=$(date +%s.%N)
  while kill -0 "$runner" 2>/dev/null; do
    [ -z "$pid" ] && [ -s "$pidfile" ] && pid=$(cat "$pidfile")
    now=$(date +%s.%N)
    # quorrel-bench names its run on standard error as the warm-up begins.
    if [ "$phase" = start ] && grep -q '^quorrel-bench: .* run 1/' "$log"; then
      phase=warmup
      measured_from=$(awk -v t="$now" -v w="$warmup_seconds" 'BEGIN { printf "%.3f", t + w }')
    fi
    if [ "$phase" = warmup ] && awk -v t="$now" -v m="$measured_from" 'BEGIN { exit !(t >= m) }'; then
      phase=measure
    fi
    [ -s "$out" ] && phase=exit
    if [ -n "$pid" ]; then
      # Nothing once the process has ended (a zombie has no VmRSS line).
      rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
      if [ -n "$rss" ]; then
        awk -v a="$started" -v b="$now" -v r="$rss" -v p="$phase" \
          'BEGIN { printf "%.1f,%d,%s\n", b - a, r, p }' >>"$csv"
      fi
    fi
    sleep "$sample_seconds"
  done
  run_status=0
  wait "$runner" || run_status=$?
  rm -f "$pidfile"
}

# read_log NAME: sets errors (sanitizer errors other than leaks, and a sanitizer that could not
# run) and leaks (leak reports that no suppression covered) from NAME.log.
read_log() {
  local log="$soak_dir/$1.log"
  errors=$(grep -cE '==ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer)|runtime error:|Sanitizer has encountered a fatal error' "$log" || true)
  leaks=$(grep -cE '^(Direct|Indirect) leak of' "$log" || true)
}

# read_rss NAME: sets samples (of the measured frames), rss_start and rss_end (the first and
# last of them), rss_max (of the whole process life), in kB, and verdict: flat, growing, or
# unknown with fewer than three samples (a run too short to judge, which fails nothing).
read_rss() {
  local csv="$soak_dir/$1-rss.csv"
  read -r samples rss_start rss_end rss_max < <(awk -F, 'NR > 1 {
      if ($2 > max) max = $2
      if ($3 == "measure") { if (!n++) first = $2; last = $2 }
    }
    END { print n + 0, first + 0, last + 0, max + 0 }' "$csv")
  if [ "$samples" -lt 3 ]; then
    verdict=unknown
    return
  fi
  local allowed=$((rss_start * flat_percent / 100))
  [ "$allowed" -lt "$flat_kb" ] && allowed=$flat_kb
  if [ $((rss_end - rss_start)) -le "$allowed" ]; then verdict=flat; else verdict=growing; fi
}

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
