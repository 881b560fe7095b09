#!/usr/bin/env bash
# tests/package/deb_test.sh SOURCE BUILD DOSDIR
# The Debian package of this build tree's host programs and DOSDIR's DOS programs, made
# by scripts/deb.sh (as ./run --deb makes it, less the Release build): its path on the
# last line, the files where they belong, its dependencies declared, no error from
# lintian; unpacked into a scratch root (dpkg-deb -x), every program there answers
# --version with its line and status 0, the man pages read and the links lead to them.
# Exit 0 passed, 1 failed, 77 skipped (a packaging tool is missing).
set -uo pipefail
src=${1:?source} bin=${2:?build tree} dos=${3:?DOS build tree}
skip() { echo "skipped: $1"; exit 77; }
fail() { echo "FAILED: $1"; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps scdoc lintian; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/deps.sh installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(head -n 1 "$src/VERSION")

KBPROG_BUILD_DIR=$bin KBPROG_DOS_DIR=$dos bash "$src/scripts/deb.sh" "$work/out" >"$work/made" 2>"$work/err" \
  || fail "deb.sh: status $? ($(tail -n 5 "$work/err"; tail -n 5 "$work/made"))"
deb=$(tail -n 1 "$work/made")
[ "$deb" = "$work/out/kbprog_${version}_$(dpkg --print-architecture).deb" ] || fail "last line '$deb', not the package's path"
[ -f "$deb" ] || fail "$deb: no such file"
echo "made $deb"

# The fields and the dependencies.
[ "$(dpkg-deb -f "$deb" Package)" = kbprog ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version), not VERSION's $version"
depends=$(dpkg-deb -f "$deb" Depends)
for d in 'libc6 (>=' 'libsdl2-2.0-0' 'libcairo2' 'libpng16-16' 'libstdc++6' console-setup-linux fonts-dejavu-core; do
  case "$depends" in *"$d"*) ;; *) fail "Depends lacks $d: $depends" ;; esac
done
echo "Depends: $depends"

# The files, each where it belongs.
dpkg-deb -c "$deb" | awk '{ s = $1 " " $6; if ($7 != "") s = s " " $7 " " $8; print s }' >"$work/list"
expect() { # MODE PATH [-> TARGET]
  grep -qxF -- "$*" "$work/list" || fail "not in the package: $* ($(grep -F -- "$2" "$work/list"))"
}
for p in kbprog128c kbprog120m kbprog120c kbprog78m kbprog78c kbtool; do expect -rwxr-xr-x "./usr/bin/$p"; done
expect -rwxr-xr-x ./usr/sbin/kbprog-real-keyboard
for p in KBP128C KBP120M KBP120C KBP78M KBP78C; do expect -rw-r--r-- "./usr/share/kbprog/dos/$p.EXE"; done
for f in README.md copyright changelog.gz; do expect -rw-r--r-- "./usr/share/doc/kbprog/$f"; done
for f in man1/kbprog128c.1.gz man1/kbtool.1.gz man8/kbprog-real-keyboard.8.gz; do expect -rw-r--r-- "./usr/share/man/$f"; done
for p in kbprog120m kbprog120c kbprog78m kbprog78c; do expect lrwxrwxrwx "./usr/share/man/man1/$p.1.gz" -\> kbprog128c.1.gz; done
expect -rw-r--r-- ./usr/share/bash-completion/completions/kbtool
echo "$(grep -vc '^d' "$work/list") files and links where they belong"

# lintian: no error (deb.sh refuses a package with one; said here again on its own).
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
if grep -q '^E: ' "$work/lintian"; then cat "$work/lintian"; fail "lintian reports errors"; fi
echo "lintian: $(grep -c '^[EW]: ' "$work/lintian") warnings, no error"

# Unpacked, every program tells its version, the five without opening the editor.
dpkg-deb -x "$deb" "$work/root"
r=$work/root
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u KBPROG_SIM_SCRIPT timeout 20 "$@" 2>"$work/stderr"; }
for p in kbprog128c kbprog120m kbprog120c kbprog78m kbprog78c; do
  want=$(cd "$work" && run "$bin/$p" --version) || fail "$bin/$p --version: status $?"
  case "$want" in "$p $version ("*")") ;; *) fail "$bin/$p --version: '$want'" ;; esac
  got=$(cd "$work" && run "$r/usr/bin/$p" --version) || fail "unpacked $p --version: status $? ($(cat "$work/stderr"))"
  [ "$got" = "$want" ] || fail "unpacked $p --version: '$got', not '$want'"
  [ ! -s "$work/stderr" ] || fail "unpacked $p --version wrote to stderr: $(cat "$work/stderr")"
  echo "$got"
done
got=$(run "$r/usr/bin/kbtool" --version) || fail "unpacked kbtool --version: status $?"
case "$got" in "kbtool $version (kbprog"*) echo "$got" ;; *) fail "unpacked kbtool --version: '$got'" ;; esac
got=$(run "$r/usr/sbin/kbprog-real-keyboard" --version) || fail "unpacked kbprog-real-keyboard --version: status $?"
[ "$got" = "kbprog-real-keyboard $version (kbprog)" ] || fail "unpacked kbprog-real-keyboard --version: '$got'"
echo "$got"
for p in KBP128C KBP120M KBP120C KBP78M KBP78C; do
  cmp -s "$dos/$p.EXE" "$r/usr/share/kbprog/dos/$p.EXE" || fail "$p.EXE differs from the DOS build's"
done

# The man pages: roff with their title, each link to the five programs' page.
for page in man1/kbprog128c.1 man1/kbtool.1 man8/kbprog-real-keyboard.8; do
  name=$(basename "$page"); name=${name%.*}; section=${page##*.}
  zcat "$r/usr/share/man/$page.gz" | grep -q "^\.TH \"$name\" \"$section\"" || fail "$page: no .TH line for $name($section)"
done
for p in kbprog120m kbprog120c kbprog78m kbprog78c; do
  zcat "$r/usr/share/man/man1/$p.1.gz" | grep -q "$p" || fail "man $p does not name $p"
done
echo "the man pages and their links"
