# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads: std::thread and std::mutex need them).
# Libraries, headers, CMake packages and pkg-config files are searched only in the mingw root and in the folders of
# CMAKE_PREFIX_PATH (the prefix of packaging/windows/build-deps.sh), never among the host's. Qt's host tools
# (moc, rcc, uic, lrelease) are the host's own Qt of the same version: pass
# -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(_posterak_pc "")
foreach(_posterak_prefix IN LISTS CMAKE_PREFIX_PATH)
    list(APPEND _posterak_pc "${_posterak_prefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" _posterak_pc "${_posterak_pc}")
set(ENV{PKG_CONFIG_LIBDIR} "${_posterak_pc}")
set(ENV{PKG_CONFIG_PATH} "")
