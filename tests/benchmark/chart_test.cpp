// The benchmark's chart on a made-up report: an XML reader takes it, the seconds,
// sections and the worst second are where the report puts them, and the chart's
// path follows the JSON's.
#include <gtest/gtest.h>

#include <fstream>

#include "app/benchmark_chart.h"
#include "test_support.h"

namespace {

// Prints what the test compares, read back from the SVG.
const char* Reader = R"PY(
import sys, xml.etree.ElementTree as E
n = '{http://www.w3.org/2000/svg}'
r = E.parse(sys.argv[1]).getroot()
def points(cls):
    for p in r.iter(n + 'polyline'):
        if p.get('class') == cls:
            return [tuple(float(v) for v in xy.split(',')) for xy in p.get('points').split()]
drawn, median, p99 = points('drawn'), points('median'), points('p99')
target = [l for l in r.iter(n + 'line') if l.get('class') == 'target'][0]
worst = [g for g in r.iter(n + 'g') if g.get('class') == 'worst'][0]
sections = [g for g in r.iter(n + 'g') if g.get('class') == 'sections'][0]
lowest = max(drawn, key=lambda p: p[1])
print(len(drawn), len(median), len(p99))
print(float(target.get('y1')) == min(y for _, y in drawn) and "target at the full seconds")
print(lowest[0] == float(worst.find(n + 'circle').get('cx')) and "worst circled")
print(worst.find(n + 'text').text)
print([t.text for t in sections.iter(n + 'text')])
print(all(a[1] <= b[1] for a, b in zip(p99, median)) and "p99 above the median")
)PY";

}  // namespace

// The report covers five seconds from frame 120, which is 2 s. The third second draws 31 of 60
// frames, so the worst second, index 2, is shown at 4 s, and the drawn total is 4 * 60 + 31 = 271.
TEST(BenchmarkChart, ShowsTheSecondsSectionsAndWorstSecondOfTheReport) {
    BenchmarkReport r;
    // The angle brackets must be escaped in the SVG, or the XML parser in the reader script fails.
    r.title = "T<1>";
    r.width = 640;
    r.height = 480;
    r.firstFrame = 120;  // from 2 s
    r.endFrame = r.dueEnd = 120 + 5 * 60;
    r.due = 300;
    r.seconds = {{60, 60}, {60, 60}, {60, 31}, {60, 60}, {60, 60}};
    r.drawn = 271;
    r.worstSecond = 2;
    r.cpuPerSecond = {{2, 3}, {2, 4}, {9, 16}, {2, 3}, {1, 2}};
    auto section = [](int32_t first, int32_t end, int32_t due, int32_t drawn) {
        SectionCount s;
        s.firstFrame = first;
        s.endFrame = end;
        s.due = due;
        s.drawn = drawn;
        return s;
    };
    // The two sections start at frames 120 and 240, which the chart labels 2.0 s and 4.0 s.
    r.sections = {section(120, 240, 120, 120), section(240, 420, 180, 151)};
    const auto dir = makeTempDir("bench-chart");
    std::ofstream(dir / "c.svg") << benchmarkChartSvg(r);
    std::ofstream(dir / "read.py") << Reader;
    std::string out;
    // This needs python3 on the path; on failure, the script's output is shown.
    ASSERT_EQ(runCommand("python3 " + (dir / "read.py").string() + " " + (dir / "c.svg").string(), &out), 0) << out;
    // Smaller SVG y is higher on the chart. So the target line sits at the best drawn second's y,
    // the worst second is the drawn point with the largest y, and the p99 line sits above the
    // median.
    EXPECT_EQ(out,
              "5 5 5\n"
              "target at the full seconds\n"
              "worst circled\n"
              "worst second: 31 of 60 at 4 s\n"
              "['1: 2.0 s', '2: 4.0 s']\n"
              "p99 above the median\n");

    // Only a lower-case ".json" suffix with a stem before it is replaced. "run.JSON" and a bare
    // ".json" get ".svg" appended instead.
    EXPECT_EQ(benchmarkChartPath("out/run.json"), "out/run.svg");
    EXPECT_EQ(benchmarkChartPath("run.JSON"), "run.JSON.svg");
    EXPECT_EQ(benchmarkChartPath(".json"), ".json.svg");
}
