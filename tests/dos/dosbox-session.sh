#!/usr/bin/env bash
# dosbox-session.sh [--machine M] XWDCROP DIR SCRIPT SNAPDIR COMMAND
# Runs the DOS COMMAND (e.g. "GFXTEST") in a DOSBox window on a display of its own
# (Xvfb), DIR as drive C:, and plays the input script SCRIPT into it the way a person
# would type, with xdotool; "snap NAME" writes the window's picture as
# SNAPDIR/NAME.png, cut by XWDCROP (tests/dos/xwdcrop.cpp) out of Xvfb's screen
# file. (DOSBox's own screenshot key, Ctrl+F5, would press Ctrl on the emulated PC.)
# The simulated PC hands a key over only when the program asks for one; DOSBox
# takes keys at once, and a program that is still drawing may clear them away. So
# each key waits until the window's picture has stood still for a moment, and
# "snap" until it has stood still for longer than the program's longest pause.
# The script is the simulated PC's (platform/sim/script.h): press KEY[+KEY...],
# down KEY, up KEY, type TEXT, wait MS, snap NAME, # comments. Keys of the
# programmable keyboard (matrix, lock) do not exist in DOSBox and are refused.
# Exit 0 when DOSBox ended by itself after the script, 1 on a failure, 77 (with the
# reason) when Xvfb, xdotool or DOSBox are missing.
set -euo pipefail
machine=svga_s3
if [ "${1:-}" = "--machine" ]; then machine=$2; shift 2; fi
xwdcrop=$(realpath "$1") dir=$(realpath "$2") script=$(realpath "$3") snapdir=$(realpath -m "$4") command=$5
for tool in Xvfb xdotool dosbox; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed (scripts/deps.sh installs it)"; exit 77; }
done
mkdir -p "$snapdir"
work=$(mktemp -d)
xvfb_pid= dosbox_pid=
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
  [ -z "$dosbox_pid" ] || stop "$dosbox_pid"
  [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
# (Without these bash would end on the signal without its EXIT trap, leaving
# DOSBox and Xvfb running.)
trap 'exit 1' TERM INT HUP

# Waits at most 60 s (a loaded machine starts programs slowly).
startup_deadline() { echo $((SECONDS + 60)); }

# A display of our own: Xvfb takes a number no server holds (so sessions started
# at the same time never share one) and writes it once it accepts connections.
mkdir -p "$work/fb"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -fbdir "$work/fb" \
  3>"$work/display" >"$work/xvfb.out" 2>&1 &
xvfb_pid=$!
deadline=$(startup_deadline)
until grep -qx '[0-9][0-9]*' "$work/display"; do
  if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    cat "$work/xvfb.out"
    echo "skipped: Xvfb did not start"
    exit 77
  fi
  sleep 0.05
done
export DISPLAY=:$(head -1 "$work/display")
# The pointer is part of the screen file: out of the window's way, in the far corner.
xdotool mousemove 1023 767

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
[autoexec]
mount c "$dir"
c:
$command
exit
EOF
SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" -noconsole </dev/null >"$work/dosbox.out" 2>&1 &
dosbox_pid=$!

# The window, once DOSBox runs the program (its title names it).
program=$(echo "${command%% *}" | tr a-z A-Z)
window=
deadline=$(startup_deadline)
while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$dosbox_pid" 2>/dev/null; do
  window=$(xdotool search --onlyvisible --name "Program: *$program" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { tail -5 "$work/dosbox.out"; echo "FAILED: no DOSBox window running $program"; exit 1; }
# (--sync waits for the focus to arrive: bounded, like every wait here.)
focus() { timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null || true; }
focus

# The script's key names (platform/sim/pckeyboard.cpp) as X key names.
declare -A KEYSYM=(
  [Esc]=Escape [Backquote]=grave [Minus]=minus [Equals]=equal [Backspace]=BackSpace [Tab]=Tab
  [LBracket]=bracketleft [RBracket]=bracketright [Backslash]=backslash [CapsLock]=Caps_Lock
  [Semicolon]=semicolon [Quote]=apostrophe [Enter]=Return [LShift]=Shift_L [Key102]=less
  [Comma]=comma [Period]=period [Slash]=slash [RShift]=Shift_R [LCtrl]=Control_L [LAlt]=Alt_L
  [Space]=space [RAlt]=Alt_R [RCtrl]=Control_R [PrtSc]=Print [ScrollLock]=Scroll_Lock
  [Pause]=Pause [Ins]=Insert [Home]=Home [PgUp]=Prior [Del]=Delete [End]=End [PgDn]=Next
  [Up]=Up [Left]=Left [Down]=Down [Right]=Right [NumLock]=Num_Lock [KPSlash]=KP_Divide
  [KPStar]=KP_Multiply [KPMinus]=KP_Subtract [KPPlus]=KP_Add [KPEnter]=KP_Enter [KPDot]=KP_Decimal
)
keysym() {
  local k=$1
  if [ -n "${KEYSYM[$k]:-}" ]; then echo "${KEYSYM[$k]}"
  elif [[ $k =~ ^F([1-9]|1[0-2])$ ]]; then echo "$k"
  elif [[ $k =~ ^[A-Z]$ ]]; then echo "$k" | tr A-Z a-z
  elif [[ $k =~ ^[0-9]$ ]]; then echo "$k"
  elif [[ $k =~ ^KP([0-9])$ ]]; then echo "KP_${BASH_REMATCH[1]}"
  else return 1
  fi
}
# A character of "type" as the X key name and whether Shift goes with it.
CHARS_PLAIN='`1234567890-=[]\;'"'"',./ '
CHARS_SHIFT='~!@#$%^&*()_+{}|:"<>?'
NAMES_PLAIN=(grave 1 2 3 4 5 6 7 8 9 0 minus equal bracketleft bracketright backslash semicolon apostrophe comma period slash space)
NAMES_SHIFT=(grave 1 2 3 4 5 6 7 8 9 0 minus equal bracketleft bracketright backslash semicolon apostrophe comma period slash)
type_char() {
  local c=$1 i
  if [[ $c =~ [a-z] ]]; then xdotool key "$c"; return; fi
  if [[ $c =~ [A-Z] ]]; then xdotool keydown Shift_L key "$(echo "$c" | tr A-Z a-z)" keyup Shift_L; return; fi
  for ((i = 0; i < ${#CHARS_PLAIN}; i++)); do
    [ "$c" = "${CHARS_PLAIN:i:1}" ] && { xdotool key "${NAMES_PLAIN[$i]}"; return; }
  done
  for ((i = 0; i < ${#CHARS_SHIFT}; i++)); do
    [ "$c" = "${CHARS_SHIFT:i:1}" ] && { xdotool keydown Shift_L key "${NAMES_SHIFT[$i]}" keyup Shift_L; return; }
  done
  echo "FAILED: cannot type '$c'"
  exit 1
}

# The window's picture now, as a PNG file; its name.
shoot() {
  local X Y WIDTH HEIGHT SCREEN WINDOW shot
  kill -0 "$dosbox_pid" 2>/dev/null || { echo "DOSBox has ended" >&2; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  shot=$(mktemp "$work/shotXXXXXX.png")
  "$xwdcrop" "$work/fb/Xvfb_screen0" "$X" "$Y" "$WIDTH" "$HEIGHT" "$shot" || return 1
  echo "$shot"
}

# Waits until the picture has stood still for STILL pictures 0.15 s apart, at most
# TRIES pictures; the last picture, and status 1 when it never stood still that long.
settle() {
  local tries=$1 still=$2 last= shot same=0
  for _ in $(seq "$tries"); do
    shot=$(shoot) || return 2
    if [ -n "$last" ] && cmp -s "$last" "$shot"; then
      same=$((same + 1))
    else
      same=0
    fi
    [ -z "$last" ] || rm -f "$last"
    last=$shot
    if [ "$same" -ge "$still" ]; then
      echo "$shot"
      return 0
    fi
    sleep 0.15
  done
  echo "$last"
  return 1
}

snap() {
  local name=$1 shot status=0
  # Still for longer than the program's longest pause (a message stands 1000 ms).
  shot=$(settle 100 8) || status=$?
  [ "$status" != 2 ] || { ended || true; echo "FAILED: no picture of the DOSBox window for $name"; exit 1; }
  if [ "$status" != 0 ]; then
    cp "$shot" "$snapdir/$name-unsettled.png"
    echo "FAILED: the screen did not stand still for $name (the last picture: $name-unsettled.png)"
    exit 1
  fi
  mv "$shot" "$snapdir/$name.png"
}

# Before a key: the program is done drawing (or keeps moving, as the start screen).
ready() {
  local shot
  shot=$(settle 20 2) || true
  rm -f "$shot"
  focus
}

# The program ended (DOSBox leaves with it): the rest of the script is not reached,
# as on the simulated PC.
ended() {
  kill -0 "$dosbox_pid" 2>/dev/null && return 1
  dosbox_pid=
  echo "the program ended at line $lineno; the rest of the script is not reached"
  exit 0
}

lineno=0
while IFS= read -r raw || [ -n "$raw" ]; do
  lineno=$((lineno + 1))
  ended || true
  raw=${raw%$'\r'}
  body=$(echo "$raw" | sed -e 's/^[ \t]*//' -e 's/[ \t]*$//')
  [ -z "$body" ] || [ "${body:0:1}" = "#" ] && continue
  cmd=${body%%[ $'\t']*}
  if [ "$cmd" = type ]; then
    text=${raw#*type }
    for ((i = 0; i < ${#text}; i++)); do ready; type_char "${text:i:1}"; done
    continue
  fi
  arg=$(echo "${body#"$cmd"}" | sed -e 's/#.*//' -e 's/^[ \t]*//' -e 's/[ \t]*$//')
  case "$cmd" in
    press)
      ready
      IFS=+ read -ra chord <<<"$arg"
      syms=()
      for k in "${chord[@]}"; do syms+=("$(keysym "$k")") || { echo "FAILED: line $lineno: key $k"; exit 1; }; done
      for s in "${syms[@]}"; do xdotool keydown "$s"; done
      for ((i = ${#syms[@]} - 1; i >= 0; i--)); do xdotool keyup "${syms[$i]}"; done
      ;;
    down | up)
      ready
      s=$(keysym "$arg") || { echo "FAILED: line $lineno: key $arg"; exit 1; }
      xdotool "key$cmd" "$s"
      ;;
    wait) sleep "$(awk -v ms="$arg" 'BEGIN { print ms / 1000 }')" ;;
    snap) snap "$arg" ;;
    *) echo "FAILED: line $lineno: '$cmd' cannot be played into DOSBox"; exit 1 ;;
  esac
  sleep 0.05
done <"$script"

# DOSBox leaves by itself when the program ends.
deadline=$((SECONDS + 30))
while [ "$SECONDS" -lt "$deadline" ]; do
  kill -0 "$dosbox_pid" 2>/dev/null || { dosbox_pid=; exit 0; }
  sleep 0.05
done
echo "FAILED: DOSBox still runs 30 s after the script"
exit 1
