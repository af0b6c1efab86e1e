#!/usr/bin/env bash
# Configures and builds one flavour of TARN: "release" (optimised, with
# link-time optimisation) or "asan" (AddressSanitizer + UndefinedBehaviorSanitizer).
# Further arguments are passed on to cmake's configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
shift || true
case "$flavour" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  # -O1 and line tables only: half the compile time of -O2 -g, and the
  # sanitizers' reports still name files and lines.
  asan) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_SANITIZE=ON
               "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
               "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG") ;;
  *) echo "usage: $0 [release|asan]" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" -G Ninja "${flags[@]}" "$@" >/dev/null
cmake --build "build/$flavour"
