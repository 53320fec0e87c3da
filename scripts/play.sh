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
echo "The sample game: a left click walks the player there; every five seconds, or when you press a key,"
echo "you go to the other room; Escape quits."
set +e
"${ENGINE_CMD[@]}" mw2game.qav -windowed "$@"
rc=$?
set -e
if [ "$rc" = 124 ]; then
  echo "The sample game was stopped after 20 seconds."
else
  echo "The engine ended with exit code $rc (91 is its normal end)."
fi
echo "How far it goes today: it starts the game, shows its rooms with their backgrounds, objects, walk-behinds"
echo "and the player (640x400 window, 32-bit colour), runs the game's scripts every frame, walks the player,"
echo "animated, along a route to where you click, and changes rooms when a script asks or a key is pressed;"
echo "the sample game has no text, GUIs, mouse cursor or sound yet."
