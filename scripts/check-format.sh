#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the project's C++ files are formatted as .clang-format says.
# Fails naming each file that drifts, with the command that formats it.
#   check-format.sh [SOURCE_DIR] [CLANG_FORMAT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
clang_format=${2:-clang-format}
cd "$root"

# In a checkout: the files git tracks and the new ones it does not ignore;
# in an unpacked source tree: every C++ file outside the build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | sort -u)
else
  mapfile -t files < <(find . \( -name .git -o -name 'build*' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print |
    sed 's|^\./||' | sort)
fi
existing=()
for f in "${files[@]}"; do
  [ -f "$f" ] && existing+=("$f")
done
if [ ${#existing[@]} -eq 0 ]; then
  echo "No C++ files found under $root" >&2
  exit 1
fi

# One run for all files (a run per file takes seconds); the files come from its messages.
rc=0
output=$("$clang_format" --dry-run --Werror "${existing[@]}" 2>&1) || rc=$?
if [ "$rc" -eq 0 ]; then
  echo "${#existing[@]} files formatted as .clang-format says ($("$clang_format" --version))"
  exit 0
fi
mapfile -t drifting < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$output" | cut -d: -f1 | sort -u)
if [ ${#drifting[@]} -eq 0 ]; then
  # Not a formatting difference: clang-format itself failed.
  echo "$output" >&2
  exit 1
fi
{
  echo "Not formatted as .clang-format says ($("$clang_format" --version)):"
  printf '  %s\n' "${drifting[@]}"
  echo "Format them (in $root) with: clang-format -i ${drifting[*]}"
} >&2
exit 1
