#!/usr/bin/env bash
# format.sh [--check]: formats every C++ source and header of the project with clang-format and the
# project's .clang-format; --check changes nothing and fails, listing the files, when one is not
# formatted. Debian 12's clang-format 14 is the reference (tools/setup.sh installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    unformatted=()
    for f in "${files[@]}"; do
        if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
            unformatted+=("$f")
        fi
    done
    if ((${#unformatted[@]})); then
        echo "format.sh: not formatted (run tools/format.sh): ${unformatted[*]}" >&2
        exit 1
    fi
    echo "format.sh: ${#files[@]} files formatted"
else
    clang-format -i "${files[@]}"
fi
