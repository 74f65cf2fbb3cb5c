#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check_package.sh BUILD_DIR PROGRAMS
# Builds the .deb from the already built tree (CPack installs it into its own
# staging folder; nothing is compiled again), then checks the package: its
# control fields, that every file an installed Trelvano needs is in it, that it
# has no maintainer scripts, that the desktop entries, AppStream metadata and
# MIME type validate, and that the programs it holds run from it.
# PROGRAMS: the programs built, separated by ";". Exit 77 (skipped) without the
# Debian packaging tools.
set -uo pipefail
build=$1
IFS=';' read -r -a programs <<< "$2"

for tool in dpkg-deb dpkg-shlibdeps cpack desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/install-deps.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! (cd "$build" && cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  echo "FAIL: cpack did not build the package"
  exit 1
fi
debs=("$work"/out/trelvano_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { ls "$work/out"; echo "FAIL: not exactly one trelvano_*.deb"; exit 1; }
deb=${debs[0]}
echo "built $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = trelvano ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = electronics ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"
for lib in libqt6core6 libc6; do
  field Depends | grep -q "$lib" || fail "Depends lacks $lib: $(field Depends)"
done
[[ "${programs[*]}" == *Quillotra* ]] && { field Depends | grep -q libqscintilla2-qt6 || fail "Depends lacks QScintilla"; }

# No maintainer scripts: the MIME, desktop and icon databases have triggers.
dpkg-deb --ctrl-tarfile "$deb" | tar -t > "$work/control.list"
for script in preinst postinst prerm postrm config; do
  grep -qx "./$script" "$work/control.list" && fail "the package has a $script script"
done

# The files an installed Trelvano needs.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' > "$work/contents.list"
expected=(
  /usr/share/doc/trelvano/html/UserManual.html /usr/share/doc/trelvano/html/style.css
  /usr/share/doc/trelvano/copyright /usr/share/doc/trelvano/changelog.gz /usr/share/doc-base/trelvano
  /usr/share/trelvano/templates/NewScript.pas
  /usr/share/trelvano/examples/bench.trx /usr/share/trelvano/examples/responder.pas
)
for program in "${programs[@]}"; do
  expected+=(/usr/bin/$program /usr/share/man/man1/$program.1.gz /usr/share/bash-completion/completions/$program)
done
for program in Trelvano Quillotra; do
  [[ " ${programs[*]} " == *" $program "* ]] || continue
  expected+=(/usr/share/applications/org.trelvano.$program.desktop /usr/share/metainfo/org.trelvano.$program.metainfo.xml
             /usr/share/icons/hicolor/scalable/apps/org.trelvano.$program.svg)
  for size in 16 22 24 32 48 64 128 256; do
    expected+=(/usr/share/icons/hicolor/${size}x${size}/apps/org.trelvano.$program.png)
  done
done
[[ " ${programs[*]} " == *" Trelvano "* ]] && expected+=(/usr/share/mime/packages/trelvano.xml)
for file in "${expected[@]}"; do
  grep -qx "$file" "$work/contents.list" || fail "missing $file"
done
grep -q '^/usr/local' "$work/contents.list" && fail "files under /usr/local"
grep -E '^/usr/bin/' "$work/contents.list" | grep -vE "^/usr/bin/($(IFS='|'; echo "${programs[*]}"))?$" \
  && fail "unexpected programs in /usr/bin (tests or benchmarks?)"

root=$work/root
dpkg-deb -x "$deb" "$root"

# Desktop entries, AppStream metadata, MIME type.
for desktop in "$root"/usr/share/applications/*.desktop; do
  [ -e "$desktop" ] || continue
  desktop-file-validate "$desktop" || fail "$(basename "$desktop") does not validate"
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$root/usr/bin/$exec_program" ] || fail "$(basename "$desktop") starts '$exec_program', which is not in the package"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "$(basename "$desktop") names the icon '$icon', which is missing"
done
for metainfo in "$root"/usr/share/metainfo/*.xml; do
  [ -e "$metainfo" ] || continue
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "$(basename "$metainfo") does not validate"; }
done
if [ -f "$root/usr/share/mime/packages/trelvano.xml" ]; then
  grep -q 'MimeType=application/x-trelvano-config;' "$root/usr/share/applications/org.trelvano.Trelvano.desktop" \
    || fail "Trelvano's desktop entry does not open configuration files"
  if command -v update-mime-database >/dev/null; then
    mkdir -p "$work/mime/packages"
    cp "$root/usr/share/mime/packages/trelvano.xml" "$work/mime/packages/"
    update-mime-database "$work/mime" 2>"$work/mime.log" || fail "update-mime-database failed: $(cat "$work/mime.log")"
    # It also warns that the temporary folder is not among the XDG data folders.
    grep -iqE 'error|invalid|unknown' "$work/mime.log" && fail "update-mime-database complained: $(cat "$work/mime.log")"
    grep -q ':application/x-trelvano-config:\*\.trx' "$work/mime/globs2" || fail "*.trx is not application/x-trelvano-config"
  fi
fi

# Man pages render without warnings; completions load.
for program in "${programs[@]}"; do
  page=$root/usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || continue
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$program.1: $warnings"
  fi
  zcat "$page" | grep -q "^\.TH $(echo "$program" | tr a-z A-Z) 1 " || fail "$program.1 has no title line"
  bash -c "source '$root/usr/share/bash-completion/completions/$program' && complete -p '$program'" >/dev/null \
    || fail "the bash completion of $program does not load"
done

# The programs run from the package: their version, the template and the example compile.
for program in "${programs[@]}"; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version 2>&1) || fail "$program --version failed: $out"
  [[ "$out" == "$program (Trelvano) "* ]] || fail "$program --version printed: $out"
done
if [ -x "$root/usr/bin/trelvano-script" ]; then
  for script in templates/NewScript.pas examples/responder.pas; do
    "$root/usr/bin/trelvano-script" check "$root/usr/share/trelvano/$script" >"$work/check.log" 2>&1 \
      || { cat "$work/check.log"; fail "$script does not compile"; }
  done
fi
if [ -x "$root/usr/bin/trelvano-run" ]; then
  # The example configuration runs as it is installed (copied: loading makes its folder the current one).
  cp -r "$root/usr/share/trelvano/examples" "$work/examples"
  (cd "$work/examples" && HOME=$work "$root/usr/bin/trelvano-run" bench.trx --duration 0.3 >"$work/run.log" 2>&1) \
    || { cat "$work/run.log"; fail "the example configuration does not run"; }
  grep -q '^Responder started$' "$work/run.log" || { cat "$work/run.log"; fail "the example's script did not start"; }
fi
index=$(sed -n 's/^Index: //p' "$root/usr/share/doc-base/trelvano")
[ -f "$root$index" ] || fail "doc-base names the index $index, which is not in the package"
# The installed programs look for the manual here, relative to their folder.
[ -f "$root/usr/bin/../share/doc/trelvano/html/UserManual.html" ] || fail "the manual is not where the programs look"

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s) in $(basename "$deb")"
  exit 1
fi
echo "package checked: $(wc -l < "$work/contents.list") entries"
