#!/usr/bin/env bash
# Records the sample game's playthrough again: builds the engine (the debug
# build, which takes the input timeline) and the sample, plays
# sample/playthrough/input.txt with -record, and keeps the replay, the
# pictures the game's script saves on the way and the hash of the game files
# in sample/playthrough/. Commit them afterwards. The playthrough test does
# the same by itself when it finds the sample changed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/dev}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)" --target engine make_sample_game test_e2e
QAV_REBUILD_SAMPLE_REPLAY=1 QAV_SOURCE_DIR="$PWD" QAV_ENGINE="$PWD/$BUILD/bin/engine" \
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  "$BUILD/tests/test_e2e" --gtest_filter='SamplePlaythroughE2E.*'
git status --short sample/playthrough
