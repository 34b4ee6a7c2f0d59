#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed files: a stripped install puts the programs, man pages, bash
# completion, MIME type, desktop entry, metainfo, icons, examples and
# documents in place (and no translation file: it is built in); the man
# pages, made from --help, hold every subcommand and option that --help
# shows, name the folders of the prefix installed to and render without
# warnings; the completion knows exactly the options that --help shows;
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
# The man pages are there when the build found help2man.
man=ON
if grep -q '^VEXORBIA_HELP2MAN:FILEPATH=.*NOTFOUND' "$build/CMakeCache.txt"; then
    echo "help2man not installed (package help2man): no man pages built, their checks skipped"
    man=OFF
fi
expected=(bin/vexorbia-cli share/bash-completion/completions/vexorbia-cli
          share/doc/vexorbia/file-format.md share/doc/vexorbia/sweeps.md
          share/doc/vexorbia/installing.md)
[ "$man" = ON ] && expected+=(share/man/man1/vexorbia-cli.1)
[ "$gui" = ON ] && [ "$man" = ON ] && expected+=(share/man/man1/vexorbia.1)
[ "$gui" = ON ] && expected+=(bin/vexorbia share/mime/packages/vexorbia.xml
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

# The options of option lines, "-h,--help" and "-h, --help" alike: the
# names an option line (help's, or a man page's .TP tag) begins with.
option_names() {
    sed -E 's/^ +//; s/, -/,-/g' | grep -oE -- '^-[^ ]*' | tr ',' '\n' | grep -oE -- '^--?[a-zA-Z?][a-zA-Z-]*' | sort -u
}
help_options() { "$@" --help 2>/dev/null | grep -E '^ +-' | option_names; }
# roff's escapes in paths taken out: hyphens, break points.
plain() { sed 's/\\-/-/g; s/\\://g'; }
# A man page section's text, .SS subsections included.
man_section() { # page section
    awk -v sec="$2" '/^\.SH/ { in_sec = ($0 == ".SH " sec || $0 == ".SH \"" sec "\"") } in_sec' "$1"
}
# The options a man page section describes: the tags of its .TP items.
man_options() { # page section
    man_section "$1" "$2" | awk 'prev ~ /^\.TP/ { print } { prev = $0 }' \
        | sed -E 's/\\f[BIRP]//g; s/\\[,/]//g; s/\\-/-/g' | option_names
}
same() { # what expected actual
    [ "$2" = "$3" ] || fail "$1: --help has [$(echo $2)], the other [$(echo $3)]"
}
subcommands=$("$cli" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF { print $1 }' | sort)
if [ "$man" = ON ]; then
    page=$prefix/share/man/man1/vexorbia-cli.1
    pages=("$page")
    [ "$gui" = ON ] && pages+=("$prefix/share/man/man1/vexorbia.1")
    version=$("$cli" --version | awk 'NR == 1 { print $2 }')
    for p in "${pages[@]}"; do
        grep -m1 '^\.TH' "$p" | grep -qF "\"Vexorbia $version\"" || fail "$p does not name version $version"
        # FILES and EXAMPLES name the folders of the prefix installed to,
        # and every file FILES names is there.
        for f in $(man_section "$p" FILES | sed -n 's/^\.I //p' | plain); do
            case $f in "$prefix"/*) ;; *) fail "$(basename "$p") FILES names $f, not under $prefix" ;; esac
            compgen -G "$f" > /dev/null || fail "$(basename "$p") FILES names $f, which is not installed"
        done
        [ -n "$(man_section "$p" FILES | sed -n 's/^\.I //p')" ] || fail "$(basename "$p") has no FILES"
        # The page reads as man shows it, without a warning from groff.
        if command -v groff > /dev/null; then
            out=$(groff -man -ww -z "$p" 2>&1) && [ -z "$out" ] || fail "groff -ww on $(basename "$p"): $out"
        else
            echo "groff not installed: $(basename "$p") not rendered"
        fi
        if command -v man > /dev/null; then
            out=$(MANWIDTH=80 man --warnings -l "$p" 2>&1 > /dev/null) && [ -z "$out" ] \
                || fail "man --warnings -l $(basename "$p"): $out"
        fi
    done
    man_section "$page" EXAMPLES | plain | grep -qF "$prefix/share/vexorbia/examples/" \
        || fail "vexorbia-cli(1) EXAMPLES do not name $prefix/share/vexorbia/examples"
    same "vexorbia-cli(1) options" "$(help_options "$cli")" "$(man_options "$page" OPTIONS)"
    # Every subcommand has its section, with every option its --help shows,
    # and its line in SYNOPSIS.
    for sub in $subcommands; do
        heading=$(tr a-z A-Z <<< "$sub")
        same "vexorbia-cli(1) $heading" "$(help_options "$cli" "$sub")" "$(man_options "$page" "$heading")"
        man_section "$page" SYNOPSIS | grep -qF "\\fB$sub\\fR" || fail "vexorbia-cli(1) SYNOPSIS lacks $sub"
    done
    if [ "$gui" = ON ]; then
        # Its help needs no display.
        same "vexorbia(1)" "$(unset DISPLAY WAYLAND_DISPLAY; help_options "$prefix/bin/vexorbia")" \
            "$(man_options "$prefix/share/man/man1/vexorbia.1" OPTIONS)"
    fi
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
