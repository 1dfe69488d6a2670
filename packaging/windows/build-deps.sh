#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds, once, the Windows libraries Homeflag links against: qtbase (Schannel),
# libssh2 (WinCNG) and libcurl (Schannel and libssh2), cross-compiled with
# MinGW-w64 from Debian's own source packages. The secrets need no library:
# Homeflag talks to the Credential Manager itself.
#
#   packaging/windows/build-deps.sh [--tools-only]
#
# Everything lands in $HOMEFLAG_WINDOWS_CACHE (~/.cache/homeflag-windows):
#   apt/           a private deb-src configuration and its lists; the machine's
#                  own apt configuration is neither read for sources nor changed
#   src/           the unpacked sources, one folder per package version
#   <key>/prefix   the built libraries; <key> names Qt's version and the
#                  compiler. Each library's stamp names its source version
#                  and its build options: a new version (a security update of
#                  curl, say) or changed options build that library and the
#                  ones after it anew, in the same prefix; an unchanged one is
#                  never built twice, and Qt's hour is spent once
# The last line of the output is the prefix, for ./dev and CMake.
set -euo pipefail
shopt -s inherit_errexit

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CACHE=${HOMEFLAG_WINDOWS_CACHE:-$HOME/.cache/homeflag-windows}
JOBS=${JOBS:-$(nproc)}
# The libraries' build folders name the toolchain file on every later
# regeneration, so they get a copy in the cache: it outlives the checkout
# they were first built from.
TOOLCHAIN=$CACHE/toolchain-mingw-w64.cmake

TOOLS=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
       cmake ninja-build dpkg-dev nsis zip wine64 xvfb)
SOURCES=(qt6-base libssh2 curl)

log() { printf '== %s\n' "$*" >&2; }

