// gltolv-tool sqp: compiles timeline source to scripts, prints scripts as source
// or JSON, and evaluates one parameter.
#include <charconv>
#include <cstring>
#include <limits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/json_text.h"
#include "core/rounding.h"
#include "timeline/script.h"
#include "timeline/script_source.h"
#include "tools/commands.h"
#include "tools/common/file_io.h"
#include "tools/sqp/timeline_plot.h"

namespace {

// Prints the message and the full usage on stderr and returns 2, so callers can write `return
// usageError(...)` and a bad command line exits with 2 while failing input exits with 1.
int usageError(const char* msg) {
    std::fprintf(stderr, "sqp: %s\nusage: gltolv-tool sqp compile SRC OUT | decompile FILE | dump FILE | eval FILE TRACK EFFECT PARAM LOCALTIME [--bands FILE]\n"
                 "       | plot SCRIPT OUT.svg [--music MP3] [--bar SECONDS]\n", msg);
    return 2;
}

// ---- JSON ----

void jsonString(std::string& out, const std::string& s) {
    // Script text is bytes, not UTF-8: each byte becomes the code point of the same value.
    out += jsonText(s);
}

// Shortest text that reads back as the same float. Non-finite values use the
// bare tokens most JSON readers accept (Infinity, -Infinity, NaN).
void jsonFloat(std::string& out, float v) {
    // Only NaN compares unequal to itself. The infinities are matched exactly, so every finite
    // value reaches to_chars.
    if (v != v) {
        out += "NaN";
    } else if (v == std::numeric_limits<float>::infinity()) {
        out += "Infinity";
    } else if (v == -std::numeric_limits<float>::infinity()) {
        out += "-Infinity";
    } else {
        char buf[32];
        // to_chars with no format gives the shortest text that reads back as the same float, so
        // 0.1f prints as "0.1". Thirty-two bytes hold any such float.
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
    }
}

void jsonVec3(std::string& out, const Vec3& v) {
    out += "{\"x\": ";
    jsonFloat(out, v.x);
    out += ", \"y\": ";
    jsonFloat(out, v.y);
    out += ", \"z\": ";
    jsonFloat(out, v.z);
    out += "}";
}

// Writes one parameter object indented by `ind`. Every field ends with a comma except "text",
// which closes the object, so "text" must stay last.
void jsonParam(std::string& out, const Param& p, const std::string& ind) {
    out += ind + "{\n";
    std::string in2 = ind + "  ";
    auto field = [&](const char* name, float v) {
        out += in2 + "\"" + name + "\": ";
        jsonFloat(out, v);
        out += ",\n";
    };
    out += in2 + "\"name\": ";
    jsonString(out, p.name);
    // The mode is written as its integer value, not as a name.
    out += ",\n" + in2 + "\"mode\": " + std::to_string(int32_t(p.mode)) + ",\n";
    field("constant", p.constant);
    field("frequency", p.frequency);
    field("amplitude", p.amplitude);
    field("offset", p.offset);
    field("phase", p.phase);
    out += in2 + "\"curve\": {\"capacity\": " + std::to_string(p.curve.capacity) +
           ", \"count\": " + std::to_string(p.curve.count) + ", \"keys\": [";
    // Writes keys[0] to keys[count-1], while capacity is only printed. A count of 0 or below
    // writes no keys.
    for (int32_t i = 0; i < p.curve.count; ++i) {
        const PositionKey& k = p.curve.keys[size_t(i)];
        // The first key opens a new line, and each later key is preceded by a comma.
        out += i ? ",\n" : "\n";
        out += in2 + "  {\"frame\": " + std::to_string(k.frame) + ", \"tangentScale\": ";
        jsonFloat(out, k.tangentScale);
        out += ", \"value\": ";
        jsonVec3(out, k.value);
        out += ", \"tangent\": ";
        jsonVec3(out, k.tangent);
        out += "}";
    }
    // An empty key list stays on one line as `"keys": []},`, and a filled one closes on its own
    // line.
    out += p.curve.count ? "\n" + in2 + "]},\n" : "]},\n";
    field("minimum", p.minimum);
    field("maximum", p.maximum);
    out += in2 + "\"text\": ";
    jsonString(out, p.text);
    out += "\n" + ind + "}";
}

// Builds the JSON by hand with fixed indentation. Each array is preceded by a count of what the
// model holds, so `dump` output can be checked against the file's counts.
std::string jsonScript(const TimelineScript& s) {
    std::string out = "{\n";
    out += "  \"startFrame\": " + std::to_string(s.startFrame) + ",\n";
    out += "  \"endFrame\": " + std::to_string(s.endFrame) + ",\n";
    out += "  \"title\": ";
    jsonString(out, s.title);
    out += ",\n  \"markerCount\": " + std::to_string(s.markers.size()) + ",\n  \"markers\": [";
    // Markers go on one line, separated by commas.
    for (size_t i = 0; i < s.markers.size(); ++i) out += (i ? ", " : "") + std::to_string(s.markers[i]);
    out += "],\n  \"trackCount\": " + std::to_string(s.tracks.size()) + ",\n  \"tracks\": [";
    for (size_t ti = 0; ti < s.tracks.size(); ++ti) {
        const Track& t = s.tracks[ti];
        out += ti ? ",\n    {\n" : "\n    {\n";
        out += "      \"startFrame\": " + std::to_string(t.startFrame) + ",\n";
        out += "      \"length\": " + std::to_string(t.length) + ",\n";
        out += "      \"timeOffset\": " + std::to_string(t.timeOffset) + ",\n";
        out += "      \"layer\": " + std::to_string(t.layer) + ",\n";
        out += "      \"speed\": ";
        jsonFloat(out, t.speed);
        out += ",\n      \"enabled\": " + std::string(t.enabled ? "true" : "false") + ",\n";
        out += "      \"effectCount\": " + std::to_string(t.effects.size()) + ",\n      \"effects\": [";
        for (size_t ei = 0; ei < t.effects.size(); ++ei) {
            const Effect& e = t.effects[ei];
            out += ei ? ",\n        {\n" : "\n        {\n";
            out += "          \"type\": ";
            jsonString(out, e.type);
            out += ",\n          \"command\": ";
            jsonString(out, e.command);
            out += ",\n          \"paramCount\": " + std::to_string(e.params.size()) + ",\n          \"params\": [";
            for (size_t pi = 0; pi < e.params.size(); ++pi) {
                out += pi ? ",\n" : "\n";
                jsonParam(out, e.params[pi], "            ");
            }
            // As with keys, an empty list closes as "[]" on the same line.
            out += e.params.empty() ? "]\n" : "\n          ]\n";
            out += "        }";
        }
        out += t.effects.empty() ? "]\n" : "\n      ]\n";
        out += "    }";
    }
    out += s.tracks.empty() ? "]\n" : "\n  ]\n";
    out += "}\n";
    return out;
}

// ---- Sub-verbs ----

// Reads the script; `complete` says whether every counted item was there (a cut
// script still gives what was read, and the command then exits 1).
bool loadScriptFile(const std::string& path, TimelineScript& s, bool& complete) {
    std::vector<uint8_t> bytes;
    if (!readInputFile("sqp", path, bytes)) {
        return false;
    }
    // parseTimeline leaves in `s` whatever it read completely even when the bytes run out.
    // bytesUsed tells how far it got.
    ScriptLoadResult r = parseTimeline(s, bytes.data(), bytes.size());
    complete = r.complete;
    if (!r.complete)
        std::fprintf(stderr,
                     "sqp: %s: script cut short at byte %zu of %zu; the model holds the items read completely\n",
                     path.c_str(), r.bytesUsed, bytes.size());
    // A cut script still returns true. Only a failed read gives false, so callers print what was
    // read and then exit 1.
    return true;
}

// `a` still holds the verb at a[0], so three items means SRC and OUT.
int runCompile(const std::vector<std::string>& a) {
    if (a.size() != 3) return usageError("compile takes SRC OUT");
    std::vector<uint8_t> src;
    if (!readInputFile("sqp", a[1], src)) {
        return 1;
    }
    // A source of only blanks and comments is rejected here with its own message, before
    // compiling.
    if (sourceIsEmpty(src)) {
        std::fprintf(stderr, "sqp: %s: the source is empty (nothing but blanks and comments)\n", a[1].c_str());
        return 1;
    }
    std::vector<uint8_t> out;
    std::string error;
    // The path is passed along so compile errors can name the file.
    if (!compileTimelineSource(std::string(src.begin(), src.end()), a[1], out, error)) {
        std::fprintf(stderr, "sqp: %s\n", error.c_str());
        return 1;
    }
    if (!writeWholeFile(a[2], out)) {
        std::fprintf(stderr, "sqp: cannot write %s\n", a[2].c_str());
        return 1;
    }
    return 0;
}

int runDecompile(const std::vector<std::string>& a) {
    if (a.size() != 2) return usageError("decompile takes FILE");
    std::vector<uint8_t> bytes;
    if (!readInputFile("sqp", a[1], bytes)) {
        return 1;
    }
    std::string text, error;
    std::vector<std::string> warnings;
    bool ok = decompileTimeline(bytes.data(), bytes.size(), text, warnings, error);
    std::fwrite(text.data(), 1, text.size(), stdout);
    for (const std::string& w : warnings) std::fprintf(stderr, "sqp: %s: warning: %s\n", a[1].c_str(), w.c_str());
    if (!ok) {
        std::fprintf(stderr, "sqp: %s: %s\n", a[1].c_str(), error.c_str());
        return 1;
    }
    return 0;
}

int runDump(const std::vector<std::string>& a) {
    if (a.size() != 2) return usageError("dump takes FILE");
    TimelineScript s;
    bool complete = false;
    if (!loadScriptFile(a[1], s, complete)) return 1;
    std::string json = jsonScript(s);
    std::fwrite(json.data(), 1, json.size(), stdout);
    // The JSON of a cut script is still printed, but the exit code is 1.
    return complete ? 0 : 1;
}

// The count is checked before the parsed text, so an empty collection gets its own message
// whatever was typed. With count 3, "3" and "-1" fail as "not in 0..2", and "1x" fails because the
// parse stops before the end.
bool parseIndex(const std::string& text, size_t count, const char* what, size_t& index) {
    long long v = -1;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (count == 0) {
        std::fprintf(stderr, "sqp: there is no %s to pick: the script holds none\n", what);
        return false;
    }
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < 0 || size_t(v) >= count) {
        std::fprintf(stderr, "sqp: %s index '%s' is not in 0..%lld\n", what, text.c_str(), (long long)count - 1);
        return false;
    }
    index = size_t(v);
    return true;
}

