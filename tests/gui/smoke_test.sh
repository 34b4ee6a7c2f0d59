#!/usr/bin/env bash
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

for tool in Xvfb xdotool import convert compare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages: xvfb, xdotool, imagemagick)"
        exit 77
    fi
done

rm -rf "$work"
mkdir -p "$work"

xvfb_pid=
app_pid=
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in xvfb.log app.err; do
        [[ -s $work/$log ]] && { echo "--- $log"; cat "$work/$log"; }
    done
    exit 1
}

# Xvfb picks a free display itself and writes its number to fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
echo "Xvfb on $DISPLAY"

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
# Row 0 and column 0 carry the bevel's shadow on screen and never a trail.
w=$((aw - 1))
h=$((ah - 1))
convert "$work/cli.png" -crop "${w}x${h}+1+1" +repage -colorspace Gray -depth 8 \
    "$work/cli_area.png"
black=$(convert "$work/cli_area.png" -threshold 50% -negate -format '%[fx:round(w*h*mean)]' info:)
[[ $black -gt 100 ]] || fail "the command-line picture has only $black black pixels"

# The run button sits at 96,8 (41 x 25) on the panel at the bottom.
sleep 0.5
xdotool mousemove $((X + 96 + 20)) $((Y + HEIGHT - panel + 8 + 12)) click 1

# The screen shows the finished run once it matches; until then the run
# is still drawing.
differing=unknown
for _ in $(seq 60); do
    sleep 0.5
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "${w}x${h}+$((ax + 1))+$((ay + 1))" +repage \
        -colorspace Gray -depth 8 "$work/window_area.png"
    differing=$(compare -metric AE "$work/window_area.png" "$work/cli_area.png" \
        "$work/difference.png" 2>&1 || true)
    [[ $differing == 0 ]] && break
done

echo "pixels differing: $differing of $((w * h)); trail pixels: $black"
[[ $differing == 0 ]] || fail "the window's drawing area differs from the command-line picture"
echo "PASS"
