#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program icons (data/icons/*.svg) into the PNG sizes of the hicolor
# theme, data/icons/hicolor/SIZExSIZE/apps/. Run it after changing an SVG and
# commit the pictures; the build installs them as they are.
# Needs rsvg-convert (scripts/install-deps.sh --package installs it).
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: scripts/install-deps.sh --package" >&2; exit 2; }
for svg in *.svg; do
  for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "hicolor/${size}x${size}/apps/${svg%.svg}.png"
  done
done
