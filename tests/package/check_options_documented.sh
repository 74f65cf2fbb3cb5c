#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check_options_documented.sh DATA_DIR PROGRAM_PATH...
# Every command and option a program's --help names is in its man page
# (DATA_DIR/man/NAME.1) and every long option and command in its bash
# completion (DATA_DIR/completions/NAME), so neither falls behind the program.
set -uo pipefail
data=$1
shift
failures=0
for path in "$@"; do
  name=$(basename "$path")
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$path" --help) || { echo "FAIL: $name --help failed"; failures=$((failures + 1)); continue; }
  page=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$data/man/$name.1")
  completion=$(cat "$data/completions/$name")
  options=$(grep -oE -- '(^|[][ (,])-(-[a-z][a-z-]*|[a-z])\b' <<< "$help" | sed 's/^[][ (,]//' | sort -u)
  # Commands: the lower-case words after the name in the usage lines (up to the first empty line).
  usage=$(awk 'NF == 0 { exit } { print }' <<< "$help")
  commands=$(grep -E "^(Usage:)? +$name [a-z]+( |$)" <<< "$usage" | sed -E "s/^(Usage:)? +$name ([a-z]+).*/\2/" | sort -u)
  for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<< "$page" || { echo "FAIL: $name.1 does not describe $option"; failures=$((failures + 1)); }
    [[ $option == --* ]] || continue
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<< "$completion" || { echo "FAIL: the completion of $name does not offer $option"; failures=$((failures + 1)); }
  done
  for command in $commands; do
    grep -qE "(^|[^a-z-])$command([^a-z-]|$)" <<< "$page" || { echo "FAIL: $name.1 does not describe the command $command"; failures=$((failures + 1)); }
    grep -qE "(^|[^a-z-])$command([^a-z-]|$)" <<< "$completion" || { echo "FAIL: the completion of $name does not offer $command"; failures=$((failures + 1)); }
  done
  echo "$name: $(echo $options) $(echo $commands)"
done
exit $((failures > 0))