install_tools() {
  local missing=() p
  for p in "${TOOLS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  log "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

# apt with only our own deb-src lines. The archive's signatures are checked as
# for any apt source: InRelease by the Debian keyring, the .dsc and its files
# by the hashes listed there. The downloads run as the calling user, since
# apt's sandbox user cannot write into a home folder.
APT_OPTS=(-o "Dir::Etc::SourceList=$CACHE/apt/sources.list"
          -o "Dir::Etc::SourceParts=$CACHE/apt/sources.list.d"
          -o "Dir::State::Lists=$CACHE/apt/lists"
          -o "Dir::Cache=$CACHE/apt/cache"
          -o "APT::Sandbox::User=$(id -un)")
apt_private() { apt-get "${APT_OPTS[@]}" "$@"; }

update_sources() {
  mkdir -p "$CACHE/apt/lists/partial" "$CACHE/apt/cache/archives/partial" \
           "$CACHE/apt/sources.list.d" "$CACHE/src"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  cat >"$CACHE/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
  # Once a day is enough: security updates are what a newer list brings.
  if [ -z "$(find "$CACHE/apt/lists" -maxdepth 1 -name '*Sources*' -mtime -1 2>/dev/null)" ]; then
    log "Updating the source lists"
    apt_private update -qq
  fi
}

# The versions of a source package the private lists know, newest first by
# Debian's rules.
source_versions() {
  local versions=() i j swap
  mapfile -t versions < <(apt-cache "${APT_OPTS[@]}" showsrc --only-source "$1" |
                          sed -n 's/^Version: //p' | sort -u)
  for ((i = 0; i < ${#versions[@]}; i++)); do
    for ((j = i + 1; j < ${#versions[@]}; j++)); do
      if dpkg --compare-versions "${versions[j]}" gt "${versions[i]}"; then
        swap=${versions[i]}; versions[i]=${versions[j]}; versions[j]=$swap
      fi
    done
  done
  printf '%s\n' "${versions[@]}"
}

# Fetches and unpacks (with Debian's patches) the newest version of a source
# package that the mirror can deliver into src/<package>_<version>/, and
# prints that version. A mirror may lag behind its own lists for a while
# (the security archive above all); then the version before is taken, and
# said so.
fetch_source() {
  local pkg=$1 ver dir
  for ver in $(source_versions "$pkg"); do
    dir="$CACHE/src/${pkg}_$ver"
    if [ ! -f "$dir/.unpacked" ] || [ -z "$(source_folder "$pkg" "$ver")" ]; then
      log "Fetching $pkg $ver"
      rm -rf "$dir" && mkdir -p "$dir"
      if ! (cd "$dir" && apt_private source -qq "$pkg=$ver" >&2); then
        log "WARNING: $pkg $ver cannot be fetched, trying the version before"
        rm -rf "$dir"
        continue
      fi
      touch "$dir/.unpacked"
    fi
    echo "$ver"
    return
  done
  echo "No version of $pkg can be fetched" >&2
  exit 1
}

source_folder() {
  find "$CACHE/src/$1_$2" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -1 || true
}

# Runs build_<name> on the source unless the stamp names the same source
# version and the same build options (the function's text); once a step has
# run, the ones after it run too, as they link against it. A failed or
# interrupted step leaves no stamp; run again with the same sources and
# options, it goes on where it stopped.
REBUILT=no
step() {
  local name=$1 version=$2 src=$3
  local stamp="$KEYDIR/stamps/$name"
  local id
  id="$version options $(declare -f "build_$name" | sha256sum | cut -c1-10)"
  if [ "$REBUILT" = no ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$id" ]; then
    log "$name $version: already built"
    return
  fi
  REBUILT=yes
  log "Building $name $version (log: $KEYDIR/logs/$name.log)"
  rm -f "$stamp"
  if [ "$(cat "$KEYDIR/build/$name.id" 2>/dev/null)" != "$id" ]; then
    rm -rf "$KEYDIR/build/$name" "$KEYDIR/logs/$name.log"
  fi
  mkdir -p "$KEYDIR/build/$name" "$KEYDIR/stamps" "$KEYDIR/logs"
  echo "$id" >"$KEYDIR/build/$name.id"
  local start=$SECONDS
  if ! "build_$name" "$src" >>"$KEYDIR/logs/$name.log" 2>&1; then
    tail -40 "$KEYDIR/logs/$name.log" >&2
    echo "Building $name failed, see $KEYDIR/logs/$name.log" >&2
    exit 1
  fi
  log "$name: built in $(((SECONDS - start) / 60)) min"
  echo "$id" >"$stamp"
}

cross_cmake() {
  local src=$1 build=$2
  shift 2
  [ -f "$build/build.ninja" ] || cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DHOMEFLAG_WINDOWS_PREFIX="$PREFIX" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release "$@"
  nice -n 19 cmake --build "$build" -j"$JOBS"
  cmake --install "$build"
}

build_qtbase() {
  # Widgets, Network with Schannel and Test; the third-party libraries are the
  # bundled ones. Wintab's header is not in Debian's source, so no tablets;
  # the Windows platform plugin of this Qt does not build without OpenGL.
  cross_cmake "$1" "$KEYDIR/build/qtbase" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_schannel=ON -DFEATURE_openssl=OFF -DINPUT_openssl=no \
    -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
}

build_libssh2() {
  cross_cmake "$1" "$KEYDIR/build/libssh2" \
    -DCRYPTO_BACKEND=WinCNG -DBUILD_SHARED_LIBS=ON -DENABLE_ZLIB_COMPRESSION=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF
}

build_curl() {
  # Only what Homeflag speaks: HTTP(S) for the address report, FTP(S), SFTP
  # and SMTP(S); TLS through Windows' own Schannel, with Windows' own
  # authorities: no CA file of the build machine is named as the default.
  cross_cmake "$1" "$KEYDIR/build/curl" \
    -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=ON \
    -DCURL_USE_LIBSSH=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_DISABLE_LDAP=ON \
    -DCURL_DISABLE_LDAPS=ON -DCURL_DISABLE_DICT=ON -DCURL_DISABLE_GOPHER=ON \
    -DCURL_DISABLE_IMAP=ON -DCURL_DISABLE_POP3=ON -DCURL_DISABLE_RTSP=ON \
    -DCURL_DISABLE_TELNET=ON -DCURL_DISABLE_TFTP=ON -DCURL_DISABLE_MQTT=ON \
    -DCURL_DISABLE_SMB=ON -DENABLE_MANUAL=OFF -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
}

main() {
  install_tools
  [ "${1:-}" = --tools-only ] && return
  update_sources
  local -A ver
  local p id
  for p in "${SOURCES[@]}"; do ver[$p]=$(fetch_source "$p"); done
  id="mingw-w64 g++ $(x86_64-w64-mingw32-g++-posix -dumpfullversion); qt6-base ${ver[qt6-base]}"
  KEYDIR="$CACHE/qt${ver[qt6-base]%%+*}-$(printf '%s' "$id" | sha256sum | cut -c1-10)"
  PREFIX="$KEYDIR/prefix"
  mkdir -p "$KEYDIR"
  echo "$id" >"$KEYDIR/key.txt"
  # Copied only when it changed, so an unchanged one starts no regeneration.
  cmp -s "$ROOT/cmake/toolchain-mingw-w64.cmake" "$TOOLCHAIN" ||
    cp "$ROOT/cmake/toolchain-mingw-w64.cmake" "$TOOLCHAIN"

  step qtbase "${ver[qt6-base]}" "$(source_folder qt6-base "${ver[qt6-base]}")"
  step libssh2 "${ver[libssh2]}" "$(source_folder libssh2 "${ver[libssh2]}")"
  step curl "${ver[curl]}" "$(source_folder curl "${ver[curl]}")"
  echo "$PREFIX"
}

main "$@"
