#!/usr/bin/env bash
# ./run as a user meets it: --help, an unknown program, and programs that read and
# write in the caller's folder (not in the checkout).
#   run_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
run() { KBPROG_BUILD_DIR="$build" "$src/run" "$@"; }

out=$(run --help 2>&1); rc=$?
[ $rc -eq 0 ] || fail "--help: exit status $rc"
for word in --test --dos --deb kbprog128c kbprog78c kbtool; do
  grep -q -- "$word" <<<"$out" || fail "--help does not name $word"
done

out=$(run kbprog999 2>&1); rc=$?
[ $rc -ne 0 ] || fail "an unknown program: exit status 0"
grep -q "no program named 'kbprog999'" <<<"$out" || fail "an unknown program: no message ($out)"

mkdir "$work/user"
cd "$work/user" || exit 1
run kbtool k128c defaults mine.cod >/dev/null 2>&1 || fail "kbtool defaults: exit status $?"
[ -f "$work/user/mine.cod" ] || fail "kbtool did not write mine.cod in the caller's folder"
[ ! -e "$src/mine.cod" ] || { rm -f "$src/mine.cod"; fail "kbtool wrote mine.cod into the checkout"; }
[ "$(stat -c %s mine.cod 2>/dev/null)" = 14554 ] || fail "mine.cod is not a 128-key code file"

run kbtool k128c list mine.cod >/dev/null 2>&1 || fail "kbtool list: exit status $?"
[ -s "$work/user/aaa" ] || fail "the listing aaa is not in the caller's folder"

out=$(run kbprog128c -PROGRAM=mine.cod 2>&1); rc=$?
[ $rc -eq 0 ] || fail "batch run of the caller's file: exit status $rc ($out)"
grep -q "Program OK" <<<"$out" || fail "batch run of the caller's file: no Program OK ($out)"

exit $failed
