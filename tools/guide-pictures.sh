#!/usr/bin/env bash
# guide-pictures.sh [DYX]: draws the user guide's pictures of the panel and of DYX's curves into
# doc/images/ with the dyx tool of a build (default: build/app/dyx). Run it by hand when the panel's
# look, the curves' drawing or a default changes, look at every picture, and commit them. The
# screenshots of the hosts in doc/images/hosts/ come from the hosts themselves, not from here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dyx=${1:-$root/build/app/dyx}
images=$root/doc/images
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$images"

# The panel, once as it looks at work and once per group of controls, each control highlighted in
# the colour the guide names (0 red, 1 blue, 2 green, 3 yellow).
"$dyx" snapshot "$images/panel.png" --force --quiet --set Input=24 --meter 0.55
"$dyx" snapshot "$images/controls-gain.png" --force --quiet \
    --highlight Input=0 --highlight Output=1 --highlight Ratio=2 --highlight Mix=3
"$dyx" snapshot "$images/controls-timing.png" --force --quiet --highlight Attack=0 --highlight Release=1
"$dyx" snapshot "$images/controls-sidechain.png" --force --quiet --highlight "Highpass Filter=0" \
    --highlight "Mid Freq=1" --highlight "Mid Gain=2" --highlight "High Frequency=3"
"$dyx" snapshot "$images/controls-switches.png" --force --quiet --highlight Interstage=0 \
    --highlight Sidechain=1 --highlight Bypass=2 --highlight Oversampling=3

# curve NAME PICTURE SETTINGS...: one of `dyx curves`' pictures at these settings, as NAME.png.
# A first setting "preset:NAME" starts from that factory preset.
curve() {
    local name=$1 picture=$2
    shift 2
    local args=()
    for setting in "$@"; do
        case $setting in
        preset:*) args+=(--preset "${setting#preset:}") ;;
        *) args+=(--set "$setting") ;;
        esac
    done
    rm -rf "${scratch:?}/$name"
    "$dyx" curves "$scratch/$name" --quiet "${args[@]}"
    cp "$scratch/$name/$picture.png" "$images/$name.png"
}

curve transfer-ratio transfer Input=24 Ratio=4:1
curve transfer-input-12 transfer Input=12 Ratio=4:1
curve transfer-input-30 transfer Input=30 Ratio=4:1
curve transfer-mix-100 transfer Input=30 Ratio=8:1 Mix=100
curve transfer-mix-40 transfer Input=30 Ratio=8:1 Mix=40 Output=6
curve transfer-interstage-off transfer Input=24 Ratio=4:1 Interstage=Off
curve transfer-interstage-on transfer Input=24 Ratio=4:1 Interstage=On
curve sidechain-interstage sidechain Input=24 Interstage=On
curve burst-attack-fast burst Input=24 Attack=0.1
curve burst-attack-slow burst Input=24 Attack=2
curve burst-release-fast burst Input=24 Release=27
curve burst-release-slow burst Input=24 Release=572
curve sidechain-hpf-low sidechain Input=24 "Highpass Filter=20"
curve sidechain-hpf-high sidechain Input=24 "Highpass Filter=400"
curve sidechain-mid-boost sidechain Input=24 "Mid Freq=2000" "Mid Gain=6"
curve sidechain-mid-cut sidechain Input=24 "Mid Freq=2000" "Mid Gain=-6"
curve sidechain-hf-flat sidechain Input=24 "High Frequency=0"
curve sidechain-hf-boost sidechain Input=24 "High Frequency=-10"
curve preset-de-esser-sidechain sidechain "preset:De-Esser"
curve preset-parallel-smash-transfer transfer "preset:Parallel Smash"
echo "guide-pictures: wrote $(find "$images" -maxdepth 1 -name '*.png' | wc -l) pictures into $images"
