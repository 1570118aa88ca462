#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` of a build, made in a scratch folder, must carry the programs (with their
# translations) and every file the desktop needs, name the libraries it runs on, and pass lintian without an error.
#   e2e-package.sh BUILD-DIR VERSION
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/posterak-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack did not make the package" >&2
    exit 1
}
packages=("$scratch"/*.deb)
[ ${#packages[@]} -eq 1 ] || {
    echo "FAIL: expected one package, found: ${packages[*]}" >&2
    exit 1
}
deb=${packages[0]}

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

[ "$(dpkg-deb -f "$deb" Package)" = posterak ] || fail "the package is not named posterak"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
# The dependencies come from the programs' own libraries (dpkg-shlibdeps): without them the package would
# install on a system that cannot run it.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6network6 libqt6sql6 libqt6keychain1 libqt6dbus6 libgmime-3.0-0; do
    [[ $depends == *"$library "* ]] || fail "the package does not depend on $library: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for file in usr/bin/posterak usr/bin/posterak-cli usr/lib/posterak/posterak-engine.so \
    usr/share/applications/cz.posterak.Posterak.desktop usr/share/metainfo/cz.posterak.Posterak.metainfo.xml \
    usr/share/icons/hicolor/48x48/apps/posterak.png usr/share/icons/hicolor/scalable/apps/posterak.svg \
    usr/share/posterak/check.ico usr/share/man/man1/posterak.1.gz usr/share/man/man1/posterak-cli.1.gz \
    usr/share/bash-completion/completions/posterak-cli \
    usr/share/doc/posterak/copyright usr/share/doc/posterak/changelog.gz; do
    grep -qx "\./$file" <<<"$contents" || fail "the package lacks /$file"
done

# The translations travel inside the programs (a Qt resource): the packaged posterak-cli, unpacked as it would be
# installed, tells why an account failed in the language asked for. Its account's server is one the address rules
# refuse, so no server is needed.
dpkg-deb -x "$deb" "$scratch/root"
mkdir "$scratch/data"
printf 'heslo\n' | POSTERAK_DATA_DIR=$scratch/data "$scratch/root/usr/bin/posterak-cli" accounts add --name Posta \
    --server mail.example.cz:99999 --user jan --interval 5 >/dev/null || fail "the packaged posterak-cli cannot add an account"
for expected in "cs:Neplatná adresa serveru: neplatné číslo portu" "en:Invalid server address: invalid port number"; do
    said=$(POSTERAK_LANG=${expected%%:*} POSTERAK_DATA_DIR=$scratch/data "$scratch/root/usr/bin/posterak-cli" count || true)
    [ "$said" = "Posta"$'\t'"error"$'\t'"${expected#*:}" ] ||
        fail "the packaged posterak-cli in '${expected%%:*}' says: $said"
done

# lintian finds no error; its other findings are shown for whoever reads the log. Exit status 1 is lintian's
# own failure; errors are counted from its report, as a person reading it would.
status=0
lintian --fail-on none --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$scratch/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian could not check the package (exit status $status)"
if grep -q '^E:' "$scratch/lintian.log"; then
    fail "lintian reports errors"
fi

[ "$failures" -eq 0 ] && echo "== package $(basename "$deb") complete, lintian reports no error"
exit $((failures > 0))
