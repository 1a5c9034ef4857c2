#!/usr/bin/env bash
# batch.sh [DYX] [ROUNDS]: one `dyx render ... -o DIR` batch of 8 one-minute stereo files against
# the same 8 files rendered one after another by separate `dyx render IN OUT` runs, both pinned to
# the same two cores (CORES, default 0,1). The two ways alternate in order round by round; the
# medians and their ratio (batch / sequential) are printed, with the machine's load average before
# and after: other work on the same cores takes its share from both ways, and the batch's second
# thread gains only what the machine leaves free. The goal is 0.6 or less on two cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dyx=${1:-$root/build-test/app/dyx}
rounds=${2:-5}
cores=${CORES:-0,1}
files=8

if [ ! -x "$dyx" ]; then
    echo "batch.sh: no dyx at $dyx (build the tree first)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One minute of stereo at 48 kHz, 32-bit float: a swelling tone with a beat, different per file.
python3 - "$work" "$files" <<'PY'
import array, math, struct, sys
folder, files = sys.argv[1], int(sys.argv[2])
rate, frames = 48000, 48000 * 60
for n in range(files):
    samples = array.array('f', bytes(8 * frames))
    f1, f2 = 110.0 * (1 + n % 4), 165.0 + 10 * n
    for i in range(frames):
        t = i / rate
        level = 0.1 + 0.8 * (0.5 + 0.5 * math.sin(2 * math.pi * 0.5 * t))
        samples[2 * i] = level * math.sin(2 * math.pi * f1 * t)
        samples[2 * i + 1] = level * math.sin(2 * math.pi * f2 * t)
    data = samples.tobytes()
    header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack(
        '<IHHIIHH', 16, 3, 2, rate, rate * 8, 8, 32) + b'data' + struct.pack('<I', len(data))
    with open(f'{folder}/in{n}.wav', 'wb') as out:
        out.write(header + data)
PY

inputs=()
for ((n = 0; n < files; n++)); do inputs+=("$work/in$n.wav"); done
settings=(--set Input=24 --set Ratio=4:1 -q --force)

now() { date +%s.%N; }
run_batch() { taskset -c "$cores" "$dyx" render "${inputs[@]}" -o "$work/batch" --jobs 2 "${settings[@]}"; }
run_sequential() {
    mkdir -p "$work/seq"
    for ((n = 0; n < files; n++)); do
        taskset -c "$cores" "$dyx" render "${inputs[$n]}" "$work/seq/out$n.wav" "${settings[@]}"
    done
}
timed() {
    local start
    start=$(now)
    "$@"
    awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }'
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
batch_times=()
sequential_times=()
for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then
        batch_times+=("$(timed run_batch)")
        sequential_times+=("$(timed run_sequential)")
    else
        sequential_times+=("$(timed run_sequential)")
        batch_times+=("$(timed run_batch)")
    fi
    printf 'round %d: batch %.2f s, sequential %.2f s\n' "$((r + 1))" "${batch_times[-1]}" "${sequential_times[-1]}"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
b=$(median "${batch_times[@]}")
s=$(median "${sequential_times[@]}")
printf '%d files of 60 s stereo on cores %s, %d rounds: batch median %.2f s, sequential median %.2f s, ratio %.3f\n' \
    "$files" "$cores" "$rounds" "$b" "$s" "$(awk -v a="$b" -v b="$s" 'BEGIN { print a / b }')"
printf 'load average before: %s, after: %s\n' "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
