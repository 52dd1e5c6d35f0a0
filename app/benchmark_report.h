// The playback benchmark's report as the table printed on standard output and as the
// JSON written to a file.
#pragma once
#include <string>

#include "app/benchmark_stats.h"

// The report as the table printed on standard output, and as JSON.
std::string benchmarkTable(const BenchmarkReport& report);
std::string benchmarkJson(const BenchmarkReport& report);
