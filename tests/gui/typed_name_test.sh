#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The open dialog of the real window on Xvfb, used from the keyboard alone:
# Ctrl+O, a name typed, a pause long enough for the file-name completion
# list to come up, Enter. The list must close with the dialog, so that the
# next key (F5) reaches the window: the run it starts is checked against
# the command-line tool's picture, pixel for pixel, and the window is then
# photographed (SCREENSHOT, when given: the documentation's picture of
# the window in the environment's language). The next Ctrl+O starts with
# that name selected, so that typing a plain name replaces it, and Open
# takes that name as it stands since such a file exists.
#
# Usage: typed_name_test.sh VEXORBIA VEXORBIA_CLI EXAMPLES WORKDIR [SCREENSHOT]
# Exits 0 when all holds, 1 when not, 77 (skipped) when a tool is missing.
set -euo pipefail

app=$1
cli=$2
examples=$3
work=$4
screenshot=${5:-}

. "$(dirname "$0")/xvfb.sh"
need_tools Xvfb xdotool import convert compare identify

rm -rf "$work"
mkdir -p "$work/files"
cp "$examples/inner-planets.ssf" "$work/files/"
cp "$examples/default.ssf" "$work/files/plainname"
start_xvfb "$work"

# The dialog opens in the working folder.
(cd "$work/files" && QT_QPA_PLATFORM=xcb exec "$app" -geometry 800x600+0+0) \
    >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vexorbia v' | head -n1) ||
    fail "the main window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"
panel=37

caption_ends() { # text
    for _ in $(seq 40); do
        [[ $(xdotool getwindowname "$window") == *"– $1" ]] && return 0
        sleep 0.25
    done
    return 1
}

# Types the name into the open dialog, waits for the completion list,
# and takes it with Enter.
open_by_typing() { # name
    xdotool key ctrl+o
    timeout 10 xdotool search --sync --onlyvisible --name '(Wybierz plik|Choose a system file)' \
        >/dev/null || fail "Ctrl+O showed no open dialog"
    sleep 0.5
    xdotool type --delay 40 "$1"
    sleep 1
    xdotool key Return
}

# No window manager hands the keys over: a click on the drawing area does.
xdotool mousemove $((X + 20)) $((Y + 20)) click 1
sleep 0.3
open_by_typing inner-planets.ssf
caption_ends inner-planets.ssf || fail "inner-planets.ssf did not open: $(xdotool getwindowname "$window")"

aw=$WIDTH
ah=$((HEIGHT - panel))
"$cli" run "$work/files/inner-planets.ssf" --size "${aw}x${ah}" --png "$work/cli.png" \
    || fail "vexorbia-cli run failed"
black=$(area_of_picture "$work/cli.png" "$work/cli_area.png")
[[ $black -gt 100 ]] || fail "the command-line picture has only $black black pixels"
sleep 0.3
xdotool key F5
wait_until_shown "$work/cli_area.png" "$X" "$Y" ||
    fail "after the dialog, F5 drew no run equal to the command-line picture ($differing pixels differ)"
import -window "$window" "$work/window.png"
if [[ -n $screenshot ]]; then
    cp "$work/window.png" "$screenshot"
    echo "screenshot: $screenshot"
fi

open_by_typing plainname
caption_ends plainname ||
    fail "typing did not replace the last name, or Open added .ssf: $(xdotool getwindowname "$window")"
echo "PASS"
