#!/usr/bin/env bash
# Compiles every core source (all folders but platform/, and the graphics library) with the DOS target's flags,
# against platform/'s C subset only (no system headers), so that nothing in the core
# comes to depend on the host's libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
gccinc=$(g++ -m16 -print-file-name=include)
flags=(-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
       -fno-pic -fno-asynchronous-unwind-tables -nostdlib -nostdinc -isystem "$gccinc"
       -DKB_DOS -I. -Wall)
n=0
for f in $(git ls-files -co --exclude-standard 'model/*.cpp' 'capture/*.cpp' 'link/*.cpp' 'editor/*.cpp' 'tools/*.cpp' 'app/*.cpp' 'platform/gfx/*.cpp' ':!tools/kbtool/*'); do
  g++ "${flags[@]}" -c "$f" -o "$out/$(echo "$f" | tr / _).o"
  n=$((n + 1))
done
echo "DOS target: $n core sources compiled"
