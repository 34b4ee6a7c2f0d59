# SPDX-License-Identifier: MIT
# What the shell tests share, sourced by each: failures counted as they
# come, exit codes compared, and an end that passes only when none failed.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_rc() { # expected actual what
    [ "$1" = "$2" ] || fail "$3: exit $2, expected $1"
}
finish() { # what passed
    [ "$failures" = 0 ] && echo "all $1 passed"
    [ "$failures" = 0 ]
}
