#!/usr/bin/env bash
# format.sh [--check]: formats every C++ source and header of the project with clang-format and the
# project's .clang-format; --check changes nothing and fails, listing the files, when one is not
# formatted. Debian 12's clang-format 14 is the reference (tools/setup.sh installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    # One run over every file; each file that would change is named in its warnings.
    if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
        unformatted=$(printf '%s\n' "$report" | grep -o '^[^:[:space:]]*\.\(cpp\|h\):' | tr -d : | sort -u | tr '\n' ' ')
        echo "format.sh: not formatted (run tools/format.sh): ${unformatted:-$report}" >&2
        exit 1
    fi
    echo "format.sh: ${#files[@]} files formatted"
else
    clang-format -i "${files[@]}"
fi
