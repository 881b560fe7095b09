#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, when any is missing. Run as root.
set -euo pipefail
PACKAGES=(
  build-essential cmake binutils   # host build, and g++ -m16 / GNU ld for the DOS programs
  googletest libgtest-dev libgmock-dev
  libsdl2-dev                      # the host window
  libpng-dev                       # screen snapshots
  console-setup-linux              # the 8 x 8 console font used as the video BIOS font
  dosbox dosbox-debug              # the DOS programs' tests (dosbox-debug logs the keyboard's bytes)
  xvfb libx11-dev libxtst-dev      # the DOS editor's tests: a display for DOSBox, keys typed into it
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
