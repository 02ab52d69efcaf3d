#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given seconds
# (default 60), seeded from the test fixtures, the examples and the
# assembled ROMs of the analysis tests.
# Usage: misc/fuzz/run.sh [seconds] [build-folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-60}
build=${2:-build-fuzz}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DHC11_FUZZ=ON -DHC11_TESTS=OFF >/dev/null
cmake --build "$build" -j 8 --target orvek fuzz_orvek $( [ -f misc/fuzz/fuzz_tamsil.cpp ] && echo fuzz_tamsil ) \
    $( [ -f misc/fuzz/fuzz_hc11sim.cpp ] && echo fuzz_hc11sim ) $( [ -f misc/fuzz/fuzz_cpu.cpp ] && echo fuzz_cpu )

seed() {  # seed folder, files...
  local dir=$1; shift
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/$(echo "$f" | tr '/' '_')"; done
  return 0
}
# The first byte of a tamsil input chooses the run (see fuzz_tamsil.cpp):
# each image goes in classic, and with -x (plain, -g, -a), so that the
# round trip of real images through both assemblies is taken from the start.
seed_images() {  # seed folder, files...
  local dir=$1; shift
  mkdir -p "$dir"
  for f in "$@"; do
    [ -f "$f" ] || continue
    for choice in 00 40 44 60; do
      { printf "\x$choice"; cat "$f"; } > "$dir/$choice$(echo "$f" | tr '/' '_')"
    done
  done
  return 0
}
seed "$build/corpus_orvek" $(find tests/golden examples -name '*.asm' 2>/dev/null)
# The ROMs of the analysis tests, assembled: real firmware shapes (tables,
# text after calls, RAM routines, vectors at the top).
mkdir -p "$build/roms"
for f in tests/analysis/*.asm; do
  cp "$f" "$build/roms/" && (cd "$build/roms" && "../orvek" "$(basename "$f")" -o >/dev/null 2>&1 || true)
done
seed_images "$build/corpus_tamsil" $(find tests/golden examples "$build/roms" -name '*.s19' -o -name '*.S19' 2>/dev/null)
# The simulator's inputs: five bytes of options (a trace, a budget of
# 50,000 cycles, no line input) before each image of the tests.
mkdir -p "$build/corpus_hc11sim"
for f in $(find tests/golden -name '*.s19' 2>/dev/null); do
  { printf '\x50\x00\x00\x32\x00'; cat "$f"; } > "$build/corpus_hc11sim/$(echo "$f" | tr '/' '_')"
done

# The CPU core's target takes raw bytes: the images of the tests as binaries.
mkdir -p "$build/corpus_cpu"
for f in $(find tests/golden -name '*.s19' 2>/dev/null | head -20); do
  cp "$f" "$build/corpus_cpu/$(echo "$f" | tr '/' '_')"
done

for t in orvek tamsil hc11sim cpu; do
  [ -x "$build/misc/fuzz/fuzz_$t" ] || continue
  echo "== fuzz_$t for ${secs}s"
  "$build/misc/fuzz/fuzz_$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 $( [ -f misc/fuzz/$t.dict ] && echo -dict=misc/fuzz/$t.dict ) "$build/corpus_$t" 2>&1 | tail -n 25
done
