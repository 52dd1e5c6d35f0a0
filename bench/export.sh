#!/usr/bin/env bash
# Times the export of Quoril at 640x480 and 960x720, to a video and to PNG frames,
# and prints each run's speed against real time (stretch length / wall time; 1.0 is
# real time). A benchmark for people, not a test.
# Usage: bench/export.sh [FROM_SECONDS TO_SECONDS]   (default: the whole production)
# Needs a built build/gltolv and build/production; GLTOLV=path picks another player.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
player="${GLTOLV:-$root/build/gltolv}"
production="$root/build/production"
[ -x "$player" ] || { echo "no player at $player: build the gltolv target" >&2; exit 1; }
[ -f "$production/quoril.dat" ] || { echo "no $production/quoril.dat: build the production target" >&2; exit 1; }

# The whole production is 8791 frames at 60 per second.
from="${1:-0}"
to="${2:-146.5167}"
stretch=()
[ $# -ge 2 ] && stretch=(--from "$from" --to "$to")
length=$(awk -v a="$from" -v b="$to" 'BEGIN { printf "%.3f", b - a }')

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
export GLTOLV_NO_DIALOGS=1
echo "stretch ${from}-${to} s (${length} s), load: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in 640x480 960x720; do
  for kind in video frames; do
    if [ "$kind" = video ]; then target=(--export "$out/clip.mp4"); else target=(--frames "$out/png"); fi
    start=$(date +%s.%N)
    (cd "$production" && "$player" "${target[@]}" "${stretch[@]}" --window "$size" 2>/dev/null)
    end=$(date +%s.%N)
    awk -v s="$size" -v k="$kind" -v a="$start" -v b="$end" -v l="$length" \
      'BEGIN { printf "%-8s %-7s %7.2f s  %.2fx real time\n", s, k, b - a, l / (b - a) }'
    rm -rf "$out/clip.mp4" "$out/png"
  done
done
