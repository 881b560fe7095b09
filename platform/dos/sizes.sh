#!/usr/bin/env bash
# sizes.sh MAP NAME: prints a DOS program's code, data, BSS and stack sizes and the
# room left in its segments, from the final link's map; fails when a segment
# overflows (the linker script checks the same).
set -euo pipefail
map=$1
name=$2
sym() {
  local v
  v=$(awk -v s="$1" '$2 == s && $3 == "=" { print $1; exit }' "$map")
  [ -n "$v" ] || { echo "sizes.sh: $1 missing from $map" >&2; exit 1; }
  echo $((v))
}
code=$(sym __code_size)
data_end=$(sym __data_end)
bss_start=$(sym __bss_start)
bss_end=$(sym __bss_end)
stack_top=$(sym __stack_top)
data_start=$(sym __data_start)
data=$((data_end - data_start))
bss=$((bss_end - bss_start))
stack=$((stack_top - bss_end))
code_room=$((0x10000 - code))
data_room=$((0xFFFE - stack_top))
printf '%-12s code %6d  data %6d  bss %6d  stack %5d  |  room: code segment %6d, data segment %6d\n' \
  "$name" "$code" "$data" "$bss" "$stack" "$code_room" "$data_room"
if [ "$code_room" -lt 0 ] || [ "$data_room" -lt 0 ]; then
  echo "$name: does not fit its 64 KiB segments" >&2
  exit 1
fi
