#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages with CPack into a temporary folder and checks
# their control data, that together they carry exactly what "cmake --install"
# installs, each file in one of them, that the server's package "homeflag"
# needs no Qt GUI library (by its dependencies and by what its files link),
# the files a user and the desktop look for, and that lintian finds no error,
# no warning of ours and no missing hardening.
#   Usage: check-deb.sh BUILD_DIR VERSION LIBDIR
# (LIBDIR relative to the prefix, as GNUInstallDirs gives it)
# Exit 77 (skipped) where the Debian tools are missing.
set -eu
build=$1 version=$2 libdir=$3

for tool in dpkg-deb dpkg-shlibdeps file lintian objdump; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool not found (Debian packages dpkg-dev, file, lintian, binutils): skipped"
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
arch=$(dpkg --print-architecture)
server=$work/out/homeflag_$version-1_$arch.deb
desktop=$work/out/homeflag-desktop_$version-1_$arch.deb
for deb in "$server" "$desktop"; do
  [ -f "$deb" ] || { echo "FAIL: no $(basename "$deb") among: $(ls "$work/out")"; exit 1; }
done

failed=0
fail() { echo "FAIL: $*"; failed=1; }
field() { dpkg-deb -f "$1" "$2"; }
# The package names in a Depends/Recommends field, one a line.
names() { printf '%s\n' "$1" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | grep -v '^$'; }

for deb in "$server" "$desktop"; do
  name=$(basename "$deb" | cut -d_ -f1)
  [ "$(field "$deb" Package)" = "$name" ] || fail "$name: Package is '$(field "$deb" Package)'"
  [ "$(field "$deb" Version)" = "$version-1" ] ||
    fail "$name: Version is '$(field "$deb" Version)', not $version-1"
  [ "$(field "$deb" Architecture)" = "$arch" ] ||
    fail "$name: Architecture is '$(field "$deb" Architecture)'"
  [ -n "$(field "$deb" Maintainer)" ] || fail "$name: no Maintainer"
  [ -n "$(field "$deb" Section)" ] || fail "$name: no Section"
  [ -n "$(field "$deb" Description)" ] || fail "$name: no Description"
done

# The server's package: libcurl by hand (opened at run time), QtCore,
# QtNetwork and QtDBus from dpkg-shlibdeps, and nothing of a desktop.
depends=$(field "$server" Depends)
for lib in libcurl4 libqt6core6 libqt6network6 libqt6dbus6 libc6; do
  names "$depends" | grep -qx "$lib" || fail "homeflag: Depends lacks $lib: $depends"
