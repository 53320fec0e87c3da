#!/usr/bin/env bash
# Builds everything with the sanitizers and the fuzz targets, then runs the
# whole test suite (unit, end-to-end and a short run of every fuzz target).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BUILD=build/test
JOBS=$(nproc)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQAV_FUZZ=ON \
  -DQAV_FUZZ_SECONDS="${QAV_FUZZ_SECONDS:-15}" >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# The release build with the system compiler must build warning-free too.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQAV_TESTS=OFF \
  -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build build/release -j "$JOBS"

cd "$BUILD"
exec ctest -j "$JOBS" --output-on-failure --timeout 900
