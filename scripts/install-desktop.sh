#!/usr/bin/env bash
# Builds Quorvel and installs it for this user: the program with Qss/ in
# ~/.local/share/quorvel/ (data.json lives beside it there), and a menu entry
# "Quorvel" with its icon. Run again to update: an existing data.json is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
target=$data_home/quorvel
applications=$data_home/applications
icons=$data_home/icons/hicolor/256x256/apps
mkdir -p "$target/Qss/icon" "$applications" "$icons"

# The program is replaced whole; data.json and anything else there stay.
install -m 755 build/quorvel build/quorvel-cli "$target/"
install -m 644 build/Qss/qss.css "$target/Qss/"
install -m 644 build/Qss/icon/tag.ico "$target/Qss/icon/"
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

entry=$applications/quorvel.desktop
cat > "$entry" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Quorvel
Name[zh_CN]=Quorvel 文件标签
Comment=Tag files and find them again by their tags
Comment[zh_CN]=给文件加标签，按标签找回文件
Exec="$target/quorvel"
Path=$target
Icon=quorvel
Terminal=false
Categories=Utility;FileTools;
DESKTOP
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
command -v update-desktop-database >/dev/null && update-desktop-database "$applications" 2>/dev/null || true
echo "Installed: $target/quorvel, menu entry $entry"
