#!/usr/bin/env bash
# The libraries of the Windows build, for 64-bit Windows with Debian's mingw-w64 (posix threads), in one prefix
# outside the checkout: Qt 6 base (Core, Gui, Widgets, Network with the Schannel TLS backend and no OpenSSL, Sql
# with the SQLite driver, Test) on Debian's SQLite, and GMime with GLib, libffi, PCRE2, libintl and GLib's own
# win_iconv as iconv; zlib is Debian's libz-mingw-w64. Everything else comes from Debian's source packages,
# fetched through a private apt state with a deb-src entry for the mirror this machine already uses.
#
#   build-deps.sh [PREFIX]            a complete prefix: reused when PREFIX (by default
#                                     ${XDG_CACHE_HOME:-~/.cache}/posterak/mingw-deps) is complete, else unpacked from
#                                     the ready-built tarball beside the checkout (../shared/windows, checksum
#                                     checked), else built from source; prints the prefix as its last line
#   build-deps.sh --locate [PREFIX]   the same without building: exit 1 (and one line on standard error) when
#                                     neither a complete prefix nor the tarball is there
#   build-deps.sh --from-source PREFIX
#                                     builds from source into PREFIX, never taking the tarball
#
# POSTERAK_WINDOWS_DEPS names a ready prefix; it wins over everything else. Building needs root (apt-get) and
# takes about 25 minutes of two cores; each part's time is printed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

mode=auto
case "${1:-}" in
--locate) mode=locate && shift ;;
--from-source) mode=source && shift ;;
-*)
    echo "usage: $0 [--locate | --from-source] [PREFIX]" >&2
    exit 2
    ;;
esac
prefix=$(realpath -m "${1:-${XDG_CACHE_HOME:-${HOME:-/var/tmp}/.cache}/posterak/mingw-deps}")
tarball=$(realpath -m "$root/../shared/windows/mingw-deps-x86_64.tar.xz")

# What the build and its packages load from the prefix; a prefix missing any of it is built (or unpacked) anew.
complete() {
    local dir=$1 file
    for file in lib/cmake/Qt6/Qt6Config.cmake lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake \
        lib/cmake/Qt6Sql/Qt6SqlConfig.cmake lib/cmake/Qt6Test/Qt6TestConfig.cmake bin/Qt6Network.dll \
        plugins/platforms/qwindows.dll plugins/tls/qschannelbackend.dll plugins/sqldrivers/qsqlite.dll \
        plugins/imageformats/qico.dll plugins/styles/qwindowsvistastyle.dll bin/libsqlite3-0.dll \
        lib/pkgconfig/gmime-3.0.pc bin/libgmime-3.0-0.dll bin/libglib-2.0-0.dll bin/libiconv-2.dll bin/zlib1.dll; do
        [ -e "$dir/$file" ] || return 1
    done
}

if [ -n "${POSTERAK_WINDOWS_DEPS:-}" ]; then
    if ! complete "$POSTERAK_WINDOWS_DEPS"; then
        echo "build-deps: POSTERAK_WINDOWS_DEPS=$POSTERAK_WINDOWS_DEPS is not a complete prefix" >&2
        exit 1
    fi
    realpath "$POSTERAK_WINDOWS_DEPS"
    exit 0
fi
if [ "$mode" != source ] && complete "$prefix"; then
    echo "$prefix"
    exit 0
fi
if [ "$mode" != source ] && [ -f "$tarball" ] && [ -f "$tarball.sha256" ]; then
    if ! (cd "$(dirname "$tarball")" && sha256sum --quiet -c "$(basename "$tarball").sha256" >&2); then
        echo "build-deps: $tarball does not match its checksum" >&2
        exit 1
    fi
    echo "build-deps: unpacking $tarball" >&2
    unpacked=$(mktemp -d "$(dirname "$prefix")/.unpack.XXXXXX" 2>/dev/null || { mkdir -p "$(dirname "$prefix")" &&
        mktemp -d "$(dirname "$prefix")/.unpack.XXXXXX"; })
    tar -xJf "$tarball" -C "$unpacked"
    rm -rf "$prefix"
    mv "$unpacked/mingw-deps" "$prefix"
    rmdir "$unpacked"
    if complete "$prefix"; then
        echo "$prefix"
        exit 0
    fi
    echo "build-deps: $tarball did not give a complete prefix" >&2
    exit 1
fi
if [ "$mode" = locate ]; then
    echo "no Windows dependencies: neither a complete $prefix nor $tarball (./test.sh windows builds them)" >&2
    exit 1
fi

# --- Building from source.
if [ "$(id -u)" -ne 0 ]; then
    echo "build-deps: building needs root, for apt-get" >&2
    exit 1
fi
source "$root/.ci/packages.sh"
install_missing "${WINDOWS_PACKAGES[@]}" cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools tcl meson \
    autoconf automake libtool gtk-doc-tools autopoint >&2
