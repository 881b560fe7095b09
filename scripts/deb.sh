#!/usr/bin/env bash
# scripts/deb.sh [OUTDIR]   builds the Debian package kbprog_VERSION_ARCH.deb into OUTDIR
#                           (default build-deb) and prints its path as its last line.
#
# The package: the five host programs and kbtool in /usr/bin, the real-keyboard wrapper
# as /usr/sbin/kbprog-real-keyboard (it runs as root only), the five DOS programs in
# /usr/share/kbprog/dos/, the README, copyright and changelog in /usr/share/doc/kbprog/,
# the man pages (package/man/, scdoc), kbtool's bash completion; its dependencies
# from dpkg-shlibdeps and the fonts the programs read. lintian must report no error.
#
# By default it makes a Release host build in OUTDIR/host and the DOS programs in
# OUTDIR/dos (scripts/dos-build.sh). KBPROG_BUILD_DIR=DIR packages the host programs of
# the built tree DIR instead, KBPROG_DOS_DIR=DIR the DOS programs of DIR (the tests
# package their own build this way, without building anything).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
out=${1:-build-deb}
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(head -n 1 VERSION)
arch=$(dpkg --print-architecture)
jobs=$(nproc 2>/dev/null || echo 2)
HOST_PROGRAMS=(kbprog128c kbprog120m kbprog120c kbprog78m kbprog78c kbtool)
DOS_PROGRAMS=(KBP128C KBP120M KBP120C KBP78M KBP78C)
MAINTAINER="kbprog developers <kbprog@example.org>"

for tool in scdoc dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "deb.sh: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

host=${KBPROG_BUILD_DIR:-}
if [ -z "$host" ]; then
  host=$out/host
  # Debian's hardening flags, as a package build has them.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
  cmake --build "$host" -j "$jobs" --target "${HOST_PROGRAMS[@]}" real-keyboard >/dev/null
fi
dos=${KBPROG_DOS_DIR:-}
if [ -z "$dos" ]; then
  dos=$out/dos
  bash scripts/dos-build.sh "$dos"
fi
for p in "${HOST_PROGRAMS[@]}" real-keyboard; do
  [ -x "$host/$p" ] || { echo "deb.sh: $host/$p is not built" >&2; exit 1; }
done
for p in "${DOS_PROGRAMS[@]}"; do
  [ -f "$dos/$p.EXE" ] || { echo "deb.sh: $dos/$p.EXE is not built" >&2; exit 1; }
done

root=$out/root
rm -rf "$root"
umask 022
install -d "$root/DEBIAN" "$root/usr/bin" "$root/usr/sbin" "$root/usr/share/kbprog/dos" \
  "$root/usr/share/doc/kbprog" "$root/usr/share/man/man1" "$root/usr/share/man/man8" \
  "$root/usr/share/bash-completion/completions"
for p in "${HOST_PROGRAMS[@]}"; do install -m 0755 "$host/$p" "$root/usr/bin/$p"; done
install -m 0755 "$host/real-keyboard" "$root/usr/sbin/kbprog-real-keyboard"
# As dh_strip does: no debugging symbols, no .comment or .note sections.
for f in "$root"/usr/bin/* "$root"/usr/sbin/*; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$f"
done
for p in "${DOS_PROGRAMS[@]}"; do install -m 0644 "$dos/$p.EXE" "$root/usr/share/kbprog/dos/$p.EXE"; done

# The man pages: one source each; the five programs share one page.
scdoc <package/man/kbprog128c.1.scd | gzip -9n >"$root/usr/share/man/man1/kbprog128c.1.gz"
scdoc <package/man/kbtool.1.scd | gzip -9n >"$root/usr/share/man/man1/kbtool.1.gz"
scdoc <package/man/kbprog-real-keyboard.8.scd | gzip -9n >"$root/usr/share/man/man8/kbprog-real-keyboard.8.gz"
for p in kbprog120m kbprog120c kbprog78m kbprog78c; do ln -s kbprog128c.1.gz "$root/usr/share/man/man1/$p.1.gz"; done
install -m 0644 package/completion/kbtool "$root/usr/share/bash-completion/completions/kbtool"

# The documents. The changelog's date is the last commit's (or SOURCE_DATE_EPOCH), so
# that the same tree makes the same package.
when=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
install -m 0644 README.md "$root/usr/share/doc/kbprog/README.md"
install -m 0644 package/copyright "$root/usr/share/doc/kbprog/copyright"
printf 'kbprog (%s) unstable; urgency=medium\n\n  * Version %s.\n\n -- %s  %s\n' \
  "$version" "$version" "$MAINTAINER" "$(date -u -R -d "@$when")" | gzip -9n >"$root/usr/share/doc/kbprog/changelog.gz"
chmod 0644 "$root/usr/share/doc/kbprog/changelog.gz" "$root"/usr/share/man/man*/*.gz
find "$root" -exec touch -h -d "@$when" {} +

# The shared libraries' packages (dpkg-shlibdeps reads a control file of the source).
shlib=$out/shlibdeps
rm -rf "$shlib" && mkdir -p "$shlib/debian"
printf 'Source: kbprog\n\nPackage: kbprog\nArchitecture: any\n' >"$shlib/debian/control"
libs=$(cd "$shlib" && dpkg-shlibdeps -O "$root"/usr/bin/* "$root"/usr/sbin/* 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$libs" ] || { echo "deb.sh: dpkg-shlibdeps found no libraries" >&2; exit 1; }
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<CONTROL
Package: kbprog
Version: $version
Architecture: $arch
Maintainer: $MAINTAINER
Installed-Size: $size
Depends: $libs, console-setup-linux, fonts-dejavu-core
Suggests: dosbox
Section: utils
Priority: optional
Description: programs a point-of-sale keyboard on the PC's keyboard port
 kbprog edits what every key of a programmable point-of-sale keyboard's matrix
 (128, 120 or 78 keys) and each of its six key-lock positions sends, keeps
 layouts in code files, writes a printable listing, downloads a layout into
 the keyboard and tests a programmed keyboard key by key.
 .
 The five programs kbprog128c, kbprog120m, kbprog120c, kbprog78m and
 kbprog78c run on a simulated PC, with a real keyboard through
 kbprog-real-keyboard (as root); kbtool writes default code files,
 listings, layouts as JSON text and legend sheets. The same programs for
 DOS are in /usr/share/kbprog/dos.
CONTROL
(cd "$root" && find usr -type f -exec md5sum {} + | LC_ALL=C sort -k 2) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$out/kbprog_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
if command -v lintian >/dev/null; then
  report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges is not recommended' || true)
  [ -z "$report" ] || echo "$report"
  if echo "$report" | grep -q '^E: '; then
    echo "deb.sh: lintian reports errors" >&2
    exit 1
  fi
fi
echo "$deb"
