#!/usr/bin/env bash
# scripts/dosbox-run.sh [--debug LOG] [--machine MACHINE] [--timeout S] [--window]
#                       [--drive-d DIR2] [--errorlevel] [--pause] DIR COMMAND...
# Runs DOS COMMANDs (batch lines, e.g. "KBP128C -PROGRAM=K128.COD > OUT.TXT") in
# DOSBox without a window or sound, with DIR as drive C: and the current directory,
# then leaves DOSBox. --debug runs dosbox-debug and writes its log to LOG.
# --machine: DOSBox's machine (default svga_s3; hercules for the monochrome adapter).
# --window: in a window, for a person, without the time-out. --drive-d: DIR2 as D:.
# --errorlevel: exit with the last COMMAND's error level (its exit status), and with
# 125 and a line on stderr when DOSBox ended before that COMMAND did. In a window
# DOSBox then waits for a key before it closes when the error level is not 0, or
# always with --pause (a run whose text would go with the window).
# Exits 124 when DOSBox had to be stopped after the time-out (default 180 s: only a
# bound, generous for a loaded machine).
set -euo pipefail
dosbox=dosbox
log=
machine=svga_s3
timeout=180
window=
drive_d=
errorlevel=
pause=
while [ $# -gt 0 ]; do
  case "$1" in
    --debug) dosbox=dosbox-debug; log=$(realpath -m "$2"); shift 2 ;;
    --machine) machine=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --window) window=1; shift ;;
    --drive-d) drive_d=$(realpath "$2"); shift 2 ;;
    --errorlevel) errorlevel=1; shift ;;
    --pause) pause=1; shift ;;
    *) break ;;
  esac
done
dir=$(realpath "$1")
shift
conf=$(mktemp --suffix=.conf)
level=$(mktemp -d)
trap 'rm -rf "$conf" "$level"' EXIT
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
  [ -z "$errorlevel" ] || echo "mount l \"$level\""
  for c in "$@"; do echo "$c"; done
  [ -z "$errorlevel" ] || echo "L:\\AFTER.BAT"
  echo "exit"
} > "$conf"
# The error level, written to drive L: by a batch file (the autoexec section has no
# room for so many lines): IF ERRORLEVEL N holds for N and above, so the first that
# holds, counting down, is the level. (A redirection is made whether the IF holds or
# not: only the branch taken writes.)
if [ -n "$errorlevel" ]; then
  {
    echo "ECHO ended > L:\\ENDED.TXT"
    for n in $(seq 255 -1 1); do echo "IF ERRORLEVEL $n GOTO L$n"; done
    echo "GOTO DONE"
    for n in $(seq 255 -1 1); do printf ':L%s\nECHO %s > L:\\LEVEL.TXT\nGOTO DONE\n' "$n" "$n"; done
    echo ":DONE"
    if [ -n "$window" ]; then
      if [ -n "$pause" ]; then echo "PAUSE"; else echo "IF ERRORLEVEL 1 PAUSE"; fi
    fi
    echo "exit"
  } | sed -e 's/$/\r/' > "$level/AFTER.BAT"
fi
# The last command's error level, once DOSBox has ended with status $1.
errorlevel_of() {
  if [ ! -e "$level/ENDED.TXT" ]; then
    echo "dosbox-run.sh: DOSBox ended (status $1) before the program did" >&2
    return 125
  fi
  [ -s "$level/LEVEL.TXT" ] || return 0
  return "$(tr -dc 0-9 < "$level/LEVEL.TXT")"
}
[ -z "$log" ] || rm -f "$log"
if [ -n "$window" ]; then
  status=0
  "$dosbox" -conf "$conf" -noconsole || status=$?
  [ -z "$errorlevel" ] || { errorlevel_of "$status"; exit; }
  exit "$status"
fi
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# DOSBox waits on the (debugger's) terminal when it has one: give it none.
status=0
timeout -k 5 "$timeout" "$dosbox" -conf "$conf" -noconsole </dev/null >/dev/null 2>&1 || status=$?
[ -z "$errorlevel" ] || [ "$status" = 124 ] || { errorlevel_of "$status"; exit; }
exit "$status"
