#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Pelmora and starts it on the bundled sample library.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bundle=$(bash scripts/make-bundle.sh bundle)
cd "$bundle"
exec ./pelmora
