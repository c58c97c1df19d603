#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes every target at once for SECONDS each, one process per target:
#   tests/fuzz/fuzz_all.sh SECONDS OUT-FOLDER [BUILD-FOLDER] [TARGET...]
# Each target starts from its corpus (the inputs that pass today's code; the
# replay tells them apart) and grows OUT/<target>/. A crash is kept in
# OUT/artifacts/ and the target starts again for the rest of its time, so a
# fault that is not yet mended does not end its run. OUT/<target>.log holds
# every run's output and OUT/summary.txt the executions, coverage and crashes.
set -euo pipefail
seconds=${1:?seconds}
out=${2:?out folder}
build=${3:-build-fuzz}
shift $(( $# < 3 ? $# : 3 ))
cd "$(dirname "$0")/../.."
root=$PWD
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(composition_file composition_json animated completeness own_picture ini recent handover pack_manifest)
fi
mkdir -p "$out/artifacts"
out=$(cd "$out" && pwd)
export ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen

run_target() {
  local t=$1 fuzzer=$root/$build/tests/fuzz/fuzz_$1 corpus=$root/tests/fuzz/$1/corpus
  local work=$out/$t log=$out/$t.log
  mkdir -p "$work" "$out/$t-seeds"
  : >"$log"
  # Only inputs that pass go in as seeds: libFuzzer stops at one that crashes while it reads them.
  for input in "$corpus"/*; do
    if "$fuzzer" -rss_limit_mb=2048 -malloc_limit_mb=2048 "$input" >/dev/null 2>&1; then
      cp "$input" "$out/$t-seeds/"
    else
      echo "still failing: $(basename "$input")" >>"$log"
    fi
  done
  local start=$SECONDS left runs=0
  while left=$((seconds - (SECONDS - start))); ((left > 5)); do
    runs=$((runs + 1))
    echo "=== run $runs, $left s left" >>"$log"
    "$fuzzer" -max_total_time="$left" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=60 -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/$t-" "$work" "$out/$t-seeds" >>"$log" 2>&1 || true
  done
  local executed cov ft corp crashes
  executed=$(grep -h 'stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s + 0}')
  cov=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -o 'cov: [0-9]*' | cut -d' ' -f2)
  ft=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -o 'ft: [0-9]*' | cut -d' ' -f2)
  corp=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -o 'corp: [^ ]*' | cut -d' ' -f2)
  crashes=$(grep -c 'Test unit written to' "$log" || true)
  printf '%-17s %4d s  %10d execs  %7d exec/s  cov %5s  ft %6s  corpus %-12s  runs %d  crashes %d\n' \
    "$t" "$((SECONDS - start))" "$executed" "$((executed / (SECONDS - start + 1)))" "${cov:-?}" "${ft:-?}" \
    "${corp:-?}" "$runs" "$crashes" >>"$out/summary.txt"
}

: >"$out/summary.txt"
for t in "${targets[@]}"; do
  run_target "$t" &
done
wait
cat "$out/summary.txt"
