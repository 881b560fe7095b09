#!/usr/bin/env bash
# Builds the host tree with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test: the DOS programs' in DOSBox among them, and the check that every core
# source compiles with the DOS target's flags (scripts/dos-core-check.sh, run by ctest).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKB_SANITIZE=ON -DKB_WERROR=ON >/dev/null
cmake --build build-test -j "$jobs"
# The DOS programs (their tests in ctest use this build), with their sizes.
bash scripts/dos-build.sh build-test/dos
# More tests at once than processors: some wait in real time (DOSBox, the pty, the
# virtual machine) and leave their processor to the others meanwhile. ctest starts
# the costly ones first (tests/CMakeLists.txt, kb_schedule; tests/README.md).
(cd build-test && ctest --output-on-failure -j "$((jobs + 6))")
