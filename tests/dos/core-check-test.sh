#!/usr/bin/env bash
# scripts/dos-core-check.sh on its own: it compiles the tree's core sources without
# git (a git that always fails is first on PATH), and it fails, rather than passing
# with nothing compiled, on a tree without core sources or with a core folder empty.
#   core-check-test.sh SOURCE_DIR
set -euo pipefail
src=$(realpath "${1:?source directory}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

mkdir -p "$work/bin"
printf '#!/bin/sh\necho "git must not be needed" >&2\nexit 1\n' >"$work/bin/git"
chmod +x "$work/bin/git"
nogit() { PATH="$work/bin:$PATH" bash "$@"; }

# The real tree: every core source compiled, that is every source outside the
# simulated and the real PC, the host programs, the tests and build trees (so a core
# folder the check does not name is found too).
want=$(cd "$src" && find . -name '*.cpp' -not -path './platform/sim/*' -not -path './platform/dos/*' \
  -not -path './host/*' -not -path './tests/*' -not -path './build*' | wc -l)
[ "$want" -gt 0 ] || fail "no core sources in $src"
out=$(nogit "$src/scripts/dos-core-check.sh") || fail "the check failed on the tree: $out"
[ "$out" = "DOS target: $want core sources compiled" ] || fail "said [$out], $want sources expected"

# A tree without core sources, and one whose link/ is empty: both fail.
# (Each with the file VERSION, which the check passes to the core as the build does.)
mkdir -p "$work/empty/scripts"
cp "$src/scripts/dos-core-check.sh" "$work/empty/scripts/"
cp "$src/VERSION" "$work/empty/"
if out=$(nogit "$work/empty/scripts/dos-core-check.sh" 2>&1); then fail "passed on a tree without sources: $out"; fi
echo "$out" | grep -q 'no core source in model/' || fail "did not name the first empty folder: $out"
mkdir -p "$work/partial/scripts"
cp "$src/scripts/dos-core-check.sh" "$work/partial/scripts/"
cp "$src/VERSION" "$work/partial/"
for d in model screen capture editor tools app platform/gfx; do
  mkdir -p "$work/partial/$d"
  echo "int ONE_$(echo "$d" | tr / _);" >"$work/partial/$d/one.cpp"
done
mkdir -p "$work/partial/link"
if out=$(nogit "$work/partial/scripts/dos-core-check.sh" 2>&1); then fail "passed with link/ empty: $out"; fi
echo "$out" | grep -q 'no core source in link/' || fail "did not name the empty folder: $out"
echo "dos-core-check.sh: $want sources without git; refuses a tree without sources"
