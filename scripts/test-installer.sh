#!/usr/bin/env bash
# Tests the Windows installer end to end under Wine, in a fresh Wine prefix of
# its own: a silent install, its files, shortcut and "Apps & features" entry,
# Explorer's verb on files and folders and the "Send to" shortcut;
# the installed quorvel-cli.exe writing the data.json beside itself; a second
# install over it (an update) that keeps the user's files; an install while
# quorvel.exe runs, which must give up; and a silent uninstall that removes the
# program, its verbs and shortcuts, and keeps the data and others' verbs. One
# line per check passed; a failed check stops the test with a line saying what
# was wrong.
#
#   scripts/test-installer.sh [SETUP.EXE]
#
# The default installer is build-windows/Quorvel-VERSION-setup.exe from
# scripts/build-windows.sh, whose build-windows/package/Quorvel/ holds the files
# it must install; scripts/test-windows.sh runs this after the test suite.
# Wine needs an X display: without one it starts itself again under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
ok() { echo "ok: $*"; }

[ -f build-windows/version.txt ] || fail "no build-windows/version.txt (run scripts/build-windows.sh)"
version=$(cat build-windows/version.txt)
setup=$(realpath -m "${1:-build-windows/Quorvel-$version-setup.exe}")
package=build-windows/package/Quorvel
[ -f "$setup" ] || fail "no installer at $setup (run scripts/build-windows.sh)"
[ -d "$package" ] || fail "no $package to compare with (run scripts/build-windows.sh)"

