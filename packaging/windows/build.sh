#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Homeflag for Windows into build-windows/ (./dev windows): the
# Windows libraries first, once (build-deps.sh), then the same CMake project
# as on Linux with the MinGW-w64 toolchain file.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_WINDOWS_DIR:-$ROOT/build-windows}

PREFIX=$("$ROOT/packaging/windows/build-deps.sh" | tail -1)
# Qt's programs that run during the build (moc, rcc, lrelease) are the build
# machine's own, from Debian's Qt of the same version.
cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-w64.cmake" \
  -DHOMEFLAG_WINDOWS_PREFIX="$PREFIX" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}"
