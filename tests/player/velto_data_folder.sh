#!/bin/sh
# The player against complete, missing, truncated and empty Data folders and
# missing or damaged managed metadata:
# each damaged one ends with its start-up text and exit code 1, never a
# crash; the complete one gets past the graphics stage.
set -u
databuild="$1"
velto="$2"
work="$3"
rm -rf "$work"
mkdir -p "$work"
# The player's settings and saves stay in the work folder, not the user's.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
"$databuild" "$work/full/Data" > /dev/null || { echo "data builder failed"; exit 1; }
failures=0

expect() { # name, folder, text
    out=$("$velto" --data "$2" 2>&1)
    code=$?
    if [ "$code" -ne 1 ] || ! printf '%s' "$out" | grep -qF "$3"; then
        echo "FAIL $1: exit $code, expected 1 and \"$3\" in:"
        printf '%s\n' "$out"
        failures=$((failures + 1))
    else
        echo "ok   $1"
    fi
}

# A complete folder passes the graphics stage, runs the frames it is given
# and shuts down with exit code 0 (verbose: the device's report is
# information).
out=$(timeout 120 "$velto" --verbose --data "$work/full/Data" --frames 20 2>&1)
code=$?
if [ "$code" -ne 0 ] || printf '%s' "$out" | grep -qF "intialization failed" ||
    ! printf '%s' "$out" | grep -qF "OPENGL LOG: Creating OpenGL ES"; then
    echo "FAIL complete: exit $code, expected 0, the graphics device and no start-up failure in:"
    printf '%s\n' "$out"
    failures=$((failures + 1))
else
    echo "ok   complete"
fi

cp -r "$work/full" "$work/missing"
rm "$work/missing/Data/mainData"
expect missing-mainData "$work/missing/Data" "No mainData file was found, quitting player!"

cp -r "$work/full" "$work/truncated"
head -c 100 "$work/full/Data/mainData" > "$work/truncated/Data/mainData"
expect truncated-mainData "$work/truncated/Data" "engine intialization failed"

cp -r "$work/full" "$work/garbage"
head -c 4096 /dev/urandom > "$work/garbage/Data/mainData"
expect garbage-mainData "$work/garbage/Data" "engine intialization failed"

cp -r "$work/full" "$work/nometadata"
rm "$work/nometadata/Data/Managed/Metadata/global-metadata.dat"
expect missing-metadata "$work/nometadata/Data" "AMBREL intialization failed"

cp -r "$work/full" "$work/badmetadata"
printf 'X' | dd of="$work/badmetadata/Data/Managed/Metadata/global-metadata.dat" bs=1 seek=40 conv=notrunc 2> /dev/null
expect damaged-metadata "$work/badmetadata/Data" "AMBREL intialization failed"

mkdir -p "$work/empty/Data"
expect empty-folder "$work/empty/Data" "AMBREL intialization failed"

rm -rf "$work"
[ "$failures" -eq 0 ]
