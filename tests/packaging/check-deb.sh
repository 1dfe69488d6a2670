#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package with CPack into a temporary folder and checks its
# control data, that it carries exactly what "cmake --install" installs, the
# files a user and the desktop look for, and that lintian finds no error.
#   Usage: check-deb.sh BUILD_DIR VERSION LIBDIR
# (LIBDIR relative to the prefix, as GNUInstallDirs gives it)
# Exit 77 (skipped) where the Debian tools are missing.
set -eu
build=$1 version=$2 libdir=$3

for tool in dpkg-deb dpkg-shlibdeps file lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool not found (Debian packages dpkg-dev, file, lintian): skipped"
    exit 77
  fi
done
cmake=${CMAKE:-cmake}
cpack=${CPACK:-cpack}

work=$(mktemp -d "${TMPDIR:-/tmp}/homeflag-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
unset DESTDIR
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/homeflag_*.deb)

failed=0
fail() { echo "FAIL: $*"; failed=1; }
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = homeflag ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version-1" ] || fail "Version is '$(field Version)', not $version-1"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Section)" ] || fail "no Section"
# libcurl by hand (opened at run time), the Qt libraries from dpkg-shlibdeps.
depends=$(field Depends)
for lib in libcurl4 libqt6core6 libqt6network6 libqt6widgets6 libc6; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$lib\( \|$\)" ||
    fail "Depends lacks $lib: $depends"
done

# Exactly what an install into /usr gives: a file installed by a new rule
# reaches the package without a change here.
DESTDIR="$work/root" "$cmake" --install "$build" --prefix /usr >/dev/null
(cd "$work/root" && find . ! -type d | sort) >"$work/installed"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/packaged"
if ! cmp -s "$work/installed" "$work/packaged"; then
  fail "the package does not hold what cmake --install installs (< installed, > packaged):"
  diff "$work/installed" "$work/packaged" || true
fi

dpkg-deb -x "$deb" "$work/pkg"
root=$work/pkg
app=usr/$libdir/homeflag
[ "$(readlink -f "$root/usr/bin/homeflag")" = "$(readlink -f "$root/$app/homeflag")" ] ||
  fail "/usr/bin/homeflag does not lead to /$app/homeflag"
[ -x "$root/$app/homeflag" ] || fail "/$app/homeflag missing or not executable"
for f in lib/systemd/user/homeflag.service \
         share/applications/example.quillsoft.Homeflag.desktop \
         share/metainfo/example.quillsoft.Homeflag.metainfo.xml \
         share/icons/hicolor/48x48/apps/homeflag.png share/icons/hicolor/scalable/apps/homeflag.svg \
         "$libdir/homeflag/hilfe/index.html" "$libdir/homeflag/Musterdateien/weiterleitung.html" \
         share/doc/homeflag/copyright share/doc/homeflag/changelog.Debian.gz; do
  [ -f "$root/usr/$f" ] || fail "missing /usr/$f"
done
grep -qx 'ExecStart=/usr/bin/homeflag --headless' "$root/usr/lib/systemd/user/homeflag.service" ||
  fail "the unit does not start /usr/bin/homeflag --headless: $(grep '^ExecStart=' "$root/usr/lib/systemd/user/homeflag.service")"

# Errors only: warnings (no manual page, no bug closed) are accepted.
lintian "$deb" >"$work/lintian" 2>&1 || true
if grep -q '^E:' "$work/lintian"; then
  fail "lintian reports errors:"
  grep '^E:' "$work/lintian"
fi

[ "$failed" -eq 0 ] && echo "package $(basename "$deb") complete"
exit "$failed"
