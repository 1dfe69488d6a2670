# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit Windows with Debian's MinGW-w64. The posix thread
# model, because Qt and the C++ standard threads need it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# The Windows libraries come from the cross prefix and the folder that
# packaging/windows/build-deps.sh fills (HOMEFLAG_WINDOWS_PREFIX), never from
# the build machine; its programs do.
set(HOMEFLAG_WINDOWS_PREFIX "$ENV{HOMEFLAG_WINDOWS_PREFIX}" CACHE PATH
    "The Windows libraries built by packaging/windows/build-deps.sh")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HOMEFLAG_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${HOMEFLAG_WINDOWS_PREFIX} /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
