#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The English translation is complete and current: lupdate run over the
# sources finds no new text, no text gone, and every text is translated.
#   check-translations.sh LUPDATE TS_FILE [LUPDATE_OPTION...] -- SOURCE...
set -eu
lupdate=$1 ts=$2
shift 2
options=
while [ "$1" != -- ]; do
  options="$options $1"
  shift
done
shift

work=$(mktemp -d "${TMPDIR:-/tmp}/homeflag-ts.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/current.ts"
# shellcheck disable=SC2086 # the options are words
"$lupdate" -silent $options "$@" -ts "$work/current.ts"

status=0
if grep -q 'type="unfinished"' "$work/current.ts"; then
  echo "Not translated:"
  grep -B1 'type="unfinished"' "$work/current.ts" | sed -n 's|.*<source>\(.*\)</source>|  \1|p'
  status=1
fi
if ! cmp -s "$ts" "$work/current.ts"; then
  diff -u "$ts" "$work/current.ts" || true
  echo "The .ts is not current: cmake --build build --target update_translations, then translate."
  status=1
fi
exit $status
