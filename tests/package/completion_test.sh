#!/usr/bin/env bash
# tests/package/completion_test.sh SOURCE
# kbtool's bash completion (package/completion/kbtool) on typed lines: configurations,
# subcommands, each subcommand's options, --paper's values (also after "="), files
# (also names that begin with "-" after "--"). Exit 0 passed, 1 failed, 77 skipped
# (bash-completion is not installed).
set -uo pipefail
src=${1:?source}
lib=/usr/share/bash-completion/bash_completion
[ -f "$lib" ] || { echo "skipped: bash-completion is not installed (scripts/deps.sh installs it)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/here"
cd "$work/here" || exit 1
touch a.cod b.json -- -x.cod
mkdir shop

# WORDS...: the line as bash splits it for completion (at blanks and "="), the last
# word the one being completed; what the completion offers, sorted, one line.
cat >"$work/complete.sh" <<'SCRIPT'
source "$1"
source "$2"
shift 2
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_LINE=${COMP_LINE// = /=} # the line as typed: no blanks around "="
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
_kbtool kbtool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
SCRIPT

failed=0
check() { # WANT WORDS...
  local want=$1
  shift
  local got
  got=$(bash "$work/complete.sh" "$lib" "$src/package/completion/kbtool" "$@" 2>&1)
  if [ "$got" != "$want" ]; then
    echo "FAILED: '$*': offered '$got', not '$want'"
    failed=1
  else
    echo "'$*': $got"
  fi
}
check "--help --version -h k120c k120m k128c k78c k78m " kbtool ""
check "k120c k120m k128c " kbtool k1
check "--help -h defaults diff export import legends list " kbtool k128c ""
check "legends list " kbtool k78c l
check "-- --help --paper --size " kbtool k128c legends --
check "-- --force --help " kbtool k128c defaults --
check "-- --help " kbtool k128c export --
check "a4 letter " kbtool k128c legends a.cod --paper ""
check "letter " kbtool k128c legends --paper = l
check "" kbtool k128c legends --size ""
check "-x.cod a.cod b.json shop " kbtool k128c list ""
check "a.cod " kbtool k128c diff b.json a
check "-x.cod " kbtool k128c list -- -
exit $failed
