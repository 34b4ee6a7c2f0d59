#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed files: a stripped install puts the programs, man pages, bash
# completion, MIME type, desktop entry, metainfo, icons, examples and
# documents in place (and no translation file: it is built in); the
# man pages and the completion know exactly the options that --help shows;
# the desktop entry, the MIME type and the metainfo pass the freedesktop
# and AppStream tools where they are installed.
# Usage: install_test.sh CMAKE BUILD_DIR WORKDIR SOURCE_DIR GUI(ON|OFF)
set -u
. "$(dirname "$0")/checks.sh"
cmake=$1 build=$2 work=$3 source=$4 gui=$5
rm -rf "$work" && mkdir -p "$work" || exit 1
prefix=$work/usr

"$cmake" --install "$build" --prefix "$prefix" --strip > "$work/install.log" 2>&1 \
    || { echo "FAIL: install: $(cat "$work/install.log")"; exit 1; }
cli=$prefix/bin/vexorbia-cli
expected=(bin/vexorbia-cli share/man/man1/vexorbia-cli.1
          share/bash-completion/completions/vexorbia-cli
          share/doc/vexorbia/file-format.md share/doc/vexorbia/sweeps.md
          share/doc/vexorbia/installing.md)
[ "$gui" = ON ] && expected+=(bin/vexorbia share/man/man1/vexorbia.1
                              share/mime/packages/vexorbia.xml
                              share/applications/vexorbia.desktop
                              share/metainfo/org.vexorbia.Vexorbia.metainfo.xml
                              share/icons/hicolor/scalable/apps/vexorbia.svg)
if [ "$gui" = ON ]; then
    for size in 16 24 32 48 64 128; do
        icon=share/icons/hicolor/${size}x$size/apps/vexorbia.png
        expected+=("$icon")
        # A PNG's width and height: bytes 16 to 23, big-endian.
        [ ! -f "$prefix/$icon" ] || [ "$(od -An -tx1 -j12 -N12 "$prefix/$icon" | tr -d ' \n')" \
                                      = "$(printf '49484452%08x%08x' "$size" "$size")" ] \
            || fail "$icon is not a $size x $size PNG"
    done
    [ ! -e "$prefix/share/vexorbia/translations" ] || fail "a translation file is installed"
fi
for f in "${expected[@]}"; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ "$(ls "$prefix/share/vexorbia/examples" | tr '\n' ' ')" = "$(cd "$source/examples" && ls *.ssf index.tsv | sort | tr '\n' ' ')" ] \
    || fail "examples: $(ls "$prefix/share/vexorbia/examples")"
# The installed program finds the examples beside itself: one more there is listed.
cp "$source/examples/default.ssf" "$prefix/share/vexorbia/examples/extra.ssf"
printf 'extra\tone more\n' >> "$prefix/share/vexorbia/examples/index.tsv"
"$prefix/bin/vexorbia-cli" new --list-presets | grep -q '^extra  *one more$' \
    || fail "new --list-presets does not read the installed examples"
rm "$prefix/share/vexorbia/examples/extra.ssf"

