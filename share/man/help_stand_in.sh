#!/bin/sh
# SPDX-License-Identifier: MIT
# What help2man runs in place of a program: the program's output, its
# option lists as help2man reads them. CLI11's "-h,--help" becomes
# "-h, --help"; the usage line names the program without its folder; with
# a COLUMN (where CLI11 starts the descriptions), an option whose names fill
# the column, leaving one space before its description, gets the
# description on the next line, as CLI11 does for longer names. No display
# is used: help and version need none.
# Usage: help_stand_in.sh PROGRAM COLUMN|- ARGUMENTS...
program=$1 column=$2
shift 2
unset DISPLAY WAYLAND_DISPLAY
"$program" "$@" | sed -E 's/^(  +-[A-Za-z0-9?]),(-[^ ]*) /\1, \2/; s/^(  +-[A-Za-z0-9?]),-/\1, -/; s|^Usage: [^ ]*/|Usage: |' \
    | awk -v col="$column" '
        BEGIN { blank = sprintf("%" col "s", "") }
        { line[NR] = $0 }
        END {
            for (i = 1; i <= NR; i++) {
                l = line[i]
                if (col != "-" && l ~ /^  -/ && substr(l, col, 1) == " " \
                    && substr(l, col - 1, 1) != " " && substr(l, col + 1, 1) != " " \
                    && !(substr(line[i + 1], 1, col) == blank && substr(line[i + 1], col + 1, 1) != " "))
                    l = substr(l, 1, col - 1) "\n" blank substr(l, col + 1)
                print l
            }
        }'
