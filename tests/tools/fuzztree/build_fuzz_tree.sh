#!/bin/sh
# Configures and builds a fuzz tree (VELTO_FUZZ=ON: the engine, the fuzz
# targets and what they link, without the tests) with this tree's compiler
# and settings, so that a fuzz target linking something only the test tree
# defines fails here and not first on a fuzzing machine.
#   build_fuzz_tree.sh SOURCE_DIR FUZZ_DIR CC CXX BUILD_TYPE OVERRIDE_NEW FULL_DEBUG_INFO
# FUZZ_DIR sits beside the main build folder (same depth below SOURCE_DIR), so
# that with the compiler cache's base folder at SOURCE_DIR every engine
# compile is the main tree's command and comes from the cache it filled.
set -eu
source_dir=$1
fuzz_dir=$2
export CCACHE_BASEDIR="$source_dir" CCACHE_NOHASHDIR=1
mkdir -p "$fuzz_dir"
cmake -S "$source_dir" -B "$fuzz_dir" -G Ninja -DVELTO_FUZZ=ON -DVELTO_SANITIZE= \
    -DCMAKE_C_COMPILER="$3" -DCMAKE_CXX_COMPILER="$4" -DCMAKE_BUILD_TYPE="$5" \
    -DVELTO_OVERRIDE_NEW="$6" -DVELTO_FULL_DEBUG_INFO="$7" >"$fuzz_dir/configure.log" 2>&1 ||
    { cat "$fuzz_dir/configure.log"; exit 1; }
# Half the machine, and no more jobs than the free memory holds (a unity
# compile or a fuzz target's link takes up to half a gigabyte, and the rest
# of the suite runs beside it), at most 8: on a wide machine the test jobs
# beside it would otherwise run it out of memory.
jobs=$(( $(nproc) / 2 ))
free_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
by_memory=$(( ${free_kb:-0} / 1500000 ))
[ "$by_memory" -ge 1 ] && [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
[ "$jobs" -le 8 ] || jobs=8
[ "$jobs" -ge 1 ] || jobs=1
# The build's own lines go to a log; on a failure the failed steps come
# first, with the disk and memory left, so that a shortened report shows them.
if ! cmake --build "$fuzz_dir" -- -j"$jobs" >"$fuzz_dir/build.log" 2>&1; then
    echo "the fuzz tree did not build (-j$jobs):"
    grep -n -A 25 '^FAILED' "$fuzz_dir/build.log" | head -150 || true
    df -h "$fuzz_dir" || true
    grep -E '^(MemTotal|MemAvailable):' /proc/meminfo || true
    echo "--- the end of $fuzz_dir/build.log:"
    tail -n 40 "$fuzz_dir/build.log"
    exit 1
fi
test -n "$(find "$fuzz_dir/fuzz" -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x)" ||
    { echo "no fuzz targets in $fuzz_dir/fuzz"; exit 1; }
