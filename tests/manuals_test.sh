#!/usr/bin/env bash
# The manual pages: groff formats them without a warning, and each names
# every option that its program's --help shows.
#   manuals_test.sh MANUAL-FOLDER KAVELIN KAVELIN-RENDER
set -euo pipefail
folder="$1"
failed=0
check() { # page program
  local page="$folder/$1.1" warnings option
  warnings="$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)"
  if [ -n "$warnings" ]; then
    echo "$page: groff warns: $warnings"
    failed=1
  fi
  for option in $("$2" --help | grep -o -E -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
    # Options are written \-\- in the page.
    if ! grep -q -F -- "${option//-/\\-}" "$page"; then
      echo "$page: $option of $1 --help is not described"
      failed=1
    fi
  done
}
check kavelin "$2"
check kavelin-render "$3"
if [ "$failed" = 0 ]; then
  echo "manuals: both pages format cleanly and name every option"
fi
exit "$failed"
