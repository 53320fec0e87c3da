#!/usr/bin/env bash
# Builds everything with the sanitizers and the fuzz targets, then runs the
# whole test suite (unit, end-to-end and a short run of every fuzz target);
# the suite runs again under gcc's sanitizers, and a gcc release build of
# everything, tests included, must be free of warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BUILD=build/test
JOBS=$(nproc)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQAV_FUZZ=ON \
  -DQAV_FUZZ_SECONDS="${QAV_FUZZ_SECONDS:-15}" >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# The release build with the system compiler, tests included, must build
# warning-free too.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQAV_TESTS=ON \
  -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build build/release -j "$JOBS"

# The unit and end-to-end tests under gcc's address and undefined-behaviour
# sanitizers (the editor bridge's Windows build is the clang build's).
cmake -S . -B build/gcc-san -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DQAV_BENCH=OFF -DQAV_EDBRIDGE_WINDOWS=OFF >/dev/null
cmake --build build/gcc-san -j "$JOBS"
echo "== the suite under gcc's sanitizers"
(cd build/gcc-san && ctest -j "$JOBS" --output-on-failure --timeout 900 -LE fuzz)

echo "== the whole suite"
cd "$BUILD"
exec ctest -j "$JOBS" --output-on-failure --timeout 900
