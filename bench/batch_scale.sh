#!/usr/bin/env bash
# batch_scale.sh [DYX] [ROUNDS]: whole `dyx render ... -o DIR` runs of a batch of 2,000 and of 250
# hard links to one half-second stereo WAV, the same settings, pinned to one core (CORE, default
# 0). The two sizes alternate in order round by round; the medians and their ratio (2,000 / 250)
# are printed, and the time to the first finished output of the large batch (the checks before
# rendering), with the machine's load average before and after. Costs in proportion to the files
# give a ratio near 8; the goal is 12 or less (checks growing with the square of the files gave
# about 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dyx=${1:-$root/build-test/app/dyx}
rounds=${2:-5}
core=${CORE:-0}
small=250
large=2000

if [ ! -x "$dyx" ]; then
    echo "batch_scale.sh: no dyx at $dyx (build the tree first)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Half a second of stereo at 48 kHz, 16-bit: a tone.
python3 - "$work/one.wav" <<'PY'
import math, struct, sys
rate, frames = 48000, 24000
data = b''.join(struct.pack('<hh', int(8000 * math.sin(0.06 * i)), int(8000 * math.sin(0.05 * i))) for i in range(frames))
header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack(
    '<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16) + b'data' + struct.pack('<I', len(data))
open(sys.argv[1], 'wb').write(header + data)
PY
mkdir "$work/links"
for ((n = 0; n < large; n++)); do ln "$work/one.wav" "$work/links/f$n.wav"; done
inputs=()
for ((n = 0; n < large; n++)); do inputs+=("$work/links/f$n.wav"); done

now() { date +%s.%N; }
run() { # run FILES: one whole batch into a fresh folder
    rm -rf "$work/out"
    taskset -c "$core" "$dyx" render "${inputs[@]:0:$1}" -o "$work/out" --jobs 1 --set Input=20 -q
}
timed() {
    local start
    start=$(now)
    "$@"
    awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }'
}
# Seconds from the start of a large batch to its first output in place.
first_output() {
    rm -rf "$work/out"
    local start
    start=$(now)
    taskset -c "$core" "$dyx" render "${inputs[@]}" -o "$work/out" --jobs 1 --set Input=20 -q &
    local pid=$!
    until [ -e "$work/out/f0.wav" ] || ! kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
    awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }'
    wait "$pid"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
small_times=()
large_times=()
first_times=()
for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then
        small_times+=("$(timed run $small)")
        large_times+=("$(timed run $large)")
    else
        large_times+=("$(timed run $large)")
        small_times+=("$(timed run $small)")
    fi
    first_times+=("$(first_output)")
    printf 'round %d: %d files %.2f s, %d files %.2f s, first output of %d after %.3f s\n' "$((r + 1))" \
        "$small" "${small_times[-1]}" "$large" "${large_times[-1]}" "$large" "${first_times[-1]}"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
s=$(median "${small_times[@]}")
l=$(median "${large_times[@]}")
f=$(median "${first_times[@]}")
printf '%d rounds on core %s: %d files median %.2f s, %d files median %.2f s, ratio %.2f; first output of %d after %.3f s\n' \
    "$rounds" "$core" "$small" "$s" "$large" "$l" "$(awk -v a="$l" -v b="$s" 'BEGIN { print a / b }')" "$large" "$f"
printf 'load average before: %s, after: %s\n' "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
