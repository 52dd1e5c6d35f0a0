// Reading what the timeline picture shows: the script, its section names, the music.
#include "tools/sqp/plot_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "platform/disk_file.h"
#include "timeline/script_source.h"
#include "tools/synth/synth_loudness.h"

namespace {

// The suffix match ignores case, so "A.SQP" matches, and paths shorter than four characters never
// match.
bool endsWithSqp(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".sqp";
}

// Carriage returns are trimmed too, so CRLF lines compare like LF lines. A blank line becomes
// empty.
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

// Only the first marker or markers line counts, and the names come from the line directly before
// it, which must start with '#'. Any line in between, even a blank one, replaces previous. "#
// intro verse chorus" before a line with three markers gives those three words; a count that
// differs gives an empty list.
std::vector<std::string> sourceSectionNames(const std::string& source, size_t markerCount) {
    std::istringstream in(source);
    std::string line, previous;
    while (std::getline(in, line)) {
        const std::string t = trimmed(line);
        std::istringstream words(t);
        std::string first;
        words >> first;
        if (first == "markers" || first == "marker") {
            if (previous.empty() || previous[0] != '#') return {};
            std::istringstream names(previous.substr(1));
            std::vector<std::string> out;
            for (std::string w; names >> w;) out.push_back(w);
            if (out.size() != markerCount) return {};
            return out;
        }
        previous = t;
    }
    return {};
}

bool loadPlotScript(const std::string& path, PlotInput& input, std::string& error) {
    std::vector<uint8_t> file;
    if (!readDiskFile(path, file, error)) {
        error = "cannot read " + path + ": " + error;
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string source;
    // .sqp files are used as bytes, so source stays empty and no section names are found for them.
    if (endsWithSqp(path)) {
        bytes = std::move(file);
    } else {
        source.assign(file.begin(), file.end());
        if (!compileTimelineSource(source, path, bytes, error)) return false;
    }
    ScriptLoadResult r = parseTimeline(input.script, bytes.data(), bytes.size());
    if (!r.complete) {
        // An incomplete parse is refused and reports how far it got.
        error = path + ": script cut short at byte " + std::to_string(r.bytesUsed) + " of " +
                std::to_string(bytes.size());
        return false;
    }
    input.sectionNames = sourceSectionNames(source, input.script.markers.size());
    return true;
}

std::vector<float> loudnessPerStep(const std::vector<float>& stereo, int rate, double stepSeconds) {
    std::vector<float> out;
    if (rate <= 0 || stepSeconds <= 0) return out;
    const size_t frames = stereo.size() / 2;
    // Samples are interleaved stereo. At 44100 Hz with 0.1 s steps, each step covers 4410 frames,
    // at least one, and the last step may be shorter.
    const size_t perStep = std::max<size_t>(1, size_t(std::llround(rate * stepSeconds)));
    for (size_t start = 0; start < frames; start += perStep) {
        const size_t end = std::min(frames, start + perStep);
        double sum = 0;
        for (size_t i = start; i < end; ++i) {
            const double l = stereo[2 * i], r = stereo[2 * i + 1];
            sum += 0.5 * (l * l + r * r);
        }
        const double rms = std::sqrt(sum / double(end - start));
        // The RMS of both channels is converted to dB and floored at -90, so silence gives -90
        // rather than minus infinity.
        out.push_back(float(std::max(-90.0, rms > 0 ? 20.0 * std::log10(rms) : -90.0)));
    }
    return out;
}

bool loadPlotMusic(const std::string& path, PlotInput& input, std::string& error) {
    std::vector<float> stereo;
    int rate = 0;
    if (!decodeMp3ToFloat(path, stereo, rate, error)) return false;
    // input.loudnessStep must be set beforehand; a value of zero or less yields no loudness
    // values.
    input.loudnessDb = loudnessPerStep(stereo, rate, input.loudnessStep);
    return true;
}
