#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary folder and checks that every file lands
# where the program and the desktop look for it.
#   Usage: check-install.sh BUILD_DIR LIBDIR BINDIR DATADIR
# (the last three relative to the prefix, as GNUInstallDirs gives them)
set -eu
build=$1 libdir=$2 bindir=$3 datadir=$4

prefix=$(mktemp -d "${TMPDIR:-/tmp}/homeflag-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT INT TERM
unset DESTDIR
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null

failed=0
fail() { echo "FAIL: $*"; failed=1; }
need() { [ -f "$prefix/$1" ] || fail "missing $1"; }

app="$libdir/homeflag"
[ -x "$prefix/$app/homeflag" ] || fail "program $app/homeflag missing or not executable"
# The window and the secret store's keychain live in modules beside the
# program, which loads them from there.
need "$app/homeflag-desktop.so"
need "$app/homeflag-keychain.so"

# The link must be relative and lead to the program, so that the program finds
# its own folder (and the help beside it) through the link.
link="$prefix/$bindir/homeflag"
if [ ! -L "$link" ]; then
  fail "$bindir/homeflag is not a symbolic link"
else
  case $(readlink "$link") in
    /*) fail "$bindir/homeflag points to an absolute path: $(readlink "$link")" ;;
  esac
  [ "$(readlink -f "$link")" = "$(readlink -f "$prefix/$app/homeflag")" ] ||
    fail "$bindir/homeflag does not lead to $app/homeflag"
fi

# Help and samples are installed as data and found beside the program
# through relative links.
need "$datadir/homeflag/hilfe/index.html"
need "$datadir/homeflag/Musterdateien/ip.txt"
for folder in hilfe Musterdateien; do
  [ -L "$prefix/$app/$folder" ] || fail "$app/$folder is not a link"
  case $(readlink "$prefix/$app/$folder") in
    /*) fail "$app/$folder points to an absolute path" ;;
  esac
done
need "$app/hilfe/index.html"
need "$app/hilfe/hilfe.css"
need "$datadir/man/man1/homeflag.1.gz"
for sample in weiterleitung.html 'link(beispiel).html' weiterleitung.php seite.shtml ip.txt \
  zwei-adressen.html; do
  need "$app/Musterdateien/$sample"
  [ ! -f "$prefix/$app/Musterdateien/$sample" ] ||
    grep -qi '%ip%' "$prefix/$app/Musterdateien/$sample" ||
    fail "Musterdateien/$sample holds no placeholder"
done

need "$app/hilfe/en/index.html"

# Every page the help links to is installed with it, and every German page
# has its English twin.
for page in "$prefix/$app"/hilfe/*.html "$prefix/$app"/hilfe/en/*.html; do
  [ -f "$page" ] || continue
  folder=$(dirname "$page")
  for target in $(grep -o 'href="[^":#]*[#"]' "$page" | sed 's/^href="//; s/.$//'); do
    [ -f "$folder/$target" ] || fail "${page#"$prefix/$app/"} links to missing $target"
  done
done
for page in "$prefix/$app"/hilfe/*.html; do
  [ -f "$page" ] || continue
  [ -f "$prefix/$app/hilfe/en/$(basename "$page")" ] || fail "no English twin of hilfe/$(basename "$page")"
done

need "$datadir/applications/example.quillsoft.Homeflag.desktop"
need "$datadir/metainfo/example.quillsoft.Homeflag.metainfo.xml"
for size in 16 32 48 64 128 256; do
  need "$datadir/icons/hicolor/${size}x${size}/apps/homeflag.png"
done
need "$datadir/icons/hicolor/scalable/apps/homeflag.svg"

# The user unit starts the program of this prefix, without a window.
unit="$prefix/lib/systemd/user/homeflag.service"
if [ ! -f "$unit" ]; then
  fail "missing lib/systemd/user/homeflag.service"
else
  exec_line=$(grep '^ExecStart=' "$unit" || true)
  [ "$exec_line" = "ExecStart=$prefix/$bindir/homeflag --headless" ] ||
    fail "homeflag.service starts '${exec_line#ExecStart=}', not $bindir/homeflag --headless"
  grep -q '^WantedBy=default.target$' "$unit" || fail "homeflag.service is not wanted by default.target"
fi

need "$datadir/doc/homeflag/copyright"
need "$datadir/doc/homeflag/changelog.Debian.gz"
need "$datadir/doc/homeflag-desktop/copyright"

[ "$failed" -eq 0 ] && echo "installed layout complete"
exit "$failed"