// Reads numbers separated by blanks or commas, in any mix. Exactly SpectrumBandTotal of them must
// be present, or the read fails.
bool readBands(const std::string& path, std::vector<float>& bands) {
    std::vector<uint8_t> bytes;
    if (!readInputFile("sqp", path, bytes)) {
        return false;
    }
    std::string text(bytes.begin(), bytes.end());
    bands.clear();
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && !std::strchr(" \t\r\n,", text[i])) ++i;
        const char* b = text.data() + start;
        const char* e = text.data() + i;
        // from_chars does not accept a leading '+', so it is skipped and "+0.5" reads as 0.5.
        if (*b == '+') ++b;
        double v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec != std::errc() || r.ptr != e) {
            std::fprintf(stderr, "sqp: %s: '%s' is not a number\n", path.c_str(), text.substr(start, i - start).c_str());
            return false;
        }
        bands.push_back(float(v));
    }
    if (bands.size() != size_t(SpectrumBandTotal)) {
        std::fprintf(stderr, "sqp: %s holds %zu numbers; the spectrum has %d bands\n", path.c_str(), bands.size(),
                     SpectrumBandTotal);
        return false;
    }
    return true;
}

// `--bands FILE` may appear anywhere among the five positional arguments.
int runEval(const std::vector<std::string>& a) {
    std::vector<std::string> pos;
    std::string bandsPath;
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] == "--bands") {
            if (i + 1 >= a.size()) return usageError("--bands needs a file");
            bandsPath = a[++i];
        } else {
            pos.push_back(a[i]);
        }
    }
    if (pos.size() != 5) return usageError("eval takes FILE TRACK EFFECT PARAM LOCALTIME");
    // Without --bands, every band is 0.
    std::vector<float> bands(size_t(SpectrumBandTotal), 0.0f);
    if (!bandsPath.empty() && !readBands(bandsPath, bands)) return 1;
    TimelineScript s;
    bool complete = false;
    if (!loadScriptFile(pos[0], s, complete)) return 1;
    size_t ti, ei;
    // The track is picked first because the valid effect range depends on which track was chosen.
    if (!parseIndex(pos[1], s.tracks.size(), "track", ti)) return 1;
    const Track& t = s.tracks[ti];
    if (!parseIndex(pos[2], t.effects.size(), "effect", ei)) return 1;
    const Effect& e = t.effects[ei];
    std::string name = pos[3];
    // Only ASCII letters are upper-cased. The result is compared byte for byte with each parameter
    // name, and the first match wins.
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const Param* param = nullptr;
    for (const Param& p : e.params)
        if (p.name == name) {
            param = &p;
            break;
        }
    if (!param) {
        std::string names;
        // Each name is added with a leading space, so an effect with no parameters reports "
        // none".
        for (const Param& p : e.params) names += " " + p.name;
        std::fprintf(stderr, "sqp: effect %zu of track %zu has no parameter %s (it has:%s)\n", ei, ti, name.c_str(),
                     names.empty() ? " none" : names.c_str());
        return 1;
    }
    const std::string& lt = pos[4];
    double time = 0;
    // Skips one leading '+', which from_chars does not accept. An empty LOCALTIME parses nothing
    // and is rejected below.
    const char* b = lt.data() + (!lt.empty() && lt[0] == '+');
    auto r = std::from_chars(b, lt.data() + lt.size(), time);
    // from_chars accepts "nan", so `time != time` rejects it here.
    if (r.ec != std::errc() || r.ptr != lt.data() + lt.size() || time != time) {
        std::fprintf(stderr, "sqp: LOCALTIME '%s' is not a number\n", lt.c_str());
        return 1;
    }
    // Local times are whole frames; a fraction rounds as every frame conversion does.
    int32_t frame = nearest(time);
    // A fractional time only produces a warning. The value is still computed at the rounded frame.
    if (double(frame) != time)
        std::fprintf(stderr, "sqp: LOCALTIME %s is not a whole frame; using %d\n", lt.c_str(), frame);
    // Nine significant digits are enough to tell any two floats apart. The track length and the
    // bands go to paramValue with the frame.
    std::printf("%.9g\n", double(paramValue(*param, frame, t.length, bands.data())));
    // As with dump, a cut script still prints its value but exits 1.
    return complete ? 0 : 1;
}

