#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Homeflag for Windows into build-windows/ (./dev windows): the
# Windows libraries first, once (build-deps.sh), then the same CMake project
# as on Linux with the MinGW-w64 toolchain file; at the end the setup program
# build-windows/Homeflag-<version>-setup.exe and the portable zip beside it.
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

# The installed folder, then the setup program and the portable zip from it.
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
STAGE=$BUILD/stage/Homeflag
rm -rf "$BUILD/stage"
cmake --install "$BUILD" --prefix "$STAGE" >/dev/null
# The uninstaller's list: every installed file, then the folders, deepest first.
(
  cd "$STAGE"
  find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
) >"$BUILD/stage/files.nsh"
makensis -V2 -DVERSION="$VERSION" -DSTAGE="$STAGE" -DFILES="$BUILD/stage/files.nsh" \
  -DOUTFILE="$BUILD/Homeflag-$VERSION-setup.exe" "$ROOT/packaging/windows/homeflag.nsi"
rm -f "$BUILD/Homeflag-$VERSION-portable.zip"
(cd "$BUILD/stage" && zip -qr "$BUILD/Homeflag-$VERSION-portable.zip" Homeflag)
echo "$BUILD/Homeflag-$VERSION-setup.exe"
echo "$BUILD/Homeflag-$VERSION-portable.zip"
