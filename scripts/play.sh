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
  # Nobody can press a key on a virtual display, so the run is bounded.
  echo "No display found: running the sample game on a virtual one (xvfb-run) for 20 seconds."
  ENGINE_CMD=(xvfb-run -a timeout 20 "$ENGINE")
else
  ENGINE_CMD=("$ENGINE")
fi
echo "The sample game: find the key, free the boat and sail to the lighthouse. A left click acts in the"
echo "cursor mode, the right button turns to the next mode, the top edge opens the icon bar; Escape quits."
set +e
"${ENGINE_CMD[@]}" mw2game.qav -windowed "$@"
rc=$?
set -e
if [ "$rc" = 124 ]; then
  echo "The sample game was stopped after 20 seconds."
else
  echo "The engine ended with exit code $rc (91 is its normal end)."
fi
