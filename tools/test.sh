#!/bin/sh
# Builds everything and runs every test: the unit tests, the tests that need
# a window (under Xvfb with Mesa's software renderer), then the unit tests
# again built with AddressSanitizer and UndefinedBehaviorSanitizer. Xvfb
# runs with -noreset: starting over when its last client leaves, it would
# refuse the windows of tests that open at that moment.
set -e
cd "$(dirname "$0")/.."
. tools/setup.sh
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$velmora_jobs"
(cd build && xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest -j"$velmora_jobs" --output-on-failure)

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$velmora_jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest -j"$velmora_jobs" -L unit --output-on-failure)

if [ -x tools/fuzz.sh ]; then tools/fuzz.sh; fi
