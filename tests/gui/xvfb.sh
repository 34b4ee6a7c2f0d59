# SPDX-License-Identifier: MIT
# What the tests of the real window on Xvfb share, sourced by them: the
# tools they need (a missing one skips the test with 77), a private Xvfb
# display in WORKDIR that goes with the test, and fail, which shows the
# logs. Sets DISPLAY; the caller sets app_pid once it starts the program.
xvfb_pid=
app_pid=

need_tools() { # tools...
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (packages: xvfb, xdotool, imagemagick)"
            exit 77
        fi
    done
}

cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}

fail() {
    echo "FAIL: $*"
    for log in xvfb.log app.err; do
        [[ -s $work/$log ]] && { echo "--- $log"; cat "$work/$log"; }
    done
    exit 1
}

start_xvfb() { # workdir
    trap cleanup EXIT
    # Xvfb picks a free display itself and writes its number to fd 3.
    exec 3>"$1/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$1/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do
        [[ -s $1/display ]] && break
        sleep 0.1
    done
    [[ -s $1/display ]] || fail "Xvfb did not start"
    export DISPLAY=:$(head -n1 "$1/display")
    echo "Xvfb on $DISPLAY"
}

# The drawing area's part of a command-line picture of the whole area:
# without row 0 and column 0, which carry the bevel's shadow on screen and
# never a trail; grey, 8 bits. Prints its number of black pixels.
area_of_picture() { # picture.png out.png
    local size
    size=$(identify -format '%wx%h' "$1")
    local w=$((${size%x*} - 1)) h=$((${size#*x} - 1))
    convert "$1" -crop "${w}x${h}+1+1" +repage -colorspace Gray -depth 8 "$2"
    convert "$2" -threshold 50% -negate -format '%[fx:round(w*h*mean)]' info:
}

# Waits up to 30 s until the screen shows the area picture (made by
# area_of_picture) with the drawing area's top-left corner at x,y; the
# number of pixels that still differ is left in $differing.
wait_until_shown() { # area.png x y
    local size
    size=$(identify -format '%wx%h' "$1")
    differing=unknown
    for _ in $(seq 60); do
        sleep 0.5
        import -window root "$work/screen.png"
        convert "$work/screen.png" -crop "$size+$(($2 + 1))+$(($3 + 1))" +repage \
            -colorspace Gray -depth 8 "$work/window_area.png"
        differing=$(compare -metric AE "$work/window_area.png" "$1" "$work/difference.png" 2>&1 || true)
        [[ $differing == 0 ]] && return 0
    done
    return 1
}
