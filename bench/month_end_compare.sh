#!/bin/sh
# Runs the month end with two builds of month_end_bench (say main's and a branch's) side by
# side, each on its own copy of the same large company, and compares what they leave byte for
# byte: the company's Invoice, ArchiveH, ArchiveD and Slip tables (with their memo files) and
# the installed folder's glentry.txt and TimeCloc.txt. Arguments after the two programs go to
# both (e.g. --clients 1000, --no-sqlite); each run's figures and syncs print as
# bench/month_end.sh shows them (the two runs load the machine together: read CPU times and
# syncs). Exits 1 when a file differs.
#   bench/month_end_compare.sh base/build-release/bench/month_end_bench \
#       build-release/bench/month_end_bench --clients 1000
set -e
first=$1
second=$2
shift 2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/month_end.sh" "$first" --keep "$work/first" "$@" >"$work/first.txt" 2>&1 &
one=$!
"$here/month_end.sh" "$second" --keep "$work/second" "$@" >"$work/second.txt" 2>&1 &
two=$!
wait $one || echo "the first run failed"
wait $two || echo "the second run failed"
echo "== $first" && cat "$work/first.txt"
echo "== $second" && cat "$work/second.txt"
status=0
for file in company/LargeCompany_Invoice.dbf company/LargeCompany_ArchiveH.dbf company/LargeCompany_ArchiveD.dbf \
            company/LargeCompany_ArchiveD.dbt company/LargeCompany_Slip.dbf company/LargeCompany_Slip.dbt \
            installed/glentry.txt installed/TimeCloc.txt; do
  if cmp -s "$work/first/$file" "$work/second/$file"; then
    echo "same: $file ($(wc -c <"$work/first/$file") bytes)"
  else
    echo "DIFFERENT: $file"
    status=1
  fi
done
exit $status
