#!/usr/bin/env bash
# Cross-builds Quorvel for 64-bit Windows into build-windows/: quorvel.exe,
# quorvel-cli.exe and the test programs, each one self-contained .exe, then
# packs build-windows/Quorvel-win64.zip (one folder Quorvel/ to unpack anywhere)
# and the per-user installer of the same files, Quorvel-VERSION-setup.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
qt_prefix=$(scripts/windows-toolchain.sh)

cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQT_PREFIX="$qt_prefix" >/dev/null
cmake --build build-windows -j "$(nproc)"

# The zip: the two programs, stripped, with the style sheet and the icon.
package=build-windows/package
rm -rf "$package" build-windows/Quorvel-win64.zip
mkdir -p "$package/Quorvel/Qss/icon"
for program in quorvel quorvel-cli; do
  x86_64-w64-mingw32-strip -o "$package/Quorvel/$program.exe" "build-windows/$program.exe"
done
cp build-windows/Qss/qss.css "$package/Quorvel/Qss/"
cp build-windows/Qss/icon/tag.ico "$package/Quorvel/Qss/icon/"
(cd "$package" && zip -q -r -X ../Quorvel-win64.zip Quorvel)
echo "build-windows/Quorvel-win64.zip: $(du -k build-windows/Quorvel-win64.zip | cut -f1) KB"

# The installer (installer/quorvel.nsi) of the zip's files, named by the version
# CMake wrote. makensis works in the script's folder, so its paths are absolute.
version=$(cat build-windows/version.txt)
setup=build-windows/Quorvel-$version-setup.exe
rm -f build-windows/Quorvel-*-setup.exe build-windows/Uninstall.exe
nsis_args=(-V2 -WX -DVERSION="$version" -DPACKAGE_DIR="$PWD/$package/Quorvel")
# First the uninstaller, with a version block of its own: a program that
# writes it beside itself, run once under Wine in a prefix of its own.
makensis "${nsis_args[@]}" -DINNER -DOUTFILE="$PWD/build-windows/uninstaller-writer.exe" \
  installer/quorvel.nsi
writer_prefix=$(mktemp -d /tmp/quorvel-uninstaller.XXXXXX)
(
  export WINEPREFIX=$writer_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
  run=(wine build-windows/uninstaller-writer.exe)
  [ -n "${DISPLAY:-}" ] || run=(xvfb-run --auto-servernum "${run[@]}")
  # What Wine says as it makes the prefix is shown only when this fails.
  "${run[@]}" >"$WINEPREFIX.log" 2>&1 || { cat "$WINEPREFIX.log" >&2; exit 1; }
  rm -f "$WINEPREFIX.log"
)
[ -f build-windows/Uninstall.exe ] || { echo "the uninstaller was not written" >&2; exit 1; }
# The sidebar of the finish page, sharp at every scale.
python3 installer/make_sidebar.py build-windows/sidebar.bmp
makensis "${nsis_args[@]}" -DUNINSTALLER="$PWD/build-windows/Uninstall.exe" \
  -DSIDEBAR="$PWD/build-windows/sidebar.bmp" -DOUTFILE="$PWD/$setup" installer/quorvel.nsi
echo "$setup: $(du -k "$setup" | cut -f1) KB"
