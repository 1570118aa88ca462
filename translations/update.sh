#!/bin/sh
# update.sh LUPDATE [--check]
# Brings every .ts file of this folder up to date with the texts of src/ (new texts come in unfinished, texts
# gone from the code leave). With --check it works on copies and fails, naming them, while any text has no
# finished translation: the committed files are left as they are.
set -eu
lupdate=$1
mode=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../src" && pwd)

work=$here
if [ "$mode" = --check ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp "$here"/*.ts "$work"/
fi

status=0
for ts in "$work"/*.ts; do
    name=$(basename "$ts" .ts)
    language=${name#posterak_}
    "$lupdate" -silent -locations none -no-obsolete -source-language cs -target-language "$language" \
        "$src" -ts "$ts"
    if [ "$mode" = --check ] && grep -q 'type="unfinished"' "$ts"; then
        echo "$name.ts: texts without a finished translation (run the target posterak_lupdate, then translate):"
        # The source lines of the unfinished messages, each just before its <translation>.
        grep -B1 'type="unfinished"' "$ts" | grep '<source>' | sed 's/^ *//'
        status=1
    fi
done
exit $status
