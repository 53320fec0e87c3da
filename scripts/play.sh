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
ENGINE="../../$BUILD/bin/engine"
if [ -z "${DISPLAY:-}" ]; then
  echo "No display found: running the sample game on a virtual one (xvfb-run)."
  ENGINE_CMD=(xvfb-run -a "$ENGINE")
else
  ENGINE_CMD=("$ENGINE")
fi
set +e
"${ENGINE_CMD[@]}" mw2game.qav "$@"
rc=$?
set -e
echo "The engine ended with exit code $rc (91 is its normal end)."
echo "How far it goes today: it starts up, loads the sample game's data and sets its graphics mode;"
echo "rooms, the game frame and drawing are still being built, so the game ends there."
