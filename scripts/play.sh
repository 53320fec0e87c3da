#!/usr/bin/env bash
# Builds the engine and the sample game, then plays the sample game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQAV_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

GAME=build/sample-game
mkdir -p "$GAME"
"$BUILD/sample/make_sample_game" "$GAME"
cd "$GAME"
if [ -z "${DISPLAY:-}" ]; then
  echo "No display found: running the sample game on a virtual one (xvfb-run)."
  exec xvfb-run -a "../../$BUILD/bin/engine" mw2game.qav "$@"
fi
exec "../../$BUILD/bin/engine" mw2game.qav "$@"
