#!/usr/bin/env bash
# Installs what TARN needs to build, test and run on a Debian machine.
# Only packages that are missing are installed; safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libpng-dev libzip-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  z80asm pasmo sdcc
  clang libclang-rt-14-dev
  xvfb xdotool imagemagick x11-utils libx11-dev xclip openbox
  python3
  desktop-file-utils libxml2-utils shared-mime-info man-db groff-base librsvg2-bin
  bash-completion dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
