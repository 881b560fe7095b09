#!/usr/bin/env bash
# The DOS programs in DOSBox, headless. Exit 0 passed, 1 failed, 77 skipped (with the
# reason on the last line).
#
#   dosbox-test.sh pctest DOSDIR
#       PCTEST.EXE of DOSDIR: every check of the platform passes, the arguments are
#       split as typed, the exit status is 0.
#   dosbox-test.sh batch DOSDIR PROGRAM HOSTPROGRAM KBTOOL CONFIG CODEFILE
#       The batch road of PROGRAM.EXE (e.g. KBP128C) in dosbox-debug, on the default
#       layout of CONFIG made by KBTOOL as CODEFILE, once without and once with options:
#       the bytes the emulated keyboard received, read from DOSBox's log, equal those
#       the host build HOSTPROGRAM sends to its simulated keyboard answering 0xFA to
#       every byte; the text output shows "Program OK      "; a missing code file
#       gives the not-found message and a short one its own, and neither sends anything;
#       /? prints the host build's usage and --version its version line, each ends
#       with status 0 and sends nothing.
#   dosbox-test.sh status DOSDIR KBTOOL
#       KBP128C's exit status as scripts/dosbox-run.sh --errorlevel (so ./run --dos)
#       passes it back: 0 after "Program OK", 1 for a missing code file and for a code
#       file name too long for the editor (its message the host build's), 125 when
#       DOSBox never ran the program to its end.
#   dosbox-test.sh font DOSDIR FONT TOOLDIR
#       DOSBox's video BIOS font (the 8 x 8 font of interrupt 0x10, dumped by
#       PCTEST FONT) as the PSF file FONT, for the simulated PC to draw the pictures
#       the cases below compare with DOSBox's (KBPROG_SIM_FONT): its default console
#       font draws other glyphs.
#   dosbox-test.sh session DOSDIR PROGRAM HOSTPROGRAM KBTOOL CONFIG MACHINE SCRIPT TOOLDIR FONT [ARGS]
#       An editor session: the input script SCRIPT (the simulated PC's, as the e2e
#       tests use) played into PROGRAM.EXE in a DOSBox window (dosbox-session.sh) and
#       into the host build, each in a directory holding CONFIG's default code file:
#       every snapshot equals the host's pixel for pixel (the host drawing with
#       DOSBox's font), every file the host run leaves equals the DOS run's, and the
#       program ends by itself. ARGS: the programs' arguments (on both machines).
#   dosbox-test.sh gfx DOSDIR MACHINE TOOLDIR FONT
#       GFXTEST.EXE's picture in a DOSBox window (Xvfb; MACHINE vga or hercules)
#       equals, pixel for pixel up to the colours' values, the one the host build of
#       the same program draws on the simulated adapter with DOSBox's font.
#   TOOLDIR: the host build's tests/dos/ with dos_gfxtest, pngsame, font2psf, winplay
#   and KEYWAIT.COM (dosbox-session.sh).
#
# What DOSBox 0.74's keyboard logs for a byte written to port 0x60 (found by sending
# every kind of byte, PCTEST KBD):
#   "KEYBOARD:60:Unhandled command XX"      a byte it has no command for (answered 0xFA)
#   "KEYBOARD:Clear buffer,enable Scanning" 0xF4
#   "KEYBOARD:Reset, disable scanning"      0xF5
#   "KEYBOARD:Reset, enable scanning"       0xF6
#   nothing                                 0xED and 0xF3, and the argument byte that
#                                           follows each; 0xEE (answered 0xEE), 0xF2
# So the host's bytes are compared after the same projection; bytes the log cannot
# show are counted and named in the output.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run=$here/../../scripts/dosbox-run.sh

skip() {
  echo "skipped: $*"
  exit 77
}
fail() {
  echo "FAILED: $*"
  exit 1
}

# FONT, made by the font case.
need_font() {
  [ -s "$1" ] || fail "no DOSBox font $1 (the test dosbox_font makes it)"
}

