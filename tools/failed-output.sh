#!/usr/bin/env bash
# failed-output.sh DIR: prints again, at the end of a run, what each test that failed in the build
# tree's last ctest run printed (its last 200 lines), so that the end of a long log holds the
# reasons and not only the names.
set -uo pipefail
dir=$1
failed="$dir/Testing/Temporary/LastTestsFailed.log"
log="$dir/Testing/Temporary/LastTest.log"
[[ -f $failed && -f $log ]] || exit 0
while IFS=: read -r _ name; do
    [[ -n $name ]] || continue
    echo "== output of the failed test $name"
    awk -v name="$name" '
        $0 ~ /^[0-9]+\/[0-9]+ Test: / && substr($0, index($0, "Test: ") + 6) == name { inside = 1; next }
        inside && $0 == "<end of output>" { exit }
        inside { print }
    ' "$log" | tail -n 200
done <"$failed"
