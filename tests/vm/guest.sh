#!/bin/busybox sh
# The virtual machine's /init (busybox sh): the real-keyboard cases against Linux's
# i8042, atkbd and serio_raw, one after the other. Lines for the test on the host
# begin with "@@":
#   @@ key NAME          type NAME through the monitor's sendkey (the guest waits for it)
#   @@ case NAME         a case begins
#   @@ fact NAME VALUE   something the case found (one line, VALUE to the end)
#   @@ file NAME         the lines of a file follow, up to "@@ end"
#   @@ done              every case ran; the machine switches off
# /work holds the code file and the input script the host made; /bin the programs.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /tmp
insmod /lib/modules/evdev.ko # the input devices' event nodes
# serio_raw comes as a module: the wrapper's "modprobe serio_raw" loads it (busybox's
# modprobe would want the kernel's module tree).
rm -f /bin/modprobe
printf '#!/bin/sh\n[ "$1" = serio_raw ] && exec insmod /lib/modules/serio_raw.ko\nexit 1\n' >/bin/modprobe
chmod +x /bin/modprobe
# A crash ends the program as SIGSEGV, not as the sanitizers' report and exit 1.
export ASAN_OPTIONS=handle_segv=0:detect_leaks=0
cd /work

port=/sys/bus/serio/devices/serio0
driver() { basename "$(readlink $port/driver)"; }
fact() { echo "@@ fact $name $*"; }
file() {
  echo "@@ file $name $1"
  cat "$2"
  echo "@@ end"
}

# Waits up to 5 s for atkbd on serio0 and its input device; the event node in $event.
atkbd_back() {
  local n i
  event=
  for n in $(seq 50); do
    if [ "$(driver)" = atkbd ]; then
      for i in /sys/class/input/input*; do
        [ "$(cat $i/name 2>/dev/null)" = "AT Translated Set 2 keyboard" ] || continue
        for e in $i/event*; do [ -e "$e" ] && event=/dev/input/$(basename $e); done
      done
      [ -n "$event" ] && [ -e "$event" ] && return 0
    fi
    sleep 0.1
  done
  return 1
}

# After a run: serio0 on atkbd, and a key typed on the keyboard reaches Linux (an
# EV_KEY press of KEY_A, code 30, in the input device's events).
after() {
  if ! atkbd_back; then
    fact driver "$(driver), no event device"
    return
  fi
  fact driver atkbd
  (timeout 5 dd if="$event" of=/tmp/events bs=24 count=3 2>/dev/null) &
  reader=$!
  sleep 0.3
  echo "@@ key a"
  wait $reader
  if od -An -v -tu2 -w24 /tmp/events | awk '$9 == 1 && $10 == 30 && $11 == 1 { found = 1 } END { exit !found }'; then
    fact typed a
  else
    fact typed nothing
  fi
}

# ended STATUS: the facts of a wrapper run that has ended with STATUS.
ended() {
  fact status "$1"
  fact last "$(tail -n 1 /tmp/out)"
  file stderr /tmp/err
  file log /tmp/wire.log
  after
}

# run NAME ARGS...: the wrapper running kbprog78c ARGS in the background, in a process
# group of its own; its pid in $pid, its program's in $prog (once it has started).
run() {
  name=$1
  shift
  echo "@@ case $name"
  rm -f /tmp/wire.log /tmp/out /tmp/err
  setsid real-keyboard --log /tmp/wire.log kbprog78c "$@" >/tmp/out 2>/tmp/err &
  pid=$!
  prog=
  for n in $(seq 100); do
    prog=$(cat /proc/$pid/task/$pid/children 2>/dev/null | cut -d' ' -f1)
    [ -n "$prog" ] && grep -q ' <- ' /tmp/wire.log 2>/dev/null && return 0
    sleep 0.05
  done
  fact started no
}

atkbd_back || echo "@@ fact boot driver $(driver), no event device"

# ---- the batch run: an ordinary PS/2 keyboard refuses the programming commands ----
case_batch() {
  run batch -PROGRAM=k78.cod
  wait $pid
  ended $?
}

# ---- signals to the wrapper or its process group, a crash or kill -9 of the program ----
case_signals() {
  for how in "TERM wrapper" "INT group" "HUP wrapper" "SEGV program" "KILL program"; do
    set -- $how
    run "$1-$2" -PROGRAM=k78.cod
    sleep 0.7
    case $2 in
      wrapper) kill -$1 $pid ;;
      group) kill -$1 -- -$pid ;;
      program) kill -$1 $prog ;;
    esac
    wait $pid
    ended $?
  done
}

# ---- one program per port: a second wrapper, and a second program on the node ----
case_second() {
  run second -PROGRAM=k78.cod
  real-keyboard kbprog78c -PROGRAM=k78.cod >/tmp/second.out 2>/tmp/second.err
  fact second-wrapper "$? $(cat /tmp/second.err)"
  node=$(sed -n "s/.*is the program's keyboard (\(.*\)) until it ends/\1/p" /tmp/err)
  KBPROG_KEYBOARD=$node kbprog78c -PROGRAM=k78.cod >/tmp/second.out 2>/tmp/second.err
  fact second-program "$? $(cat /tmp/second.err)"
  fact first-runs "$(kill -0 $prog 2>/dev/null && echo yes || echo no)"
  kill -TERM $pid
  wait $pid
  ended $?
}

# ---- capture by example: key number 1 takes the key typed on the keyboard ----
case_capture() {
  name=capture
  echo "@@ case $name"
  rm -rf /tmp/wire.log /tmp/out /tmp/err snaps
  mkdir snaps
  KBPROG_SIM_SCRIPT=capture.script KBPROG_SIM_SNAPDIR=snaps real-keyboard --log /tmp/wire.log kbprog78c >/tmp/out 2>/tmp/err &
  pid=$!
  for n in $(seq 300); do [ -e snaps/press.png ] && break; sleep 0.05; done
  echo "@@ key shift-a"
  wait $pid
  s=$?
  fact code "$(md5sum k78.cod | cut -d' ' -f1)"
  ended $s
}

# ---- devices that are no keyboard, a port that is no keyboard port ----
case_refused() {
  name=refused
  echo "@@ case $name"
  for dev in /dev/zero /dev/null /dev/tty0; do
    KBPROG_KEYBOARD=$dev timeout 10 kbprog78c -PROGRAM=k78.cod >/tmp/out 2>/tmp/err
    fact "$dev" "$? $(cat /tmp/err)"
  done
  echo -n serio_raw >/sys/bus/serio/devices/serio1/drvctl
  sleep 0.5
  aux=
  for m in /sys/bus/serio/devices/serio1/misc/*; do [ -e "$m" ] && aux=/dev/$(basename $m); done
  KBPROG_KEYBOARD=$aux timeout 10 kbprog78c -PROGRAM=k78.cod >/tmp/out 2>/tmp/err
  fact aux-node "$? $(cat /tmp/err)"
  echo -n none >/sys/bus/serio/devices/serio1/drvctl
  real-keyboard --port serio1 kbprog78c -PROGRAM=k78.cod >/tmp/out 2>/tmp/err
  fact aux-port "$? $(cat /tmp/err)"
  fact driver-after "$(driver)"
}

# The cases to run: all, or those the kernel's command line names (kbcases=a,b).
cases=$(sed -n 's/.*kbcases=\([a-z,]*\).*/\1/p' /proc/cmdline | tr , ' ')
for c in ${cases:-batch signals second capture refused}; do case_$c; done

echo "@@ done"
poweroff -f
