#!/usr/bin/env bash
# Installs what building, running and testing Quorvel need, when it is missing.
set -euo pipefail

packages=(
  g++ cmake make python3
  qtbase5-dev qtbase5-dev-tools   # Qt 5 Widgets, uic, moc, rcc; the ICO reader comes with libqt5gui5
  libboost-json1.81-dev                      # the JSON parser
  fonts-wqy-zenhei                           # a CJK font, so the Chinese texts render
  xvfb xauth x11-xserver-utils               # a real display at each scale factor (xrdb)
  strace                                     # tests make system calls fail with it
  dbus-daemon dbus-bin                       # a session bus of their own (dbus-run-session)
  qttranslations5-l10n                       # Qt's own texts in Chinese, compiled in
  libsimdjson-dev                            # the benchmark measures the floor of a change with it
  desktop-file-utils                         # desktop-file-validate checks install-desktop.sh's menu entry
  xdotool                                    # start-times.sh sees the main window shown
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
