#!/usr/bin/env bash
# Sets up, builds and starts HX2002. Its installed folder is ~/.local/share/Corrindel, seeded
# from the build's shipped data on the first start; the first start shows the welcome window
# (its option 2 opens the sample company), later starts open the last company, else the sample.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build-release.sh
exec build-release/shell/HX2002 "$@"
