#!/usr/bin/env bash
# Sets up, builds and starts HX2002. Its installed folder is ~/.local/share/Corrindel, seeded
# from the build's shipped data on the first start; the first start shows the welcome window
# (its option 2 opens the sample company), later starts open the last company, else the sample.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-release -j "$(nproc)"
exec build-release/shell/HX2002 "$@"
