#!/usr/bin/env bash
# check-package.sh CMAKE CPACK BUILD_DIR SOURCE_DIR NAME VERSION GENERATOR...
# Installs the built tree into a temporary prefix, makes the build's packages
# (DEB for a dynamic build, TGZ for a static one) and the source package,
# unpacks each into a temporary root, checks what it holds and runs the
# programs found there on one dialogue each. The install manifest of the
# user's own `cmake --install` is left as it was. Exits 77 (skipped) when a
# tool that the Debian package needs is not installed.
set -euo pipefail
cmake=$1 cpack=$2 build=$3 source=$4 name=$5 version=$6
shift 6
generators=("$@")

for g in "${generators[@]}"; do
  if [ "$g" = DEB ]; then
    for tool in dpkg-deb dpkg-shlibdeps; do
      command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
    done
  fi
done
tmp=$(mktemp -d)
# A plain install writes its manifest and its record (cmake/Uninstall.cmake)
# into the build folder, over those that `cmake --install build` wrote for
# the user (which say what to remove to uninstall): they are put back as they
# were.
kept=(install_manifest.txt install_record.cmake)
for f in "${kept[@]}"; do
  if [ -e "$build/$f" ]; then cp -p "$build/$f" "$tmp/user_$f"; fi
done
restore() {
  for f in "${kept[@]}"; do
    if [ -e "$tmp/user_$f" ]; then cp -p "$tmp/user_$f" "$build/$f"; else rm -f "$build/$f"; fi
  done
  rm -rf "$tmp"
}
trap restore EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The files every form of installation must hold, below its prefix.
files=(bin/power bin/cylinder share/man/man1/power.1.gz share/man/man1/cylinder.1.gz "share/doc/$name/copyright")
check_tree() {  # ROOT WHAT
  for f in "${files[@]}"; do [ -f "$1/$f" ] || fail "$2 has no $f"; done
  for f in bin/power bin/cylinder; do [ -x "$1/$f" ] || fail "$2: $f is not executable"; done
}
# Files that belong to one package only: what a plain install, or another
# package, must not hold.
debian_only=("share/doc/$name/changelog.gz" "share/doc/$name/changelog.Debian.gz")
portable_only=(README)
check_absent() {  # ROOT WHAT FILE...
  local root=$1 what=$2
  shift 2
  for f in "$@"; do [ ! -e "$root/$f" ] || fail "$what holds $f, which belongs to another package"; done
}
linkage() {  # PROGRAM: static or dynamic
  if readelf -d "$1" 2>/dev/null | grep -q '(NEEDED)'; then echo dynamic; else echo static; fi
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
check_absent "$tmp/prefix" "cmake --install" "${debian_only[@]}" "${portable_only[@]}" share/lintian
check_programs "$tmp/prefix/bin"

# Uninstall after a staged install: the staged files and the folders the
# install made go, the host's own files at the same paths (here below
# $tmp/host, standing for /usr/local) and a folder that was there before stay.
mkdir -p "$tmp/host/bin" "$tmp/stage$tmp/host/bin"
echo "the host's own" >"$tmp/host/bin/power"
touch "$tmp/stage$tmp/host/bin/other"
DESTDIR=$tmp/stage "$cmake" --install "$build" --prefix "$tmp/host" >"$tmp/install.log" ||
  { cat "$tmp/install.log"; fail "DESTDIR=... cmake --install"; }
check_tree "$tmp/stage$tmp/host" "DESTDIR=... cmake --install"
"$cmake" --build "$build" --target uninstall >"$tmp/uninstall.log" 2>&1 || { cat "$tmp/uninstall.log"; fail "uninstall"; }
left=$(cd "$tmp/stage" && find . | LC_ALL=C sort | tr '\n' ' ')
want=$(cd "$tmp/stage" && printf '%s\n' . "./${tmp#/}/host/bin/other" | while IFS= read -r p; do
  while [ "$p" != . ]; do echo "$p"; p=$(dirname "$p"); done; echo .; done | LC_ALL=C sort -u | tr '\n' ' ')
[ "$left" = "$want" ] || fail "after uninstall the stage holds: $left; want: $want"
[ "$(cat "$tmp/host/bin/power")" = "the host's own" ] || fail "uninstall touched the host's own bin/power"

(cd "$build" && "$cpack" -G "$(IFS=';'; echo "${generators[*]}")" -B "$tmp/packages") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack"; }
shopt -s nullglob

check_deb() {
  local debs=("$tmp/packages/${name}_${version}-"*.deb)
  [ ${#debs[@]} -eq 1 ] || fail "want one ${name}_${version}-*.deb, found: $(ls "$tmp/packages")"
  local info
  info=$(dpkg-deb --info "${debs[0]}")
  grep -qx " Package: $name" <<<"$info" || fail "dpkg-deb --info does not name package $name: $info"
  grep -qx " Version: $version-1" <<<"$info" || fail "dpkg-deb --info does not give version $version-1: $info"
  grep -qx " Architecture: $(dpkg --print-architecture)" <<<"$info" || fail "wrong architecture: $info"
  grep -qE '^ Description: .*[^ ]' <<<"$info" || fail "dpkg-deb --info has no description: $info"
  grep -qE '^ Maintainer: .*[^ ]' <<<"$info" || fail "dpkg-deb --info has no maintainer: $info"
  grep -qx ' Section: math' <<<"$info" || fail "dpkg-deb --info has no section: $info"
  grep -qE '^ Depends: (.*, )?libc6 \(>= [0-9.]+\)' <<<"$info" || fail "the Debian package does not depend on libc6: $info"

  dpkg-deb -x "${debs[0]}" "$tmp/deb"
  check_tree "$tmp/deb/usr" "the Debian package"
  check_absent "$tmp/deb/usr" "the Debian package" "${portable_only[@]}" share/lintian
  for p in power cylinder; do
    [ "$(linkage "$tmp/deb/usr/bin/$p")" = dynamic ] || fail "the Debian package's $p is not linked dynamically"
  done
  # Debian's two changelogs: the upstream one, and the package's own, whose
  # newest entry is this version.
  local doc=$tmp/deb/usr/share/doc/$name
  cmp -s <(gzip -dc "$doc/changelog.gz") "$source/CHANGELOG.md" || fail "changelog.gz is not CHANGELOG.md"
  gzip -dc "$doc/changelog.Debian.gz" | head -n 1 | grep -q "^$name ($version-1) " ||
    fail "changelog.Debian.gz does not start with $version-1: $(gzip -dc "$doc/changelog.Debian.gz" | head -n 1)"
  check_programs "$tmp/deb/usr/bin"
}

check_tgz() {
  local tgzs=("$tmp/packages/${name}-${version}-linux-"*.tar.gz)
  [ ${#tgzs[@]} -eq 1 ] || fail "want one ${name}-${version}-linux-ARCH.tar.gz, found: $(ls "$tmp/packages")"
  local top
  top=$(basename "${tgzs[0]}" .tar.gz)
  # One folder, named like the archive, with an entry for every folder.
  tar -tzf "${tgzs[0]}" >"$tmp/tgz.list"
  grep -qv "^$top/" "$tmp/tgz.list" && fail "the .tar.gz holds more than its folder $top: $(cat "$tmp/tgz.list")"
  for d in "" bin/ share/ share/man/man1/; do
    grep -qx "$top/$d" "$tmp/tgz.list" || fail "the .tar.gz has no entry for the folder $top/$d"
  done
  mkdir "$tmp/tgz"
  tar -xzf "${tgzs[0]}" -C "$tmp/tgz"
  local root=$tmp/tgz/$top
  check_tree "$root" "the .tar.gz"
  check_absent "$root" "the .tar.gz" "${debian_only[@]}" share/lintian
  [ -s "$root/README" ] || fail "the .tar.gz has no README"
  if [ "$(linkage "$root/bin/power")" = static ]; then
    grep -q "GNU C Library" "$root/README" || fail "the static .tar.gz's README does not name the C library inside"
  fi
  check_programs "$root/bin"
}

for g in "${generators[@]}"; do
  case $g in
  DEB) check_deb ;;
  TGZ) check_tgz ;;
  *) fail "no check for generator $g" ;;
  esac
done

# The source package: in a git checkout of its own, exactly the files git
# tracks that are there, and above all no build folder.
(cd "$build" && "$cpack" --config CPackSourceConfig.cmake -B "$tmp/source") >"$tmp/cpack-source.log" 2>&1 ||
  { cat "$tmp/cpack-source.log"; fail "cpack of the source package"; }
sources=("$tmp/source/${name}-${version}-Source.tar.gz")
[ -f "${sources[0]}" ] || fail "no ${name}-${version}-Source.tar.gz: $(ls "$tmp/source")"
tar -tzf "${sources[0]}" | sed -e 's|^[^/]*/||' -e '/\/$/d' -e '/^$/d' | LC_ALL=C sort >"$tmp/source.list"
grep -qx CMakeLists.txt "$tmp/source.list" || fail "the source package has no CMakeLists.txt"
if [ -e "$source/.git" ] && command -v git >/dev/null; then
  git -C "$source" -c core.quotePath=false ls-files --cached | while IFS= read -r f; do
    [ -e "$source/$f" ] && printf '%s\n' "$f"
  done | LC_ALL=C sort >"$tmp/tracked.list"
  if ! cmp -s "$tmp/source.list" "$tmp/tracked.list"; then
    diff "$tmp/tracked.list" "$tmp/source.list" | head -n 20
    fail "the source package is not the files git tracks (> only in the package, < only in git)"
  fi
fi
echo "package $name $version: install, ${generators[*]} and the source package checked"
