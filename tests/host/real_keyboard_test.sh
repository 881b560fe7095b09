#!/usr/bin/env bash
# real-keyboard (host/real-keyboard/) against a fake sysfs tree: a keyboard port serio0
# (atkbd bound, its drvctl read by a fake kernel that binds and unbinds as the real
# one does, and makes the misc device that names the node), an AUX port serio1,
# a fake modprobe that makes the serio_raw driver appear. Checked: the bind, the node
# found, the program's KBPROG_KEYBOARD, the port given back on a normal end, a crash,
# TERM, INT and HUP however the wrapper was started, a program deaf to them, a second
# wrapper refused, each refusal; then whole programming runs through it, the node being
# the pty of the stand-in keyboard, ended normally and at bytes inside the parts by
# each signal, a crash and a kill -9: the keyboard at rest behind the wrapper's reset.
#   real_keyboard_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
wrapper=$build/real-keyboard
work=$(mktemp -d)
kernel_pid=
trap '[ -n "$kernel_pid" ] && kill $kernel_pid 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# ---- the fake machine ------------------------------------------------------------------
# tree ROOT [NODE_NAME]: a fresh tree; the kernel names serio_raw's node NODE_NAME
# (default serio_raw0; psaux when that minor is free).
tree() {
  root=$1
  node_name=${2:-serio_raw0}
  [ -n "$kernel_pid" ] && kill $kernel_pid 2>/dev/null
  kernel_pid=
  rm -rf "$root"
  local d=$root/sys/bus/serio
  mkdir -p "$d/devices/serio0/id" "$d/devices/serio1/id" "$d/drivers/atkbd" "$d/drivers/psmouse" "$root/dev" "$root/bin"
  echo "i8042 KBD port" >"$d/devices/serio0/description"
  echo 06 >"$d/devices/serio0/id/type"
  echo "i8042 AUX port" >"$d/devices/serio1/description"
  echo 01 >"$d/devices/serio1/id/type"
  ln -s ../../drivers/atkbd "$d/devices/serio0/driver"
  ln -s ../../drivers/psmouse "$d/devices/serio1/driver"
  : >"$d/devices/serio0/drvctl"
  ln -s /dev/null "$root/dev/$node_name" # a character device; the fake programs do not open it
  cat >"$root/bin/modprobe" <<EOS
#!/bin/sh
echo "modprobe \$*" >>"$root/modprobe.log"
[ -e "$root/modprobe-fails" ] && exit 1
mkdir -p "$d/drivers/\$1"
EOS
  chmod +x "$root/bin/modprobe"
  : >"$root/drvctl.log"
  kernel "$root" "$node_name" >/dev/null 2>&1 &
  kernel_pid=$!
}

# The kernel's side of drvctl (a plain file here, looked at every 10 ms): each write
# binds that driver (serio_raw only when it is loaded, and not at all when
# ROOT/bind-refused exists).
kernel() {
  local root=$1 name=$2 p=$1/sys/bus/serio/devices/serio0 v
  while :; do
    v=$(cat "$p/drvctl" 2>/dev/null)
    if [ -n "$v" ]; then
      : >"$p/drvctl"
      echo "$v" >>"$root/drvctl.log"
      case $v in
        serio_raw)
          if [ -d "$root/sys/bus/serio/drivers/serio_raw" ] && [ ! -e "$root/bind-refused" ]; then
            ln -sfn ../../drivers/serio_raw "$p/driver"
            mkdir -p "$p/misc/$name"
          fi
          ;;
        atkbd)
          rm -rf "$p/misc"
          ln -sfn ../../drivers/atkbd "$p/driver"
          ;;
      esac
    fi
    sleep 0.01
  done
}

driver() { basename "$(readlink "$root/sys/bus/serio/devices/serio0/driver")"; }

# A program that notes what it found and then does as told: exit N, crash, or sleep.
cat >"$work/prog" <<'EOS'
#!/bin/bash
echo $$ >"$ROOT/prog.pid"
echo "KBPROG_KEYBOARD=$KBPROG_KEYBOARD driver=$(basename "$(readlink "$ROOT/sys/bus/serio/devices/serio0/driver")")" >"$ROOT/prog.log"
case $1 in
  exit) exit "$2" ;;
  crash) kill -SEGV $$ ;;
  sleep) exec sleep 60 ;;
  deaf) trap '' TERM INT HUP; exec sleep 60 ;;
esac
EOS
chmod +x "$work/prog"

