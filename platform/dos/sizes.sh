#!/usr/bin/env bash
# sizes.sh MAP...: for each DOS program (PROGRAM.EXE.map from its final link), the code,
# data, BSS and stack sizes in bytes and the room left in its two 64 KiB segments: the
# code segment (code) and the data segment (constant and initialised data, BSS with
# the interrupt stack, the program's stack). Fails when a segment overflows (the
# linker script refuses the same).
set -euo pipefail
sym() { # sym MAP SYMBOL: the value the final link gave SYMBOL
  local v
  v=$(awk -v s="$2" '$2 == s && $3 == "=" { print $1; exit }' "$1")
  [ -n "$v" ] || { echo "sizes.sh: $2 missing from $1" >&2; exit 1; }
  echo $((v))
}
printf '%-12s %7s %7s %7s %7s   %s\n' program code data bss stack "room left: code segment, data segment"
status=0
for map in "$@"; do
  name=$(basename "$map" .map)
  code=$(sym "$map" __code_size)
  data=$(( $(sym "$map" __data_end) - $(sym "$map" __data_start) ))
  bss_end=$(sym "$map" __bss_end)
  bss=$(( bss_end - $(sym "$map" __bss_start) ))
  stack_top=$(sym "$map" __stack_top)
  stack=$(( stack_top - bss_end ))
  code_room=$(( 0x10000 - code ))
  data_room=$(( 0xFFFE - stack_top ))  # SP must not wrap: ESP addresses the stack too
  printf '%-12s %7d %7d %7d %7d   %d, %d\n' "$name" "$code" "$data" "$bss" "$stack" "$code_room" "$data_room"
  if [ "$code_room" -lt 0 ] || [ "$data_room" -lt 0 ]; then
    echo "$name: does not fit in its 64 KiB segments" >&2
    status=1
  fi
done
exit $status
