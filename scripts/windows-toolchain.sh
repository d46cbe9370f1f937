#!/usr/bin/env bash
# Installs what the Windows build needs when it is missing (mingw-w64, Wine,
# Xvfb, zip, NSIS, Boost's headers) and makes sure the static Qt for Windows is in
# the cache; prints that Qt's folder. The Qt comes, in this order, from the
# cache, from the prebuilt archive in ../shared/toolchains (checked against its
# checksum), or from Debian's source, built once per machine (about an hour).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake make xz-utils zip
  nsis                                            # makensis, for the installer
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev # the compiler, POSIX threads
  libboost-json1.81-dev                           # Boost's headers; Boost.JSON is compiled in
  qttranslations5-l10n                            # Qt's own texts in Chinese, compiled in
  wine wine64 xvfb xauth                          # running the programs and their tests
  xdotool                                         # the installer's pages, driven in its test
  fonts-noto-cjk # the style sheet's first CJK font; Wine draws WenQuanYi Zen Hei's bitmaps broken
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

qt_name=qt5.15.8-mingw64-static
cache=${QUORVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel}
qt_prefix=$cache/$qt_name
archive=../shared/toolchains/$qt_name.tar.xz
archive_sha256=cc0d70e65da9b9b08f3bade8c1d7eb7ccfec969ab3e816b7775f8385639001eb

if [ ! -f "$qt_prefix/lib/cmake/Qt5/Qt5Config.cmake" ]; then
  mkdir -p "$cache"
  rm -rf "$qt_prefix"
  if [ -f "$archive" ] && echo "$archive_sha256  $archive" | sha256sum --check --status; then
    echo "Unpacking the static Qt for Windows from $archive" >&2
    tar -xJf "$archive" -C "$cache"
  else
    echo "Building the static Qt for Windows from Debian's source (about an hour, once per machine)" >&2
    build=$(mktemp -d)
    recipe=$PWD/scripts/build-qt-mingw64-static.sh
    (cd "$build" && WORK="$build/work" "$recipe" >&2)
    tar -xJf "$build/$qt_name.tar.xz" -C "$cache"
    rm -rf "$build"
  fi
fi
echo "$qt_prefix"
