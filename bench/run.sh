#!/usr/bin/env bash
# Performance and scale benchmark of orvek and tamsil.
# Run from the repository root:   bash bench/run.sh [RUNS]
#
# Builds both programs in Release in build-bench/, generates the inputs in
# build-bench/bench-data/, times orvek, tamsil and the binutils reference
# tools (median of RUNS runs, default 9) and prints the table and the goals.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build-bench"
DATA="$BUILD/bench-data"
RUNS=${1:-9}

say() { printf '== %s\n' "$*"; }

# ---- tools: cmake and a compiler are assumed; the reference tools come
# from Debian's binutils-m68hc1x when missing.
if ! command -v m68hc11-as >/dev/null || ! command -v m68hc11-objdump >/dev/null; then
    if command -v apt-get >/dev/null && [ "$(id -u)" = 0 ]; then
        say "installing binutils-m68hc1x"
        apt-get install -y binutils-m68hc1x >/dev/null 2>&1 ||
            { apt-get update >/dev/null && apt-get install -y binutils-m68hc1x >/dev/null; } ||
            echo "warning: binutils-m68hc1x could not be installed; the comparisons are skipped"
    else
        echo "warning: m68hc11-as/m68hc11-objdump missing and cannot be installed; the comparisons are skipped"
    fi
fi

# ---- build
say "building orvek and tamsil (Release) in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j 8 --target orvek tamsil >/dev/null

# ---- inputs
say "generating inputs in $DATA"
rm -rf "$DATA"
mkdir -p "$DATA"
python3 "$ROOT/bench/gen.py" prog 20000 "$DATA/a.asm" "$DATA/a.s"
python3 "$ROOT/bench/gen.py" prog 200000 "$DATA/b.asm" "$DATA/b.s"
python3 "$ROOT/bench/gen.py" image "$DATA/c.asm"
python3 "$ROOT/bench/gen.py" calls "$DATA/d.asm"
python3 "$ROOT/bench/gen.py" handlers "$DATA/e.asm"
python3 "$ROOT/bench/gen.py" noise "$DATA/noise.s19"
python3 "$ROOT/bench/gen.py" words "$DATA/words.s19"
# the 64 KiB image is assembled by orvek itself; it must assemble cleanly
(cd "$DATA" && "$BUILD/orvek" c.asm >c.asm.out) || {
    echo "FAILED: orvek c.asm exited with $?; see $DATA/c.asm.out"; exit 1; }
grep -q 'Total error(s) =     0' "$DATA/c.asm.out" || { echo "FAILED: errors in c.asm"; exit 1; }
(cd "$DATA" && "$BUILD/orvek" d.asm >d.asm.out) || {
    echo "FAILED: orvek d.asm exited with $?; see $DATA/d.asm.out"; exit 1; }
grep -q 'Total error(s) =     0' "$DATA/d.asm.out" || { echo "FAILED: errors in d.asm"; exit 1; }
(cd "$DATA" && "$BUILD/orvek" e.asm >e.asm.out) || {
    echo "FAILED: orvek e.asm exited with $?; see $DATA/e.asm.out"; exit 1; }
grep -q 'Total error(s) =     0' "$DATA/e.asm.out" || { echo "FAILED: errors in e.asm"; exit 1; }

# ---- measurements
say "measuring ($RUNS runs each)"
python3 "$ROOT/bench/measure.py" "$DATA" "$BUILD/orvek" "$BUILD/tamsil" "$RUNS"
