#!/usr/bin/env bash
# scripts/suite-time.sh [--cpus LIST] [--keep] [REV]
# Times the whole test suite as CI runs it: a clean clone of REV (default HEAD) in a
# scratch directory, then `./run --test` there, build included. --cpus runs it on
# those processors only (taskset, e.g. --cpus 0,1 for a two-core machine). Prints the
# wall time, the time of each stage, the machine's load before and after, the number
# of GoogleTest cases run and the ten slowest tests; the whole output is kept in the
# scratch directory's suite.log (the directory is removed afterwards unless --keep).
# Exit status: the suite's.
set -euo pipefail
cpus= keep=
while [ $# -gt 0 ]; do
  case "$1" in
    --cpus) cpus=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) break ;;
  esac
done
repo=$(cd "$(dirname "$0")/.." && pwd)
rev=$(git -C "$repo" rev-parse "${1:-HEAD}")
scratch=$(mktemp -d /tmp/suite-time.XXXXXX)
[ -n "$keep" ] || trap 'rm -rf "$scratch"' EXIT
git clone -q --no-hardlinks "$repo" "$scratch/src"
git -C "$scratch/src" checkout -q "$rev"

pin=()
[ -z "$cpus" ] || pin=(taskset -c "$cpus")
echo "suite-time: $(git -C "$scratch/src" log -1 --format='%h %s')"
echo "suite-time: processors: ${cpus:-all} ($("${pin[@]}" nproc) usable), load before:$(uptime | sed 's/.*load average://')"
start=$EPOCHREALTIME
# Each output line with the seconds since the start, for the stages' times.
(cd "$scratch/src" && "${pin[@]}" ./run --test 2>&1 && echo 0 >"$scratch/status" || echo $? >"$scratch/status") |
  while IFS= read -r line; do
    t=$(((${EPOCHREALTIME/./} - ${start/./}) / 100000))
    printf '%d.%d %s\n' $((t / 10)) $((t % 10)) "$line"
  done >"$scratch/suite.log"
end=$EPOCHREALTIME
status=$(cat "$scratch/status")
log=$scratch/suite.log
echo "suite-time: load after:$(uptime | sed 's/.*load average://')"
awk -v a="$start" -v b="$end" -v s="$status" 'BEGIN { printf "suite-time: wall %.0f s, exit status %s\n", b - a, s }'
# Stages: the host build ends with its last progress line, ctest starts with "Test project".
awk '
  / \[100%\] Built target / { host = $1 }
  / Test project / && !ctest { ctest = $1 }
  / Total Test time \(real\) / { ctest_end = $1 }
  END {
    printf "suite-time: stages: host build %.0f s, DOS build %.0f s, ctest %.0f s, after ctest %.0f s\n",
      host, ctest - host, ctest_end - ctest, last - ctest_end
  }
  { last = $1 }
' "$log"
grep -E ' tests passed|tests failed' "$log" | sed 's/^[0-9.]* /suite-time: /' || true
# A ctest test of a GoogleTest program runs a suite's cases (tests/README.md): their
# count from the programs' own summaries.
last=$scratch/src/build-test/Testing/Temporary/LastTest.log
if [ -f "$last" ]; then
  awk '/^\[  PASSED  \] [0-9]+ test/ { passed += $4 } /^\[  SKIPPED \] [0-9]+ test/ { skipped += $4 }
       /^\[  FAILED  \] [0-9]+ test/ { failed += $4 }
       END { printf "suite-time: GoogleTest cases: %d passed, %d skipped, %d failed\n", passed, skipped, failed }' "$last"
fi
echo "suite-time: the ten slowest tests (s):"
sed -n 's/^[0-9.]* *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$log" |
  sort -rn | awk 'NR <= 10 { printf "  %8.1f  %s\n", $1, $2 }'
if [ "$status" != 0 ]; then
  echo "suite-time: the suite failed; its last lines:"
  tail -30 "$log"
fi
[ -z "$keep" ] || echo "suite-time: kept $scratch"
exit "$status"
