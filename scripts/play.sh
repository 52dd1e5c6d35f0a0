#!/usr/bin/env bash
# Installs what is missing, builds the player and the production, and plays it.
# Extra arguments go to the player (e.g. a start time in seconds, or --window 1024x768).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target gltolv gltolv-tool production

cd build/production
if [ -z "${DISPLAY:-}" ]; then
  echo "There is no display to play on: exporting the production to $(pwd)/quoril.mp4 instead."
  exec ../gltolv --export quoril.mp4 --window 960x720 "$@"
fi
exec ../gltolv "$@"
