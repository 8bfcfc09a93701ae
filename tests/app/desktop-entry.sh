#!/bin/sh
# Installs the build into a fresh prefix, as `cmake --install` does for a package, and checks that
# the desktop entry is valid and that the program and icon it names are there.
# Usage: desktop-entry.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/app.corvane.Corvane.desktop"
# Warnings and hints count too: the entry should pass clean.
report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report"; exit 1; }
[ -z "$report" ] || { echo "$report"; exit 1; }

# Docks and window switchers match a window to its entry by the X11 window class, which the
# program sets to the entry's name (tests/app/Views/DesktopIdentityTests.cpp).
name=$(basename "$entry" .desktop)
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ "$wm_class" = "$name" ] || { echo "StartupWMClass is '$wm_class', not the entry's name $name"; exit 1; }

program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$prefix/bin/$program" ] || { echo "Exec names $program, which is not installed"; exit 1; }
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -s "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "Icon $icon is not installed"; exit 1; }
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" || { echo "Icon $icon is no SVG"; exit 1; }
echo "desktop entry, program and icon installed"
