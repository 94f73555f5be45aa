#!/bin/sh
# Builds a fiscal-year database and a multi-company database from resources/schema
# and resources/upgrades with isql-fb, and reports every statement that failed.
# Usage: tools/build-schema-isql.sh [output folder]   (default: a new folder under /tmp)
# Exit status: 0 when no statement failed, 1 otherwise.
set -u
TOP=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$(mktemp -d /tmp/qvschema.XXXXXX)}
mkdir -p "$OUT"
FISCAL="$OUT/fiscal.fdb"
MULTI="$OUT/qvmultiemp.gdb"
ERRLOG="$OUT/errors.txt"
rm -f "$FISCAL" "$MULTI" "$ERRLOG"
: > "$ERRLOG"
ISQL=${ISQL:-isql-fb}

create_db() {
    printf "SET SQL DIALECT 1;\nCREATE DATABASE '%s' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;\n" "$1" > "$OUT/create.sql"
    "$ISQL" -q -user SYSDBA -i "$OUT/create.sql" || { echo "cannot create $1"; exit 1; }
}

# Runs one script; engine errors (not warnings) are appended to the error log.
run_script() {
    db=$1; file=$2
    # Scripts are UTF-8 text; the ones that are CP1252 are converted first.
    if iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1; then src=$file
    else iconv -f CP1252 -t UTF-8 "$file" > "$OUT/conv.sql"; src="$OUT/conv.sql"; fi
    "$ISQL" -q -ch UTF8 -user SYSDBA "$db" -i "$src" > "$OUT/out.txt" 2> "$OUT/err.txt"
    # Drop warning blocks (dialect notices) and keep real errors.
    awk '
        /^SQL warning code/ {skip=1; next}
        skip && /^-/ {next}
        {skip=0; print}
    ' "$OUT/err.txt" | grep -v '^[[:space:]]*$' > "$OUT/err2.txt"
    if [ -s "$OUT/err2.txt" ]; then
        echo "=== $(basename "$file")" >> "$ERRLOG"
        cat "$OUT/err2.txt" >> "$ERRLOG"
    fi
}

create_db "$FISCAL"
for f in "$TOP"/resources/schema/fiscal/*.sql; do
    run_script "$FISCAL" "$f"
done
# Upgrade scripts in list order: the code's digits name the script.
if [ -f "$TOP/resources/upgrades/list.txt" ]; then
    tr -d '\r' < "$TOP/resources/upgrades/list.txt" | while IFS=';' read -r code rest; do
        [ -z "$code" ] && continue
        n=$(printf '%s' "$code" | tr -cd '0-9')
        s="$TOP/resources/upgrades/$n.sql"
        if [ -f "$s" ]; then run_script "$FISCAL" "$s"
        else echo "=== missing script $n.sql for $code" >> "$ERRLOG"; fi
    done
fi

create_db "$MULTI"
for f in "$TOP"/resources/schema/multi/*.sql; do
    [ -f "$f" ] && run_script "$MULTI" "$f"
done

if [ -s "$ERRLOG" ]; then
    cat "$ERRLOG"
    echo "FAILED: see $ERRLOG (databases in $OUT)"
    exit 1
fi
echo "OK: $FISCAL and $MULTI built without errors"
exit 0
