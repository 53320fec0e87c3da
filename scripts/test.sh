#!/usr/bin/env bash
# Builds everything with the sanitizers and the fuzz targets, then runs the
# whole test suite (unit, end-to-end and a short run of every fuzz target);
# the suite runs again under gcc's sanitizers, and once more in a gcc release
# build of everything, tests included, which must be free of warnings. The
# release build has the test switches (QAV_TEST_SWITCHES, on wherever the
# tests are built), so its end-to-end tests drive the release engine itself.
set -euo pipefail
cd "$(dirname "$0")/.."
START=$SECONDS
report_time() {
  local rc=$? t=$((SECONDS - START))
  echo "== scripts/test.sh took $((t / 60)) min $((t % 60)) s (exit code $rc)"
}
trap report_time EXIT
./scripts/install-deps.sh

BUILD=build/test
JOBS=${QAV_JOBS:-$(nproc)}  # QAV_JOBS=N on a shared machine
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQAV_FUZZ=ON \
  -DQAV_FUZZ_SECONDS="${QAV_FUZZ_SECONDS:-15}" >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# The release build with the system compiler, tests included, must build
# warning-free too.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQAV_TESTS=ON \
  -DQAV_TEST_SWITCHES=ON -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build build/release -j "$JOBS"

# The unit and end-to-end tests under gcc's address and undefined-behaviour
# sanitizers (the editor bridge's Windows build is the clang build's).
cmake -S . -B build/gcc-san -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DQAV_BENCH=OFF -DQAV_EDBRIDGE_WINDOWS=OFF >/dev/null
cmake --build build/gcc-san -j "$JOBS"

echo "== the suite in the release build"
(cd build/release && ctest -j "$JOBS" --output-on-failure --timeout 900)

echo "== the suite under gcc's sanitizers"
(cd build/gcc-san && ctest -j "$JOBS" --output-on-failure --timeout 900 -LE fuzz)

echo "== the whole suite"
(cd "$BUILD" && ctest -j "$JOBS" --output-on-failure --timeout 900)
