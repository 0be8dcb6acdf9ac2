#!/bin/sh
# System calls per item of one work of engine_vs_sqlite, by strace: only the calls between
# the work's marks (its counted part: no setup, no checks), split by call.
#   bench/engine_syscalls.sh build-rel/bench/engine_vs_sqlite 'find_client/ours/100000'
set -e
bench=$1
work=$2
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
strace -f -qq -o "$trace" "$bench" --benchmark_filter="^$work(/|\$)" >/dev/null 2>&1
awk -v work="$work" '
  /corrindel-bench-mark\/on"/ { on = 1; next }
  /corrindel-bench-mark\/off"/ { on = 0; next }
  /corrindel-bench-mark\/done\// { match($0, /done\/[0-9]+/); items += substr($0, RSTART + 5, RLENGTH - 5); next }
  on && $2 ~ /^[a-z_0-9]+\(/ { name = $2; sub(/\(.*/, "", name); calls[name]++; total++ }
  END {
    if (items == 0) { print work ": no items"; exit 1 }
    printf "%s: %.3f calls per item (%d calls, %d items)", work, total / items, total, items
    for (name in calls) if (calls[name] / items >= 0.0005) printf ", %s %.3f", name, calls[name] / items
    printf "\n"
  }' "$trace"
