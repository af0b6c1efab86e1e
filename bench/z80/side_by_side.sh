#!/usr/bin/env bash
# Runs the bare core's bench (z80_zex_bench) of two builds in turn, several
# times over, so that both see the same load, and prints each one's median
# and best emulated MHz (processor time).
#
#   bench/z80/side_by_side.sh BUILD_A BUILD_B [runs] [T-states]
#
# BUILD_A and BUILD_B are build folders with the benches built (e.g. an older
# commit's build/rel and this one's). T-states limits each run (the whole
# of ZEXDOC, about 46.7 G, by default).
set -euo pipefail
a=${1:?usage: $0 BUILD_A BUILD_B [runs] [T-states]}
b=${2:?usage: $0 BUILD_A BUILD_B [runs] [T-states]}
runs=${3:-5}
limit=${4:-1e12}
zex=${TARN_ZEXDOC:-$(cd "$(dirname "$0")/../.." && pwd)/../shared/testdata/zex/zexdoc.com}
if [ ! -f "$zex" ]; then
  echo "skipped: $zex not found"
  exit 0
fi
mhz() { # build
  "$1/bench/z80/z80_zex_bench" "$zex" "$limit" |
    sed -n 's/^processor time: *\([0-9.]*\) emulated MHz.*/\1/p'
}
declare -A seen=()
for ((i = 0; i < runs; i++)); do
  for build in "$a" "$b"; do
    seen[$build]+="$(mhz "$build") "
  done
done
for build in "$a" "$b"; do
  values=$(echo ${seen[$build]} | tr ' ' '\n' | sed '/^$/d' | sort -n)
  n=$(echo "$values" | wc -l)
  median=$(echo "$values" | sed -n "$(((n + 1) / 2))p")
  best=$(echo "$values" | tail -1)
  echo "$build: median $median MHz, best $best MHz ($n runs)"
done
