#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets in build-fuzz (clang, ASan/UBSan) and runs each for
# SECONDS (default 60), one after the other, on its seed corpus.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     TARGET: logline logreaders blf config script dbc (default all)
#
# Per target, under build-fuzz/fuzz-work/<target>/: seeds/ (links to the test
# fixtures, rebuilt each run), corpus/ (inputs found so far, kept between runs),
# artifacts/ (crashing, slow or leaking inputs), fuzz-0.log (libFuzzer's output).
# Reproduce a finding: build-fuzz/bin/fuzz_<target> FILE
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(logline logreaders blf config script dbc)

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTRELVANO_FUZZ=ON \
    -DTRELVANO_BUILD_UI=OFF -DTRELVANO_BUILD_BENCH=OFF
fi
cmake --build "$build" --target fuzz_logline fuzz_logreaders fuzz_blf fuzz_config fuzz_script fuzz_dbc -j2

# Seeds are links to the fixtures (or, for log lines, the fixture's lines),
# never copies.
seed() {
  local target=$1 dir=$2
  rm -rf "$dir" && mkdir -p "$dir"
  case $target in
    logline)
      local n=0
      while IFS= read -r line || [ -n "$line" ]; do
        n=$((n + 1))
        printf '%s' "${line%$'\r'}" > "$dir/line$n"
      done < "$root/tests/trace/logfile_fixture.log"
      ;;
    logreaders)
      # A fixture's first byte would pick the format: the seeds are the log
      # cases with a format byte in front (0 candump, 1 ASC, 2 TRC 1.1, 3 TRC 2.1).
      for f in "$root"/tests/trace/logcases/*; do
        case $f in
          *.expected) ;;
          *.asc) { printf '\001'; cat "$f"; } > "$dir/$(basename "$f")" ;;
          *.trc) { printf '\003'; cat "$f"; } > "$dir/$(basename "$f")" ;;
          *) { printf '\000'; cat "$f"; } > "$dir/$(basename "$f")" ;;
        esac
      done
      ;;
    blf)
      # Any bytes: the first picks how the rest reaches the reader (a file of its own when it is "LOGG").
      for f in "$root"/tests/trace/logcases/*; do ln -s "$f" "$dir/"; done
      ;;
    config)
      for f in "$root"/tests/config/*.trx; do ln -s "$f" "$dir/"; done
      ;;
    dbc)
      for f in "$root"/tests/database/*.dbc; do ln -s "$f" "$dir/"; done
      ;;
    script)
      find "$root/tests/engine" "$root/tests/scripting/rtl" "$root/fuzz/seeds" -name '*.pas' | while read -r f; do
        local rel=${f#"$root"/tests/}
        ln -s "$f" "$dir/${rel//\//_}"
      done
      ;;
  esac
}

status=0
for target in "${targets[@]}"; do
  bin=$build/bin/fuzz_$target
  [ -x "$bin" ] || { echo "no such target: $target" >&2; exit 2; }
  work=$build/fuzz-work/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  seed "$target" "$work/seeds"
  common=(-max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/"
          -dict="$root/fuzz/$target.dict" -print_final_stats=1)
  case $target in
    logline) opts=(-max_len=256 -timeout=5 -jobs=1 -workers=1) ;;
    logreaders) opts=(-max_len=1024 -timeout=5 -jobs=1 -workers=1) ;;
    blf)     opts=(-max_len=4096 -timeout=5 -jobs=1 -workers=1) ;;
    config)  opts=(-max_len=4096 -timeout=10 -jobs=1 -workers=1) ;;
    dbc)     opts=(-max_len=4096 -timeout=10 -jobs=1 -workers=1) ;;
    # Fork mode: a script that loops for ever (or allocates without end) costs
    # one child its time limit instead of ending the run; crashes still stop it.
    script)  opts=(-max_len=4096 -timeout=5 -fork=1 -ignore_timeouts=1 -ignore_ooms=1 -ignore_crashes=0) ;;
  esac
  echo "=== fuzz_$target for $seconds s"
  if ! (cd "$work" && "$bin" "${common[@]}" "${opts[@]}" "$work/corpus" "$work/seeds"); then
    status=1
  fi
  # With -jobs the output goes to fuzz-0.log (shown above); a crash there
  # does not reach the exit code.
  if [ -f "$work/fuzz-0.log" ] && grep -q -E '^==[0-9]+==ERROR|^SUMMARY:|^fuzz_[a-z]+: ' "$work/fuzz-0.log"; then
    status=1
  fi
  if [ -n "$(ls -A "$work/artifacts")" ]; then
    echo "findings of fuzz_$target:"
    ls "$work/artifacts"
  fi
done
exit $status