done
pulled=$(names "$depends
$(field "$server" Recommends)")
for lib in $(printf '%s\n' "$pulled" | grep -E '^(libqt6(gui|widgets|keychain|waylandclient)|libxcb|libx11|libgl|gnome-keyring|qt6-wayland|xdg-utils)' || true); do
  fail "homeflag depends on or recommends desktop package $lib"
done
# The desktop's: exactly this program, QtWidgets and QtGui, QtKeychain.
depends=$(field "$desktop" Depends)
printf '%s\n' "$depends" | grep -q "homeflag (= $version-1)" ||
  fail "homeflag-desktop does not depend on homeflag (= $version-1): $depends"
for lib in libqt6widgets6 libqt6gui6 libqt6keychain1; do
  names "$depends" | grep -qx "$lib" || fail "homeflag-desktop: Depends lacks $lib: $depends"
done
names "$(field "$desktop" Recommends)" | grep -qx gnome-keyring ||
  fail "homeflag-desktop does not recommend a secret store: $(field "$desktop" Recommends)"

# Exactly what an install into /usr gives, each file in one package: a file
# installed by a new rule reaches a package without a change here.
DESTDIR="$work/root" "$cmake" --install "$build" --prefix /usr >/dev/null
(cd "$work/root" && find . ! -type d | sort) >"$work/installed"
for deb in "$server" "$desktop"; do
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$deb.files"
done
sort "$server.files" "$desktop.files" >"$work/packaged"
if ! cmp -s "$work/installed" "$work/packaged"; then
  fail "the packages do not hold what cmake --install installs (< installed, > packaged):"
  diff "$work/installed" "$work/packaged" || true
fi

dpkg-deb -x "$server" "$work/server"
dpkg-deb -x "$desktop" "$work/desktop"
app=usr/$libdir/homeflag
root=$work/server
[ "$(readlink -f "$root/usr/bin/homeflag")" = "$(readlink -f "$root/$app/homeflag")" ] ||
  fail "/usr/bin/homeflag does not lead to /$app/homeflag"
[ -x "$root/$app/homeflag" ] || fail "/$app/homeflag missing or not executable"
for f in lib/systemd/user/homeflag.service share/man/man1/homeflag.1.gz \
         share/homeflag/hilfe/index.html share/homeflag/hilfe/en/index.html \
         share/homeflag/Musterdateien/weiterleitung.html \
         "$libdir/homeflag/hilfe/index.html" "$libdir/homeflag/Musterdateien/weiterleitung.html" \
         share/doc/homeflag/copyright share/doc/homeflag/changelog.Debian.gz; do
  [ -f "$root/usr/$f" ] || fail "homeflag: missing /usr/$f"
done
# Help and samples are data: under /usr/lib only the links to them.
stray=$(find "$root/usr/lib" -type f ! -name homeflag ! -name homeflag.service)
[ -z "$stray" ] || fail "homeflag: files under /usr/lib besides the program and the unit: $stray"
for f in "$libdir/homeflag/homeflag-desktop.so" "$libdir/homeflag/homeflag-keychain.so" \
         share/applications/example.quillsoft.Homeflag.desktop \
         share/metainfo/example.quillsoft.Homeflag.metainfo.xml \
         share/icons/hicolor/48x48/apps/homeflag.png share/icons/hicolor/scalable/apps/homeflag.svg \
         share/doc/homeflag-desktop/copyright share/doc/homeflag-desktop/changelog.Debian.gz; do
  [ -f "$work/desktop/usr/$f" ] || fail "homeflag-desktop: missing /usr/$f"
done
unit=$root/usr/lib/systemd/user/homeflag.service
grep -qx 'ExecStart=/usr/bin/homeflag --headless' "$unit" ||
  fail "the unit does not start /usr/bin/homeflag --headless: $(grep '^ExecStart=' "$unit")"
grep -qx 'Documentation=man:homeflag(1)' "$unit" || fail "the unit does not name man:homeflag(1)"

# What the server's files load: no Qt GUI, no X, no keychain.
for f in $(find "$root" -type f); do
  file -b "$f" | grep -q '^ELF' || continue
  needed=$(objdump -p "$f" | awk '$1 == "NEEDED" { print $2 }')
  for lib in $(printf '%s\n' "$needed" | grep -E '^lib(Qt6(Gui|Widgets|XcbQpa|OpenGL)|qt6keychain|xcb|X11|GL)' || true); do
    fail "homeflag: ${f#"$root"} needs $lib"
  done
done

# Running user services are stopped on removal and restarted on upgrade.
dpkg-deb -e "$server" "$work/control"
# (server_container runs them.)
grep -q 'systemctl --user stop homeflag.service' "$work/control/prerm" 2>/dev/null ||
  fail "homeflag: prerm does not stop the users' services"
grep -q 'systemctl --user try-restart homeflag.service' "$work/control/postinst" 2>/dev/null ||
  fail "homeflag: postinst does not restart the users' services"

# No error, no warning and no missing hardening; a package that closes no
# bug in the archive's bug tracker is the one warning accepted.
for deb in "$server" "$desktop"; do
  lintian --display-info "$deb" >"$deb.lintian" 2>&1 || true
  grep '^[EW]:\|hardening' "$deb.lintian" | grep -v ' initial-upload-closes-no-bugs ' \
    >"$deb.lintian.found" || true
  if [ -s "$deb.lintian.found" ]; then
    fail "lintian on $(basename "$deb"):"
    cat "$deb.lintian.found"
  fi
done

[ "$failed" -eq 0 ] && echo "packages $(basename "$server") and $(basename "$desktop") complete"
exit "$failed"
