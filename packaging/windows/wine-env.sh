# shellcheck shell=bash
# Wine for the Windows stage, sourced: `source wine-env.sh WINEPREFIX DEPS_PREFIX`. Exports a Wine prefix of the
# stage's own (never the user's ~/.wine), no Wine traces, no Mono or Gecko installer, no menu entries on the host,
# and a PATH for the Windows programs that finds the libraries' DLLs and mingw's runtime, so the test programs run
# from the build folder as they are. wine_boot makes the prefix when it is new and keeps its server up.
export WINEPREFIX=$1
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
_wine_dirs=("$2/bin")
for _wine_runtime in libstdc++-6.dll libwinpthread-1.dll; do
    _wine_found=$(x86_64-w64-mingw32-gcc-posix -print-file-name="$_wine_runtime")
    [ -f "$_wine_found" ] && _wine_dirs+=("$(dirname "$(realpath "$_wine_found")")")
done
WINEPATH=
for _wine_dir in "${_wine_dirs[@]}"; do
    WINEPATH+="${WINEPATH:+;}Z:${_wine_dir//\//\\}"
done
export WINEPATH
unset _wine_dirs _wine_runtime _wine_found _wine_dir

# wine_boot : makes the prefix once (a few seconds) and starts its server for the stage.
wine_boot() {
    mkdir -p "$(dirname "$WINEPREFIX")"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
    wineserver -p
    # The first program in a prefix starts Wine's own services (services.exe, the desktop's explorer.exe), which
    # outlive it and keep whatever output it was given: started here on /dev/null, they hold no test's pipe open
    # (CTest would wait for its end until the time-out).
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
