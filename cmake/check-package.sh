#!/usr/bin/env bash
# check-package.sh CMAKE CPACK BUILD_DIR NAME VERSION
# Installs the built tree into a temporary prefix, makes the Debian package and
# the .tar.gz from BUILD_DIR, unpacks both into temporary roots, and runs the
# programs found there on one dialogue each. Exits 77 (skipped) when dpkg-deb
# is not installed.
set -euo pipefail
cmake=$1 cpack=$2 build=$3 name=$4 version=$5

command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The files every form of installation must hold, below its prefix.
files=(bin/power bin/cylinder share/man/man1/power.1.gz share/man/man1/cylinder.1.gz)
check_tree() {  # ROOT WHAT
  for f in "${files[@]}"; do [ -f "$1/$f" ] || fail "$2 has no $f"; done
  for f in bin/power bin/cylinder; do [ -x "$1/$f" ] || fail "$2: $f is not executable"; done
}

# One dialogue per program: exact standard output, nothing on standard error,
# exit status 0.
check_run() {  # PROGRAM INPUT WANT
  local out=$tmp/out err=$tmp/err status=0
  printf '%s' "$2" | env -u PRINTF_EXPONENT_DIGITS "$1" >"$out" 2>"$err" || status=$?
  [ "$status" -eq 0 ] || fail "$1 exited with status $status"
  [ ! -s "$err" ] || fail "$1 wrote to standard error: $(cat "$err")"
  printf '%s' "$3" | cmp -s - "$out" || fail "$1 wrote '$(cat "$out")', want '$3'"
}
check_programs() {  # BIN_DIR
  check_run "$1/power" $'2\n10\n' 'Podaj podstawe: Podaj wykladnik: 2^10 = 1024'
  check_run "$1/cylinder" $'2\n3\n' \
    $'Podaj promien podstawy walca: Podaj wysokosc walca: Pole walca jest rowne: 62.8\nObjetosc walca jest rowna: 37.68'
}

"$cmake" --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }
check_tree "$tmp/prefix" "cmake --install"
check_programs "$tmp/prefix/bin"

(cd "$build" && "$cpack" -G "DEB;TGZ" -B "$tmp/packages") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack"; }

shopt -s nullglob
debs=("$tmp/packages/${name}_${version}_"*.deb)
tgzs=("$tmp/packages/${name}-${version}-"*.tar.gz)
[ ${#debs[@]} -eq 1 ] || fail "want one ${name}_${version}_*.deb, found: $(ls "$tmp/packages")"
[ ${#tgzs[@]} -eq 1 ] || fail "want one ${name}-${version}-*.tar.gz, found: $(ls "$tmp/packages")"

info=$(dpkg-deb --info "${debs[0]}")
grep -qx " Package: $name" <<<"$info" || fail "dpkg-deb --info does not name package $name: $info"
grep -qx " Version: $version" <<<"$info" || fail "dpkg-deb --info does not give version $version: $info"
grep -qx " Architecture: $(dpkg --print-architecture)" <<<"$info" || fail "wrong architecture: $info"
grep -qE '^ Description: .*[^ ]' <<<"$info" || fail "dpkg-deb --info has no description: $info"
grep -qE '^ Maintainer: .*[^ ]' <<<"$info" || fail "dpkg-deb --info has no maintainer: $info"
grep -qx ' Section: math' <<<"$info" || fail "dpkg-deb --info has no section: $info"

dpkg-deb -x "${debs[0]}" "$tmp/deb"
check_tree "$tmp/deb/usr" "the Debian package"
[ -f "$tmp/deb/usr/share/doc/$name/copyright" ] || fail "the Debian package has no copyright file"
check_programs "$tmp/deb/usr/bin"

mkdir "$tmp/tgz"
tar -xzf "${tgzs[0]}" -C "$tmp/tgz"
top=("$tmp/tgz"/*)
[ ${#top[@]} -eq 1 ] || fail "the .tar.gz should hold one folder"
check_tree "${top[0]}" "the .tar.gz"
check_programs "${top[0]}/bin"
echo "package $name $version: install, .deb and .tar.gz checked"
