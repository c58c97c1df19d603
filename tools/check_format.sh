#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every source file under src/ is formatted as .clang-format says.
# Exits 1 and names the files that are not; `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "format check: $format is not installed" >&2
  exit 1
fi
bad=()
while IFS= read -r -d '' file; do
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done < <(find src -name '*.cpp' -print0 -o -name '*.h' -print0 | sort -z)
if ((${#bad[@]})); then
  printf 'not formatted: %s\n' "${bad[@]}"
  echo "format check: ${#bad[@]} file(s) differ from .clang-format"
  exit 1
fi
echo "format check: every file under src/ is formatted"
