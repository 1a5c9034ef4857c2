#!/usr/bin/env bash
# Every test: the optimised build, then AddressSanitizer + UndefinedBehaviorSanitizer,
# then the threaded tests under ThreadSanitizer, then the fuzz targets for a fixed number of runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/setup.sh

jobs=$(nproc)

echo "== optimised build"
tools/build.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDYX_WERROR=ON -DDYX_BUILD_BENCH=ON
ctest --test-dir build-test --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
tools/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDYX_WERROR=ON -DDYX_SANITIZE=address,undefined -DDYX_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=suppressions=$root/tests/lsan.supp \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== ThreadSanitizer (threaded tests)"
tools/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDYX_WERROR=ON -DDYX_SANITIZE=thread -DDYX_BUILD_BENCH=OFF -DDYX_BUILD_APP=OFF
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/dyx_tests --gtest_filter='*Threaded*'

echo "== libFuzzer over the state restore (clang, AddressSanitizer + UndefinedBehaviorSanitizer)"
# This tree also compiles the tool and every test with clang and -Werror (they run in the trees above),
# so that a warning only clang gives cannot reach a packager's build.
tools/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDYX_WERROR=ON \
    -DDYX_SANITIZE=address,undefined -DDYX_BUILD_FUZZ=ON -DDYX_BUILD_TESTS=ON -DDYX_BUILD_BENCH=ON -DDYX_BUILD_APP=ON
# New inputs go to a scratch corpus; the committed seeds are only read. A fixed seed keeps runs repeatable.
rm -rf build-fuzz/corpus && mkdir -p build-fuzz/corpus
build-fuzz/fuzz/dyx_state_fuzz -runs=200000 -seed=1 -max_len=512 -print_final_stats=1 \
    build-fuzz/corpus fuzz/corpus

echo "== libFuzzer over the host binding (clang, AddressSanitizer + UndefinedBehaviorSanitizer)"
rm -rf build-fuzz/host-corpus && mkdir -p build-fuzz/host-corpus
ASAN_OPTIONS=detect_leaks=1 build-fuzz/fuzz/dyx_host_fuzz -runs=3000 -seed=1 -max_len=2048 -len_control=0 \
    -rss_limit_mb=2048 -print_final_stats=1 build-fuzz/host-corpus fuzz/host-corpus

echo "== all tests passed"
