#!/usr/bin/env bash
# The window on Windows, under wine on a virtual screen, driven as a user
# would drive it, beside the same commands of the Linux command-line tool:
#   tests/app/win32/window_smoke.sh WINDOW_EXE DRIVER_EXE LINUX_CLI SCRATCH
# WINDOW_EXE is vardeck-delete.exe, DRIVER_EXE vardeck-window-driver.exe
# (its hook library beside it); LINUX_CLI is the Linux vardeck-delete-cli;
# SCRATCH is a folder of the test's own (its wine prefix is kept there
# between runs). Prints one line per check and
# ends with "N passed, 0 failed"; exits non-zero at the first failure.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine_session.sh"
on_virtual_screen "$0" "$@"
window_exe="$(realpath "$1")"
DRIVER="$(realpath "$2")"
cli="$(realpath "$3")"
scratch="$(mkdir -p "$4" && cd "$4" && pwd)"

caption="$window_caption"
title="Vardeck-Delete"
passed=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { echo "FAILED: $*" >&2; echo "$passed passed, 1 failed"; exit 1; }
# has TEXT LINE: the description holds that whole line.
has() { grep -qxF -- "$2" <<<"$1" || fail "$3: no line \"$2\" in:"$'\n'"$1"; }
# The menu part of a description: the lines from "menu" to the first control.
menu_of() { sed -n '/^menu$/,/^control/p' <<<"$1" | grep -v '^control'; }
ticked_of() { grep -E '^  item [0-9]+ ticked ' <<<"$1" | sed -E 's/^  item [0-9]+ ticked "(.*)"$/\1/'; }
items_of() { grep -E '^  item [0-9]+ (ticked|-) ' <<<"$1" | sed -E 's/^  item [0-9]+ (ticked|-) "(.*)"$/\2/'; }
# Two folders hold the same files with the same bytes, but for the run
# history (it records times and hosts) and the hidden file a Windows run
# locks the folder by.
same_trees() {
  local skip=(--exclude=.history --exclude=.vardeck-lock)
  diff -r "${skip[@]}" "$1" "$2" >/dev/null || fail "$3: the trees differ: $(diff -rq "${skip[@]}" "$1" "$2" | head -5)"
}

start_window() {  # FOLDER ARGS...: starts the window there and waits until it shows
  local folder="$1"
  shift
  (cd "$folder" && exec "$WINE" "$window_exe" "$@") &
  window_pid=$!
  drive describe "$caption" >/dev/null || fail "the window did not come"
}
stop_window() {
  drive close "$caption" || fail "the window did not close"
  wait "$window_pid" || fail "the window ended with status $?"
}

wine_session_start "$scratch"
trap wine_session_stop EXIT
work="$scratch/run"
rm -rf "$work"
mkdir -p "$work"
"$cli" make-sample "$work/windows" --units 40 >/dev/null
cp -a "$work/windows" "$work/linux"
cp -a "$work/windows" "$work/before"
mapfile -t codes < <("$cli" --db "$work/before/data" list)
first="${codes[1]}"
second="${codes[7]}"

# Started in the database folder with two codes: loaded, and the two ticked.
start_window "$work/windows/data" "$first" "$second"
shown="$(drive describe "$caption")"
has "$shown" "window \"TForm1\" \"$caption\" visible enabled" "caption"
has "$shown" "outer 136 182 446 407" "outer size and place at 96 dpi"
has "$shown" "background btnface" "background"
has "$shown" "font \"MS Sans Serif\" 8pt 11px" "font"
[ "$(menu_of "$shown")" = $'menu\n  item "Go!" id=202 checked\n  popup "Check"\n    item "None" id=203\n    item "All" id=204' ] ||
  fail "the menu after the first show: $(menu_of "$shown")"
pass "caption, frame, font and menu after the first show (Go! checked, Check with None and All)"
grep -qE '^control ListBox id=100 visible .*style=multicolumn,ownerdrawfixed,hasstrings' <<<"$shown" || fail "the check list: $shown"
has "$shown" "  parts 1 -1" "one status part to the right edge"
has "$shown" '  part 0 centred ""' "an empty status"
grep -qE '^control msctls_statusbar32 id=101 visible rect 0 [0-9]+ [0-9]+ 17$' <<<"$shown" || fail "the status bar's height"
grep -qE "^  items ${#codes[@]} height=13 " <<<"$shown" || fail "${#codes[@]} items of height 13"
[ "$(items_of "$shown")" = "$(printf '%s\n' "${codes[@]}")" ] || fail "the items are not the units in the tool's list order"
[ "$(ticked_of "$shown")" = "$(printf '%s\n%s' "$first" "$second")" ] || fail "ticked: $(ticked_of "$shown")"
pass "the ${#codes[@]} units in service in the list's order, $first and $second ticked, one centred status part 17 px high"

