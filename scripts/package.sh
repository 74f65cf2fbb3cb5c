#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the release package trelvano_VERSION_ARCH.deb: a Release build in
# build-package/ with Debian's compiler and linker flags (hardening included),
# then CPack; lintian checks the result. The .deb is left in build-package/.
#   scripts/package.sh            build and check
#   JOBS=4 scripts/package.sh     fewer parallel compile jobs
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
export CFLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
export LDFLAGS=$(dpkg-buildflags --get LDFLAGS)

build=build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRELVANO_BUILD_BENCH=OFF
cmake --build "$build" -j "${JOBS:-$(nproc)}"
rm -f "$build"/trelvano_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/trelvano_*.deb)
# Warnings and errors fail the build; informational tags are shown.
lintian --info --fail-on error,warning "$deb"
echo "Package: $deb"