H=x86_64-w64-mingw32
work=$(realpath -m "$prefix.work")
rm -rf "$work" "$prefix"
S=$work/src
B=$work/build
P=$prefix
mkdir -p "$work/apt/lists/partial" "$S" "$B" "$P/bin" "$P/lib/pkgconfig" "$P/include"
nproc=$(nproc)

part_started=$SECONDS
part_name=
part() { # part NAME : ends the running part (printing its time) and starts the next
    [ -n "$part_name" ] && echo "build-deps: $part_name: $((SECONDS - part_started)) s" >&2
    part_name=$1
    part_started=$SECONDS
    [ -n "$part_name" ] && echo "build-deps: $part_name" >&2
    return 0
}

part "source packages"
# The mirror the machine's own apt sources name, read now: a deb-src entry for it in a private apt state.
uri=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$uri" ] || uri=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null)
if [ -z "$uri" ]; then
    echo "build-deps: no Debian mirror in the apt sources" >&2
    exit 1
fi
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$suite" >"$work/apt/src.sources"
aptopts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt" -o Dir::State::Lists="$work/apt/lists"
    -o Debug::NoLocking=1)
apt-get "${aptopts[@]}" update >/dev/null
# The Qt built here must be the host's own version: its moc, rcc and lrelease serve the cross build.
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
(cd "$S" && apt-get "${aptopts[@]}" --download-only source "qt6-base=$qt_version" sqlite3 libffi pcre2 gettext glib2.0 \
    gmime >/dev/null)
for orig in "$S"/*.orig.tar.gz "$S"/*.orig.tar.xz "$S"/*.orig.tar.bz2; do
    if [ -f "$orig" ]; then
        tar -xf "$orig" -C "$S"
    fi
done
src() { # src GLOB : the one unpacked source folder of that name
    local found=("$S"/$1)
    [ -d "${found[0]}" ] || { echo "build-deps: no source $1" >&2 && exit 1; }
    echo "${found[0]}"
}

part "SQLite"
# The amalgamation made on the host, compiled as a DLL with its import library.
mkdir -p "$B/sqlite"
(cd "$B/sqlite" && "$(src 'sqlite3-*')/configure" >/dev/null && make sqlite3.c >/dev/null)
$H-gcc-posix -O2 -shared -static-libgcc -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 \
    -DSQLITE_ENABLE_RTREE -DSQLITE_API='__declspec(dllexport)' "$B/sqlite/sqlite3.c" -o "$P/bin/libsqlite3-0.dll" \
    -Wl,--out-implib,"$P/lib/libsqlite3.dll.a"
cp "$B/sqlite/sqlite3.h" "$(src 'sqlite3-*')/src/sqlite3ext.h" "$P/include/"

part "Qt"
# Debian's qtbase source leaves out the Wintab header and the bundled SQLite: tablet events are off, and the SQLite
# driver uses the SQLite above. The rest of what is off the program does not use.
cat >"$work/mingw-qtbase.cmake" <<TOOLCHAIN
include("$here/mingw-w64.cmake")
set(CMAKE_FIND_ROOT_PATH /usr/$H "$P")
TOOLCHAIN
cmake -G Ninja -S "$(src 'qtbase-everywhere-src-*')" -B "$B/qtbase" -DCMAKE_TOOLCHAIN_FILE="$work/mingw-qtbase.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_PREFIX_PATH="$P" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_dbus=OFF -DFEATURE_icu=OFF \
    -DFEATURE_sql_odbc=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_sqlite=ON \
    -DFEATURE_system_sqlite=ON -DFEATURE_printsupport=OFF -DFEATURE_vulkan=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_sql=ON -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_accessibility=ON -DFEATURE_tabletevent=OFF \
    >"$B/qtbase-configure.log"
cmake --build "$B/qtbase" --parallel "$nproc" >"$B/qtbase-build.log"
cmake --install "$B/qtbase" >/dev/null

part "libffi, PCRE2, libintl, zlib"
export CC=$H-gcc-posix CXX=$H-g++-posix AR=$H-ar RANLIB=$H-ranlib STRIP=$H-strip WINDRES=$H-windres RC=$H-windres
export PKG_CONFIG_LIBDIR=$P/lib/pkgconfig PKG_CONFIG_PATH=$P/lib/pkgconfig CPPFLAGS="-I$P/include" LDFLAGS="-L$P/lib"
autotools() { # autotools NAME SOURCE CONFIGURE-ARGS...
    local name=$1 source=$2
    shift 2
    mkdir -p "$B/$name"
    (cd "$B/$name" &&
        "$source/configure" --host=$H --prefix="$P" --disable-static --enable-shared "$@" >configure.log &&
        make -j"$nproc" >build.log && make install >install.log)
}
autotools ffi "$(src 'libffi-*')" --disable-docs
autotools pcre2 "$(src 'pcre2-*')" --disable-pcre2grep-libz --disable-pcre2grep-libbz2 \
    --disable-pcre2test-libreadline
mkdir -p "$B/intl"
(cd "$B/intl" && "$(src 'gettext-*')/gettext-runtime/configure" --host=$H --prefix="$P" --disable-static \
    --enable-shared --disable-java --disable-csharp --disable-libasprintf --disable-openmp \
    --without-libiconv-prefix --enable-threads=posix >configure.log &&
    make -j"$nproc" -C intl >build.log && make -C intl install >install.log)
cp /usr/$H/lib/zlib1.dll "$P/bin/"
cp /usr/$H/lib/libz.dll.a "$P/lib/"
cp /usr/$H/include/zlib.h /usr/$H/include/zconf.h "$P/include/"
zlib_version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' /usr/$H/include/zlib.h)
printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\nName: zlib\nDescription: zlib\nVersion: %s\nLibs: -L${libdir} -lz\nCflags: -I${includedir}\n' \
    "$P" "$zlib_version" >"$P/lib/pkgconfig/zlib.pc"

part "GLib, iconv"
cat >"$B/cross.txt" <<CROSS
[binaries]
c = '$H-gcc-posix'
cpp = '$H-g++-posix'
ar = '$H-ar'
strip = '$H-strip'
windres = '$H-windres'
pkgconfig = 'pkg-config'
[properties]
pkg_config_libdir = '$P/lib/pkgconfig'
[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
[built-in options]
c_args = ['-I$P/include']
c_link_args = ['-L$P/lib']
cpp_args = ['-I$P/include']
cpp_link_args = ['-L$P/lib']
CROSS
glib=$(src 'glib-2.*')
meson setup "$B/glib" "$glib" --cross-file "$B/cross.txt" --prefix="$P" --buildtype=release --wrap-mode=nodownload \
    -Dtests=false -Dinstalled_tests=false -Dnls=disabled -Dlibmount=disabled -Dselinux=disabled -Dxattr=false \
    -Dman=false -Dgtk_doc=false >"$B/glib-setup.log"
ninja -C "$B/glib" >"$B/glib-build.log"
ninja -C "$B/glib" install >"$B/glib-install.log"
# iconv for GMime: GLib's win_iconv.c (conversions through the system's code pages) as a DLL, with its header.
$CC -O2 -shared -static-libgcc -DMAKE_DLL "$glib/glib/win_iconv.c" -o "$P/bin/libiconv-2.dll" \
    -Wl,--out-implib,"$P/lib/libiconv.dll.a"
cat >"$P/include/iconv.h" <<'HEADER'
/* iconv for Windows: GLib's win_iconv, built as libiconv-2.dll (conversions through the system's code pages) */
#pragma once
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef void *iconv_t;
iconv_t iconv_open(const char *tocode, const char *fromcode);
int iconv_close(iconv_t cd);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
#ifdef __cplusplus
}
#endif
HEADER

