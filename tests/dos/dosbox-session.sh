#!/usr/bin/env bash
# dosbox-session.sh [--machine M] TOOLDIR DIR SCRIPT SNAPDIR COMMAND
# Runs the DOS COMMAND (e.g. "GFXTEST") in a DOSBox window on a display of its own
# (Xvfb), DIR as drive C:, and plays the input script SCRIPT into it the way a person
# would type; "snap NAME" writes the window's picture as SNAPDIR/NAME.png. TOOLDIR
# holds winplay, which plays the script (tests/dos/winplay.cpp: keys through the X
# server's XTEST, pictures cut out of Xvfb's screen file), and KEYWAIT.COM, the
# resident program that tells winplay over DOSBox's serial port when the program
# waits for a key (tests/dos/keywait.S); it runs before COMMAND from drive Y:.
# Exit 0 when DOSBox ended by itself after the script, 1 on a failure, 77 (with the
# reason) when Xvfb or DOSBox are missing.
set -euo pipefail
machine=svga_s3
if [ "${1:-}" = "--machine" ]; then machine=$2; shift 2; fi
tools=$(realpath "$1") dir=$(realpath "$2") script=$(realpath "$3") snapdir=$(realpath -m "$4") command=$5
for tool in Xvfb dosbox; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed (scripts/deps.sh installs it)"; exit 77; }
done
mkdir -p "$snapdir"
work=$(mktemp -d)
xvfb_pid= dosbox_pid= player_pid=
# Ends process PID (one of ours), by force when it has not gone after 5 s, and
# waits for it, so that nothing of a session outlives it.
stop() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  [ -z "$player_pid" ] || stop "$player_pid"
  [ -z "$dosbox_pid" ] || stop "$dosbox_pid"
  [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
# (Without these bash would end on the signal without its EXIT trap, leaving
# DOSBox and Xvfb running.)
trap 'exit 1' TERM INT HUP

# Waits for FILE to hold a number while process PID runs, at most 60 s (a loaded
# machine starts programs slowly); status 1 when PID ended first, 2 after 60 s.
wait_number() {
  local file=$1 pid=$2 deadline=$((SECONDS + 60))
  until grep -qx '[0-9][0-9]*' "$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ "$SECONDS" -lt "$deadline" ] || return 2
    sleep 0.02
  done
}

# A display of our own: Xvfb takes a number no server holds (so sessions started
# at the same time never share one) and writes it once it accepts connections.
mkdir -p "$work/fb"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -fbdir "$work/fb" \
  3>"$work/display" >"$work/xvfb.out" 2>&1 &
xvfb_pid=$!
status=0
wait_number "$work/display" "$xvfb_pid" || status=$?
if [ "$status" != 0 ]; then
  cat "$work/xvfb.out"
  [ "$status" = 1 ] && { echo "skipped: Xvfb cannot run here"; exit 77; }
  echo "FAILED: Xvfb did not take a display within 60 s"
  exit 1
fi
export DISPLAY=:$(head -1 "$work/display")

# The player listens for DOSBox's serial line on a port of its own and writes it.
program=$(echo "${command%% *}" | tr a-z A-Z)
"$tools/winplay" "$work/port" "$work/fb/Xvfb_screen0" "$program" "$script" "$snapdir" &
player_pid=$!
status=0
wait_number "$work/port" "$player_pid" || status=$?
# (When it ended, it said why.)
[ "$status" != 2 ] || echo "FAILED: winplay did not listen for DOSBox's serial line within 60 s"
[ "$status" = 0 ] || exit 1

mkdir -p "$work/tsr"
cp "$tools/KEYWAIT.COM" "$work/tsr/"
cat >"$work/dosbox.conf" <<EOF
[sdl]
output=surface
[dosbox]
machine=$machine
memsize=16
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
[serial]
serial1=nullmodem server:127.0.0.1 port:$(head -1 "$work/port") transparent:1 txdelay:1
[autoexec]
mount c "$dir"
mount y "$work/tsr"
c:
Y:\\KEYWAIT
$command
exit
EOF
SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" -noconsole </dev/null >"$work/dosbox.out" 2>&1 &
dosbox_pid=$!

status=0
wait "$player_pid" || status=$?
player_pid=
if [ "$status" != 0 ]; then
  tail -5 "$work/dosbox.out"
  exit 1
fi

# DOSBox leaves by itself when the program ends.
deadline=$((SECONDS + 30))
while [ "$SECONDS" -lt "$deadline" ]; do
  kill -0 "$dosbox_pid" 2>/dev/null || { dosbox_pid=; exit 0; }
  sleep 0.05
done
echo "FAILED: DOSBox still runs 30 s after the script"
exit 1