# wrap ARGS...: the wrapper on the fake tree; its status in $rc, its messages in $err.
wrap() {
  err=$(ROOT=$root REAL_KEYBOARD_SYSFS=$root/sys REAL_KEYBOARD_DEV=$root/dev REAL_KEYBOARD_MODPROBE=$root/bin/modprobe \
    "$wrapper" "$@" 2>&1 >/dev/null)
  rc=$?
}
# given_back CASE: the port is atkbd's again and drvctl got serio_raw, then atkbd.
given_back() {
  local n
  for ((n = 0; n < 100; n++)); do # the fake kernel looks at drvctl every 10 ms
    [ "$(tr '\n' ' ' <"$root/drvctl.log")" = "serio_raw atkbd " ] && break
    sleep 0.01
  done
  [ "$(driver)" = atkbd ] || fail "$1: the port's driver is $(driver) afterwards"
  [ "$(tr '\n' ' ' <"$root/drvctl.log")" = "serio_raw atkbd " ] ||
    fail "$1: drvctl got [$(tr '\n' ' ' <"$root/drvctl.log")]"
}

# ---- normal end: bind, node, the program's variable, the status passed on ----------------
tree "$work/m"
wrap "$work/prog" exit 3
[ $rc -eq 3 ] || fail "normal end: status $rc, not the program's 3 ($err)"
[ "$(cat "$root/prog.log")" = "KBPROG_KEYBOARD=$root/dev/serio_raw0 driver=serio_raw" ] ||
  fail "normal end: the program found [$(cat "$root/prog.log")]"
[ "$(cat "$root/modprobe.log")" = "modprobe serio_raw" ] || fail "serio_raw not loaded: [$(cat "$root/modprobe.log" 2>&1)]"
given_back "normal end"
grep -q "serio0 given back to atkbd" <<<"$err" || fail "normal end: nothing said of the port given back ($err)"

# serio_raw loaded already and the node named psaux: no modprobe, the node found by name.
tree "$work/m" psaux
mkdir -p "$root/sys/bus/serio/drivers/serio_raw"
wrap "$work/prog" exit 0
[ $rc -eq 0 ] || fail "psaux: status $rc ($err)"
grep -q "^KBPROG_KEYBOARD=$root/dev/psaux " "$root/prog.log" || fail "psaux: the program found [$(cat "$root/prog.log")]"
[ ! -e "$root/modprobe.log" ] || fail "psaux: modprobe ran with serio_raw loaded"
given_back "psaux"

# ---- a crash, TERM, INT, HUP ---------------------------------------------------------------------
tree "$work/m"
wrap "$work/prog" crash
[ $rc -eq 139 ] || fail "crash: status $rc, not 128 + SIGSEGV ($err)"
grep -q "ended by signal 11" <<<"$err" || fail "crash: not said ($err)"
given_back "crash"

# start_wrapped HOW ARGS...: the wrapper in the background (started through env HOW, as
# a terminal, a background job of a script or a parent with blocked signals start it),
# running the fake program with ARGS; returns when the program runs. Its pid: $pid.
start_wrapped() {
  local how=$1 n
  shift
  ROOT=$root REAL_KEYBOARD_SYSFS=$root/sys REAL_KEYBOARD_DEV=$root/dev REAL_KEYBOARD_MODPROBE=$root/bin/modprobe \
    env $how "$wrapper" "$work/prog" "$@" >/dev/null 2>"$work/err" &
  pid=$!
  for ((n = 0; n < 200; n++)); do [ -s "$root/prog.log" ] && break; sleep 0.05; done
  [ -s "$root/prog.log" ] || fail "$how $*: the program did not start"
}
# stopped CASE STATUS: the wrapper $pid ended with STATUS, the port given back, the program gone.
stopped() {
  wait $pid
  rc=$?
  [ $rc -eq "$2" ] || fail "$1: status $rc, not $2 ($(cat "$work/err"))"
  given_back "$1"
  local prog
  prog=$(cat "$root/prog.pid")
  if kill -0 "$prog" 2>/dev/null; then
    fail "$1: the program still runs"
    kill -9 "$prog"
  fi
}

# Each signal is passed on to the program (which ends by it here), however the wrapper
# was started: from a terminal, as a background job of a script (INT and HUP ignored),
# from a parent that blocks them.
for how in --default-signal=INT,HUP --ignore-signal=INT,HUP --block-signal=INT,TERM,HUP; do
  for sig in TERM INT HUP; do
    tree "$work/m"
    start_wrapped "$how" sleep
    kill -s $sig $pid
    stopped "$sig ($how)" $((128 + $(kill -l $sig)))
  done
