#!/usr/bin/env bash
# file_input.sh one|shared POWER CYLINDER
# Standard input from a regular file, which the programs may read in blocks.
#   one:    each program alone reads its numbers from a file.
#   shared: two runs share one open file, as `{ power; cylinder; } < file`
#           does: each must take exactly its own two numbers, leaving the
#           file's offset right behind the last byte it read, so that the
#           second run starts there.
# Every run exits with status 0 and writes nothing to standard error.
# CALCULATORS_POWER, CALCULATORS_CYLINDER and CALCULATORS_RUNNER choose
# other builds and an emulator, as for the end-to-end tests;
# CALCULATORS_LINE_END=crlf expects CR LF line ends.
set -euo pipefail
mode=$1
power=${CALCULATORS_POWER:-$2}
cylinder=${CALCULATORS_CYLINDER:-$3}
read -r -a runner <<<"${CALCULATORS_RUNNER:-}"
eol=$'\n'
[ "${CALCULATORS_LINE_END:-}" = crlf ] && eol=$'\r\n'

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
# run PROGRAM...: each in turn, all on the one open file $tmp/in; fails
# unless every one exits with 0.
run() {
  local p
  for p in "$@"; do timeout 60 "${runner[@]}" "$p" || return 1; done <"$tmp/in"
}
check() {  # INPUT WANT WHAT PROGRAM...
  local input=$1 want=$2 what=$3 got run_status
  shift 3
  printf '%s' "$input" >"$tmp/in"
  # The status behind the output keeps a trailing line end from being cut.
  got=$(
    run "$@" 2>"$tmp/err"
    echo ".$?"
  )
  run_status=${got##*.}
  got=${got%.*}
  if [ "$got" != "$want" ] || [ -s "$tmp/err" ] || [ "$run_status" -ne 0 ]; then
    printf 'FAIL %s: input %q\n  got  %q\n  want %q\n  standard error %q, status %s\n' \
      "$what" "$input" "$got" "$want" "$(cat "$tmp/err")" "$run_status"
    status=1
  fi
}
# The programs' texts, from their one home for the tests.
text_of() {
  local text
  text=$(sed -n "s/^inline const std::string $1 = \"\(.*\)\";\$/\1/p" "$(dirname "$0")/dialogue.hpp")
  [ -n "$text" ] || { echo "dialogue.hpp defines no $1" >&2; exit 1; }
  printf '%s' "$text"
}
# One at a time: set -e sees only the last substitution of an assignment.
base_prompt=$(text_of power_base_prompt)
exponent_prompt=$(text_of power_exponent_prompt)
radius_prompt=$(text_of cylinder_radius_prompt)
height_prompt=$(text_of cylinder_height_prompt)
area_label=$(text_of area_label)
volume_label=$(text_of volume_label)
prompts=$base_prompt$exponent_prompt
cylinder_prompts=$radius_prompt$height_prompt
areas() { printf '%s' "${cylinder_prompts}${area_label}$1${eol}${volume_label}$2"; }

if [ "$mode" = one ]; then
  check $'2\n10\n' "${prompts}2^10 = 1024" "one number a line" "$power"
  check $'2\r\n3\r\n' "$(areas 62.8 37.68)" "CR LF" "$cylinder"
  check '1000000 2' "${prompts}1e+006^2 = 1e+012" "no line end" "$power"
  check $'0.5 2 trailing text\n' "$(areas 7.85 1.57)" "text after the numbers" "$cylinder"
  # A tie to even, with zeros after its point and the next number in the same
  # eight bytes; the float above prints 8.07793e-028.
  check $'1152921573326323712.00\n-1.5\n' "${prompts}1.15292e+018^-1.5 = 8.07794e-028" "a tie" "$power"
  exit $status
fi
check $'2\n10\n1\n1\n' "${prompts}2^10 = 1024$(areas 12.56 3.14)" "one number a line" "$power" "$cylinder"
check '2 10 2 3' "${prompts}2^10 = 1024$(areas 62.8 37.68)" "one line, no line end" "$power" "$cylinder"
# A failed read takes nothing: the x is left for the next run, whose reads fail.
check $'2 x 1 1\n' "${prompts}2^0 = 1$(areas 0 0)" "a failed read" "$power" "$cylinder"
exit $status
