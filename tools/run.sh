#!/usr/bin/env bash
# Sets up and builds everything. The main program does not exist yet: this builds the engine
# and its tests so that the tree is ready to run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-release -j "$(nproc)"
echo "HX2002 is not built yet: the engine, its tests and benchmarks are built in build-release/."
