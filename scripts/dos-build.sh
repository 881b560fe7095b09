#!/usr/bin/env bash
# scripts/dos-build.sh [BUILD_DIR]  builds the five DOS programs (KBP128C.EXE ...) and
# the platform's test program PCTEST.EXE into BUILD_DIR (default build-dos) with the
# system's g++ -m16 and GNU ld, and prints their sizes and the room left.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-dos}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$dir" -DKB_TARGET=DOS -DCMAKE_TOOLCHAIN_FILE="$PWD/platform/dos/toolchain.cmake" >/dev/null
# The progress lines say nothing here; compiler messages and the size table stay.
cmake --build "$dir" -j "$jobs" 2>&1 | sed -e '/^\[ *[0-9]*%\]/d' -e '/^Scanning dependencies/d' -e '/^Consolidate compiler generated/d'
