#!/usr/bin/env bash
# Builds Quorvel and installs it for this user: the program with Qss/ in
# ~/.local/share/quorvel/ (data.json lives beside it there), a menu entry
# "Quorvel" with its icon that is also an "Open with" choice for every file and
# folder, and "用 Quorvel 编辑标签" on the right-click menus of the file managers:
# a Dolphin service menu and a Nautilus script. Run again to update them all:
# an existing data.json is kept. The first time, the data.json (and
# places.json) of the build is taken along. The README says how to remove
# each file.
#
#   scripts/install-desktop.sh
#
# QUORVEL_BUILD_DIR=DIR takes the programs as already built in DIR instead of
# building them into build/ first (the test of this script does so).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${QUORVEL_BUILD_DIR:-}" ]; then
  build=$QUORVEL_BUILD_DIR
else
  scripts/build.sh >/dev/null
  build=build
fi

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
target=$data_home/quorvel
applications=$data_home/applications
icons=$data_home/icons/hicolor/256x256/apps
service_menus=$data_home/kio/servicemenus           # Dolphin of KDE Frameworks 6, and 5 since 5.85
old_service_menus=$data_home/kservices5/ServiceMenus # older Dolphins
nautilus_scripts=$data_home/nautilus/scripts
mkdir -p "$target/Qss/icon" "$applications" "$icons" "$service_menus" "$old_service_menus" \
  "$nautilus_scripts"

# The program is replaced whole; data.json and anything else there stay.
install -m 755 "$build/quorvel" "$build/quorvel-cli" "$target/"
# The tags of the program as built (scripts/run.sh keeps them in build/)
# come along once, so that the menu's Quorvel knows them: only while this
# folder has no data.json of its own, which is never replaced.
if [ ! -e "$target/data.json" ] && [ -f "$build/data.json" ]; then
  cp -p "$build/data.json" "$target/data.json"
  taken="data.json"
  if [ ! -e "$target/places.json" ] && [ -f "$build/places.json" ]; then
    cp -p "$build/places.json" "$target/places.json"
    taken="$taken and places.json"
  fi
  echo "Took $taken from $build to $target: the menu's Quorvel has your tags."
fi
install -m 644 "$build/Qss/qss.css" "$target/Qss/"
install -m 644 "$build/Qss/icon/tag.ico" "$target/Qss/icon/"
# Menus want a PNG; the largest image of the icon serves.
python3 - "$target/Qss/icon/tag.ico" "$icons/quorvel.png" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
count = struct.unpack_from('<H', data, 4)[0]
best = max((struct.unpack_from('<BBBBHHII', data, 6 + 16 * i) for i in range(count)),
           key=lambda e: (e[0] or 256))
size, offset = best[6], best[7]
image = data[offset:offset + size]
if not image.startswith(b'\x89PNG'):
    sys.exit('the largest image of the icon is not a PNG')
open(sys.argv[2], 'wb').write(image)
PY

# A text as a value of a desktop file: a backslash is written twice.
desktop_string() {
  printf '%s' "${1//\\/\\\\}"
}

# The program as the first word of an Exec line: in double quotes, with the
# characters special there escaped, % doubled, and then as a desktop string.
# File managers start it themselves, with no shell in between.
exec_program() {
  local word=$1
  word=${word//\\/\\\\}
  word=${word//\"/\\\"}
  word=${word//\`/\\\`}
  word=${word//\$/\\\$}
  word=${word//%/%%}
  desktop_string "\"$word\""
}

# The program as one word of a sh script: in single quotes, each ' as '\''.
sh_word() {
  printf "'%s'" "${1//\'/\'\\\'\'}"
}

program=$target/quorvel
exec_line="Exec=$(exec_program "$program") %F"
verb="用 Quorvel 编辑标签"

# The menu entry, offered by "Open with" for every file (each type is a kind
# of application/octet-stream) and every folder. KDE's own all/all is not a
# MIME type that desktop-file-validate accepts; the service menu below has it.
entry=$applications/quorvel.desktop
cat >"$entry" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Quorvel
Name[zh_CN]=Quorvel 文件标签
Comment=Tag files and find them again by their tags
Comment[zh_CN]=给文件加标签，按标签找回文件
$exec_line
Path=$(desktop_string "$target")
Icon=quorvel
Terminal=false
NoDisplay=false
MimeType=application/octet-stream;inode/directory;
Categories=Utility;FileTools;
DESKTOP

# Dolphin's service menu, for every file and folder; Dolphin runs only those
# that are executable. The older place wants the service type named.
for folder in "$service_menus" "$old_service_menus"; do
  menu=$folder/quorvel-edit-tags.desktop
  cat >"$menu" <<DESKTOP
[Desktop Entry]
Type=Service
X-KDE-ServiceTypes=KonqPopupMenu/Plugin
MimeType=all/all;
Actions=editTags;

[Desktop Action editTags]
Name=$verb
Icon=quorvel
$exec_line
DESKTOP
  chmod 755 "$menu"
done

# Nautilus runs a script of its scripts folder with the selected entries as
# its arguments, in their folder. Each is handed on as one argument, made
# whole where Nautilus gave it relative, so that no name reads as an option.
script=$nautilus_scripts/$verb
cat >"$script" <<SCRIPT
#!/bin/sh
# Quorvel's editor for the selected files and folders (scripts/install-desktop.sh).
for path do
  shift
  case \$path in
  /*) ;;
  *) path=\$PWD/\$path ;;
  esac
  set -- "\$@" "\$path"
done
exec $(sh_word "$program") "\$@"
SCRIPT
chmod 755 "$script"

if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
command -v update-desktop-database >/dev/null && update-desktop-database "$applications" 2>/dev/null || true
echo "Installed: $program, menu entry $entry"
echo "Right-click menus: $service_menus/quorvel-edit-tags.desktop,"
echo "  $old_service_menus/quorvel-edit-tags.desktop, $script"