case=${1:?case}
dosdir=$(realpath "${2:?DOS build directory}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP # (so that the EXIT trap runs)
mkdir -p "$work/c"

case "$case" in
pctest)
  command -v dosbox >/dev/null || skip "dosbox is not installed (scripts/deps.sh installs it)"
  cp "$dosdir/PCTEST.EXE" "$work/c/"
  bash "$run" "$work/c" 'PCTEST first -Second  "third" > OUT.TXT' \
    'IF ERRORLEVEL 1 ECHO failed > STATUS.TXT' || fail "DOSBox did not finish (status $?)"
  out=$work/c/OUT.TXT
  [ -f "$out" ] || fail "PCTEST wrote nothing"
  tr -d '\r' < "$out" | grep -v '^ok ' || true
  head -3 "$out" | tr -d '\r' | diff - <(printf 'arg 1 [first]\narg 2 [-Second]\narg 3 ["third"]\n') \
    || fail "arguments not split as typed"
  grep -q '^FAIL' "$out" && fail "PCTEST checks failed"
  tail -1 "$out" | tr -d '\r' | grep -q '^pctest: [1-9][0-9]* checks, 0 failed$' || fail "PCTEST did not finish"
  # (DOSBox's shell creates the redirection's file even when IF does not echo.)
  [ ! -s "$work/c/STATUS.TXT" ] || fail "PCTEST's exit status is not 0"
  echo "PCTEST: $(tail -1 "$out" | tr -d '\r')"
  ;;

font)
  out=$(realpath -m "${3:?font file}") tools=$(realpath "${4:?tool directory}")
  command -v dosbox >/dev/null || skip "dosbox is not installed (scripts/deps.sh installs it)"
  rm -f "$out"
  cp "$dosdir/PCTEST.EXE" "$work/c/"
  bash "$run" "$work/c" "PCTEST FONT" || fail "DOSBox did not finish (status $?)"
  "$tools/font2psf" "$work/c/FONT8X8.BIN" "$out.new" || fail "no font from DOSBox's video BIOS"
  mv "$out.new" "$out"
  echo "DOSBox's video BIOS font: $out"
  ;;

