#!/usr/bin/env bash
# compare.sh [HARNESS] [ROUNDS]: DYX in its three modes and the peer compressors, timed by the same
# harness with the same signal and block size, interleaved round by round on one pinned core.
# Prints the median ns per stereo frame of every variant and its ratio to LSP Compressor Stereo.
#
# DYX is loaded as the LV2 plug-in DYX_URI when lilv knows it, otherwise driven in-process
# through its block entry (the same calls a binding makes). Extra harness options (for instance
# --block 64) can be passed in HARNESS_OPTS. CORE picks the core (default 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
harness=${1:-$root/build-test/bench/dyx_lv2_bench}
rounds=${2:-7}
core=${CORE:-1}
opts=(--rate 48000 --block 512 --seconds 4 --warmup 1 --repeats 3 ${HARNESS_OPTS:-})
dyx_uri=${DYX_URI:-urn:dyx:stereo}

if [ ! -x "$harness" ]; then
    echo "compare.sh: no harness at $harness (build the bench tree first)" >&2
    exit 1
fi

if lv2ls 2>/dev/null | grep -qx "$dyx_uri"; then
    # The bundle's control symbols are the parameter names in lower case, without spaces.
    dyx=("$dyx_uri" input=20 ratio=1)
    dyx_os=(oversampling=1)
    dyx_sc=(interstage=1 sidechain=1)
    how="LV2 bundle $dyx_uri"
else
    dyx=(inprocess:dyx Input=20 Ratio=1)
    dyx_os=(Oversampling=1)
    dyx_sc=(Interstage=1 Sidechain=1)
    how="in-process block entry (no DYX bundle installed)"
fi

# name | harness arguments. Peers at threshold -20 dB, 4:1, attack 10 ms, release 100 ms where they have them.
variants=(
    "LSP Compressor Stereo|http://lsp-plug.in/plugins/lv2/compressor_stereo al=0.1 cr=4 at=10 rt=100"
    "DYX base|${dyx[*]}"
    "DYX oversampled|${dyx[*]} ${dyx_os[*]}"
    "DYX Interstage + ext. side-chain|${dyx[*]} ${dyx_sc[*]}"
    "x42 darc stereo|http://gareus.org/oss/lv2/darc#stereo threshold=-20 Ratio=0.75 attack=0.01 release=0.1"
    "Calf Compressor|http://calf.sourceforge.net/plugins/Compressor threshold=0.1 ratio=4 attack=10 release=100"
    "ZamCompX2|urn:zamaudio:ZamCompX2 thr=-20 rat=4 att=10 rel=100"
)
# Further harnesses to put beside DYX in the same run, e.g. a build from before a change:
# EXTRA="label|/path/to/dyx_lv2_bench" (one entry; its DYX variants are run in-process).
if [ -n "${EXTRA:-}" ]; then
    extra_label=${EXTRA%%|*}
    extra_harness=${EXTRA#*|}
    variants+=(
        "DYX base ($extra_label)|@inprocess:dyx Input=20 Ratio=1"
        "DYX oversampled ($extra_label)|@inprocess:dyx Input=20 Ratio=1 Oversampling=1"
        "DYX Interstage + ext. side-chain ($extra_label)|@inprocess:dyx Input=20 Ratio=1 Interstage=1 Sidechain=1"
    )
fi

declare -A samples
for ((r = 1; r <= rounds; ++r)); do
    for v in "${variants[@]}"; do
        name=${v%%|*}
        args=${v#*|}
        exe=$harness
        if [ "${args:0:1}" = "@" ]; then
            exe=$extra_harness
            args=${args:1}
        fi
        # shellcheck disable=SC2086
        ns=$(taskset -c "$core" "$exe" "${opts[@]}" $args | awk '{print $NF}')
        samples[$name]+="$ns "
    done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
lsp=$(echo "${samples[LSP Compressor Stereo]}" | median)
echo "DYX through: $how; $rounds rounds, core $core, ${opts[*]}"
printf '| %-44s | %12s | %9s |\n' "plug-in" "ns per frame" "× LSP"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "$(printf -- '-%.0s' {1..14})" "$(printf -- '-%.0s' {1..11})"
for v in "${variants[@]}"; do
    name=${v%%|*}
    m=$(echo "${samples[$name]}" | median)
    printf '| %-44s | %12.1f | %9.2f |\n' "$name" "$m" "$(awk -v a="$m" -v b="$lsp" 'BEGIN {print a / b}')"
done