drive command "$caption" "All"
[ "$(ticked_of "$(drive describe "$caption")" | wc -l)" = "${#codes[@]}" ] || fail "All ticks every unit"
drive command "$caption" "None"
[ -z "$(ticked_of "$(drive describe "$caption")")" ] || fail "None unticks every unit"
pass "All and None"

# Type-ahead: the first characters of a code move to the first code after the current one that starts with them.
prefix="${second:0:2}"
expected=""
for i in "${!codes[@]}"; do
  if [ "$i" -ge 1 ] && [[ "${codes[i],,}" == "${prefix,,}"* ]]; then expected="$i"; break; fi
done
drive type "$caption" 100 "$prefix"
grep -qE "^  items [0-9]+ height=13 column=[0-9]+ caret=$expected " <<<"$(drive describe "$caption")" ||
  fail "typing $prefix does not move to item $expected"
pass "typing \"$prefix\" finds ${codes[expected]}"

drive command "$caption" "Go!"
box="$(drive box "$title")"
has "$box" "icon none" "a plain message has no icon"
grep -qE '^control Static id=[0-9]+ visible rect .* "Check one or more intersections!"$' <<<"$box" || fail "the message: $box"
grep -qE '^control Button id=1 visible rect .* "OK"$' <<<"$box" || fail "one OK button: $box"
[ "$(grep -c '^control Button' <<<"$box")" = 1 ] || fail "more than one button: $box"
drive press "$title" OK
pass "Go! with nothing ticked: \"Check one or more intersections!\" in a box without an icon, one OK"

# The two ticked again with the mouse, on their tick boxes.
drive click-item "$caption" 100 1
drive click-item "$caption" 100 7
[ "$(ticked_of "$(drive describe "$caption")")" = "$(printf '%s\n%s' "$first" "$second")" ] || fail "the clicks did not tick the two"
pass "a click on a tick box ticks it"

drive command "$caption" "Go!"
drive wait-status "$caption" "Done!" || fail "Go! did not end with Done!"
shown="$(drive describe "$caption")"
[ "$(menu_of "$shown")" = $'menu\n  item "Restore" id=205' ] || fail "the menu after Go!: $(menu_of "$shown")"
grep -qE '^control ListBox id=100 hidden ' <<<"$shown" || fail "the list is hidden after Go!"
has "$shown" "cursor arrow" "the cursor is given back"
"$cli" --db "$work/linux/data" delete "$first" "$second" --yes >/dev/null
same_trees "$work/windows" "$work/linux" "after Go!"
pass "Go!: Done!, only Restore offered, the list hidden; the folders as the Linux tool leaves them"

drive command "$caption" "Restore"
drive wait-status "$caption" "Done" || fail "Restore did not end with Done"
[ "$(menu_of "$(drive describe "$caption")")" = "menu" ] || fail "a menu item is left after Restore"
"$cli" --db "$work/linux/data" restore >/dev/null
same_trees "$work/windows" "$work/linux" "after Restore"
same_trees "$work/windows/data" "$work/linux/data" "after Restore"
pass "Restore: Done, nothing left on the menu bar; the folders as the Linux tool leaves them"
stop_window

# A long Go! (every unit): the hourglass on the window, the window served between the steps
# (the driver's questions are answered meanwhile), a close dropped.
cp -a "$work/before" "$work/all"
cp -a "$work/before" "$work/all-linux"
start_window "$work/all/data"
drive command "$caption" "All"
drive command "$caption" "Go!"
shown="$(drive describe "$caption")"
has "$shown" "cursor wait" "the hourglass on the window during Go!"
has "$shown" '  part 0 centred "deleteing..."' "the status during Go!"
grep -qE '^control ListBox id=100 hidden ' <<<"$shown" || fail "the list is hidden during Go!"
! VARDECK_DRIVER_TIMEOUT=2 drive close "$caption" 2>/dev/null || fail "the window closed during Go!"
VARDECK_DRIVER_TIMEOUT=300 drive wait-status "$caption" "Done!" || fail "Go! of every unit did not end with Done!"
has "$(drive describe "$caption")" "cursor arrow" "the cursor is given back after Go!"
"$cli" --db "$work/all-linux/data" delete "${codes[@]}" --yes >/dev/null
same_trees "$work/all" "$work/all-linux" "after Go! of every unit"
pass "Go! of every unit: hourglass, \"deleteing...\", drawn and answering meanwhile, a close dropped; Done! and the folders as the Linux tool leaves them"
stop_window

