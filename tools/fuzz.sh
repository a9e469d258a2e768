#!/bin/sh
# Builds the fuzz targets with clang 14 into build-fuzz/ and runs each one
# for a few seconds from a fresh seed corpus, with AddressSanitizer.
set -e
cd "$(dirname "$0")/.."
. tools/setup.sh

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option -DCMAKE_C_FLAGS=-Wno-unknown-warning-option \
  -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$velmora_jobs" --target velmora_fuzz

# The targets run side by side, as many at a time as there are build jobs.
targets="saf_header stream scanf terrain tileinfo decals shape image png anim1 qm sound net_dispatch demo state_frame lines settings track_files series tilemap_paint pov_names edinfo console"
running=0
for target in $targets; do
  corpus=build-fuzz/corpus/$target
  rm -rf "$corpus"
  mkdir -p "$corpus"
  build-fuzz/fuzz/fuzz_seeds "$target" "$corpus"
  (ASAN_OPTIONS=detect_leaks=1 build-fuzz/fuzz/fuzz_$target -max_total_time=10 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/$target- "$corpus" \
    2>build-fuzz/fuzz-$target.log
   echo $? >build-fuzz/fuzz-$target.rc) &
  running=$((running + 1))
  if [ "$running" -ge "$velmora_jobs" ]; then wait; running=0; fi
done
wait
failed=0
for target in $targets; do
  echo "Fuzzing $target"
  if [ "$(cat build-fuzz/fuzz-$target.rc)" != 0 ]; then
    tail -40 build-fuzz/fuzz-$target.log
    failed=1
  fi
  grep -E '^stat::number_of_executed_units' build-fuzz/fuzz-$target.log || true
done
exit $failed
