#!/usr/bin/env bash
# Runs the machine bench of two builds in turn, several times over, so that
# both see the same load, and prints each one's median and best emulated MHz
# (processor time) per mode.
#
#   bench/machine/side_by_side.sh BUILD_A BUILD_B [runs] [modes...]
#
# BUILD_A and BUILD_B are build folders (e.g. an older commit's build/rel
# and this one's); modes are those of machine_bench (off, monitor, points),
# off by default. A build without a mode (older ones have only "off") is
# skipped for it.
set -euo pipefail
a=${1:?usage: $0 BUILD_A BUILD_B [runs] [modes...]}
b=${2:?usage: $0 BUILD_A BUILD_B [runs] [modes...]}
runs=${3:-9}
shift $(($# < 3 ? $# : 3))
modes=("${@:-off}")
[ ${#modes[@]} -gt 0 ] || modes=(off)
zex=${TARN_ZEXDOC:-$(cd "$(dirname "$0")/../.." && pwd)/../shared/testdata/zex/zexdoc.com}
if [ ! -f "$zex" ]; then
  echo "skipped: $zex not found"
  exit 0
fi
mhz() { # build mode
  local out
  out=$("$1/bench/machine/machine_bench" 20000 "$zex" "$2")
  # An older bench without modes runs everything as "off".
  if [ "$2" != off ] && ! grep -q "^mode: $2\$" <<<"$out"; then return 0; fi
  sed -n 's/^processor time: .*, \([0-9.]*\) emulated MHz.*/\1/p' <<<"$out"
}
for mode in "${modes[@]}"; do
  declare -A seen=()
  for ((i = 0; i < runs; i++)); do
    for build in "$a" "$b"; do
      seen[$build]+="$(mhz "$build" "$mode") "
    done
  done
  for build in "$a" "$b"; do
    values=$(echo ${seen[$build]} | tr ' ' '\n' | sed '/^$/d' | sort -n)
    if [ -z "$values" ]; then
      echo "$mode  $build: no figures"
      continue
    fi
    n=$(echo "$values" | wc -l)
    median=$(echo "$values" | sed -n "$(((n + 1) / 2))p")
    best=$(echo "$values" | tail -1)
    echo "$mode  $build: median $median MHz, best $best MHz ($n runs)"
  done
  unset seen
done
