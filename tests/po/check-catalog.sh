#!/bin/sh
# Every interface text of the sources has its translation in every catalog
# (po/<lang>.po): none missing, none left fuzzy, and each format string's
# directives (%s, %i, %lld …) the same in the translation as in English.
set -eu
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$src/tools/update-po.sh" --pot "$tmp/sources.pot"
status=0
for po in "$src"/po/*.po; do
    # msgcmp counts untranslated and fuzzy entries as missing.
    msgcmp "$po" "$tmp/sources.pot" || { echo "$po: texts above have no translation" >&2; status=1; }
    msgfmt --check-format -o /dev/null "$po" || { echo "$po: format directives differ" >&2; status=1; }
done
exit $status
