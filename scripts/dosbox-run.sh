#!/usr/bin/env bash
# scripts/dosbox-run.sh [--debug LOG] [--machine MACHINE] [--timeout S] [--window]
#                       [--drive-d DIR2] DIR COMMAND...
# Runs DOS COMMANDs (batch lines, e.g. "KBP128C -PROGRAM=K128.COD > OUT.TXT") in
# DOSBox without a window or sound, with DIR as drive C: and the current directory,
# then leaves DOSBox. --debug runs dosbox-debug and writes its log to LOG.
# --machine: DOSBox's machine (default svga_s3; hercules for the monochrome adapter).
# --window: in a window, for a person, without the time-out. --drive-d: DIR2 as D:.
# Exits 124 when DOSBox had to be stopped after the time-out (default 180 s: only a
# bound, generous for a loaded machine).
set -euo pipefail
dosbox=dosbox
log=
machine=svga_s3
timeout=180
window=
drive_d=
while [ $# -gt 0 ]; do
  case "$1" in
    --debug) dosbox=dosbox-debug; log=$(realpath -m "$2"); shift 2 ;;
    --machine) machine=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --window) window=1; shift ;;
    --drive-d) drive_d=$(realpath "$2"); shift 2 ;;
    *) break ;;
  esac
done
dir=$(realpath "$1")
shift
conf=$(mktemp --suffix=.conf)
trap 'rm -f "$conf"' EXIT
trap 'exit 1' TERM INT HUP # (so that the EXIT trap runs)
{
  echo "[sdl]"
  echo "output=surface"
  echo "[dosbox]"
  echo "machine=$machine"
  echo "memsize=16"
  echo "[cpu]"
  echo "core=normal"
  echo "cputype=386"
  echo "cycles=max"
  echo "[mixer]"
  echo "nosound=true"
  echo "[speaker]"
  echo "pcspeaker=false"
  echo "[midi]"
  echo "mpu401=none"
  if [ -n "$log" ]; then
    echo "[log]"
    echo "logfile=$log"
  fi
  echo "[autoexec]"
  echo "mount c \"$dir\""
  [ -z "$drive_d" ] || echo "mount d \"$drive_d\""
  echo "c:"
  for c in "$@"; do echo "$c"; done
  echo "exit"
} > "$conf"
[ -z "$log" ] || rm -f "$log"
if [ -n "$window" ]; then
  "$dosbox" -conf "$conf" -noconsole
  exit
fi
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# DOSBox waits on the (debugger's) terminal when it has one: give it none.
timeout -k 5 "$timeout" "$dosbox" -conf "$conf" -noconsole </dev/null >/dev/null 2>&1
