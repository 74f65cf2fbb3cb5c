#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and starts Trelvano (on the loopback interface by default).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
bin=build/bin
if [ -x "$bin/Trelvano" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: Trelvano needs a desktop; run a configuration without windows with $bin/trelvano-run CONFIG." >&2
    exit 1
  fi
  exec "$bin/Trelvano" "$@"
elif [ -x "$bin/trelvano-run" ]; then
  exec "$bin/trelvano-run" "$@"
else
  echo "Built the libraries and tests; no program exists yet (see README)." >&2
fi
