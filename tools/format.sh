#!/bin/sh
# Formats every C++ source with the project's .clang-format; --check only
# reports files that differ.
set -eu
cd "$(dirname "$0")/.."
FORMAT=$(command -v clang-format || command -v clang-format-14)
FILES=$(git ls-files --cached --others --exclude-standard '*.h' '*.cpp' '*.h.in')
if [ "${1:-}" = "--check" ]; then
  # shellcheck disable=SC2086
  $FORMAT --dry-run --Werror $FILES
  echo "Formatting is clean."
else
  # shellcheck disable=SC2086
  $FORMAT -i $FILES
fi
