#!/usr/bin/env bash
# compare.sh [HARNESS] [ROUNDS]: DYX in its three modes and the peer compressors, timed by the same
# harness with the same signal, at blocks of 512 and of 64 frames, interleaved round by round on one
# pinned core. Prints, per block length, the median ns per stereo frame of every variant and its
# ratio to LSP Compressor Stereo measured in the same run, with the machine's load before and after.
#
# DYX is loaded as the LV2 plug-in from the bundle in DYX_BUNDLE_DIR (default: the harness's build
# tree, which holds dyx.lv2), or, when no bundle is there, driven in-process through its block
# entry (the same calls the bundle makes). BEFORE_BUNDLE_DIR=DIR adds DYX's three modes from a
# second bundle (another build, e.g. from before a change) to the same run. CORE picks the core
# (default 1); BLOCKS the block lengths (default "512 64"); HARNESS_OPTS adds harness options.
# The peers come from Debian's packages, installed here when missing: lsp-plugins-lv2,
# x42-plugins, calf-plugins, zam-plugins, and Ardour's own plug-ins (ardour-lv2-plugins, which
# the ardour package brings along) for its ACE Compressor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
harness=${1:-$root/build-test/bench/dyx_lv2_bench}
rounds=${2:-7}
core=${CORE:-1}
read -r -a blocks <<<"${BLOCKS:-512 64}"
dyx_uri=http://quenrith.com/lv2/dyx#stereo
bundle_dir=${DYX_BUNDLE_DIR:-$(cd "$(dirname "$harness")/.." && pwd)}
system_lv2=${LV2_PATH:-$HOME/.lv2:/usr/local/lib/lv2:/usr/lib/lv2}

if [ ! -x "$harness" ]; then
    echo "compare.sh: no harness at $harness (build the bench tree first)" >&2
    exit 1
fi

peers=(lsp-plugins-lv2 x42-plugins calf-plugins zam-plugins ardour-lv2-plugins)
missing=()
for p in "${peers[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    echo "compare.sh: installing ${missing[*]}" >&2
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# name | LV2_PATH | harness arguments. Peers at threshold -20 dB, 4:1, attack 10 ms, release
# 100 ms where they have them; DYX at Input 20 (threshold -20 dB), 4:1.
variants=("LSP Compressor Stereo|$system_lv2|http://lsp-plug.in/plugins/lv2/compressor_stereo al=0.1 cr=4 at=10 rt=100")
# Each DYX bundle is reached through a directory of its own holding only a link to it, so that two
# builds of the same URI never meet in one search path (and lilv scans nothing else there).
links=$(mktemp -d)
trap 'rm -rf "$links"' EXIT
add_dyx() { # label suffix, bundle directory
    if [ -f "$2/dyx.lv2/manifest.ttl" ]; then
        local dir
        dir=$(mktemp -d -p "$links")
        ln -s "$(cd "$2/dyx.lv2" && pwd)" "$dir/dyx.lv2"
        local path="$dir:$system_lv2" base="$dyx_uri input=20 ratio=1"
        variants+=("DYX base$1|$path|$base"
            "DYX oversampled$1|$path|$base oversampling=1"
            "DYX oversampled + Interstage + ext. SC$1|$path|$base oversampling=1 interstage=1 sidechain=1")
        how+="LV2 bundle $2/dyx.lv2$1; "
    else
        local base="inprocess:dyx Input=20 Ratio=1"
        variants+=("DYX base$1|$system_lv2|$base"
            "DYX oversampled$1|$system_lv2|$base Oversampling=1"
            "DYX oversampled + Interstage + ext. SC$1|$system_lv2|$base Oversampling=1 Interstage=1 Sidechain=1")
        how+="in-process block entry$1 (no bundle in $2); "
    fi
}
how=""
add_dyx "" "$bundle_dir"
if [ -n "${BEFORE_BUNDLE_DIR:-}" ]; then
    add_dyx " (before)" "$BEFORE_BUNDLE_DIR"
fi
variants+=(
    "x42 darc stereo|$system_lv2|http://gareus.org/oss/lv2/darc#stereo threshold=-20 Ratio=0.75 attack=0.01 release=0.1"
    "Ardour ACE Compressor stereo|$system_lv2|urn:ardour:a-comp#stereo thr=-20 rat=4 att=10 rel=100"
    "Calf Compressor|$system_lv2|http://calf.sourceforge.net/plugins/Compressor threshold=0.1 ratio=4 attack=10 release=100"
    "ZamCompX2|$system_lv2|urn:zamaudio:ZamCompX2 thr=-20 rat=4 att=10 rel=100"
)

load_before=$(uptime)
declare -A samples
for ((r = 1; r <= rounds; ++r)); do
    for block in "${blocks[@]}"; do
        for v in "${variants[@]}"; do
            IFS='|' read -r name path args <<<"$v"
            # shellcheck disable=SC2086
            ns=$(LV2_PATH=$path taskset -c "$core" "$harness" --rate 48000 --block "$block" --seconds 3 \
                --warmup 1 --repeats 3 ${HARNESS_OPTS:-} $args | awk '{print $NF}')
            samples[$block|$name]+="$ns "
        done
    done
done
load_after=$(uptime)

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
echo "DYX through: $how$rounds rounds on core $core, 48 kHz, 3-second passes"
echo "load before: $load_before"
echo "load after:  $load_after"
for block in "${blocks[@]}"; do
    lsp=$(echo "${samples[$block|LSP Compressor Stereo]}" | median)
    echo
    echo "block $block:"
    printf '| %-47s | %12s | %7s |\n' "plug-in" "ns per frame" "× LSP"
    printf '|%s|%s|%s|\n' "-------------------------------------------------" "-------------:" "--------:"
    for v in "${variants[@]}"; do
        IFS='|' read -r name _ _ <<<"$v"
        m=$(echo "${samples[$block|$name]}" | median)
        printf '| %-47s | %12.1f | %7.2f |\n' "$name" "$m" "$(awk -v a="$m" -v b="$lsp" 'BEGIN {print a / b}')"
    done
done
