#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Works without a
# display: one private X server serves the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."

# --sanitize: the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-sanitize/ (slower; leaks are not checked: the GL driver keeps memory).
build=build
config=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  config=(-DGLTOLV_SANITIZE=ON -DGLTOLV_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
fi

bash scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${config[@]}"
cmake --build "$build" -j"$(nproc)"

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

cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
