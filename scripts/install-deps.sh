#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the project needs, only those that are missing.
# With --bench also the packages the benchmarks compare against; with --package
# the checker of the release package and the icon renderer.
# Runs apt-get update only when something must be installed; works as root without a terminal.
set -euo pipefail

packages=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev
  qt6-svg-dev             # the plots are written as SVG
  libpugixml-dev libgtest-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  clang libclang-rt-14-dev
  zlib1g-dev              # expands and compresses the containers of binary (BLF) log files
  python3-can can-utils   # the CAN tools the log file tests exchange traces with
  python3-canmatrix       # decodes random frames as the reference of the signal database tests
  locales                 # a locale with a decimal comma for the test that scripts read numbers alike in every locale
  python3                 # runs the test that compiles the manual's script examples
  chromium                # opens every page of the manual in the manual's page test
  dpkg-dev file desktop-file-utils appstream   # the package test builds the .deb and validates its desktop files
)
# Lua is only the yardstick of the script engine's benchmarks; QCustomPlot and Qt Charts those of the plot drawing
# (Qt Charts' CMake files need Qt OpenGL's, which its package does not bring).
[ "${1:-}" = "--bench" ] && packages+=(lua5.4 libqcustomplot-dev libqcustomplot2.1-qt6 qt6-charts-dev libqt6opengl6-dev)
# lintian checks the release package (scripts/package.sh); rsvg-convert renders the icons (scripts/render-icons.sh).
[ "${1:-}" = "--package" ] && packages+=(lintian librsvg2-bin)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
