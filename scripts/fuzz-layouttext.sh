#!/usr/bin/env bash
# Fuzzes the JSON import of layouts (kbtool import) with clang's libFuzzer, under
# AddressSanitizer and UndefinedBehaviorSanitizer, for SECONDS (default 60), starting
# from the default layout of every build as exported by kbtool. Not part of the suite.
#   bash scripts/fuzz-layouttext.sh [SECONDS]
# Build and corpus in build-fuzz/; a finding is written there as crash-* and ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/deps.sh --fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_SANITIZE=ON -DKB_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(( $(nproc 2>/dev/null || echo 2) < 8 ? $(nproc 2>/dev/null || echo 2) : 8 ))" \
  --target layouttext_fuzz kbtool >/dev/null
corpus=build-fuzz/layouttext-corpus
mkdir -p "$corpus"
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
for cfg in k128c k120m k120c k78m k78c; do
  (cd "$seeds" && "$OLDPWD/build-fuzz/kbtool" "$cfg" defaults "$cfg.cod" && "$OLDPWD/build-fuzz/kbtool" "$cfg" export "$cfg.cod" "$cfg.json")
  cp "$seeds/$cfg.json" "$corpus/seed-$cfg.json"
done
sed 's/"strings": \[\]/"strings": [{"slot": 5, "in_use": 1, "codes": [28, 18, 50], "text": "a S^b \\u2190"}]/' \
  "$corpus/seed-k128c.json" >"$corpus/seed-k128c-string.json"
build-fuzz/tests/host/layouttext_fuzz -max_total_time="$seconds" -dict=tests/host/layouttext.dict \
  -max_len=40000 -print_final_stats=1 -artifact_prefix=build-fuzz/ "$corpus"
