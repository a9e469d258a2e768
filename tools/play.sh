#!/bin/sh
# Builds the game with its sample data and starts it. Extra arguments go to the game.
set -e
cd "$(dirname "$0")/.."
. tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$velmora_jobs" --target velmora
exec ./build/velmora "$@"
