# Debian 12 packages of the project, and a function that installs those that are missing.
# Sourced by run.sh and test.sh.

# Building and running the program (qt6-tools-dev and qt6-l10n-tools: lrelease and lupdate with their CMake
# functions, for the translations; qt6-translations-l10n: Qt's own texts in Czech and English).
RUN_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools libgl-dev
    libgmime-3.0-dev qt6-translations-l10n xdg-utils dbus libqt6svg6 qtkeychain-qt6-dev
    libqt6sql6-sqlite libxcb1-dev)

# The linker of test.sh's builds, installed in both of its modes: mold links the tests' many programs several
# times faster than ld.
TEST_LINKER=mold

# Tests only: the private Dovecot, the libraries of the private Courier (see COURIER_DEBS), the desktop rig, the
# fuzzers (clang), and the checks of the installed files and the Debian package
# (validators, manual pages, cpack's dpkg-shlibdeps, lintian), and a Secret Service for the keyring tests
# (gnome-keyring on a private bus; busctl locks it), and the accessibility bus with its Python client, through
# which the windows are read as a screen reader reads them.
TEST_PACKAGES=(dovecot-core dovecot-pop3d openssl libcourier-unicode4 libidn12 libltdl7 libgdbm6 libgnutls30 perl
    xvfb xauth trayer dunst dbus-x11 libnotify-bin xdotool imagemagick x11-utils fonts-dejavu-core jq libx11-dev
    clang libclang-rt-14-dev file desktop-file-utils appstream man-db bsdextrautils dpkg-dev
    lintian gnome-keyring systemd at-spi2-core python3-pyatspi)

# The Windows build and its stage of the tests (installed only when that stage runs): the cross compiler with posix
# threads, Wine to run the .exe files (wine64 for 64-bit programs), NSIS for the installer, and what
# packaging/windows/build-deps.sh needs to build the libraries from Debian's source packages.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 nsis
    zip unzip xz-utils libz-mingw-w64-dev)

# Courier's POP3 server for the tests. Its packages conflict with Dovecot's (both provide pop3-server) and their
# scripts would set up system services, so they are only downloaded, never installed: tests/support/courier.sh
# unpacks them into its own folder.
COURIER_DEBS=(courier-pop courier-base courier-authlib courier-authlib-userdb)
COURIER_DEBS_DIR=${POSTERAK_COURIER_DEBS:-${XDG_CACHE_HOME:-${HOME:-/var/tmp}/.cache}/posterak/courier-debs}

# install_missing PACKAGE... : apt-get only when something is missing, so a second run starts at once.
install_missing() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    # Keep package scripts from starting system services (the tests run their own Dovecot).
    local policy=/usr/sbin/policy-rc.d created_policy=0
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
        "${sudo[@]}" chmod +x "$policy"
        created_policy=1
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    [ "$created_policy" -eq 1 ] && "${sudo[@]}" rm -f "$policy"
    return 0
}

# fetch_courier_debs : downloads those of COURIER_DEBS that COURIER_DEBS_DIR does not hold yet.
fetch_courier_debs() {
    local missing=() pkg
    for pkg in "${COURIER_DEBS[@]}"; do
        compgen -G "$COURIER_DEBS_DIR/${pkg}_*.deb" >/dev/null || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Downloading: ${missing[*]}"
    mkdir -p "$COURIER_DEBS_DIR"
    # Package lists too old to know the current version: refresh them once.
    if ! (cd "$COURIER_DEBS_DIR" && apt-get download -qq "${missing[@]}"); then
        local sudo=()
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        "${sudo[@]}" apt-get update -qq
        (cd "$COURIER_DEBS_DIR" && apt-get download -qq "${missing[@]}")
    fi
}

# configure_and_build DIR CMAKE-ARGS... : configure once, then build with Ninja.
configure_and_build() {
    local dir=$1
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja "$@"
    else
        cmake "$dir" "$@" >/dev/null
    fi
    cmake --build "$dir"
}

# configure_sanitizer_tree DIR : the tree built by clang with AddressSanitizer and UndefinedBehaviorSanitizer,
# without the windows, that also holds the fuzzers (test.sh, tests/fuzz/run.sh). A tree another compiler
# configured is configured afresh.
configure_sanitizer_tree() {
    local dir=$1
    if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$dir/CMakeCache.txt"; then
        rm -rf "$dir"
    fi
    local args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1
        -DPOSTERAK_WERROR=ON -DPOSTERAK_SANITIZE=ON -DPOSTERAK_FUZZ=ON -DPOSTERAK_GUI=OFF
        "-DPOSTERAK_LINKER=$TEST_LINKER" -DCMAKE_UNITY_BUILD=ON)
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja "${args[@]}"
    else
        cmake "$dir" "${args[@]}" >/dev/null
    fi
}