part "GMime"
# configure made from configure.ac; its iconv probe is compiled for Windows and run under Wine.
gmime=$(src 'gmime-3.*')
(cd "$gmime" && NOCONFIGURE=1 ./autogen.sh >"$B/gmime-autogen.log" 2>&1)
mkdir -p "$B/gmime"
(
    cd "$B/gmime"
    $CC -O2 -I"$P/include" -o iconv-detect.exe "$gmime/iconv-detect.c" -L"$P/lib" -liconv
    cp "$P/bin/libiconv-2.dll" .
    WINEPREFIX=$work/wine WINEDEBUG=-all wine iconv-detect.exe >/dev/null 2>&1 || true
    if [ ! -s iconv-detect.h ]; then
        echo "build-deps: GMime's iconv probe did not run under Wine" >&2
        exit 1
    fi
    ac_cv_have_iconv_detect_h=yes "$gmime/configure" --host=$H --prefix="$P" --disable-static --enable-shared \
        --disable-crypto --without-libidn --disable-introspection --disable-vala --disable-gtk-doc >configure.log
    make -j"$nproc" -C util >build.log
    make -j"$nproc" -C gmime >>build.log
    make -C gmime install >install.log
    make install-pkgconfigDATA >>install.log
)

part "strip and relocate"
find "$P" -name '*.la' -delete
find "$P" -name '*.dll' -exec $STRIP --strip-unneeded {} +
# pkg-config files that find their prefix from where they lie, so the prefix can be moved or packed.
for pc in "$P"/lib/pkgconfig/*.pc; do
    sed -i -e "s|^prefix=$P\$|prefix=\${pcfiledir}/../..|" -e "s|$P|\${prefix}|g" "$pc"
done
rm -rf "$work"
part ""
if ! complete "$P"; then
    echo "build-deps: the build left $P incomplete" >&2
    exit 1
fi
echo "$P"