batch)
  prog=${3:?program} config=${6:?config} code=${7:?code file}
  host=$(realpath "${4:?host program}") kbtool=$(realpath "${5:?kbtool}")
  command -v dosbox-debug >/dev/null || skip "dosbox-debug is not installed (scripts/deps.sh installs it)"
  mkdir -p "$work/host"
  "$kbtool" "$config" defaults "$work/c/$code" >/dev/null
  cp "$work/c/$code" "$work/host/$code"
  cp "$dosdir/$prog.EXE" "$work/c/"

  # The runs: options (a second set checks the options byte and the delay record).
  runs=("" "-repeat -noclick -NOKB -MODEKEY -delay=300")
  commands=()
  for i in "${!runs[@]}"; do
    opts=${runs[$i]}
    (cd "$work/host" && KBPROG_SIM_KEYBOARD=ack KBPROG_SIM_LOG="$work/host/wire$i.txt" \
      timeout 120 "$host" $opts "-PROGRAM=$code" >"$work/host/out$i.txt")
    commands+=("$prog $opts -PROGRAM=$code > OUT$i.TXT")
  done
  commands+=("$prog -PROGRAM=NONE.COD > MISSING.TXT")
  head -c 100 "$work/c/$code" >"$work/c/SHORT.COD"
  commands+=("$prog -PROGRAM=SHORT.COD > SHORT.TXT")
  commands+=("$prog /? > USAGE.TXT" "IF ERRORLEVEL 1 ECHO failed > USAGEST.TXT")
  commands+=("$prog --version > VERSION.TXT" "IF ERRORLEVEL 1 ECHO failed > VERSIOST.TXT")
  bash "$run" --debug "$work/dosbox.log" --timeout 180 "$work/c" "${commands[@]}" \
    || fail "DOSBox did not finish (status $?)"

  # The keyboard's log lines, cut at each start of the program, as byte tokens.
  awk -v prog="$prog" -v dir="$work" '
    index(toupper($0), "EXEC:PARSING COMMAND LINE: " toupper(prog) " ") { n++; next }
    !n { next }
    /KEYBOARD:60:Unhandled command / { v = toupper($NF); if (length(v) == 1) v = "0" v; print v > (dir "/dos" (n - 1) ".txt") }
    /KEYBOARD:Clear buffer,enable Scanning/ { print "F4" > (dir "/dos" (n - 1) ".txt") }
    /KEYBOARD:Reset, disable scanning/ { print "F5" > (dir "/dos" (n - 1) ".txt") }
    /KEYBOARD:Reset, enable scanning/ { print "F6" > (dir "/dos" (n - 1) ".txt") }
  ' "$work/dosbox.log"

  for i in "${!runs[@]}"; do
    label="$prog ${runs[$i]} -PROGRAM=$code"
    # The host's bytes to the keyboard, through what DOSBox's keyboard logs of them.
    awk -v hidden="$work/hidden$i.txt" '
      /^#/ || $2 != "<-" { next }
      { b = toupper($3) }
      arg { arg = 0; printf "%s ", b > hidden; next }
      b == "ED" || b == "F3" { arg = 1; printf "%s ", b > hidden; next }
      b == "EE" || b == "F2" { printf "%s ", b > hidden; next }
      { print b }
    ' "$work/host/wire$i.txt" > "$work/expected$i.txt"
    sent=$(grep -c ' <- ' "$work/host/wire$i.txt" || true)
    [ "$sent" -gt 0 ] || fail "$label: the host build sent nothing"
    touch "$work/dos$i.txt"
    if ! cmp -s "$work/expected$i.txt" "$work/dos$i.txt"; then
      diff "$work/expected$i.txt" "$work/dos$i.txt" | head -20 || true
      fail "$label: the keyboard in DOSBox received other bytes than the host's ($(wc -l < "$work/dos$i.txt") logged, $(wc -l < "$work/expected$i.txt") expected)"
    fi
    [ ! -s "$work/hidden$i.txt" ] && hidden=none || hidden=$(cat "$work/hidden$i.txt")
    echo "$label: $(wc -l < "$work/dos$i.txt") bytes equal to the host's of $sent; not in DOSBox's log: $hidden"
    grep -q 'Program OK      ' "$work/c/OUT$i.TXT" || { cat "$work/c/OUT$i.TXT"; echo; fail "$label: no \"Program OK      \""; }
  done

  missing=$(od -An -c "$work/c/MISSING.TXT" | tr -s ' ')
  printf 'File NONE.COD not found in program procedure\r\n' | cmp -s - "$work/c/MISSING.TXT" \
    || fail "missing code file: wrote $missing"
  [ ! -s "$work/dos${#runs[@]}.txt" ] || fail "missing code file: bytes were sent to the keyboard"
  echo "$prog -PROGRAM=NONE.COD: the not-found message, nothing sent"
  keys=$(echo "$config" | sed -e 's/^k\([0-9]*\).*/\1/')
  short=$(od -An -c "$work/c/SHORT.TXT" | tr -s ' ')
  printf 'File SHORT.COD not a %s keys code file in program procedure\r\n' "$keys" | cmp -s - "$work/c/SHORT.TXT" \
    || fail "short code file: wrote $short"
  [ ! -s "$work/dos$((${#runs[@]} + 1)).txt" ] || fail "short code file: bytes were sent to the keyboard"
  echo "$prog -PROGRAM=SHORT.COD: refused as no code file, nothing sent"
  # The usage: the host build's text, lines ending in CR LF; status 0, nothing sent.
  (cd "$work/host" && timeout 60 "$host" '/?' | sed -e 's/$/\r/' >"$work/usage.txt")
  cmp -s "$work/usage.txt" "$work/c/USAGE.TXT" || { diff "$work/usage.txt" "$work/c/USAGE.TXT" | head; fail "$prog /?: another usage than the host build's"; }
  [ ! -s "$work/c/USAGEST.TXT" ] || fail "$prog /?: exit status not 0"
  [ ! -s "$work/dos$((${#runs[@]} + 2)).txt" ] || fail "$prog /?: bytes were sent to the keyboard"
  echo "$prog /?: the usage, status 0, nothing sent"
  # The version line: the host build's, status 0, nothing sent.
  (cd "$work/host" && timeout 60 "$host" --version | sed -e 's/$/\r/' >"$work/version.txt")
  cmp -s "$work/version.txt" "$work/c/VERSION.TXT" || { diff "$work/version.txt" "$work/c/VERSION.TXT" | head; fail "$prog --version: another line than the host build's"; }
  [ ! -s "$work/c/VERSIOST.TXT" ] || fail "$prog --version: exit status not 0"
  [ ! -s "$work/dos$((${#runs[@]} + 3)).txt" ] || fail "$prog --version: bytes were sent to the keyboard"
  echo "$prog --version: $(head -n 1 "$work/version.txt" | tr -d '\r'), status 0, nothing sent"
  ;;

