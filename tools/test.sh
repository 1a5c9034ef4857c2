#!/usr/bin/env bash
# The format check, then every test, in three build trees:
#   build-test  GCC, optimised: the tool, every test, the benchmarks.
#   build-asan  clang, AddressSanitizer + UndefinedBehaviorSanitizer: the tool, every test, the
#               benchmarks and the two libFuzzer targets. One tree gives clang's warnings as errors
#               (so that a warning only clang gives cannot reach a packager's build), every test
#               under the sanitizers and the fuzz runs.
#   build-tsan  GCC, ThreadSanitizer: only the test files that hold *Threaded* tests, in one binary
#               (tests/dyx_tests; the other trees build a binary per test folder).
# Each stage prints its wall-clock and CPU time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/setup.sh test

jobs=$(nproc)
TIMEFORMAT='-- %0R s wall, %0U s user, %0S s sys'

echo "== source format (clang-format)"
time tools/format.sh --check

echo "== optimised build (GCC)"
time tools/build.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDYX_WERROR=ON -DDYX_BUILD_TESTS=ON -DDYX_BUILD_BENCH=ON
echo "== optimised tests"
time ctest --test-dir build-test --output-on-failure -j "$jobs" || { tools/failed-output.sh build-test; exit 1; }

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build (clang: tool, tests, benchmarks, fuzz targets)"
time tools/build.sh build-asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDYX_WERROR=ON \
    -DDYX_SANITIZE=address,undefined -DDYX_BUILD_FUZZ=ON -DDYX_BUILD_TESTS=ON -DDYX_BUILD_BENCH=ON
echo "== AddressSanitizer + UndefinedBehaviorSanitizer tests"
# intercept_tls_get_addr=0: clang 14's leak checker guesses the size of a dlopen'ed module's thread
# storage from the 16 bytes before it when the block lands 16 bytes past a page boundary (a header
# only glibc 2.19 wrote); under glibc 2.36 that is the allocator's own chunk header, and the check
# at exit scans a range made of it and crashes. The editor module's image decoder keeps its error
# text in thread storage, so one run in 256 heap layouts hit it. Nothing of ours lives only there.
time ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$root/tests/lsan.supp ctest --test-dir build-asan --output-on-failure -j "$jobs" ||
    { tools/failed-output.sh build-asan; exit 1; }

# The two fuzz targets at once, one core each; a fixed number of runs and a fixed seed keep them
# repeatable. New inputs go to scratch corpora; the committed seeds are only read.
fuzz() {
    local name=$1
    shift
    rm -rf "build-asan/$name-corpus" && mkdir -p "build-asan/$name-corpus"
    "build-asan/fuzz/dyx_${name}_fuzz" -seed=1 -print_final_stats=1 "$@" >"build-asan/$name-fuzz.log" 2>&1
}
run_fuzzers() {
    fuzz state -runs=200000 -max_len=512 build-asan/state-corpus fuzz/corpus &
    local state=$!
    ASAN_OPTIONS=detect_leaks=1 fuzz host -runs=3000 -max_len=2048 -len_control=0 -rss_limit_mb=2048 \
        build-asan/host-corpus fuzz/host-corpus &
    local host=$!
    local failed=0
    wait "$state" || failed=1
    wait "$host" || failed=1
    echo "-- libFuzzer over the state restore:"
    cat build-asan/state-fuzz.log
    echo "-- libFuzzer over the host binding:"
    cat build-asan/host-fuzz.log
    return "$failed"
}
echo "== libFuzzer over the state restore and over the host binding"
time run_fuzzers

echo "== ThreadSanitizer build (GCC, the threaded tests only)"
time tools/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDYX_WERROR=ON -DDYX_SANITIZE=thread \
    -DDYX_BUILD_TESTS=ON -DDYX_BUILD_BENCH=OFF -DDYX_BUILD_APP=OFF -DDYX_TESTS_THREADED_ONLY=ON
echo "== ThreadSanitizer tests"
time TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/dyx_tests --gtest_filter='*Threaded*'

echo "== all tests passed"
