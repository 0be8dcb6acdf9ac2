#!/bin/sh
# Runs month_end_bench under strace and adds to its table the syncs (fdatasync and fsync) of
# each step, counted between the step's marks. Arguments after the program go to it.
#   bench/month_end.sh build-release/bench/month_end_bench [--clients 1000]
set -e
bench=$1
shift
trace=$(mktemp)
figures=$(mktemp)
trap 'rm -f "$trace" "$figures"' EXIT
uptime
strace -f -qq --seccomp-bpf -e trace=fdatasync,fsync,access -o "$trace" "$bench" "$@" >"$figures"
awk -v trace="$trace" '
  BEGIN {
    while ((getline line < trace) > 0) {
      if (match(line, /corrindel-month-end\/[^"]*\/(on|off)"/)) {
        mark = substr(line, RSTART + 20, RLENGTH - 21)
        step = mark; sub(/\/(on|off)$/, "", step)
        on = mark ~ /\/on$/ ? step : ""
      } else if (on != "" && line ~ /(fdatasync|fsync)\(/) {
        syncs[on]++
      }
    }
  }
  /^\| step \|/ { print $0 " syncs |"; next }
  /^\|---/ { print $0 "---|"; next }
  /^\| / {
    split($0, cells, "|"); step = cells[2]; gsub(/^ +| +$/, "", step)
    if (step == "month end") { print $0 " " total " |"; next }
    n = syncs[step] + 0; if (step !~ /^SQLite/) total += n
    print $0 " " n " |"; next
  }
  { print }' "$figures"
uptime
