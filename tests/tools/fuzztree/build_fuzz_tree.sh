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
# Half the machine: the rest of the suite runs beside it.
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -ge 1 ] || jobs=1
cmake --build "$fuzz_dir" -- -j"$jobs"
test -n "$(find "$fuzz_dir/fuzz" -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x)" ||
    { echo "no fuzz targets in $fuzz_dir/fuzz"; exit 1; }
