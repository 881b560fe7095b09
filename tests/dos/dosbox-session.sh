#!/usr/bin/env bash
# dosbox-session.sh [--machine M] DIR SCRIPT SNAPDIR COMMAND
# Runs the DOS COMMAND (e.g. "GFXTEST") in a DOSBox window on a display of its own
# (Xvfb), DIR as drive C:, and plays the input script SCRIPT into it the way a person
# would type, with xdotool; "snap NAME" takes a DOSBox screenshot as SNAPDIR/NAME.png.
# The script is the simulated PC's (platform/sim/script.h): press KEY[+KEY...],
# down KEY, up KEY, type TEXT, wait MS, snap NAME, # comments. Keys of the
# programmable keyboard (matrix, lock) do not exist in DOSBox and are refused.
# Exit 0 when DOSBox ended by itself after the script, 1 on a failure, 77 (with the
# reason) when Xvfb, xdotool or DOSBox are missing.
set -euo pipefail
machine=svga_s3
if [ "${1:-}" = "--machine" ]; then machine=$2; shift 2; fi
dir=$(realpath "$1") script=$(realpath "$2") snapdir=$(realpath -m "$3") command=$4
for tool in Xvfb xdotool dosbox; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed (scripts/deps.sh installs it)"; exit 77; }
done
mkdir -p "$snapdir"
work=$(mktemp -d)
xvfb_pid= dosbox_pid=
cleanup() {
  [ -z "$dosbox_pid" ] || kill "$dosbox_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: a number no server holds, taken when our Xvfb answers on
# it and still runs (another one started at the same time makes ours give up).
for _ in $(seq 20); do
  n=$((100 + RANDOM % 800))
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.out" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  for _ in $(seq 100); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.05
  done
  kill -0 "$xvfb_pid" 2>/dev/null && xdotool getdisplaygeometry >/dev/null 2>&1 && break
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
done
[ -n "$xvfb_pid" ] || { cat "$work/xvfb.out"; echo "skipped: Xvfb did not start"; exit 77; }

mkdir -p "$work/captures"
cat >"$work/dosbox.conf" <<EOF
[sdl]
output=surface
[dosbox]
machine=$machine
memsize=16
captures=$work/captures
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
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name "Program: *$program" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { tail -5 "$work/dosbox.out"; echo "FAILED: no DOSBox window running $program"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true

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

# One DOSBox screenshot (Ctrl+F5, pressed again when DOSBox missed it): its file.
shoot() {
  local before shot
  before=$(ls "$work/captures" | wc -l)
  for _ in $(seq 5); do
    kill -0 "$dosbox_pid" 2>/dev/null || { echo "DOSBox has ended" >&2; return 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key ctrl+F5
    for _ in $(seq 40); do
      if [ "$(ls "$work/captures" | wc -l)" -gt "$before" ]; then
        sleep 0.1 # written whole
        ls -t "$work/captures"/*.png | head -1
        return
      fi
      sleep 0.05
    done
    echo "ctrl+F5 missed" >&2
  done
  return 1
}

# A screenshot once the picture has settled: shots until two in a row are equal.
snap() {
  local name=$1 last= shot i
  for i in $(seq 30); do
    shot=$(shoot) || { echo "FAILED: DOSBox took no screenshot"; exit 1; }
    sleep 0.1
    if [ -n "$last" ] && cmp -s "$last" "$shot"; then
      cp "$shot" "$snapdir/$name.png"
      return
    fi
    last=$shot
    sleep 0.2
  done
  cp "$shot" "$snapdir/$name-unsettled.png"
  echo "FAILED: the screen did not settle for $name (the last shot: $name-unsettled.png)"
  exit 1
}

lineno=0
while IFS= read -r raw || [ -n "$raw" ]; do
  lineno=$((lineno + 1))
  raw=${raw%$'\r'}
  body=$(echo "$raw" | sed -e 's/^[ \t]*//' -e 's/[ \t]*$//')
  [ -z "$body" ] || [ "${body:0:1}" = "#" ] && continue
  cmd=${body%%[ $'\t']*}
  if [ "$cmd" = type ]; then
    text=${raw#*type }
    for ((i = 0; i < ${#text}; i++)); do type_char "${text:i:1}"; sleep 0.03; done
    continue
  fi
  arg=$(echo "${body#"$cmd"}" | sed -e 's/#.*//' -e 's/^[ \t]*//' -e 's/[ \t]*$//')
  case "$cmd" in
    press)
      IFS=+ read -ra chord <<<"$arg"
      syms=()
      for k in "${chord[@]}"; do syms+=("$(keysym "$k")") || { echo "FAILED: line $lineno: key $k"; exit 1; }; done
      for s in "${syms[@]}"; do xdotool keydown "$s"; done
      for ((i = ${#syms[@]} - 1; i >= 0; i--)); do xdotool keyup "${syms[$i]}"; done
      ;;
    down | up)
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
for _ in $(seq 200); do
  kill -0 "$dosbox_pid" 2>/dev/null || { dosbox_pid=; exit 0; }
  sleep 0.05
done
echo "FAILED: DOSBox still runs 10 s after the script"
exit 1