WINEPREFIX=$(mktemp -d /tmp/quorvel-installer.XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
scripts/wine-prefix.sh "$WINEPREFIX"

# Where this prefix's Windows puts things, from its own environment.
windows_env() {
  local value
  value=$(wine cmd /c echo "%$1%" | tr -d '\r')
  [[ $value == [A-Za-z]:\\* ]] || fail "cannot read %$1% in the Wine prefix (got '$value')"
  echo "$value"
}
install_win="$(windows_env LOCALAPPDATA)\\Programs\\Quorvel"
install_dir=$(winepath -u "$install_win")
shortcut="$(winepath -u "$(windows_env APPDATA)")/Microsoft/Windows/Start Menu/Programs/Quorvel.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'
send_to="$(winepath -u "$(windows_env APPDATA)")/Microsoft/Windows/SendTo/Quorvel.lnk"
verb_keys=('HKCU\Software\Classes\*\shell\Quorvel.EditTags'
  'HKCU\Software\Classes\Directory\shell\Quorvel.EditTags')
saved=$WINEPREFIX/saved # copies of the user's files, to compare byte for byte
mkdir -p "$saved"

# The program's files: what the portable zip's folder holds.
mapfile -t program_files < <(cd "$package" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
((${#program_files[@]})) || fail "$package is empty"
installed_files() { (cd "$install_dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

# A value of the uninstall key, from `reg query` (its output reaches a pipe).
reg_value() {
  wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# A value of any key, by name; the key's default value without one.
reg_string() {
  local name=("/v" "${2:-}")
  [ -n "${2:-}" ] || name=(/ve)
  wine reg query "$1" "${name[@]}" 2>/dev/null | tr -d '\r' | sed -n 's/^ .*REG_SZ    //p'
}

# The key's own default value as `reg export` writes it: UTF-16, which keeps the
# Chinese that the console output of `reg query` turns into '?'.
reg_default_text() {
  local file=$WINEPREFIX/export.reg
  rm -f "$file"
  wine reg export "$1" "$(winepath -w "$file")" /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | sed -n 's/^@="\(.*\)"$/\1/p' | head -n 1
}

# Installs silently; running the installer through wine waits for it to end.
install() {
  local rc=0
  wine "$setup" /S || rc=$?
  ((rc == 0)) || fail "$1: the silent install (/S) exited with $rc"
}

# Each named file in the install folder is the one in FOLDER, byte for byte:
# check_same_as WHEN FOLDER NAME...
check_same_as() {
  local when=$1 folder=$2 name
  shift 2
  for name in "$@"; do
    [ -f "$install_dir/$name" ] || fail "$when: $name is missing from $install_dir"
    cmp -s "$folder/$name" "$install_dir/$name" || fail "$when: $name differs from $folder/$name"
  done
}

# The program files are exactly the package's.
check_program_files() {
  check_same_as "$1" "$package" "${program_files[@]}"
  [ -f "$install_dir/Uninstall.exe" ] || fail "$1: no Uninstall.exe in $install_dir"
}

# The user's files are as saved.
check_user_files() {
  check_same_as "$1" "$saved" "${user_files[@]}"
}

# A string of a program's version block (FileDescription, InternalName…).
version_string() {
  python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
key = (sys.argv[2] + "\0").encode("utf-16-le")
at = data.find(key)
if at < 0:
    sys.exit(1)
at += len(key)
at += (4 - at % 4) % 4  # the value starts on a 32-bit boundary
end = at
while data[end:end + 2] != b"\0\0":
    end += 2
print(data[at:end].decode("utf-16-le"))
PY
}

# 1. A fresh silent install.
install "first install"
ok "silent install of $(basename "$setup") exited with 0"

# The uninstaller says what it is, not "安装程序".
for field in FileDescription InternalName; do
  said=$(version_string "$install_dir/Uninstall.exe" "$field") ||
    fail "Uninstall.exe has no $field in its version block"
  [ "$said" = "Quorvel 卸载程序" ] || fail "Uninstall.exe's $field is '$said'"
done
[ "$(version_string "$install_dir/Uninstall.exe" OriginalFilename)" = Uninstall.exe ] ||
  fail "Uninstall.exe's OriginalFilename is not Uninstall.exe"
ok "Uninstall.exe's version block names it \"Quorvel 卸载程序\""

check_program_files "first install"
extra=$(LC_ALL=C comm -13 <(printf '%s\n' "${program_files[@]}" Uninstall.exe | LC_ALL=C sort) <(installed_files))
[ -z "$extra" ] || fail "first install: files that are not the package's: $extra"
ok "$install_win holds exactly ${program_files[*]} and Uninstall.exe, as packaged"

[ -s "$shortcut" ] || fail "no Start-menu shortcut at $shortcut"
ok "Start-menu shortcut Quorvel.lnk exists"

[ "$(reg_value DisplayVersion)" = "$version" ] ||
  fail "$key: DisplayVersion is '$(reg_value DisplayVersion)', not '$version'"
[ "$(reg_value InstallLocation)" = "$install_win" ] ||
  fail "$key: InstallLocation is '$(reg_value InstallLocation)', not '$install_win'"
[ "$(reg_value QuietUninstallString)" = "\"$install_win\\Uninstall.exe\" /S" ] ||
  fail "$key: QuietUninstallString is '$(reg_value QuietUninstallString)'"
ok "uninstall key in HKCU with DisplayVersion $version, InstallLocation and QuietUninstallString"

# Explorer's verb, on files and on folders, starts the installed program with
# the path Explorer puts for %1, each one quoted argument.
verb_command="\"$install_win\\quorvel.exe\" \"%1\""
for verb in "${verb_keys[@]}"; do
  [ "$(reg_default_text "$verb")" = "用 Quorvel 编辑标签" ] ||
    fail "$verb: the verb's text is '$(reg_default_text "$verb")'"
  [ "$(reg_string "$verb" Icon)" = "$install_win\\quorvel.exe" ] ||
    fail "$verb: Icon is '$(reg_string "$verb" Icon)'"
  [ "$(reg_string "$verb\\command")" = "$verb_command" ] ||
    fail "$verb\\command is '$(reg_string "$verb\\command")', not '$verb_command'"
done
ok "verb 用 Quorvel 编辑标签 on files and folders runs $verb_command"
[ -s "$send_to" ] || fail "no \"Send to\" shortcut at $send_to"
# The target's path stands in the link as 8-bit or as UTF-16 text.
python3 - "$send_to" <<'PY' || fail "the \"Send to\" shortcut does not name quorvel.exe"
import sys
data = open(sys.argv[1], 'rb').read().lower()
sys.exit(0 if b'quorvel.exe' in data or 'quorvel.exe'.encode('utf-16-le') in data else 1)
PY
ok "\"Send to\" shortcut Quorvel.lnk exists and names quorvel.exe"

# 2. The installed CLI changes the data.json beside it (run from elsewhere).
rc=0
wine "$install_dir/quorvel-cli.exe" add-tag 旅行 || rc=$?
((rc == 0)) || fail "quorvel-cli.exe add-tag 旅行 exited with $rc"
[ -f "$install_dir/data.json" ] || fail "quorvel-cli.exe add-tag wrote no data.json beside itself"
# The tag as UTF-8 or as JSON escapes, which is how the store writes it now.
grep -qiF -e '"旅行"' -e '"\u65c5\u884c"' "$install_dir/data.json" ||
  fail "data.json beside quorvel-cli.exe does not hold the tag 旅行: $(head -c 300 "$install_dir/data.json")"
ok "installed quorvel-cli.exe add-tag 旅行 wrote the tag to the data.json beside it"

# The user's files to keep: that data.json, and a file of the user's own.
echo "the user's own notes" >"$install_dir/notes.txt"
user_files=(data.json notes.txt)
for name in "${user_files[@]}"; do cp "$install_dir/$name" "$saved/$name"; done

# 3. An update: the same installer over it, which must rewrite the program's
# files (one is changed here to see it put back) and keep the user's.
echo "/* changed */" >>"$install_dir/Qss/qss.css"
install "second install"
check_program_files "second install"
check_user_files "second install"
ok "second silent install over it rewrote the program files and kept data.json and notes.txt byte for byte"

# 4. While Quorvel runs its exe cannot be replaced: a silent install must then
# give up with exit code 2 (Abort), rather than half-update or wait on a
# message box. The installer is run until the program has started.
wine "$install_dir/quorvel.exe" >/dev/null 2>&1 &
app=$!
for _ in $(seq 40); do
  rc=0
  wine "$setup" /S || rc=$?
  ((rc == 0)) || break
  sleep 0.5
done
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
((rc == 2)) || fail "a silent install while quorvel.exe runs exited with $rc, not 2"
check_program_files "install while running"
check_user_files "install while running"
ok "a silent install while quorvel.exe runs gave up with exit code 2 and changed nothing"

# 5. A silent uninstall, in place (_?=) so that wine waits for it; a stale lock
# left by a program that died goes with it, another program's verb beside
# Quorvel's stays.
wine reg add 'HKCU\Software\Classes\*\shell\Other.Verb' /ve /d other /f >/dev/null 2>&1 ||
  fail "cannot add another program's verb"
touch "$install_dir/data.json.lock"
rc=0
wine "$install_dir/Uninstall.exe" /S "_?=$install_win" || rc=$?
((rc == 0)) || fail "the silent uninstall (Uninstall.exe /S) exited with $rc"
for name in "${program_files[@]}" data.json.lock; do
  [ ! -e "$install_dir/$name" ] || fail "uninstall left $name in $install_dir"
done
[ ! -e "$install_dir/Qss" ] || fail "uninstall left the folder Qss"
check_user_files "uninstall"
# Running in place, the uninstaller cannot delete itself; nothing else may stay.
left=$(installed_files | tr '\n' ' ')
[ "$left" = "Uninstall.exe data.json notes.txt " ] || fail "after uninstall $install_dir holds: $left"
ok "silent uninstall removed the program files and the lock, and kept data.json and notes.txt byte for byte"

[ ! -e "$shortcut" ] || fail "uninstall left the Start-menu shortcut $shortcut"
ok "uninstall removed the Start-menu shortcut"

if wine reg query "$key" >/dev/null 2>&1; then
  fail "uninstall left the registry key $key"
fi
ok "uninstall removed the uninstall key from HKCU"

for verb in "${verb_keys[@]}"; do
  if wine reg query "$verb" >/dev/null 2>&1; then
    fail "uninstall left the verb $verb"
  fi
done
[ ! -e "$send_to" ] || fail "uninstall left the \"Send to\" shortcut $send_to"
[ "$(reg_string 'HKCU\Software\Classes\*\shell\Other.Verb')" = other ] ||
  fail "uninstall removed another program's verb"
ok "uninstall removed both verbs and the \"Send to\" shortcut, and kept another program's verb"

# 6. The installer as a user runs it, on the display: Return on the folder
# page installs, and Return on the finish page, whose "运行 Quorvel" is
# ticked, starts the program from the installed folder.
command -v xdotool >/dev/null || fail "xdotool is needed to drive the installer's pages"
pkill -f 'Quorvel\\quorvel.exe' 2>/dev/null || true
wine "$setup" >/dev/null 2>&1 &
installer=$!
window=
for _ in $(seq 1 120); do
  window=$(xdotool search --name '^Quorvel' 2>/dev/null | head -1) || true
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || fail "the installer's window did not show"
sleep 1
xdotool key --window "$window" Return 2>/dev/null # 安装
started=
for _ in $(seq 1 120); do
  sleep 0.5
  # The finish page: the install's last write is done, the installer waits.
  wine reg query "$key" /v EstimatedSize >/dev/null 2>&1 && kill -0 "$installer" 2>/dev/null ||
    continue
  sleep 2
  xdotool key --window "$window" Return 2>/dev/null # 完成
  for _ in $(seq 1 60); do
    sleep 0.5
    if pgrep -f 'Quorvel\\quorvel.exe' >/dev/null; then
      started=yes
      break
    fi
  done
  break
done
[ -n "$started" ] || fail "the finish page did not start Quorvel"
pkill -f 'Quorvel\\quorvel.exe' 2>/dev/null || true
wait "$installer" 2>/dev/null || true
ok "the finish page's \"运行 Quorvel\", ticked, starts the installed program"

