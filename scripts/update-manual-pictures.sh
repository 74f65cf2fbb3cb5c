#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Refreshes the manual's pictures (help/html/images/*.png) from the programs
# themselves, so the manual never shows an old window. Run it by hand after a
# change to a window, look at every picture, and commit those that changed:
#
#   scripts/update-manual-pictures.sh [BIN_DIR]      # default build/bin (./run.sh or ./test.sh builds it)
#
# It builds nothing. It starts Trelvano and Quillotra on a private virtual
# display (Xvfb, no window manager) with the configuration in
# scripts/manual-fixtures/ (copied to a temporary folder, with a temporary
# home, so your own settings are neither used nor changed), types keys and
# clicks with xdotool and saves each window with ImageMagick. A picture of an
# open menu is the part of the screen around the menu.
# Needs xvfb, xdotool and imagemagick (scripts/install-deps.sh installs them).
#
# The clicks aim at places of the fixture's layout (its panel sizes are fixed
# in bench.trx): after a layout change, check the dialog pictures first.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
images=$root/help/html/images
for tool in Xvfb xdotool import convert; do
  command -v $tool >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 2; }
done
for program in Trelvano Quillotra; do
  [ -x "$bin/$program" ] || { echo "no $bin/$program: build first" >&2; exit 2; }
done
mkdir -p "$images"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -r "$root/scripts/manual-fixtures/." "$work/"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Trelvano" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Trelvano reopens the configuration its settings name.
cat >"$XDG_CONFIG_HOME/Trelvano/Trelvano.cfg" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<CONFIG><MostRecentConfig Filename="$work/bench.trx" /></CONFIG>
EOF
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8

display=""
for n in $(seq 91 140); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 2; }
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 1 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# The id of the first visible window whose title matches the regex, waiting up to 10 s.
window() {
  local id=""
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window matching '$1'" >&2
  return 1
}
# Waits until no visible window matches the regex.
gone() {
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "window '$1' did not close" >&2
  return 1
}
keys() { # WINDOW KEY...
  local id=$1; shift
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  for k in "$@"; do xdotool key --clearmodifiers "$k"; sleep 0.25; done
}
# Clicks at x,y inside the window (count 2 for a double click; button 3 for the right button).
click() { # WINDOW X Y [COUNT] [BUTTON]
  local geometry x0 y0
  geometry=$(xdotool getwindowgeometry --shell "$1")
  x0=$(sed -n 's/^X=//p' <<<"$geometry"); y0=$(sed -n 's/^Y=//p' <<<"$geometry")
  xdotool mousemove --sync $((x0 + $2)) $((y0 + $3))
  sleep 0.2
  xdotool click --repeat "${4:-1}" --delay 80 "${5:-1}"
  sleep 0.4
}
save() { # NAME PNG-FILE-FROM-IMPORT
  convert "$2" -strip "$images/$1.png"
  echo "saved help/html/images/$1.png ($(identify -format '%wx%h' "$images/$1.png"))"
}
shot() { # NAME WINDOW: the window alone
  sleep 0.4
  import -window "$2" "$work/shot.png"
  save "$1" "$work/shot.png"
}
crop() { # NAME WINDOW WIDTHxHEIGHT+X+Y: a part of the window
  sleep 0.4
  import -window "$2" "$work/shot.png"
  convert "$work/shot.png" -crop "$3" +repage "$work/part.png"
  save "$1" "$work/part.png"
}
# A pop-up menu (its own window) with the part of the window above and left
# of it: the menu bar or the place that was clicked stays in the picture.
menu() { # NAME WINDOW
  sleep 0.5
  local id geometry x y w h best=""
  for id in $(xdotool search --onlyvisible --classname '.' 2>/dev/null); do
    [ "$id" = "$2" ] && continue
    geometry=$(xdotool getwindowgeometry --shell "$id")
    w=$(sed -n 's/^WIDTH=//p' <<<"$geometry"); h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    [ "$w" -gt 20 ] && [ "$h" -gt 20 ] && best=$geometry
  done
  [ -n "$best" ] || { echo "no menu open for $1" >&2; return 1; }
  x=$(sed -n 's/^X=//p' <<<"$best"); y=$(sed -n 's/^Y=//p' <<<"$best")
  w=$(sed -n 's/^WIDTH=//p' <<<"$best"); h=$(sed -n 's/^HEIGHT=//p' <<<"$best")
  import -window root "$work/screen.png"
  local left=$((x > 160 ? x - 160 : 0)) top=$((y > 100 ? y - 100 : 0))
  convert "$work/screen.png" -crop "$((x + w + 12 - left))x$((y + h + 12 - top))+$left+$top" +repage "$work/menu.png"
  save "$1" "$work/menu.png"
}