status)
  kbtool=$(realpath "${3:?kbtool}")
  command -v dosbox >/dev/null || skip "dosbox is not installed (scripts/deps.sh installs it)"
  cp "$dosdir/KBP128C.EXE" "$work/c/"
  "$kbtool" k128c defaults "$work/c/K128.COD" >/dev/null
  long=$(printf 'N%.0s' $(seq 80))
  for c in "0:-PROGRAM=K128.COD" "1:-PROGRAM=NONE.COD" "1:$long" "1:-repeat $long -PROGRAM=NONE.COD"; do
    want=${c%%:*} args=${c#*:}
    status=0
    bash "$run" --errorlevel "$work/c" "KBP128C $args > OUT.TXT" || status=$?
    [ "$status" = "$want" ] || { cat "$work/c/OUT.TXT"; fail "KBP128C $args: exit status $status, not $want"; }
    echo "KBP128C ${args:0:40}: exit status $status"
  done
  printf 'File NONE.COD not found in program procedure\r\n' | cmp -s - "$work/c/OUT.TXT" \
    || fail "a name too long before -PROGRAM= is not looked at: $(cat "$work/c/OUT.TXT")"
  bash "$run" --errorlevel "$work/c" "KBP128C $long > OUT.TXT" || true
  tr -d '\r\n' < "$work/c/OUT.TXT" | grep -qx "File name $long too long (at most 79 characters)" \
    || fail "the message of a name too long: $(cat "$work/c/OUT.TXT")"
  status=0
  bash "$run" --errorlevel --timeout 60 "$work/c" "KBP128C -PROGRAM=K128.COD" "exit" "REM" 2>"$work/err.txt" || status=$?
  [ "$status" = 125 ] || fail "DOSBox left before the error level was taken: status $status"
  echo "DOSBox ended early: status 125, $(cat "$work/err.txt")"
  ;;

gfx)
  machine=${3:?machine} tools=$(realpath "${4:?tool directory}") font=$(realpath -m "${5:?font}")
  host=$tools/dos_gfxtest pngsame=$tools/pngsame
  case "$machine" in
    vga) dosbox_machine=svga_s3 ;;
    hercules) dosbox_machine=hercules ;;
    *) echo "machine $machine: vga or hercules" >&2; exit 2 ;;
  esac
  command -v dosbox >/dev/null || skip "dosbox is not installed (scripts/deps.sh installs it)"
  need_font "$font"
  cp "$dosdir/GFXTEST.EXE" "$work/c/"
  printf 'snap scene\npress Space\n' >"$work/script.txt"
  mkdir -p "$work/host"
  (cd "$work/host" && KBPROG_SIM_DISPLAY=$machine KBPROG_SIM_FONT="$font" \
    KBPROG_SIM_SCRIPT="$work/script.txt" KBPROG_SIM_SNAPDIR="$work/host" timeout 60 "$host") \
    || fail "the host build of GFXTEST failed"
  status=0
  bash "$here/dosbox-session.sh" --machine "$dosbox_machine" "$tools" "$work/c" "$work/script.txt" "$work/dos" GFXTEST \
    || status=$?
  [ "$status" = 77 ] && skip "the DOSBox window cannot be run here"
  [ "$status" = 0 ] || fail "the DOSBox session failed"
  if ! "$pngsame" "$work/dos/scene.png" "$work/host/scene.png"; then
    keep=${KB_DOS_TEST_KEEP:-/tmp}/gfx-$machine
    mkdir -p "$keep" && cp "$work/dos/scene.png" "$keep/dosbox.png" && cp "$work/host/scene.png" "$keep/host.png"
    fail "DOSBox's picture differs from the simulated adapter's (both kept in $keep)"
  fi
  ;;

