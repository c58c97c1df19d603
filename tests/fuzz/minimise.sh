#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes what a fuzzing run found into a target's corpus, minimised:
#   tests/fuzz/minimise.sh TARGET WORK-FOLDER [BUILD-FOLDER]
# The corpus's own inputs (seed-*, hostile-*, crash-*, oom-*, timeout-*) stay as
# they are; the rest of it is replaced by the smallest set of inputs, from it
# and from WORK-FOLDER, that covers what they cover together (libFuzzer's
# -merge=1 into a fresh folder). Inputs that equal a kept one are dropped.
set -euo pipefail
target=${1:?target}
work=${2:?work folder}
build=${3:-build-fuzz}
cd "$(dirname "$0")/../.."
corpus=tests/fuzz/$target/corpus
fuzzer=$build/tests/fuzz/fuzz_$target
[[ -x $fuzzer ]] || { echo "no $fuzzer: build the fuzz preset first" >&2; exit 1; }

kept() { find "$corpus" -maxdepth 1 -type f \( -name 'seed-*' -o -name 'hostile-*' -o -name 'crash-*' \
  -o -name 'oom-*' -o -name 'timeout-*' \) "$@"; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/min" "$scratch/grown" "$scratch/seeds"
# Only inputs that pass go into the merge: the found ones would stop it at every turn.
find "$corpus" -maxdepth 1 -type f ! \( -name 'hostile-*' -o -name 'crash-*' -o -name 'oom-*' -o -name 'timeout-*' \) \
  -exec cp {} "$scratch/grown/" \;
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen "$fuzzer" -merge=1 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
  "$scratch/min" "$scratch/grown" "$work" >"$scratch/merge.log" 2>&1 || { tail -20 "$scratch/merge.log" >&2; exit 1; }

declare -A known
while IFS= read -r -d '' file; do
  known[$(sha1sum <"$file" | cut -d' ' -f1)]=1
done < <(kept -print0)
find "$corpus" -maxdepth 1 -type f ! \( -name 'seed-*' -o -name 'hostile-*' -o -name 'crash-*' -o -name 'oom-*' \
  -o -name 'timeout-*' \) -delete
for file in "$scratch"/min/*; do
  [[ -e $file ]] || continue
  sum=$(sha1sum <"$file" | cut -d' ' -f1)
  [[ -n ${known[$sum]:-} ]] || cp "$file" "$corpus/$sum"
done
echo "$target: $(find "$corpus" -maxdepth 1 -type f | wc -l) inputs, $(du -sb "$corpus" | cut -f1) bytes"
