#!/usr/bin/env bash
# Playback benchmark of the whole production: plays Quoril in real time with
# --benchmark at 640x480 and at 800x600 (146 s each) and prints, for both, the frames
# drawn against the frames due and the main thread's median CPU time per frame, and
# draws both runs in one chart (playback.svg: frames per second and CPU per frame).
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

# Both runs in one chart, drawn like the player's own chart of one run.
runs = [(size, json.load(open("%s/%s.json" % (out, size)))) for size in sizes]
colours = ["#4e79a7", "#f28e2b", "#59a14f", "#b07aa1"]
left, top, plot_w, rate_h, gap, cpu_h = 56, 44, 1100, 220, 40, 150
n = max(len(d["duePerSecond"]) for _, d in runs) or 1
x = lambda s: left + s / n * plot_w
rates = [[dr * 60 / du if du else 0 for dr, du in zip(d["drawnPerSecond"], d["duePerSecond"])] for _, d in runs]
fps_top = max([60] + [v for r in rates for v in r]) * 1.1
ms_top = max([1] + [c["p99"] for _, d in runs for c in d.get("cpuPerSecond", [])]) * 1.1
y_rate = lambda v: top + rate_h - v / fps_top * rate_h
cpu_top = top + rate_h + gap
y_cpu = lambda v: cpu_top + cpu_h - v / ms_top * cpu_h
first = runs[0][1]["stretch"]["firstFrame"]
svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="DejaVu Sans, sans-serif" '
       'font-size="11"><rect width="100%%" height="100%%" fill="#fcfcfa"/>' % (left + plot_w + 24, cpu_top + cpu_h + 44)]
svg.append('<text x="%d" y="18" font-size="14" font-weight="bold">playback of the production: %s</text>'
           % (left, ", ".join(s for s, _ in runs)))
for i, sec in enumerate(runs[0][1]["sections"]):
    a, b = x((sec["firstFrame"] - first) / 60), x((sec["endFrame"] - first) / 60)
    if i % 2 == 0:
        svg.append('<rect x="%.1f" y="%d" width="%.1f" height="%d" fill="#ecece6"/>' % (a, top, b - a, cpu_top + cpu_h - top))
    svg.append('<text x="%.1f" y="%d" fill="#666">%d: %.1f s</text>' % (a + 3, top + 12, i + 1, sec["startSeconds"]))
for q in range(5):
    fps, ms = fps_top * q / 4, ms_top * q / 4
    svg.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/><text x="%d" y="%.1f" text-anchor="end">%.0f</text>'
               % (left, left + plot_w, y_rate(fps), y_rate(fps), left - 4, y_rate(fps) + 4, fps))
    svg.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/><text x="%d" y="%.1f" text-anchor="end">%.1f</text>'
               % (left, left + plot_w, y_cpu(ms), y_cpu(ms), left - 4, y_cpu(ms) + 4, ms))
svg.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#2a7" stroke-dasharray="6 4"/>'
           '<text x="%d" y="%.1f" text-anchor="end" fill="#2a7">60 per second</text>'
           % (left, left + plot_w, y_rate(60), y_rate(60), left + plot_w - 4, y_rate(60) - 4))
svg.append('<text x="%d" y="%d">frames drawn per second</text>' % (left, top - 6))
svg.append('<text x="%d" y="%d">main thread CPU per frame, ms: median (thick) and p99 (thin) of each second</text>'
           % (left, cpu_top - 6))
for k, (size, d) in enumerate(runs):
    c = colours[k % len(colours)]
    pts = lambda vals, y: " ".join("%.1f,%.1f" % (x(s + 0.5), y(v)) for s, v in enumerate(vals))
    svg.append('<polyline fill="none" stroke="%s" stroke-width="1.5" points="%s"/>' % (c, pts(rates[k], y_rate)))
    cpu = d.get("cpuPerSecond", [])
    svg.append('<polyline fill="none" stroke="%s" stroke-width="1.5" points="%s"/>' % (c, pts([v["median"] for v in cpu], y_cpu)))
    svg.append('<polyline fill="none" stroke="%s" stroke-width="0.7" points="%s"/>' % (c, pts([v["p99"] for v in cpu], y_cpu)))
    w = d["worstSecond"]
    if w:
        wx, wy = x(w["index"] + 0.5), y_rate(rates[k][w["index"]])
        svg.append('<circle cx="%.1f" cy="%.1f" r="5" fill="none" stroke="%s" stroke-width="2"/>' % (wx, wy, c))
    worst = ("worst second %.0f s: %d of %d" % (w["startSeconds"], w["drawn"], w["due"])) if w else ""
    svg.append('<text x="%d" y="%d" fill="%s">%s: %.2f %% drawn %s</text>'
               % (left + 8 + 400 * k, cpu_top + cpu_h + 34, c, size, d["drawnPercent"], worst))
for s in range(0, n + 1, max(1, n // 12)):
    svg.append('<text x="%.1f" y="%d" text-anchor="middle">%d s</text>' % (x(s), cpu_top + cpu_h + 16, first / 60 + s))
svg.append("</svg>")
open("%s/playback.svg" % out, "w").write("\n".join(svg) + "\n")
print("chart of both: %s/playback.svg" % out)
EOF