int runPlot(const std::vector<std::string>& a) {
    std::vector<std::string> pos;
    std::string musicPath;
    PlotInput input;
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] == "--music") {
            if (i + 1 >= a.size()) return usageError("--music needs an MP3 file");
            musicPath = a[++i];
        } else if (a[i] == "--bar") {
            double v = 0;
            // A missing value after --bar reads as empty text and fails the check below.
            const std::string& t = i + 1 < a.size() ? a[i + 1] : "";
            auto r = std::from_chars(t.data(), t.data() + t.size(), v);
            // The negated range test also rejects NaN, since every comparison with NaN is false.
            if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !(v >= 0.05 && v <= 3600))
                return usageError("--bar wants the length of a bar in seconds (0.05 to 3600), e.g. 1.86667");
            input.barSeconds = v;
            ++i;
        } else if (a[i].size() > 2 && a[i].compare(0, 2, "--") == 0) {
            return usageError(("unknown option " + a[i]).c_str());
        } else {
            pos.push_back(a[i]);
        }
    }
    if (pos.size() != 2) return usageError("plot takes SCRIPT OUT.svg");
    std::string error;
    // The script is loaded first. loadPlotMusic then adds the loudness to the same PlotInput, next
    // to the --bar value already set.
    if (!loadPlotScript(pos[0], input, error)) {
        std::fprintf(stderr, "sqp: %s\n", error.c_str());
        return 1;
    }
    if (!musicPath.empty() && !loadPlotMusic(musicPath, input, error)) {
        std::fprintf(stderr, "sqp: %s\n", error.c_str());
        return 1;
    }
    // The whole picture is built in memory and written in one call.
    const std::string svg = timelinePlotSvg(input);
    if (!writeWholeFile(pos[1], svg.data(), svg.size())) {
        std::fprintf(stderr, "sqp: cannot write %s\n", pos[1].c_str());
        return 1;
    }
    return 0;
}

// Every runner receives the whole argument list, so its own arguments start at index 1.
int runSqp(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("missing sub-command");
    const std::string& verb = args[0];
    if (verb == "compile") return runCompile(args);
    if (verb == "decompile") return runDecompile(args);
    if (verb == "dump") return runDump(args);
    if (verb == "eval") return runEval(args);
    if (verb == "plot") return runPlot(args);
    return usageError(("unknown sub-command '" + verb + "'").c_str());
}

}  // namespace

// Registers the verb name, the help text shown for it, and its entry point.
const ToolCommand SqpCommand = {"sqp",
                             "sqp compile SRC OUT          timeline source text to a script file\n"
                             "sqp decompile FILE           a script file as source text\n"
                             "sqp dump FILE                the loaded script as JSON\n"
                             "sqp eval FILE TRACK EFFECT PARAM LOCALTIME [--bands FILE]\n"
                             "                             one parameter's value (indices from 0)\n"
                             "sqp plot SCRIPT OUT.svg [--music MP3] [--bar SECONDS]\n"
                             "                             the timeline as a picture (SCRIPT: .sqp or source)",
                             &runSqp};
