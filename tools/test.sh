#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test with
# ctest and the load test at 16 processes for 30 seconds; builds the optimized tree that
# README's run command builds (tools/build-release.sh) and runs every test there again, the
# window tests once more in a temporary folder whose name holds a blank and letters beyond
# ASCII, 100 crash rounds through the company layer and 12 kill points of each billing
# operation; then runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORRINDEL_SANITIZE=ON
cmake --build build-test -j "$jobs"
# The printer tests print through a CUPS queue; where CUPS cannot run they say they skipped.
tools/start-cups.sh >/dev/null 2>&1 || echo "CUPS cannot run here: the printer tests will skip"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
(cd build-test && ctest --output-on-failure -j "$jobs")
# The load test once more under a heavier load than ctest's short run.
CORRINDEL_LOAD_PROCESSES=16 CORRINDEL_LOAD_SECONDS=30 build-test/tests/integration_tests --gtest_filter='LoadTest.*'

# The optimized build: GCC warns at -O2 and -O3 where the sanitizer build does not, and tests
# meet other timings there. It is the build README's run command makes, so that one is
# checked too.
JOBS="$jobs" tools/build-release.sh
(cd build-release && ctest --output-on-failure -j "$jobs")
# The windows meet file names as users have them: a company or home folder such as "Société".
odd_tmp="$PWD/build-release/tmp Société ü €"
mkdir -p "$odd_tmp"
(cd build-release && TMPDIR="$odd_tmp" ctest --output-on-failure -j "$jobs" -L windows)
# The crash rounds through the company layer at full length: 100 rounds of writers killed at
# random, each followed by a user who must find every table whole; and each billing operation
# killed, or refused a write, at 12 points over its writes.
CORRINDEL_CRASH_ROUNDS=100 build-release/company/company_tests --gtest_filter='CrashRecoveryTest.*'
(cd build-release && CORRINDEL_CRASH_ROUNDS=12 ctest --output-on-failure -j "$jobs" -R 'BillingCrashTest\.(Killed|AWrite)')

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCORRINDEL_SANITIZE=ON -DCORRINDEL_FUZZ=ON
cmake --build build-fuzz -j "$jobs" --target fuzzers
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus" "fuzz/seeds/$name"
  echo "fuzzing $name"
  "$target" -max_total_time="${FUZZ_SECONDS:-20}" -rss_limit_mb=2048 "$corpus" "fuzz/seeds/$name" 2>&1 | tail -2
done
