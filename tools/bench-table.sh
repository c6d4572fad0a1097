#!/bin/sh
# Every benchmark of bench/ on the book file and on a local PostgreSQL server,
# at each book size, gathered into one table.
#
#   sh tools/bench-table.sh [size ...]      (default: 10000 100000 1000000)
#
# Starts a throwaway cluster (tools/pg-cluster.sh, Unix socket only), runs each
# benchmark on both engines at each size, stops the cluster, and prints one
# table: operation, engine, book size, our time, the anchor measured in the
# same run (the sqlite3 shell or psql doing the same work), the ratio, peak
# memory; then the goals. The benchmarks' own output goes to the log named at
# the end. Needs the benchmarks built (build/bench/, or BUILD=folder), the
# sqlite3 shell, psql and PostgreSQL's server programs.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
bench=$build/bench
sizes=${*:-10000 100000 1000000}
log=${BENCH_LOG:-/tmp/ordovan-bench-table.log}
work=$(mktemp -d /tmp/ordovan-bench-XXXXXX)
# The cluster's owner (as root: the user postgres) must reach its folder.
chmod 755 "$work"
cluster=$work/pg

for b in bench_mainwindow bench_search bench_export bench_picker bench_import bench_print bench_backup; do
  [ -x "$bench/$b" ] || { echo "$bench/$b is not built (cmake --build build)" >&2; exit 1; }
done

cleanup() {
  sh "$root/tools/pg-cluster.sh" stop "$cluster" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

sh "$root/tools/pg-cluster.sh" start "$cluster"
[ -f "$cluster/ready" ] || { echo "PostgreSQL is needed for the server half of the table" >&2; exit 1; }

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
: >"$log"
echo "benchmarks: $(date -u '+%F %T') UTC, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)" >>"$log"

# run LABEL COMMAND...: the benchmark's output into the log, progress to stderr.
run() {
  label=$1
  shift
  echo "== $label" >>"$log"
  start=$(date +%s)
  if ! "$@" >>"$log" 2>&1; then
    echo "@failed|$label" >>"$log"
    echo "  $label: FAILED (see $log)" >&2
    return 0
  fi
  echo "  $label: $(($(date +%s) - start)) s" >&2
}

for size in $sizes; do
  for engine in file server; do
    dir=$work/$engine-$size
    mkdir -p "$dir"
    if [ "$engine" = server ]; then set -- --server "$cluster"; else set --; fi
    echo "$size records, $engine:" >&2
    run "bench_mainwindow $size $engine" "$bench/bench_mainwindow" "$size" "$dir/mainwindow" "$@"
    run "bench_search $size $engine" "$bench/bench_search" "$dir/search" "$size" "$@"
    run "bench_export $size $engine" "$bench/bench_export" "$dir/export" "$size" "$@"
    run "bench_picker $size $engine" "$bench/bench_picker" "$size" "$dir/picker.mdb" "$@"
    # The reports at most at 100,000 records (Sestava02 has 3,449 pages in
    # the preview there).
    if [ "$size" -le 100000 ]; then
      mkdir -p "$dir/print"
      run "bench_print $size $engine" "$bench/bench_print" "$size" "$dir/print" "$@"
    fi
    if [ "$engine" = file ]; then
      # The book file only (see README): the import against the shell's
      # .import, and the copies of the book file.
      run "bench_import $size file" "$bench/bench_import" "$dir/import" "$size"
      run "bench_backup $size file" "$bench/bench_backup" "$dir/backup" "$size"
    fi
    rm -rf "$dir"
  done
done

sh "$root/tools/pg-cluster.sh" stop "$cluster" >/dev/null 2>&1 || true

grep -E '^@(row|failed)' "$log" | awk -F'|' -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
function t(v) {
  if (v == "-" || v == "") return "-"
  if (v == 0) return "<1 ms"
  if (v >= 10000) return sprintf("%.1f s", v / 1000)
  if (v >= 100) return sprintf("%.0f ms", v)
  if (v >= 1) return sprintf("%.1f ms", v)
  return sprintf("%.3f ms", v)
}
function ratio(a, b) { return (a == "-" || b == "-" || b <= 0) ? "-" : sprintf("%.2f", a / b) }
$1 == "@failed" { failed = failed "  failed: " $2 "\n"; next }
{
  n++
  op[n] = $2; en[n] = $3; sz[n] = $4; ours[n] = $5; an[n] = $6; am[n] = $7; pk[n] = $8
  key = $2 "|" $3 "|" $4
  val[key] = $5; anc[key] = $7; peak[key] = $8
  if ($4 + 0 > big) big = $4 + 0
}
END {
  printf "%-44s %-6s %9s %10s  %-30s %10s %7s %8s\n", "operation", "engine", "records", "ours", "anchor", "anchor", "ratio", "peak MB"
  for (i = 1; i <= n; i++)
    printf "%-44s %-6s %9d %10s  %-30s %10s %7s %8s\n", op[i], en[i], sz[i], t(ours[i]), an[i], t(am[i]), ratio(ours[i], am[i]), (pk[i] == "-" ? "-" : sprintf("%.0f", pk[i]))
  printf "%s", failed
  s = big
  print ""
  printf "Goals at %d records (load at the end: %s):\n", s, load
  goal("first screen: server <= 3x the book file", val["first screen|server|" s], val["first screen|file|" s], 3, "x the file")
  split("go to 90 %|last|page down", moves, "|")
  for (m = 1; m <= 3; m++) limit(moves[m] " with repaint, server < 16 ms", val[moves[m] "|server|" s], 16)
  for (k in val) {
    split(k, part, "|")
    if (part[1] ~ /^search, no match/ && part[2] == "server" && part[3] == s)
      goal(part[1] ", server <= 1.5x psql ILIKE count", val[k], anc[k], 1.5, "x psql")
  }
  goal("export, server <= 1.3x psql \\copy", val["export, tab-separated text|server|" s], anc["export, tab-separated text|server|" s], 1.3, "x psql")
  limit("last right after opening a book with gaps, file < 16 ms", val["last, right after opening (gaps)|file|" s], 16)
  limit("last right after opening a book with gaps, server < 16 ms", val["last, right after opening (gaps)|server|" s], 16)
  for (k in val) {
    split(k, part, "|")
    if (part[1] ~ /^print preview/)
      printf "  %-62s %7d records: peak %.0f MB (earlier 221 MB at 3,449 pages)\n", part[1], part[3], peak[k]
  }
}
function goal(name, a, b, most, unit) {
  if (a == "" || b == "" || a == "-" || b == "-" || b <= 0) { printf "  %-62s not measured\n", name; return }
  printf "  %-62s %5.2f %-10s %s\n", name, a / b, unit, (a / b <= most ? "met" : "MISSED")
}
function limit(name, a, most) {
  if (a == "" || a == "-") { printf "  %-62s not measured\n", name; return }
  printf "  %-62s %s %s\n", name, t(a), (a < most ? "met" : "MISSED")
}
'
echo "(the benchmarks' own output: $log)"
