#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the five benchmark programs with the script engine and with Lua 5.4 and
# prints each time, the ratio engine/Lua and the geometric mean of the ratios.
# Times are whole-process wall times, best of RUNS (default 3).
# Usage: bench/engine/compare.sh [BUILD_DIR]   (default build/, where ./test.sh builds)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
runner="$build/bin/bench_engine"
lua="${LUA:-lua5.4}"
runs="${RUNS:-3}"
[ -x "$runner" ] || { echo "missing $runner (run ./test.sh, or build the bench_engine target)" >&2; exit 2; }
command -v "$lua" >/dev/null || { echo "missing $lua (scripts/install-deps.sh --bench installs it)" >&2; exit 2; }

best() {  # best wall time in seconds of a command, its output compared once
    local bestns=0
    for ((i = 0; i < runs; i++)); do
        local t0 t1
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1
        t1=$(date +%s%N)
        local ns=$((t1 - t0))
        if [ "$bestns" -eq 0 ] || [ "$ns" -lt "$bestns" ]; then bestns=$ns; fi
    done
    echo "$bestns"
}

printf '%-10s %10s %10s %8s\n' program engine_ms lua_ms ratio
logsum=0
n=0
for prog in fib sieve strings sort arith; do
    ours=$("$runner" --script "$here/$prog.pas" 2>/dev/null)
    theirs=$("$lua" "$here/$prog.lua")
    if [ "$ours" != "$theirs" ]; then
        echo "$prog: outputs differ: '$ours' vs '$theirs'" >&2
        exit 1
    fi
    e=$(best "$runner" --script "$here/$prog.pas")
    l=$(best "$lua" "$here/$prog.lua")
    ratio=$(awk -v e="$e" -v l="$l" 'BEGIN { printf "%.3f", e / l }')
    logsum=$(awk -v s="$logsum" -v r="$ratio" 'BEGIN { printf "%.6f", s + log(r) }')
    n=$((n + 1))
    printf '%-10s %10.1f %10.1f %8s\n' "$prog" "$(awk -v e="$e" 'BEGIN{print e/1e6}')" "$(awk -v l="$l" 'BEGIN{print l/1e6}')" "$ratio"
done
awk -v s="$logsum" -v n="$n" 'BEGIN { printf "geometric mean ratio engine/lua: %.3f\n", exp(s / n) }'
