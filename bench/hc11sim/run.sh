#!/usr/bin/env bash
# Speed of hc11sim without a trace: simulated E-clock cycles a second of
# CPU time (user + system), with the wall time beside it.
# Run from the repository root:   bash bench/hc11sim/run.sh [CYCLES]
#
# Builds hc11sim and orvek in Release in build-bench/, assembles the two
# programs and runs each for CYCLES cycles (default 2,000,000,000):
#   loop     bench/hc11sim/loop.asm, a checksum, copy and arithmetic loop
#            that never waits (every cycle is an instruction);
#   monitor  examples/monitor.asm waiting for input that does not come: its
#            polling loop on SCSR, standard input an open pipe with no data.
#   answer   the same monitor answering a long list of commands (dumps,
#            modifications, help), the SCI busy in both directions.
# The goal is 100 million cycles a second (50 times a chip at 2 MHz).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD="$ROOT/build-bench"
DATA="$BUILD/bench-hc11sim"
CYCLES=${1:-2000000000}

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j 8 --target orvek hc11sim >/dev/null
rm -rf "$DATA" && mkdir -p "$DATA"
cp "$ROOT/bench/hc11sim/loop.asm" "$ROOT/examples/monitor.asm" "$DATA/"
(cd "$DATA" && "$BUILD/orvek" loop.asm -o >/dev/null && "$BUILD/orvek" monitor.asm -o >/dev/null)
for i in $(seq 1 400); do printf 'D E000\nM 0080\n12 34 56\n\n?\n'; done > "$DATA/commands.txt"

# One timed run: prints name, cycles, CPU seconds, wall seconds, M cycles/s.
measure() {
    local name=$1; shift
    local times
    times=$( { TIMEFORMAT='%U %S %R'; time "$@" >/dev/null 2>"$DATA/$name.err"; } 2>&1 )
    local user sys wall
    read -r user sys wall <<<"$times"
    local ran
    ran=$(sed -n 's/.* after \([0-9,]*\) cycles.*/\1/p' "$DATA/$name.err" | tr -d ,)
    awk -v n="$name" -v c="$ran" -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN {
        cpu = u + s; printf "%-8s %14d cycles  cpu %6.2f s  wall %6.2f s  %7.1f M cycles/s (cpu)  %7.1f (wall)\n",
        n, c, cpu, w, c / cpu / 1e6, c / w / 1e6 }'
}

echo "hc11sim, $CYCLES cycles a run, no trace ($(nproc) processors, $(uname -m))"
measure loop "$BUILD/hc11sim" "$DATA/loop.s19" --cycles="$CYCLES"

mkfifo "$DATA/input"
sleep 100000 >"$DATA/input" &
holder=$!
measure monitor "$BUILD/hc11sim" "$DATA/monitor.s19" --cycles="$CYCLES" <"$DATA/input"
kill "$holder" 2>/dev/null || true

measure answer "$BUILD/hc11sim" "$DATA/monitor.s19" --idle=0 --cycles="$CYCLES" <"$DATA/commands.txt"
