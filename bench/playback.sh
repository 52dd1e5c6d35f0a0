#!/usr/bin/env bash
# Playback benchmark of the whole production: plays Quoril in real time with
# --benchmark at 640x480 and at 800x600 (146 s each) and prints, for both, the frames
# drawn against the frames due and the main thread's median CPU time per frame.
# Without a display the player starts its own private X server. Extra arguments go
# to both runs (e.g. --sound none, --fill, --from 30 --to 60). The full tables, the
# JSON files and the players' messages stay in the output folder (default: a fresh
# folder under /tmp; set BENCH_OUT to choose it, BUILD_DIR the build folder). Other
# work on the machine skews the figures. A benchmark, not a test: CI never runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-$root/build}

# Builds what is missing or out of date (BUILD_DIR chooses the build folder).
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target gltolv gltolv-tool production >/dev/null

out=${BENCH_OUT:-$(mktemp -d /tmp/gltolv-playback.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)

sizes=(640x480 800x600)
for size in "${sizes[@]}"; do
  echo "playing the production at $size ..." >&2
  (cd "$build/production" && GLTOLV_NO_DIALOGS=1 ../gltolv --benchmark "$out/$size.json" --window "$size" "$@") \
    >"$out/$size.txt" 2>"$out/$size.log" || { cat "$out/$size.log" >&2; exit 1; }
done

python3 - "$out" "${sizes[@]}" <<'EOF'
import json, sys
out, sizes = sys.argv[1], sys.argv[2:]
print("%-9s %7s %7s %9s  %-22s  %s" % ("window", "due", "drawn", "drawn/due", "worst second",
                                       "main thread ms, median: commands / swap / rest / total"))
for size in sizes:
    d = json.load(open("%s/%s.json" % (out, size)))
    w = d["worstSecond"]
    worst = "%.0f s: %d of %d" % (w["startSeconds"], w["drawn"], w["due"]) if w else "-"
    c = d["cpu"]
    print("%-9s %7d %7d %8.2f%%  %-22s  %.3f / %.3f / %.3f / %.3f" % (
        size, d["framesDue"], d["framesDrawn"], d["drawnPercent"], worst, c["commands"]["median"],
        c["swap"]["median"], c["rest"]["median"], c["total"]["median"]))
print("full tables and JSON: %s" % out)
EOF