# Another program holds units.dir: Go! fails in the default handler's box and changes nothing.
cp -a "$work/before" "$work/held"
start_window "$work/held/data" "$first"
drive hold "$work/held/data/units.dir" "$work/release" >"$work/hold.out" &
hold_pid=$!
for _ in $(seq 100); do grep -q holding "$work/hold.out" 2>/dev/null && break; sleep 0.1; done
drive command "$caption" "Go!"
box="$(drive box "$title")"
has "$box" "icon error" "the failure box has the error icon"
grep -qiE '^control Static id=[0-9]+ visible rect .*units\.dir' <<<"$box" || fail "the failure names units.dir: $box"
failure_text="$(grep -E '^control Static id=65535' <<<"$box" | sed -E 's/^[^"]*"(.*)"$/\1/')"
drive press "$title" OK
shown="$(drive describe "$caption")"
has "$shown" "cursor arrow" "the cursor is given back after the failure"
[ "$(menu_of "$shown")" = $'menu\n  item "Go!" id=202 checked\n  popup "Check"\n    item "None" id=203\n    item "All" id=204' ] ||
  fail "the menu after a refused Go!: $(menu_of "$shown")"
grep -qE '^control ListBox id=100 visible ' <<<"$shown" || fail "the list is back after a refused Go!"
[ "$(ticked_of "$shown")" = "$first" ] || fail "the ticks after a refused Go!: $(ticked_of "$shown")"
touch "$work/release"
wait "$hold_pid"
diff -r --exclude=restore --exclude=.vardeck-lock "$work/before/data" "$work/held/data" >/dev/null || fail "the held run changed the database"
pass "a held units.dir: \"$failure_text\" in a box with the error icon; the window given back, the database unchanged"
stop_window

# Started where there is no database: only DataBase; the folder browser opens on the current folder.
mkdir -p "$work/chosen/data"
start_window "$work/chosen/data" "$first"
[ "$(menu_of "$(drive describe "$caption")")" = $'menu\n  item "DataBase" id=201' ] || fail "only DataBase after a start without units.dir"
# Opens the folder browser through "DataBase" and leaves it open on the
# current folder. Wine's browser now and then selects a sibling of a folder
# on the way down when that folder's parent changes meanwhile (a busy /tmp);
# cancelled ("Database not found!") and asked again, it finds it.
browse_from_current_folder() {
  for try in 1 2 3; do
    drive command "$caption" "DataBase"
    browser="$(drive box "Browse for Folder")"
    grep -qE '^  selected "My Computer" .* "chosen" "data"$' <<<"$browser" && return 0
    drive press "Browse for Folder" Cancel
    drive press "$title" OK
  done
  fail "the browser, rooted at the drives, opens on the current folder: $browser"
}
browse_from_current_folder
! grep -qE '^control Button id=[0-9]+ visible .*Make New Folder' <<<"$browser" || fail "a button to make a folder: $browser"
drive press "Browse for Folder" Cancel
box="$(drive box "$title")"
grep -qE '"Database not found!"$' <<<"$box" || fail "a cancel looks at the current folder again: $box"
drive press "$title" OK
cp -a "$work/before/data/." "$work/chosen/data/"
browse_from_current_folder
drive press "Browse for Folder" OK
drive wait-status "$caption" "Data loaded. Select controllers to be deleted and click Go!" || fail "the chosen database did not load"
shown="$(drive describe "$caption")"
[ "$(menu_of "$shown")" = $'menu\n  item "Go!" id=202 checked\n  popup "Check"\n    item "None" id=203\n    item "All" id=204\n  item "Restore" id=205' ] ||
  fail "the menu after DataBase: $(menu_of "$shown")"
[ -z "$(ticked_of "$shown")" ] || fail "a database chosen through DataBase has no advance ticks"
pass "DataBase: the folder browser on the current folder without a new-folder button; Cancel gives \"Database not found!\"; OK loads"
stop_window

# On a screen of 144 dpi the window scales itself: frame, place, font, list items, status bar.
set_dpi() {
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine_session_stop  # read again when the next program starts
}
set_dpi 144
trap 'set_dpi 96' EXIT
start_window "$work/before/data"
shown="$(drive describe "$caption")"
has "$shown" "outer 204 273 669 611" "outer size and place at 144 dpi"
has "$shown" "font \"MS Sans Serif\" 8pt 16px" "the font at 144 dpi"
grep -qE "^  items ${#codes[@]} height=20 " <<<"$shown" || fail "the item height at 144 dpi: $shown"
grep -qE '^control msctls_statusbar32 id=101 visible rect 0 [0-9]+ [0-9]+ 26$' <<<"$shown" || fail "the status bar at 144 dpi"
stop_window
pass "at 144 dpi: 669 x 611 at 204,273, MS Sans Serif 8 pt in 16 px, items 20 px, status bar 26 px"

echo "$passed passed, 0 failed"
