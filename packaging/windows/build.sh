#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Homeflag for Windows into build-windows/ (./dev windows): the
# Windows libraries first, once (build-deps.sh), then the same CMake project
# as on Linux with the MinGW-w64 toolchain file; at the end the setup program
# build-windows/Homeflag-<version>-setup.exe, the portable zip and the debug
# information of the programs beside it.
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
# Installed without debug information: Homeflag's own programs keep theirs in
# Homeflag-<version>-debug.zip (a debugger finds a .debug file beside the
# program by its link); the libraries' is dropped.
DEBUG=$BUILD/stage/debug
mkdir -p "$DEBUG"
for file in homeflag.exe homeflagc.exe homeflag-desktop.dll; do
  x86_64-w64-mingw32-objcopy --only-keep-debug "$STAGE/$file" "$DEBUG/$file.debug"
  x86_64-w64-mingw32-strip --strip-debug "$STAGE/$file"
  (cd "$DEBUG" && x86_64-w64-mingw32-objcopy --add-gnu-debuglink="$file.debug" "$STAGE/$file")
done
find "$STAGE" \( -name '*.dll' -o -name '*.exe' \) ! -name 'homeflag*' \
  -exec x86_64-w64-mingw32-strip --strip-debug {} +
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
rm -f "$BUILD/Homeflag-$VERSION-debug.zip"
(cd "$DEBUG" && zip -q "$BUILD/Homeflag-$VERSION-debug.zip" ./*.debug)
echo "$BUILD/Homeflag-$VERSION-setup.exe"
echo "$BUILD/Homeflag-$VERSION-portable.zip"
echo "$BUILD/Homeflag-$VERSION-debug.zip"