done

# A program that does not end on the signal is killed 5 s later.
tree "$work/m"
start_wrapped --default-signal=TERM deaf
kill -s TERM $pid
stopped "a program deaf to TERM" 137
grep -q "did not end within 5000 ms of the signal: killed" "$work/err" || fail "deaf program: not said ($(cat "$work/err"))"

# ---- one run per port: a second wrapper is refused, naming the first, and touches nothing ------------
tree "$work/m"
start_wrapped --default-signal=TERM sleep
first=$pid
first_prog=$(cat "$root/prog.pid")
rm "$root/prog.log"
cp "$root/drvctl.log" "$work/drvctl.before"
wrap "$work/prog" exit 0
[ $rc -eq 1 ] || fail "second wrapper: status $rc ($err)"
grep -q "serio0 is in use by process $first ($wrapper $work/prog sleep); one run at a time" <<<"$err" ||
  fail "second wrapper: [$err] does not name the first"
[ ! -e "$root/prog.log" ] || fail "second wrapper: its program ran"
cmp -s "$root/drvctl.log" "$work/drvctl.before" || fail "second wrapper: drvctl written"
[ "$(driver)" = serio_raw ] || fail "second wrapper: the port's driver is $(driver) while the first runs"
kill -0 "$first_prog" 2>/dev/null || fail "second wrapper: the first run's program is gone"
pid=$first
kill -s TERM $pid
stopped "the first run after the second was refused" 143

# ---- refusals: each says why, exits 1 and never runs the program ----------------------------------
refused() { # CASE WORDS: status 1, WORDS in the message, the program not run, the port not touched
  [ $rc -eq 1 ] || fail "$1: status $rc ($err)"
  grep -q -- "$2" <<<"$err" || fail "$1: [$err] does not say '$2'"
  [ ! -e "$root/prog.log" ] || fail "$1: the program ran"
  [ "$(driver)" = atkbd ] || fail "$1: the port's driver is $(driver)"
}
tree "$work/m"
cp "$wrapper" "$work/real-keyboard"
chmod 755 "$work" "$work/real-keyboard" "$work/prog"
if [ "$(id -u)" -eq 0 ]; then
  err=$(REAL_KEYBOARD_SYSFS=$root/sys setpriv --reuid=65534 --regid=65534 --clear-groups "$work/real-keyboard" "$work/prog" exit 0 2>&1)
else
  err=$(REAL_KEYBOARD_SYSFS=$root/sys "$work/real-keyboard" "$work/prog" exit 0 2>&1)
fi
rc=$?
refused "not root" "must be run as root"
[ ! -s "$root/drvctl.log" ] || fail "not root: drvctl written"

wrap --port serio7 "$work/prog" exit 0
refused "no such port" "no port serio7"
grep -q "ports: serio0 serio1" <<<"$err" || fail "no such port: the ports not named ($err)"
wrap --port ../serio0 "$work/prog" exit 0
refused "a path for a port" "not a port name"
wrap --port serio1 "$work/prog" exit 0
refused "AUX port" "serio1 is not a keyboard port (i8042 AUX port"
echo 01 >"$root/sys/bus/serio/devices/serio0/id/type"
wrap "$work/prog" exit 0
refused "untranslated port" "does not translate to scan code set 1"
echo 06 >"$root/sys/bus/serio/devices/serio0/id/type"
touch "$root/modprobe-fails"
wrap "$work/prog" exit 0
refused "modprobe fails" "cannot load the serio_raw driver"
rm "$root/modprobe-fails"
[ ! -s "$root/drvctl.log" ] || fail "refusals: drvctl written before a bind was tried"
touch "$root/bind-refused"
wrap "$work/prog" exit 0
refused "bind refused" "cannot bind serio_raw to serio0 (its driver is atkbd)"
given_back "bind refused"
tree "$work/m"
rm "$root/dev/serio_raw0" # bound, but no node in /dev for the misc device serio_raw made
wrap "$work/prog" exit 0
refused "no device node" "serio_raw is bound to serio0 but shows no device node"
given_back "no device node"

