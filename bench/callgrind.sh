#!/usr/bin/env bash
# callgrind.sh [HARNESS] [BUNDLE_BUILD_DIR]: instructions per stereo frame of DYX's LV2 run(), per
# mode and block length, counted by valgrind's callgrind. Unlike a time, the count is the same
# whatever else the machine does, so it shows what a change saves on a busy machine too.
#
# The harness (dyx_lv2_bench) runs the DYX bundle in BUNDLE_BUILD_DIR/dyx.lv2 (default: the
# harness's build tree) on its gated tone and noise signal; only the instructions inside the
# plug-in's run() are counted, divided by the frames it processed. valgrind cannot run AVX-512,
# so the chain runs its base instruction-set build and the half-band sums their AVX2 build: what
# a processor without AVX-512 runs. Installs valgrind when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
harness=${1:-$root/build-test/bench/dyx_lv2_bench}
bundle_dir=${2:-$(cd "$(dirname "$harness")/.." && pwd)}
rate=48000
seconds=2
passes=2 # one warm-up pass and one measured; callgrind counts both
dyx_uri=http://quenrith.com/lv2/dyx#stereo

if [ ! -x "$harness" ]; then
    echo "callgrind.sh: no harness at $harness (build the bench tree first)" >&2
    exit 1
fi
if [ ! -f "$bundle_dir/dyx.lv2/manifest.ttl" ]; then
    echo "callgrind.sh: no DYX bundle at $bundle_dir/dyx.lv2" >&2
    exit 1
fi
if ! command -v valgrind >/dev/null; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq valgrind
fi

# The bundle alone on the search path, so that no other build of the same URI is found.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lv2"
ln -s "$(cd "$bundle_dir/dyx.lv2" && pwd)" "$work/lv2/dyx.lv2"

modes=("base|input=20 ratio=1"
    "oversampled|input=20 ratio=1 oversampling=1"
    "oversampled + Interstage + ext. side-chain|input=20 ratio=1 oversampling=1 interstage=1 sidechain=1")
echo "DYX bundle $bundle_dir/dyx.lv2; ${seconds} s at $rate Hz, $passes passes"
printf '| %-42s | %9s | %8s |\n' "mode" "block 512" "block 64"
printf "|%s|%s|%s|\n" "--------------------------------------------" "----------:" "---------:"
for m in "${modes[@]}"; do
    IFS='|' read -r name controls <<<"$m"
    counts=()
    for block in 512 64; do
        frames=$((seconds * rate / block * block))
        # shellcheck disable=SC2086
        LV2_PATH=$work/lv2 valgrind --tool=callgrind --callgrind-out-file="$work/out" \
            --toggle-collect='dyx::LV2Instance::Run(*' "$harness" --rate "$rate" --block "$block" \
            --seconds "$seconds" --warmup 1 --repeats 1 "$dyx_uri" $controls >/dev/null 2>"$work/log"
        total=$(sed -n 's/^summary: *//p' "$work/out")
        counts+=("$(awk -v t="$total" -v f="$frames" -v p="$passes" 'BEGIN {printf "%.1f", t / (f * p)}')")
    done
    printf '| %-42s | %9s | %8s |\n' "$name" "${counts[0]}" "${counts[1]}"
done
