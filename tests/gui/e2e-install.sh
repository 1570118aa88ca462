#!/usr/bin/env bash
# The installed tree: `cmake --install` of a build into a scratch prefix must give the desktop what it needs
# (programs, desktop entry, metainfo, themed icons, manual pages, bash completion) and put the state icons where
# the program looks for them, in share/posterak beside its own bin folder.
#   e2e-install.sh BUILD-DIR VERSION
set -euo pipefail

build=$1
version=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/posterak-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
expect_file() {
    [ -s "$prefix/$1" ] || fail "$1 is not installed"
}

for program in posterak posterak-cli; do
    expect_file "bin/$program"
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
# The engine's module where the program looks for it, ../lib/posterak relative to its own folder (the library folder
# of the build's configuration, written in the program as UTF-16), loadable with its entry.
modules=("$prefix"/lib/posterak/posterak-engine.so "$prefix"/lib/*/posterak/posterak-engine.so)
module=
for candidate in "${modules[@]}"; do
    [ -s "$candidate" ] && module=$candidate
done
if [ -z "$module" ]; then
    fail "the engine's module posterak-engine.so is not installed in lib/posterak"
else
    relative=$(realpath --relative-to="$prefix/bin" "$(dirname "$module")")
    grep -qxF "$relative" <(strings -e l "$prefix/bin/posterak") ||
        fail "bin/posterak does not look for its module in $relative"
    python3 -c 'import ctypes, sys; ctypes.CDLL(sys.argv[1]).posterak_engine_register' "$module" ||
        fail "the engine's module cannot be loaded"
fi
for icon in check.ico error.ico download.ico; do
    expect_file "share/posterak/$icon"
done
for size in 16 22 24 32 48 64 128 256; do
    icon="share/icons/hicolor/${size}x${size}/apps/posterak.png"
    expect_file "$icon"
    if [ -s "$prefix/$icon" ] && [ "$(identify -format '%wx%h' "$prefix/$icon")" != "${size}x${size}" ]; then
        fail "$icon is not ${size}x${size}"
    fi
done
expect_file share/icons/hicolor/scalable/apps/posterak.svg

# --- The desktop entry, and the metainfo that names it: one of each, the metainfo's id is the entry's name.
entries=("$prefix"/share/applications/*.desktop)
if [ ${#entries[@]} -ne 1 ] || [ ! -s "${entries[0]}" ]; then
    fail "not exactly one desktop entry: ${entries[*]}"
fi
entry=${entries[0]}
id=$(basename "$entry" .desktop)
if [ -s "$entry" ]; then
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
    # The desktop starts Exec from PATH and finds Icon in the icon theme: both must name what was installed. On
    # X11 it ties the program's windows to the entry by their class, which Qt takes from the program's name.
    for line in "Type=Application" "Name=POP3 Posterak" "Exec=posterak" "Icon=posterak" "Categories=Network;Email;" \
        "StartupWMClass=posterak"; do
        grep -qx "$line" "$entry" || fail "$entry lacks $line"
    done
    # English for every desktop, Czech for a Czech one.
    for key in Name GenericName Comment Keywords; do
        grep -q "^$key=." "$entry" || fail "$entry has no $key"
        grep -q "^$key\[cs\]=." "$entry" || fail "$entry has no ${key}[cs]"
    done
fi

metainfo=$prefix/share/metainfo/$id.metainfo.xml
expect_file "share/metainfo/$id.metainfo.xml"
if [ -s "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" >/dev/null || {
        appstreamcli validate --no-net "$metainfo" >&2
        fail "appstreamcli rejects $metainfo"
    }
    grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $id.desktop"
    newest=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
    [ "$newest" = "$version" ] || fail "the metainfo's newest release is $newest, the program is $version"
fi

# --- Manual pages: compressed as Debian wants them, rendered without a warning, the version on their footer.
for page in posterak posterak-cli; do
    file=share/man/man1/$page.1.gz
    expect_file "$file"
    [ -s "$prefix/$file" ] || continue
    gzip -t "$prefix/$file" || fail "$file is not gzip"
    # As lintian renders them: groff's warnings on standard error.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/$file" \
        2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$file: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/$file" 2>/dev/null | grep -q "Posterak $version" ||
        fail "$file does not name version $version"
done

# Every command of posterak-cli --help has its entry in the manual page, and every long option is there.
help=$("$prefix/bin/posterak-cli" --help)
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/posterak-cli.1.gz" 2>/dev/null | col -b)
while read -r command; do
    grep -qE "^ {7}$command( |\$)" <<<"$page" || fail "the manual page of posterak-cli lacks the command '$command'"
done < <(sed -n 's/^  \([a-z][a-z ]*[a-z]\)\( .*\)\{0,1\}$/\1/p' <<<"$help")
while read -r option; do
    grep -qF -- "$option" <<<"$page" || fail "the manual page of posterak-cli lacks the option $option"
done < <(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)

expect_file share/bash-completion/completions/posterak-cli
bash -n "$prefix/share/bash-completion/completions/posterak-cli" || fail "the bash completion does not parse"

# --- The package's own documents.
expect_file share/doc/posterak/copyright
expect_file share/doc/posterak/changelog.gz
if [ -s "$prefix/share/doc/posterak/changelog.gz" ]; then
    first=$(gzip -dc "$prefix/share/doc/posterak/changelog.gz" | head -n1)
    [[ $first == "posterak ($version) "* ]] || fail "the changelog's newest entry is not $version: $first"
fi

[ "$failures" -eq 0 ] && echo "== installed tree complete"
exit $((failures > 0))