# ---- whole runs: the node is the stand-in keyboard's pty ------------------------------------------
# through_standin CASE STANDIN-OPTIONS...: a run of kbprog78c -PROGRAM=CODE through the
# wrapper, the stand-in keyboard at the node, the wire log in wire.txt; status in $rc.
mkdir -p "$work/run" && cd "$work/run" || exit 1
"$build/kbtool" k78c defaults k78.cod >/dev/null
# key 2 a key string: its command bytes are 16..28 of a run
"$build/kbtool" k78c export k78.cod k78.json >/dev/null
sed -e 's|{"key": 2, "symbol": "1", "code": 22, "attribute": 0, "kind": "code", "modifiers": \[\], "matrix": 10}|{"key": 2, "symbol": "STR", "code": 0, "attribute": 2, "kind": "string", "matrix": 10}|' \
  -e 's|"strings": \[\]|"strings": [{"slot": 2, "in_use": 1, "codes": [18, 28, 153, 50, 51, 52, 53, 54], "text": "S^a"}]|' \
  k78.json >str.json
"$build/kbtool" k78c import str.json str.cod >/dev/null || fail "the key-string layout not made"
KBPROG_SIM_MEMORY=expected.txt "$build/kbprog78c" -PROGRAM=k78.cod >expected.out
through_standin() {
  local name=$1 code=$2
  shift 2
  tree "$work/m"
  rm -f wire.txt memory.txt
  # a crash ends the program as SIGSEGV, not as the sanitizers' report and exit 1
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0 \
  KBPROG_SIM_MEMORY=memory.txt ROOT=$root REAL_KEYBOARD_SYSFS=$root/sys REAL_KEYBOARD_DEV=$root/dev \
    REAL_KEYBOARD_MODPROBE=$root/bin/modprobe "$build/standin" --then-atkbd "$@" -- \
    bash -c 'ln -sfn "$KBPROG_KEYBOARD" "$ROOT/dev/serio_raw0" && exec "$0" "$@"' \
    "$wrapper" --log wire.txt "$build/kbprog78c" -PROGRAM=$code >run.out 2>run.err
  rc=$?
  given_back "$name"
  grep -q "standin: at PROGRAM's end the keyboard was at rest; atkbd's probe changed nothing" run.err ||
    fail "$name: the keyboard was left inside a command ($(grep standin: run.err))"
  # The wrapper's own bytes close the log, after what was still on its way: F4 answered,
  # resets until one is acknowledged and confirmed (one more goes unanswered while the
  # keyboard tests itself, when its 0xAA takes longer than 50 ms).
  awk '/real-keyboard: .* ended /{w=1; next} w && !/^#/ {printf "%s %s ", $2, $3}' wire.txt >closing.txt
  grep -Eq '^(-> [0-9A-F]{2} )*<- F4 -> FA (<- FF -> FA )+(<- FF )?-> AA $' closing.txt ||
    fail "$name: the wrapper's closing bytes were [$(cat closing.txt)]"
  grep -q "real-keyboard: the keyboard confirmed the reset" wire.txt || fail "$name: no confirmed reset in the log"
}

through_standin "a whole run" k78.cod
[ $rc -eq 0 ] || fail "run through the wrapper: status $rc ($(cat run.err))"
cmp -s run.out expected.out || fail "run through the wrapper: its lines differ from the simulated keyboard's"
[ -s memory.txt ] && cmp -s memory.txt expected.txt || fail "run through the wrapper: the keyboard holds other than in-process"
grep -Eq '^ +[0-9]+\.[0-9]{3} <- EC$' wire.txt || fail "run through the wrapper: the log does not begin the run ($(head -5 wire.txt))"

# Every ending, at bytes inside the options, key 1 (4..9) and key 2's string (16..28):
# the keyboard at rest before atkbd's probe.
while read -r at sig who status; do
  through_standin "$sig to the $who at byte $at" str.cod --signal "$at:$sig:$who"
  [ $rc -eq "$status" ] || fail "$sig to the $who at byte $at: status $rc, not $status ($(cat run.err))"
  if [ "$status" = 2 ]; then
    [ "$(tail -1 run.out)" = "Program interrupted" ] || fail "$sig to the $who at byte $at: last line [$(tail -1 run.out)]"
  fi
done <<'EOS'
2 SEGV last 139
5 SEGV last 139
7 SEGV last 139
8 SEGV last 139
17 SEGV last 139
19 SEGV last 139
22 SEGV last 139
27 SEGV last 139
7 KILL last 137
21 KILL last 137
8 TERM group 2
20 TERM group 2
19 INT program 2
22 HUP program 2
20 TERM last 2
EOS

[ $failed -eq 0 ] && echo "real-keyboard: bind, node, give-back on every path, signals however started, one run per port, refusals, whole runs ending at rest"
exit $failed
