#!/usr/bin/env bash
# The Windows installer under wine: installs silently, the installed window
# starts and the installed tool runs, and the silent uninstall removes what
# was installed and nothing else.
#   tests/app/win32/installer_smoke.sh MSI DRIVER_EXE SCRATCH
# Ends with "N passed, 0 failed"; exits non-zero at the first failure.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine_session.sh"
on_virtual_screen "$0" "$@"
msi="$(realpath "$1")"
DRIVER="$(realpath "$2")"
scratch="$(mkdir -p "$3" && cd "$3" && pwd)"

passed=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { echo "FAILED: $*" >&2; echo "$passed passed, 1 failed"; exit 1; }

wine_session_start "$scratch"
trap wine_session_stop EXIT
drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/Vardeck-Delete"
# What wine itself changes meanwhile (its temporary files) is not counted,
# nor the folder of Windows Installer's own that the first install makes.
files_of_drive_c() {
  (cd "$drive_c" && find . -path './users/*/Temp' -prune -o -path ./windows/temp -prune -o ! -path ./windows/Installer -print | sort)
}
files_of_drive_c >"$scratch/before.txt"

run_wine msiexec /i "$msi" /qn || fail "the silent install ended with status $?"
[ -f "$folder/vardeck-delete.exe" ] && [ -f "$folder/vardeck-delete-cli.exe" ] || fail "the programs are not in $folder"
shortcut="$(find "$drive_c" -path '*Start Menu/Programs/Vardeck-Delete.lnk' | head -1)"
[ -n "$shortcut" ] || fail "no Start-menu entry"
pass "installed silently: both programs in Program Files\\Vardeck-Delete, the window in the Start menu (${shortcut#"$drive_c/"})"

version="$(run_wine "$folder/vardeck-delete-cli.exe" --version | tr -d '\r')"
[[ "$version" == vardeck-delete-cli* ]] || fail "the installed tool says: $version"
mkdir -p "$scratch/empty"
(cd "$scratch/empty" && exec "$WINE" "$folder/vardeck-delete.exe") &
window_pid=$!
shown="$("$WINE" "$DRIVER" describe "Vardeck Zelmora -Delete intersections")" || fail "the installed window did not come"
grep -qxF '  item "DataBase" id=201' <<<"$shown" || fail "the installed window, started without a database, offers no DataBase: $shown"
"$WINE" "$DRIVER" close "Vardeck Zelmora -Delete intersections"
wait "$window_pid"
pass "the installed tool runs ($version) and the installed window starts"

# A file of the operator's in the program's folder is not the installer's to remove.
echo "kept" >"$folder/operator-notes.txt"
run_wine msiexec /x "$msi" /qn || fail "the silent uninstall ended with status $?"
[ ! -e "$folder/vardeck-delete.exe" ] && [ ! -e "$folder/vardeck-delete-cli.exe" ] && [ ! -e "$shortcut" ] ||
  fail "the uninstall left a program or the Start-menu entry"
[ "$(cat "$folder/operator-notes.txt")" = kept ] || fail "the uninstall removed a file it did not install"
rm "$folder/operator-notes.txt"
rmdir "$folder"
files_of_drive_c | diff "$scratch/before.txt" - >/dev/null || fail "the uninstall left: $(files_of_drive_c | diff "$scratch/before.txt" - | head -5)"
pass "uninstalled silently: what it installed is gone, a file it did not install stays, nothing else is left"
echo "$passed passed, 0 failed"
