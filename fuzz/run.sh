#!/bin/sh
# Builds the fuzz targets (clang++ with libFuzzer) in build-fuzz/ and runs
# each for the given number of seconds (30 by default), one after the other.
#
#   sh fuzz/run.sh            # 30 seconds each, as CI does
#   sh fuzz/run.sh 600        # ten minutes each
#   sh fuzz/run.sh 600 amount # one target
#
# Each target starts from its seeds in fuzz/corpus/<target>/ (and the suite's
# fixtures in tests/fixtures/<target>/ where there are any) and keeps what it
# learns in build-fuzz/corpus/<target>/, so a later run goes on from there. An
# input that breaks a target is written to build-fuzz/crashes/ and the script
# fails; such an input belongs in fuzz/corpus/<target>/ once it is mended.
set -e
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift 2>/dev/null || true
targets=${*:-"amount backupcopy einvoice import numbering settings template win1250"}
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j2
mkdir -p build-fuzz/crashes
for t in $targets; do
  mkdir -p build-fuzz/corpus/$t
  # The suite's fixtures of a reader are its seeds too, without a copy here.
  fixtures=""
  [ -d tests/fixtures/$t ] && fixtures=tests/fixtures/$t
  echo "fuzz_$t: $seconds s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build-fuzz/fuzz_$t -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/crashes/$t- build-fuzz/corpus/$t fuzz/corpus/$t $fixtures
done
