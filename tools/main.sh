#!/usr/bin/env bash
# The main job: set up, build the optimised tree (tool and LV2 bundle, no tests) and run the dyx demo
# (writes ./dyx-demo/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh" build
"$root/tools/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDYX_WERROR=ON -DDYX_BUILD_TESTS=OFF -DDYX_BUILD_BENCH=OFF
"$root/build/app/dyx" demo
