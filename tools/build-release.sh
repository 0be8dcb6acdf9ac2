#!/usr/bin/env bash
# Builds the optimized tree (Release, -O3) in build-release/: the program README's run command
# starts, and the build the tests run in a second time, as GCC warns and code runs differently
# there than in the sanitizer build. Arguments go to the configure step (e.g. a compiler
# launcher); JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build-release -j "${JOBS:-$(nproc)}"
