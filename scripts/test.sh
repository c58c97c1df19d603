#!/usr/bin/env bash
# Installs what is missing, builds Pelmora and runs every test: unit and widget
# tests (offscreen) and the end-to-end tests of the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build --output-on-failure -j "$jobs" "$@"
