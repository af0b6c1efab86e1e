#!/usr/bin/env bash
# Sets up a Debian machine, builds the optimised TARN and starts it in the
# run/ directory. Without a system ROM of your own there, TARN boots the
# free ROM built from rom/, and without a DOS ROM of your own the free DOS
# from rom/dos/. Arguments are passed on to tarn.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
mkdir -p run
if [ ! -e run/vzrom.v20 ] && [ -f build/release/rom/tarnrom.bin ]; then
  cp build/release/rom/tarnrom.bin run/vzrom.v20
fi
if [ ! -e run/vzdos.rom ] && [ -f build/release/rom/tarndos.bin ]; then
  cp build/release/rom/tarndos.bin run/vzdos.rom
fi
cd run
exec ../build/release/shell/tarn "$@"
