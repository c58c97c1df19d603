#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Pelmora and runs every test: unit and widget
# tests (offscreen) and the end-to-end tests of the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Warnings are errors here, and the benchmarks and the art generator are built (not run),
# so that neither rots unseen.
bash scripts/build.sh -DPELMORA_WERROR=ON -DPELMORA_BUILD_BENCH=ON -DPELMORA_BUILD_TOOLS=ON
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build --output-on-failure -j "$jobs" "$@"
