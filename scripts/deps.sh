#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, when any is missing. Run as root.
# bash scripts/deps.sh [--fuzz]
set -euo pipefail
PACKAGES=(
  build-essential cmake binutils   # host build, and g++ -m16 / GNU ld for the DOS programs
  googletest libgtest-dev libgmock-dev
  nlohmann-json3-dev               # layouts as JSON text (host/layouttext/)
  libsdl2-dev                      # the host window
  libpng-dev                       # screen snapshots
  console-setup-linux              # the 8 x 8 console font used as the video BIOS font
  dosbox dosbox-debug              # the DOS programs' tests (dosbox-debug logs the keyboard's bytes)
  xvfb libx11-dev libxtst-dev      # the DOS editor's tests: a display for DOSBox, keys typed into it
  libcairo2-dev libpango1.0-dev fonts-dejavu-core   # legend sheets (host/legends/)
  libpoppler-glib-dev libxml2-dev  # the legend sheets' tests read the PDF and the SVG back
  linux-image-amd64 qemu-system-x86 busybox-static  # tests/vm/: the real keyboard under a real kernel
  ansible-core                     # tests/fleet/: fleet/program.yml against simulated terminals
  scdoc lintian bash-completion    # the Debian package (scripts/deb.sh): man pages, its check, kbtool's completion
)
# --fuzz: also clang and its libFuzzer, for scripts/fuzz-layouttext.sh (not the suite's)
if [ "${1:-}" = "--fuzz" ]; then PACKAGES+=(clang libclang-rt-dev); fi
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