session)
  prog=${3:?program} config=${6:?config} machine=${7:?machine}
  host=$(realpath "${4:?host program}") kbtool=$(realpath "${5:?kbtool}") script=$(realpath "${8:?script}")
  tools=$(realpath "${9:?tool directory}") font=$(realpath -m "${10:?font}") args=${11:-}
  pngsame=$tools/pngsame
  case "$machine" in
    vga) dosbox_machine=svga_s3 ;;
    hercules) dosbox_machine=hercules ;;
    *) echo "machine $machine: vga or hercules" >&2; exit 2 ;;
  esac
  command -v dosbox >/dev/null || skip "dosbox is not installed (scripts/deps.sh installs it)"
  need_font "$font"
  # The default code file under the name the program looks for.
  mkdir -p "$work/host" "$work/snaps-host" "$work/snaps-dos"
  deffile=$(echo "$config" | sed -e 's/^k\([0-9]*\).*/k\1.cod/')
  "$kbtool" "$config" defaults "$work/host/$deffile" >/dev/null
  cp "$work/host/$deffile" "$work/c/$(echo "$deffile" | tr a-z A-Z)"
  cp "$dosdir/$prog.EXE" "$work/c/"
  (cd "$work/host" && KBPROG_SIM_DISPLAY=$machine KBPROG_SIM_FONT="$font" \
    KBPROG_SIM_SCRIPT="$script" KBPROG_SIM_SNAPDIR="$work/snaps-host" timeout 120 "$host" $args \
    >"$work/host.out" 2>&1) || {
    status=$?
    [ $status = 124 ] && fail "the host run did not end within 120 s: $(cat "$work/host.out")"
    fail "the host run failed (status $status): $(cat "$work/host.out")"
  }
  status=0
  bash "$here/dosbox-session.sh" --machine "$dosbox_machine" "$tools" "$work/c" "$script" "$work/snaps-dos" "$prog${args:+ $args}" \
    || status=$?
  [ "$status" = 77 ] && skip "the DOSBox window cannot be run here"
  [ "$status" = 0 ] || fail "the DOSBox session failed"
  rm -f "$work/c/$prog.EXE"
  bad=0
  for h in "$work/snaps-host"/*.png; do
    [ -e "$h" ] || continue
    n=$(basename "$h")
    if [ ! -f "$work/snaps-dos/$n" ]; then
      echo "snapshot $n: none in DOSBox"; bad=1
    elif ! "$pngsame" "$work/snaps-dos/$n" "$h" >"$work/cmp.txt"; then
      echo "snapshot $n: $(cat "$work/cmp.txt")"; bad=1
      keep=${KB_DOS_TEST_KEEP:-/tmp}/session-$prog-$(basename "$script" .script)
      mkdir -p "$keep" && cp "$work/snaps-dos/$n" "$keep/dosbox-$n" && cp "$h" "$keep/host-$n"
    fi
  done
  # Files: the host's and DOS's directories hold the same names (DOS's in capitals)
  # with the same bytes.
  for h in "$work/host"/*; do
    n=$(basename "$h")
    d=$work/c/$(echo "$n" | tr a-z A-Z)
    if [ ! -f "$d" ]; then echo "file $n: not written in DOSBox"; bad=1
    elif ! cmp -s "$h" "$d"; then echo "file $n: differs from the host's"; bad=1
    fi
  done
  for d in "$work/c"/*; do
    n=$(basename "$d" | tr A-Z a-z)
    [ -e "$work/host/$n" ] || { echo "file $n: written in DOSBox only"; bad=1; }
  done
  [ "$bad" = 0 ] || fail "$prog $(basename "$script"): DOSBox and the host build differ"
  echo "$prog $(basename "$script") on $machine: $(ls "$work/snaps-host" | wc -l) snapshots and $(ls "$work/host" | wc -l) files equal to the host's"
  ;;

*)
  echo "unknown case $case" >&2
  exit 2
  ;;
esac
