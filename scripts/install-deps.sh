#!/usr/bin/env bash
# Installs every build, test and benchmark dependency from Debian's packages,
# only when something is missing. Safe to run again.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config make
  # engine libraries
  liballegro4-dev libasound2-dev libx11-dev libfreetype-dev libvorbis-dev libogg-dev libmpg123-dev libxmp-dev zlib1g-dev
  # the patch set of the software MIDI synthesiser
  freepats
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth tmux xdotool x11-utils
  fonts-dejavu-core libmp3lame-dev alsa-utils
  # fuzzing
  clang libclang-rt-14-dev
  # benchmark peers
  lua5.4 liblua5.4-dev
  # the editor bridge (Windows build and its tests)
  mingw-w64 mingw-w64-tools wine64
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
