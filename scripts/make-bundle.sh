#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lays out a runnable bundle folder: the program (pelmora and the desktop part it loads,
# pelmora-desktop.so), the sample material under cache/body and cache/face, the templates
# shipped with it under cache/template, an empty cache/My picture and a config folder.
# Existing pictures and settings in the bundle are kept.
set -euo pipefail
cd "$(dirname "$0")/.."
bundle=${1:-bundle}
mkdir -p "$bundle/cache/body" "$bundle/cache/face" "$bundle/cache/My picture" "$bundle/config"
cp -f build/pelmora "$bundle/pelmora"
cp -f build/pelmora-desktop.so "$bundle/pelmora-desktop.so"
if [[ -d resources/sample/body ]]; then cp -rn resources/sample/body/. "$bundle/cache/body/"; fi
if [[ -d resources/sample/face ]]; then cp -rn resources/sample/face/. "$bundle/cache/face/"; fi
if [[ -d resources/sample/template ]]; then
  mkdir -p "$bundle/cache/template"
  cp -f resources/sample/template/*.pelmora "$bundle/cache/template/"
fi
echo "$bundle"
