#!/usr/bin/env bash
# The project's checks (CI runs `tools/test.sh`; `tools/test.sh --deep` is the full local run).
#
# build-test/ (clang, AddressSanitizer and UndefinedBehaviorSanitizer, and libFuzzer's coverage,
# so that one tree serves the tests and the fuzz targets): every test with ctest, scratch
# folders in memory where there is room, the load test at 16 processes for 30 seconds, and each
# fuzz target for FUZZ_SECONDS (20, deep 300).
#
# build-release/ (the optimized tree README's run command builds, tools/build-release.sh: GCC
# warns at -O3 where the other tree does not, and tests meet other timings there): every test
# again, the window tests with TMPDIR in a folder whose name holds a dot, a blank and letters
# beyond ASCII, and each billing operation killed, or refused a write, at 12 points over its
# writes. Deep adds 100 crash rounds through the company layer.
#
# Each step prints its wall and CPU time.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1-}" in
  "") deep=false fuzz_seconds=20 ;;
  --deep) deep=true fuzz_seconds=300 ;;
  *) echo "usage: tools/test.sh [--deep]" >&2; exit 2 ;;
esac
export FUZZ_SECONDS="${FUZZ_SECONDS:-$fuzz_seconds}"
jobs=$(nproc)

step() {  # step <name> <command...>
  local TIMEFORMAT="== $1: %0R s wall, %0U s user, %0S s system"
  echo "== $1"
  shift
  time "$@"
}

# Runs one fuzz target on its corpus and the committed seeds; prints its log's end.
fuzz_target() {
  local name corpus log
  name=$(basename "$1")
  corpus="build-test/corpus/$name"
  log="$corpus.log"
  mkdir -p "$corpus" "fuzz/seeds/$name"
  if "$1" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 "$corpus" "fuzz/seeds/$name" >"$log" 2>&1; then
    echo "fuzzed $name: $(tail -1 "$log")"
  else
    echo "fuzz target $name failed:"
    tail -40 "$log"
    return 1
  fi
}
export -f fuzz_target
fuzz_all() {
  find build-test/fuzz -maxdepth 1 -name 'fuzz_*' -type f -executable -print0 | sort -z |
    xargs -0 -n 1 -P "$jobs" bash -c 'fuzz_target "$1"' _
}

step setup tools/setup.sh
# At -O1 with line tables only, the sanitizers' reports keep their files and lines and the tree
# compiles in far less time than at -O2 with full debug information. The benchmarks build in
# the optimized tree only.
step "sanitizer configure" cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DCMAKE_CXX_COMPILER=clang++ \
  -DCORRINDEL_SANITIZE=ON -DCORRINDEL_FUZZ=ON -DCORRINDEL_BENCH=OFF
step "sanitizer build" cmake --build build-test -j "$jobs"
# The printer tests print through a CUPS queue; where CUPS cannot run they say they skipped.
tools/start-cups.sh >/dev/null 2>&1 || echo "CUPS cannot run here: the printer tests will skip"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
# The sanitizer tests keep their scratch folders in memory (/dev/shm) where it has 2 GB free:
# there each test's writes cost a third less time. The optimized tree's tests stay on disk.
sanitizer_tmp="${TMPDIR:-/tmp}"
if [ "$(df --output=avail -k /dev/shm 2>/dev/null | tail -1)" -ge 2097152 ] 2>/dev/null &&
   memory_tmp=$(mktemp -d /dev/shm/corrindel-tests.XXXXXX 2>/dev/null); then
  chmod 1777 "$memory_tmp"  # as /tmp is: the tests that start the program as another user reach it
  sanitizer_tmp="$memory_tmp"
  trap 'rm -rf "$memory_tmp"' EXIT
fi
step "sanitizer tests in $sanitizer_tmp" env TMPDIR="$sanitizer_tmp" \
  ctest --test-dir build-test --output-on-failure -j "$jobs"
# The load test once more under a heavier load than ctest's short run.
step "load test" env TMPDIR="$sanitizer_tmp" CORRINDEL_LOAD_PROCESSES=16 CORRINDEL_LOAD_SECONDS=30 \
  build-test/tests/integration_tests --gtest_filter='LoadTest.*'
step "fuzz targets ($FUZZ_SECONDS s each)" fuzz_all

step "release build" env JOBS="$jobs" tools/build-release.sh
billing_kill_tests='BillingCrashTest\.(Killed|AWrite)'
step "release tests" ctest --test-dir build-release --output-on-failure -j "$jobs" -LE windows -E "$billing_kill_tests"
# The windows meet file names as users have them: a company or home folder such as "Société".
odd_tmp="$PWD/build-release/tmp.Société ü €"
mkdir -p "$odd_tmp"
step "release window tests in \"$odd_tmp\"" env TMPDIR="$odd_tmp" \
  ctest --test-dir build-release --output-on-failure -j "$jobs" -L windows
step "release billing kill points (12)" env CORRINDEL_CRASH_ROUNDS=12 \
  ctest --test-dir build-release --output-on-failure -j "$jobs" -R "$billing_kill_tests"
if $deep; then
  # Writers killed at random, each round followed by a user who must find every table whole.
  step "release crash rounds (100)" env CORRINDEL_CRASH_ROUNDS=100 \
    build-release/company/company_tests --gtest_filter='CrashRecoveryTest.*'
fi
