#!/usr/bin/env bash
# Sets up a Debian machine, builds TARN twice (optimised, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs the whole test
# suite in both. Long third-party runs (label "long") only run optimised.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The two builds share the ROM's compiled C; the benchmarks are built only
# to keep them building (see bench/CMakeLists.txt).
shared=(-DTARN_ROM_CACHE="$PWD/build/rom-cache")
bash scripts/build.sh release "${shared[@]}" -DTARN_BENCH_LTO=OFF
ctest --test-dir build/release --output-on-failure -j2 --timeout 900

bash scripts/build.sh asan "${shared[@]}"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan --output-on-failure -j2 -LE long --timeout 900

# The free ROM is packed in both folders from the same sources: the images
# must be the same bytes.
if [ -f build/release/rom/tarnrom.bin ] || [ -f build/asan/rom/tarnrom.bin ]; then
  cmp build/release/rom/tarnrom.bin build/asan/rom/tarnrom.bin
  echo "free ROM: the same bytes from both builds"
fi