# ---------------------------------------------------------------- Trelvano
cd "$work"
"$bin/Trelvano" >/dev/null 2>&1 &
pids+=($!)
main=$(window '^Trelvano - ')
xdotool windowmove --sync "$main" 0 0 2>/dev/null || true
sleep 1

# A measurement on the loopback: the generator sends, the script answers.
# The parts of the window, cut along the panels of the fixture's layout.
explorer_area=200x499+0+45; generator_area=797x130+203+45; trace_area=797x364+203+180
output_area=1000x110+0+549; status_area=1000x21+0+659

keys "$main" F9
sleep 2.5
shot main-window "$main"
crop status-bar "$main" $status_area
crop generator-window "$main" $generator_area
keys "$main" s
sleep 0.5
keys "$main" Escape
sleep 0.5
crop explorer "$main" $explorer_area
crop trace-window "$main" $trace_area
crop output-window "$main" $output_area
keys "$main" F10
crop trace-scrolling "$main" $trace_area
keys "$main" F10

# The menus of the menu bar.
for menu in file:f measurement:m trace:t view:v; do
  keys "$main" "alt+${menu#*:}"
  menu "menu-${menu%%:*}" "$main"
  keys "$main" Escape
done

# ---------------------------------------------------------------- explorer
# Places in the fixture's layout (window coordinates).
explorer_can=108,89; explorer_filters=90,107; explorer_filter=110,125; explorer_scripts=62,161
explorer_script=107,179; explorer_databases=72,197; generator_row=260,104; trace_row=300,263; output=300,560
trace_first_row=300,226

at() { local p=$1; echo "${p%,*} ${p#*,}"; }
click "$main" $(at $explorer_filters) 1 3;  menu explorer-menu-filters "$main";  keys "$main" Escape
click "$main" $(at $explorer_filter) 1 3;   menu explorer-menu-filter "$main";   keys "$main" Escape
click "$main" $(at $explorer_scripts) 1 3;  menu explorer-menu-scripts "$main";  keys "$main" Escape
click "$main" $(at $explorer_script) 1 3;   menu explorer-menu-script "$main";   keys "$main" Escape
click "$main" $(at $explorer_can) 1 3;      menu explorer-menu-can "$main";      keys "$main" Escape
click "$main" $(at $explorer_databases) 1 3; menu explorer-menu-databases "$main"; keys "$main" Escape

click "$main" $(at $explorer_can) 2
dialog=$(window '^Configure CAN interface$'); shot can-interface-dialog "$dialog"
keys "$dialog" Escape; gone '^Configure CAN interface$'

click "$main" $(at $explorer_filter) 2
dialog=$(window '^Edit message filter$'); shot filter-dialog "$dialog"
keys "$dialog" Escape; gone '^Edit message filter$'

# ---------------------------------------------------------------- generator
click "$main" $(at $generator_row) 1 3; menu generator-menu "$main"; keys "$main" Escape
click "$main" $(at $generator_row) 2
dialog=$(window '^Edit Message$'); shot edit-message-dialog "$dialog"
keys "$dialog" Escape; gone '^Edit Message$'

# ---------------------------------------------------------------- trace and output
click "$main" $(at $trace_row) 1 3; menu trace-menu "$main"; keys "$main" Escape
click "$main" $(at $trace_row)
keys "$main" ctrl+f
dialog=$(window '^Find Message$'); shot find-dialog "$dialog"
keys "$dialog" Escape; gone '^Find Message$'
click "$main" $(at $output) 1 3; menu output-menu "$main"; keys "$main" Escape

# ---------------------------------------------------------------- signals
# Decoded rows opened from the keyboard: the first row and the fifth (200, EngineStatus).
click "$main" $(at $trace_first_row)
keys "$main" Right Down Down Down Down Down Right
crop trace-signals "$main" $trace_area
keys "$main" alt+v s
sleep 1
crop signals-window "$main" $trace_area
keys "$main" alt+v s

# ---------------------------------------------------------------- about box
click "$main" 234 8
keys "$main" Down Down Return
dialog=$(window '^About$'); shot about-box "$dialog"
keys "$dialog" Escape; gone '^About$'

# ---------------------------------------------------------------- Quillotra
"$bin/Quillotra" "$work/responder.pas" >/dev/null 2>&1 &
pids+=($!)
editor=$(window '^Quillotra - ')
xdotool windowsize --sync "$editor" 900 620 2>/dev/null || true
keys "$editor" F9
sleep 1
shot quillotra "$editor"
keys "$editor" ctrl+f
dialog=$(window '^Find$'); shot quillotra-find "$dialog"
keys "$dialog" Escape; gone '^Find$'

# A second start hands its file to the running editor, which opens it in a tab.
"$bin/Quillotra" "$work/checksum.pas" >/dev/null 2>&1 || true
window '^Quillotra - .*checksum' >/dev/null
keys "$editor" F9
sleep 1
click "$editor" 150 535 2   # the error line: the caret goes to its place
shot quillotra-error "$editor"
