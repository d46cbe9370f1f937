#!/usr/bin/env bash
# Builds the static Qt 5.15.8 (qtbase: Core, Gui, Widgets, Test, Concurrent, Xml; windows, offscreen
# and ICO plugins) for 64-bit Windows with Debian's mingw-w64, from Debian's own source package, and
# packs it as qt5.15.8-mingw64-static.tar.xz in the current folder. About an hour on 2 cores.
# scripts/windows-toolchain.sh runs it only when no prebuilt archive of the same build is at hand; Qt's
# CMake files are relocatable, so the result may be unpacked anywhere. Debian's source leaves out the
# Wintab headers, so tablet events are turned off (-no-feature-tabletevent); nothing here uses them.
set -euo pipefail
out=$PWD
work=${WORK:-$(mktemp -d)}
prefix=$work/qt5.15.8-mingw64-static
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev dpkg-dev xz-utils >/dev/null
update-alternatives --set x86_64-w64-mingw32-g++ /usr/bin/x86_64-w64-mingw32-g++-posix
update-alternatives --set x86_64-w64-mingw32-gcc /usr/bin/x86_64-w64-mingw32-gcc-posix
# the source package needs a deb-src entry
if ! apt-cache showsrc qtbase-opensource-src >/dev/null 2>&1 || [ -z "$(apt-cache showsrc qtbase-opensource-src 2>/dev/null)" ]; then
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' > /etc/apt/sources.list.d/qt-src.sources
  apt-get update -qq
fi
cd "$work"
apt-get source --download-only qtbase-opensource-src=5.15.8+dfsg-11+deb12u3 >/dev/null 2>&1 || apt-get source --download-only qtbase-opensource-src >/dev/null
tar xf qtbase-opensource-src_5.15.8+dfsg.orig.tar.xz
mkdir -p build && cd build
../qtbase-everywhere-src-5.15.8/configure -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
  -prefix "$prefix" -opensource -confirm-license -release -static -static-runtime \
  -nomake examples -nomake tests -make libs -no-opengl -no-dbus -no-icu -no-feature-sql -no-feature-network -no-feature-tabletevent \
  -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -platform linux-g++ >configure.log 2>&1
make -j"$(nproc)" >make.log 2>&1
make install >install.log 2>&1
cd "$work" && tar cJf "$out/qt5.15.8-mingw64-static.tar.xz" "$(basename "$prefix")"
echo "$out/qt5.15.8-mingw64-static.tar.xz"
