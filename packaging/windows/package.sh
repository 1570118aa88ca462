#!/usr/bin/env bash
# The Windows packages, by one command: a portable zip and an installer (NSIS).
#
#   packaging/windows/package.sh [BUILD_DIR]      (default: build-windows beside this checkout's sources)
#
# Finds (or builds) the libraries with build-deps.sh, builds posterak.exe and posterak-cli.exe in BUILD_DIR (Release),
# and makes in BUILD_DIR/packages:
#   Posterak-VERSION-windows-x86_64.zip   one folder, Posterak/: the two programs, the DLLs they load (found by
#                                         following their imports), the Qt plugins they load, qt.conf, Qt's own
#                                         Czech texts, the state icons; unpacked anywhere the user may write, it keeps
#                                         ucty.dat and config.cfg beside posterak.exe
#   Posterak-VERSION-setup-x86_64.exe     installs the same folder under Program Files, with a Start menu entry, an
#                                         uninstaller that keeps the user's data (%APPDATA%\Posterak), and, if chosen,
#                                         start with Windows
# The last two lines printed are the paths of the zip and of the installer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-$root/build-windows}")
H=x86_64-w64-mingw32

source "$root/.ci/packages.sh"
install_missing "${WINDOWS_PACKAGES[@]}" >&2
prefix=$("$here/build-deps.sh" | tail -n 1)

cd "$root"
configure_and_build_targets() {
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
            -DCMAKE_PREFIX_PATH="$prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DCMAKE_BUILD_TYPE=Release "$@" >&2
    fi
    cmake --build "$build" --target posterak posterak-cli >&2
}
configure_and_build_targets -DPOSTERAK_BENCH=OFF

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
out=$build/packages
stage=$out/stage/Posterak
rm -rf "$out/stage"
mkdir -p "$stage"

# Where the imported DLLs come from: the prefix, and mingw's own runtime (C++, gcc, threads).
search=("$prefix/bin")
for runtime in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    found=$($H-gcc-posix -print-file-name="$runtime")
    [ -f "$found" ] && search+=("$(dirname "$(realpath "$found")")")
done

# bring FILE : copies the DLLs FILE imports (and theirs, and so on) from the search folders beside the programs;
# what none of them holds is Windows' own.
bring() {
    local dll path dir
    for dll in $($H-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'); do
        [ -e "$stage/$dll" ] && continue
        path=
        for dir in "${search[@]}"; do
            if [ -f "$dir/$dll" ]; then
                path=$dir/$dll
                break
            fi
        done
        [ -n "$path" ] || continue
        cp "$path" "$stage/$dll"
        bring "$stage/$dll"
    done
}

cp "$build/src/gui/posterak.exe" "$build/src/cli/posterak-cli.exe" "$stage/"
# The plugins Qt loads for these programs: the Windows platform, TLS through Schannel, the mailbox memory's SQLite,
# the native style, and .ico files (the state icons).
for plugin in platforms/qwindows.dll tls/qschannelbackend.dll sqldrivers/qsqlite.dll styles/qwindowsvistastyle.dll \
    imageformats/qico.dll; do
    mkdir -p "$stage/plugins/$(dirname "$plugin")"
    cp "$prefix/plugins/$plugin" "$stage/plugins/$plugin"
done
for file in "$stage"/*.exe "$stage"/plugins/*/*.dll; do
    bring "$file"
done
find "$stage" -name '*.exe' -o -name '*.dll' | xargs $H-strip --strip-unneeded
# Qt finds its plugins and translations below the programs' folder, wherever the folder lies.
printf '[Paths]\r\nPrefix = .\r\n' >"$stage/qt.conf"
# Qt's own words (Yes, No, Cancel) in Czech, from Debian's translations of this Qt; Posterak's are inside the programs.
mkdir -p "$stage/translations"
for qm in /usr/share/qt6/translations/qtbase_cs.qm; do
    [ -f "$qm" ] && cp "$qm" "$stage/translations/"
done
cp "$root/resources/ico/check.ico" "$root/resources/ico/error.ico" "$root/resources/ico/download.ico" "$stage/"

zip=$out/Posterak-$version-windows-x86_64.zip
rm -f "$zip"
(cd "$out/stage" && zip -qr -X "$zip" Posterak)

installer=$out/Posterak-$version-setup-x86_64.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$installer" -DICON="$root/resources/ico/program.ico" \
    "$here/posterak.nsi" >&2
echo "$zip"
echo "$installer"
