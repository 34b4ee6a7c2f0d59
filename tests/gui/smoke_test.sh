#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end check of the real window program: start it on a private Xvfb
# display, click its run button, and compare the drawing area on screen
# with the command-line tool's picture of the same size. The drawing area's
# place comes from the window itself: it fills the client area above the
# 37-pixel tool panel.
#
# The window's language comes from the environment; the caption must be
# TITLE, when given, so that the run is known to be in that language.
#
# Usage: smoke_test.sh VEXORBIA VEXORBIA_CLI WORKDIR [TITLE]
# Exits 0 when the pictures match, 1 when they differ or something fails,
# and 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -euo pipefail

app=$1
cli=$2
work=$3
title=${4:-}

. "$(dirname "$0")/xvfb.sh"
need_tools Xvfb xdotool import convert compare identify

rm -rf "$work"
mkdir -p "$work"
start_xvfb "$work"

# No window manager runs here, so the window keeps the size asked for.
QT_QPA_PLATFORM=xcb "$app" -geometry 800x600+0+0 >"$work/app.out" 2>"$work/app.err" &
app_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vexorbia v' | head -n1) ||
    fail "the main window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"
shown_title=$(xdotool getwindowname "$window")
echo "caption: $shown_title"
[[ -z $title || $shown_title == "$title" ]] || fail "the caption is not \"$title\""
echo "main window at $X,$Y, $WIDTH x $HEIGHT"
panel=37
ax=$X
ay=$Y
aw=$WIDTH
ah=$((HEIGHT - panel))
echo "drawing area at $ax,$ay, $aw x $ah"

"$cli" run --size "${aw}x${ah}" --png "$work/cli.png" || fail "vexorbia-cli run failed"
black=$(area_of_picture "$work/cli.png" "$work/cli_area.png")
[[ $black -gt 100 ]] || fail "the command-line picture has only $black black pixels"

# The run button sits at 96,8 (41 x 25) on the panel at the bottom.
sleep 0.5
xdotool mousemove $((X + 96 + 20)) $((Y + HEIGHT - panel + 8 + 12)) click 1

# The screen shows the finished run once it matches; until then the run
# is still drawing.
wait_until_shown "$work/cli_area.png" "$ax" "$ay" || true
echo "pixels differing: $differing of $(((aw - 1) * (ah - 1))); trail pixels: $black"
[[ $differing == 0 ]] || fail "the window's drawing area differs from the command-line picture"
echo "PASS"
