// The playback benchmark as a picture: an SVG chart of a report, written beside its
// JSON. Frames drawn per second along the stretch with the sections shaded and
// numbered, the 60-per-second line and the worst second marked; below, the main
// thread's CPU time per frame, median and 99th percentile of each second.
#pragma once
#include <string>

#include "app/benchmark_stats.h"

std::string benchmarkChartSvg(const BenchmarkReport& report);

// Where the chart of a JSON report goes: the same name ending in .svg.
std::string benchmarkChartPath(const std::string& jsonPath);
