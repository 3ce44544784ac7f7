#!/usr/bin/env bash
# check-page.sh lint|render PAGE NAME
#   lint:   groff finds nothing to warn about in PAGE, with every warning on.
#   render: man formats PAGE without a complaint, and the result is the
#           manual of NAME.
# Exits 77 (skipped) when the tool for the check is not installed.
set -euo pipefail
mode=$1 page=$2 name=$3
skip=77

case $mode in
lint)
  command -v groff >/dev/null || { echo "groff is not installed"; exit $skip; }
  warnings=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$warnings"
    exit 1
  fi
  ;;
render)
  command -v man >/dev/null || { echo "man is not installed"; exit $skip; }
  err=$(mktemp)
  trap 'rm -f "$err"' EXIT
  # man-db's sandbox is not allowed in some containers; it guards against
  # untrusted pages, and this one is our own.
  text=$(MAN_DISABLE_SECCOMP=1 MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"$err")
  if [ -s "$err" ]; then
    cat "$err"
    exit 1
  fi
  upper=$(tr '[:lower:]' '[:upper:]' <<<"$name")
  for want in "^$upper(1) " "^NAME\$" "^       $name - " "^SYNOPSIS\$" "^EXIT STATUS\$" "^EXAMPLES\$" \
    "PRINTF_EXPONENT_DIGITS"; do
    if ! grep -q -- "$want" <<<"$text"; then
      echo "the rendered page has no line matching '$want':"
      echo "$text"
      exit 1
    fi
  done
  ;;
*)
  echo "usage: $0 lint|render PAGE NAME" >&2
  exit 2
  ;;
esac
