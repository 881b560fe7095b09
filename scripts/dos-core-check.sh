#!/usr/bin/env bash
# Compiles every core source (all folders but platform/, and the graphics library) with the DOS target's flags,
# against platform/'s C subset only (no system headers), so that nothing in the core
# comes to depend on the host's libraries. Fails when a source does not compile, and
# when a core folder has no source at all (a check that compiled nothing proved nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
gccinc=$(g++ -m16 -print-file-name=include)
flags=(-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
       -fno-pic -fno-asynchronous-unwind-tables -nostdlib -nostdinc -isystem "$gccinc"
       -DKB_DOS -I. -Wall "-DKBPROG_VERSION=\"$(head -n 1 VERSION)\"")  # as CMake passes it from VERSION
n=0
for dir in model screen link capture editor tools app platform/gfx; do
  sources=()
  if [ -d "$dir" ]; then
    mapfile -t sources < <(find "$dir" -name '*.cpp' | LC_ALL=C sort)
  fi
  if [ "${#sources[@]}" -eq 0 ]; then
    echo "DOS target: no core source in $dir/" >&2
    exit 1
  fi
  for f in "${sources[@]}"; do
    g++ "${flags[@]}" -c "$f" -o "$out/$(echo "$f" | tr / _).o"
    n=$((n + 1))
  done
done
echo "DOS target: $n core sources compiled"
