#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the house format (.clang-format),
# and lists the files with the command that formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format is not installed (Debian: apt-get install clang-format)" >&2
  exit 1
fi
bad=()
while IFS= read -r file; do
  if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then bad+=("$file"); fi
done < <(git ls-files '*.cpp' '*.h')
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: ${#bad[@]} file(s) differ from .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "format them with: $format -i ${bad[*]}" >&2
  exit 1
fi
echo "check-format: every tracked C++ file is formatted"
