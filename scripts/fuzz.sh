#!/bin/sh
# Fuzzes the targets of fuzz/ for SECONDS each (default 60), all at once, one
# process each, and prints each target's final figures:
#
#     sh scripts/fuzz.sh [SECONDS] [TARGET ...]     (targets: run picture pcx make key_script)
#
# Builds build-fuzz (clang, both sanitizers, libFuzzer) and the seeds first.
# A target's corpus grows in build-fuzz/corpus/TARGET, its log is
# build-fuzz/logs/TARGET.log, and what it finds (crash-*, leak-*, timeout-*,
# oom-*) lands in build-fuzz/findings/TARGET/: a target goes on after a
# finding (libFuzzer's fork mode, one job at a time), and the script exits 1
# if any target found something.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-run picture pcx make key_script}

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSELFSHOW_FUZZ=ON >/dev/null
programs=""
for t in $targets; do programs="$programs fuzz_$t"; done
cmake --build build-fuzz -j "$(nproc)" --target selfshow $programs
ASAN_OPTIONS=detect_leaks=0 /usr/bin/python3 fuzz/make_seeds.py build-fuzz/selfshow build-fuzz/seeds

mkdir -p build-fuzz/logs
pids=""
for t in $targets; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  # one thread each for libimagequant and libvips: one core per target
  OMP_NUM_THREADS=1 VIPS_CONCURRENCY=1 "build-fuzz/fuzz_$t" \
      -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
      -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/findings/$t/" \
      "build-fuzz/corpus/$t" "build-fuzz/seeds/$t" "fuzz/regressions/$t" \
      >"build-fuzz/logs/$t.log" 2>&1 &
  pids="$pids $!"
done

for pid in $pids; do wait "$pid" || true; done
status=0
for t in $targets; do
  echo "$t: $(grep -E '^#[0-9]+' "build-fuzz/logs/$t.log" | tail -n 1)"
  findings=$(ls "build-fuzz/findings/$t")
  [ -z "$findings" ] || { echo "$findings"; status=1; }
done
exit $status
