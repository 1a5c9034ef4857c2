#!/usr/bin/env bash
# setup.sh [build|test]: installs the Debian packages a job needs; does nothing when they are all
# present. `build` is what building the tool, the LV2 bundle and the demo need (tools/main.sh);
# `test`, the default, adds what the tests, the sanitizer trees and the benchmarks need (tools/test.sh).
set -euo pipefail

build_packages=(
    build-essential cmake ninja-build pkg-config
    libcli11-dev nlohmann-json3-dev libsndfile1-dev libcairo2-dev libfreetype-dev libx11-dev libstb-dev
    fonts-dejavu-core lv2-dev
)
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    python3 groff-base man-db sox ffmpeg strace
    liblilv-dev lilv-utils lv2file sordi jalv jackd2
    ardour
    xvfb xdotool x11-apps x11-utils imagemagick
)

case "${1:-test}" in
build) packages=("${build_packages[@]}") ;;
test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: setup.sh [build|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
