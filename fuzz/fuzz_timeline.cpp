// Fuzzes the timeline script loaders on arbitrary bytes: the file path through
// the load buffer and the live link's memory block must agree, every parameter
// must evaluate to a number, and the text form must round-trip.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/files.h"
#include "timeline/script.h"
#include "timeline/script_source.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void evaluateAll(const TimelineScript& s, const float* bands) {
    for (const Track& t : s.tracks)
        for (const Effect& e : t.effects)
            for (const Param& p : e.params)
                for (int64_t time : {int64_t(0), int64_t(t.length) / 2, int64_t(t.length) + 7})
                    check(!std::isnan(paramValue(p, int32_t(std::clamp<int64_t>(time, INT32_MIN, INT32_MAX)),
                                                 t.length, bands)));
}

bool sameModel(const TimelineScript& a, const TimelineScript& b) {
    if (a.startFrame != b.startFrame || a.endFrame != b.endFrame || a.title != b.title || a.markers != b.markers ||
        a.tracks.size() != b.tracks.size())
        return false;
    for (size_t i = 0; i < a.tracks.size(); ++i) {
        const Track& x = a.tracks[i];
        const Track& y = b.tracks[i];
        if (x.startFrame != y.startFrame || x.length != y.length || x.effects.size() != y.effects.size())
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;

    // The file path: the bytes as the file layer loads them.
    TimelineScript fromFile;
    MemFile file;
    LoadBytes(file, data, size);
    ScriptLoadResult fileResult = readTimelineFile(fromFile, file);
    check(fileResult.bytesUsed <= size);
    CloseFile(file);

    // The memory path: an exact-size block, replacing an earlier model.
    std::vector<uint8_t> block(data, data + size);
    TimelineScript fromBlock;
    fromBlock.tracks.resize(2);
    ScriptLoadResult blockResult = reloadTimeline(fromBlock, block.data(), int32_t(size), true);
    check(blockResult.complete == fileResult.complete && blockResult.bytesUsed == fileResult.bytesUsed);
    check(sameModel(fromFile, fromBlock));

    std::vector<float> bands(SpectrumBandTotal);
    for (size_t i = 0; i < bands.size(); ++i) bands[i] = size ? float(data[i % size]) / 255.0f : 0.0f;
    evaluateAll(fromBlock, bands.data());

    // Decompiled text compiles, and compiling it again gives the same text back.
    std::string text, error;
    std::vector<std::string> warnings;
    decompileTimeline(data, size, text, warnings, error);
    std::vector<uint8_t> compiled;
    check(compileTimelineSource(text, "decompiled", compiled, error));
    std::string again;
    check(decompileTimeline(compiled.data(), compiled.size(), again, warnings, error));
    check(again == text);

    // The bytes as source text: whatever compiles is a complete script that
    // decompiles to text compiling to the same bytes.
    std::vector<uint8_t> fromSource;
    if (compileTimelineSource(std::string(reinterpret_cast<const char*>(data), size), "input", fromSource, error)) {
        TimelineScript s;
        check(parseTimeline(s, fromSource.data(), fromSource.size()).complete);
        evaluateAll(s, nullptr);
        std::string t;
        check(decompileTimeline(fromSource.data(), fromSource.size(), t, warnings, error));
        std::vector<uint8_t> back;
        check(compileTimelineSource(t, "again", back, error));
        check(back == fromSource);
    }
    return 0;
}
