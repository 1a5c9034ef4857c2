#!/usr/bin/env bash
# Installs the Debian packages DYX builds with; does nothing when they are all present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libcli11-dev nlohmann-json3-dev libsndfile1-dev libcairo2-dev fonts-dejavu-core
    clang libclang-rt-14-dev clang-format
    python3 groff-base man-db
    lv2-dev liblilv-dev lilv-utils sordi jalv jackd2
    ardour
    libstb-dev libfreetype-dev
    libx11-dev xvfb xdotool x11-apps x11-utils imagemagick
    sox ffmpeg strace
)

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
