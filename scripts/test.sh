#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Works without a
# display: one private X server serves the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset +extension GLX +extension RANDR \
    3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r num <"$fifo"; rm -f "$fifo"
  export DISPLAY=":$num"
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
fi

cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