# A release install is stripped: no symbol table, no debug sections.
for program in "$prefix"/bin/*; do
    if readelf -S "$program" | grep -qE '\.symtab|\.debug_'; then
        fail "$(basename "$program") is not stripped"
    fi
done

# The options --help shows: the first column of its option lines.
help_options() {
    "$@" --help 2>/dev/null | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' \
        | grep -oE -- '--?[a-zA-Z][a-zA-Z-]*' | sort -u
}
# The options a man page section describes: the tags of its .TP items.
man_options() { # page section
    awk -v sec="$2" '/^\.SH/ { in_sec = ($0 == ".SH " sec || $0 == ".SH \"" sec "\"") }
                     in_sec && prev ~ /^\.TP/ { print } { prev = $0 }' "$1" \
        | sed 's/\\//g; s/"[^"]*"//g' | grep -oE -- '--?[a-zA-Z][a-zA-Z-]*' | sort -u
}
same() { # what expected actual
    [ "$2" = "$3" ] || fail "$1: --help has [$(echo $2)], the other [$(echo $3)]"
}
page=$prefix/share/man/man1/vexorbia-cli.1
version=$("$cli" --version | awk 'NR == 1 { print $2 }')
for p in "$page" "$prefix/share/man/man1/vexorbia.1"; do
    [ ! -e "$p" ] || head -1 "$p" | grep -qF "\"Vexorbia $version\"" || fail "$p does not name version $version"
done
# FILES names the folders of the prefix the build was configured for.
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
grep -qF "$configured/share/vexorbia/examples/" "$page" || fail "vexorbia-cli(1) does not name $configured/share/vexorbia/examples"
same "vexorbia-cli(1) global options" "$(help_options "$cli")" "$(man_options "$page" "GLOBAL OPTIONS")"
same "vexorbia-cli(1) run" "$(help_options "$cli" run | grep -vx -- '-h\|--help')" "$(man_options "$page" RUN)"
same "vexorbia-cli(1) sweep" "$(help_options "$cli" sweep | grep -vx -- '-h\|--help')" "$(man_options "$page" SWEEP)"
subcommands=$("$cli" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF { print $1 }' | sort)
# The SYNOPSIS names every option of every subcommand (--help aside) in
# that subcommand's lines.
for sub in $subcommands; do
    synopsis=$(awk -v sub_="$sub" '/^\.SH/ { in_sec = ($0 == ".SH SYNOPSIS") }
                                   in_sec && /^\.B vexorbia-cli / { in_sub = ($3 == sub_) }
                                   in_sec && /^\.PP/ { in_sub = 0 } in_sub' "$page" \
        | sed 's/\\//g' | grep -oE -- '--?[a-zA-Z][a-zA-Z-]*' | sort -u)
    for option in $(help_options "$cli" "$sub" | grep -vx -- '-h\|--help'); do
        grep -qx -- "$option" <<< "$synopsis" || fail "vexorbia-cli(1) SYNOPSIS lacks $sub $option"
    done
done
for sub in $subcommands; do
    grep -q "^\.B vexorbia-cli $sub" "$page" || fail "vexorbia-cli(1) has no synopsis for $sub"
done
if [ "$gui" = ON ]; then
    same "vexorbia(1)" "$(QT_QPA_PLATFORM=offscreen help_options "$prefix/bin/vexorbia")" \
        "$(man_options "$prefix/share/man/man1/vexorbia.1" OPTIONS)"
fi

# The completion offers the subcommands and, after each, exactly its options.
completions() { # words...
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
             _vexorbia_cli; printf "%s\n" "${COMPREPLY[@]}" | sort -u' \
        _ "$prefix/share/bash-completion/completions/vexorbia-cli" "$@"
}
same "completion of subcommands" "$subcommands" "$(completions vexorbia-cli "")"
for sub in $subcommands; do
    same "completion of $sub" "$(help_options "$cli" "$sub" | grep -vx -- '-h')" \
        "$(completions vexorbia-cli "$sub" --)"
done
same "completion of --trace-format" "$(printf 'long\nwide')" "$(completions vexorbia-cli run --trace-format "")"

# The desktop entry and the MIME type, through the freedesktop tools.
if [ "$gui" = ON ]; then
    desktop=$prefix/share/applications/vexorbia.desktop
    grep -qx 'MimeType=application/x-vexorbia-system;' "$desktop" || fail "desktop entry has no MimeType"
    if command -v desktop-file-validate > /dev/null; then
        out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
        echo "$out" | grep -q 'error' && fail "desktop-file-validate: $out"
    else
        echo "desktop-file-validate not installed: desktop entry not validated"
    fi
    if command -v update-mime-database > /dev/null; then
        out=$(XDG_DATA_DIRS=$prefix/share update-mime-database "$prefix/share/mime" 2>&1)
        [ -z "$out" ] || fail "update-mime-database: $out"
        [ -f "$prefix/share/mime/application/x-vexorbia-system.xml" ] || fail "MIME type not registered"
        grep -qx 'application/x-vexorbia-system:\*.ssf' "$prefix/share/mime/globs" \
            || fail "no *.ssf glob: $(cat "$prefix/share/mime/globs")"
    else
        echo "update-mime-database not installed: MIME type not validated"
    fi
    if command -v appstreamcli > /dev/null; then
        out=$(appstreamcli validate --no-net "$prefix/share/metainfo/org.vexorbia.Vexorbia.metainfo.xml" 2>&1) \
            || fail "appstreamcli validate: $out"
    else
        echo "appstreamcli not installed (package appstream): metainfo not validated"
    fi
fi

finish "install checks"
