#!/usr/bin/env bash
# shared_input.sh POWER CYLINDER
# Two runs share one open file as standard input, as `{ power; cylinder; } <
# file` does: each must take exactly its own two numbers, leaving the file's
# offset right behind the last byte it read, so that the second run starts
# there. CALCULATORS_POWER, CALCULATORS_CYLINDER and CALCULATORS_RUNNER choose
# other builds and an emulator, as for the end-to-end tests;
# CALCULATORS_LINE_END=crlf expects CR LF line ends.
set -euo pipefail
power=${CALCULATORS_POWER:-$1}
cylinder=${CALCULATORS_CYLINDER:-$2}
read -r -a runner <<<"${CALCULATORS_RUNNER:-}"
eol=$'\n'
[ "${CALCULATORS_LINE_END:-}" = crlf ] && eol=$'\r\n'

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
check() {  # INPUT WANT WHAT
  printf '%s' "$1" >"$tmp/in"
  local got
  got=$({ timeout 60 "${runner[@]}" "$power"; timeout 60 "${runner[@]}" "$cylinder"; } <"$tmp/in" 2>"$tmp/err")
  if [ "$got" != "$2" ] || [ -s "$tmp/err" ]; then
    printf 'FAIL %s: input %q\n  got  %q\n  want %q\n  standard error %q\n' "$3" "$1" "$got" "$2" "$(cat "$tmp/err")"
    status=1
  fi
}
prompts="Podaj podstawe: Podaj wykladnik: "
cylinder_prompts="Podaj promien podstawy walca: Podaj wysokosc walca: "
check $'2\n10\n1\n1\n' "${prompts}2^10 = 1024${cylinder_prompts}Pole walca jest rowne: 12.56${eol}Objetosc walca jest rowna: 3.14" \
  "one number a line"
check '2 10 2 3' "${prompts}2^10 = 1024${cylinder_prompts}Pole walca jest rowne: 62.8${eol}Objetosc walca jest rowna: 37.68" \
  "one line, no line end"
# A failed read takes nothing: the x is left for the next run, whose reads fail.
check $'2 x 1 1\n' "${prompts}2^0 = 1${cylinder_prompts}Pole walca jest rowne: 0${eol}Objetosc walca jest rowna: 0" \
  "a failed read"
exit $status
