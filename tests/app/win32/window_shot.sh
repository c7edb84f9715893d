#!/usr/bin/env bash
# A picture of the window on Windows, under wine on a virtual screen: a new
# sample database of UNITS units, two of them ticked from the command line.
#   tests/app/win32/window_shot.sh WINDOW_EXE DRIVER_EXE LINUX_CLI PICTURE UNITS SCRATCH
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine_session.sh"
on_virtual_screen "$0" "$@"
window_exe="$(realpath "$1")"
DRIVER="$(realpath "$2")"
cli="$(realpath "$3")"
picture="$4"
units="$5"
scratch="$(mkdir -p "$6" && cd "$6" && pwd)"
caption="$window_caption"

wine_session_start "$scratch"
trap wine_session_stop EXIT
site="$scratch/shot-$units"
rm -rf "$site"
"$cli" make-sample "$site" --units "$units" >/dev/null
mapfile -t codes < <("$cli" --db "$site/data" list)
(cd "$site/data" && exec "$WINE" "$window_exe" "${codes[1]}" "${codes[7]}") &
window_pid=$!
# A real site's size takes minutes to load under wine.
shown="$(VARDECK_DRIVER_TIMEOUT=600 drive describe "$caption")"
# The window's frame on wine's desktop, which fills the screen from its top left corner.
read -r left top width height < <(sed -n 's/^outer //p' <<<"$shown")
sleep 3  # the window paints after it answers: a list of thousands takes a moment
import -window root -crop "${width}x${height}+${left}+${top}" +repage "$picture"
drive close "$caption"
wait "$window_pid"
