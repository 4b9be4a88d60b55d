#!/bin/sh
# Extracts the interface texts (every _("…") of src/) into po/lexorin.pot and
# merges new and changed texts into each po/<lang>.po, where a translator
# fills them in (msgmerge marks a changed text "fuzzy" until looked at).
#   tools/update-po.sh            update po/lexorin.pot and po/*.po
#   tools/update-po.sh --pot OUT  only write the template to OUT
set -eu
cd "$(dirname "$0")/.."
extract() {  # extract OUT
    find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
        xgettext --from-code=UTF-8 --language=C++ --keyword=_ --keyword=wxPLURAL:1,2 \
            --keyword=wxTRANSLATE --keyword=N_ --keyword=trU8 --keyword=trs --keyword=trf:1 --add-comments=TRANSLATORS: --package-name=Lexorin \
            --msgid-bugs-address=developers@lexorin.org --add-location=file --sort-by-file -f - -o "$1"
}
if [ "${1:-}" = --pot ]; then
    extract "$2"
    exit 0
fi
extract po/lexorin.pot
for po in po/*.po; do
    msgmerge --quiet --update --backup=none --no-fuzzy-matching --add-location=file "$po" po/lexorin.pot
done
