#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the five benchmark programs with the script engine, with Lua 5.4 and,
# when Free Pascal is installed, as native programs compiled by fpc -O1 (the
# same source behind a line that selects Delphi mode and SysUtils). Prints each
# time, the ratios engine/Lua and engine/FPC and their geometric means.
# Times are whole-process wall times, best of RUNS (default 5), the three
# programs taking turns so that a busy machine slows all of them alike. Each
# includes its process start: the empty program's line shows what that is.
# Usage: bench/engine/compare.sh [BUILD_DIR]   (default build/, where ./test.sh builds)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
runner="$build/bin/bench_engine_script"
lua="${LUA:-lua5.4}"
fpc="${FPC:-fpc}"
runs="${RUNS:-5}"
[ -x "$runner" ] || { echo "missing $runner (run ./test.sh, or build the bench_engine_script target)" >&2; exit 2; }
command -v "$lua" >/dev/null || { echo "missing $lua (scripts/install-deps.sh --bench installs it)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'begin\nend.\n' >"$work/empty_src.pas"
: >"$work/empty.lua"
native=0
if command -v "$fpc" >/dev/null; then native=1; fi

ns() {  # wall time of one run in nanoseconds
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    echo $((t1 - t0))
}
min() { if [ "$1" -eq 0 ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
ms() { awk -v t="$1" 'BEGIN { printf "%.1f", t / 1e6 }'; }

# one program: sets e, l, f to the best times (f=0 without fpc)
measure() {
    local pas="$1" lua_src="$2" exe="$3"
    e=0 l=0 f=0
    for ((i = 0; i < runs; i++)); do
        e=$(min "$e" "$(ns "$runner" "$pas")")
        l=$(min "$l" "$(ns "$lua" "$lua_src")")
        if [ -n "$exe" ]; then f=$(min "$f" "$(ns "$exe")"); fi
    done
}

compile_native() {  # prints the executable's path, or nothing when fpc fails
    local name="$1" src="$2"
    [ "$native" -eq 1 ] || return 0
    { echo '{$mode delphi}{$H+} uses SysUtils;'; cat "$src"; } >"$work/$name.pas"
    if (cd "$work" && "$fpc" -O1 -v0 "$name.pas" >/dev/null 2>&1); then echo "$work/$name"; fi
}

printf '%-10s %10s %10s %10s %10s %10s\n' program engine_ms lua_ms fpc_ms engine/lua engine/fpc
exe=$(compile_native empty "$work/empty_src.pas")
measure "$work/empty_src.pas" "$work/empty.lua" "$exe"
printf '%-10s %10s %10s %10s\n' "(empty)" "$(ms "$e")" "$(ms "$l")" "$( [ -n "$exe" ] && ms "$f" || echo -)"
lualog=0 fpclog=0 n=0 nf=0
for prog in fib sieve strings sort arith; do
    ours=$("$runner" "$here/$prog.pas" 2>/dev/null)
    theirs=$("$lua" "$here/$prog.lua")
    if [ "$ours" != "$theirs" ]; then
        echo "$prog: outputs differ: '$ours' vs '$theirs'" >&2
        exit 1
    fi
    exe=$(compile_native "$prog" "$here/$prog.pas")
    if [ -n "$exe" ] && [ "$("$exe")" != "$ours" ]; then
        echo "$prog: the native program's output differs: '$("$exe")' vs '$ours'" >&2
        exit 1
    fi
    measure "$here/$prog.pas" "$here/$prog.lua" "$exe"
    rl=$(awk -v e="$e" -v l="$l" 'BEGIN { printf "%.3f", e / l }')
    lualog=$(awk -v s="$lualog" -v r="$rl" 'BEGIN { printf "%.6f", s + log(r) }')
    n=$((n + 1))
    rf=-
    if [ -n "$exe" ]; then
        rf=$(awk -v e="$e" -v f="$f" 'BEGIN { printf "%.3f", e / f }')
        fpclog=$(awk -v s="$fpclog" -v r="$rf" 'BEGIN { printf "%.6f", s + log(r) }')
        nf=$((nf + 1))
    fi
    printf '%-10s %10s %10s %10s %10s %10s\n' "$prog" "$(ms "$e")" "$(ms "$l")" "$( [ -n "$exe" ] && ms "$f" || echo -)" "$rl" "$rf"
done
awk -v s="$lualog" -v n="$n" 'BEGIN { printf "geometric mean ratio engine/lua: %.3f\n", exp(s / n) }'
if [ "$nf" -gt 0 ]; then
    awk -v s="$fpclog" -v n="$nf" 'BEGIN { printf "geometric mean ratio engine/fpc: %.3f\n", exp(s / n) }'
else
    echo "no native comparison: $fpc is not installed"
fi
