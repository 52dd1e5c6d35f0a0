// Reading the built production and rendering its frames for the production tests.
#include "production_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/png_io.h"
#include "resources/files.h"
#include "resources/package.h"
#include "test_support.h"
#include "timeline/interpreter.h"

namespace prodtest {
namespace {
// animatedSpriteRect multiplies X by this value to reach sprite space, and divides the rectangle
// back by it to give fractions of the width.
constexpr float SpriteFrameWidth = 1.3333f;  // sprite space is 1.3333 x 1 whatever the window

// Single quotes keep paths with spaces as one shell argument.
std::string quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Text of the first parameter with this name, or an empty string when there is none.
std::string textParam(const Effect& e, const char* name) {
    for (const Param& p : e.params)
        if (p.name == name) return p.text;
    return {};
}

// The returned pointer lives inside e.params and is only valid while e is unchanged.
const Param* findParam(const Effect& e, const char* name) {
    for (const Param& p : e.params)
        if (p.name == name) return &p;
    return nullptr;
}
}  // namespace

std::filesystem::path productionDir() { return std::filesystem::path(GLTOLV_BINARY_DIR) / "production"; }

// Only success is cached in the static. After a failure, every later SetUp tries again and reports
// its own message.
bool openBuiltPackage(std::string& why) {
    static bool opened = false;
    if (opened) return true;
    const auto path = productionDir() / "quoril.dat";
    if (!std::filesystem::exists(path)) {
        why = path.string() + " is missing: build the target 'production' first";
        return false;
    }
    if (!OpenPackage(path.string().c_str())) {
        why = path.string() + " does not open (status " + std::to_string(statusNumber(packageStatus())) + ")";
        return false;
    }
    opened = true;
    return true;
}

// Lists every entry of every opened package in list order and keeps duplicates, so the package
// test can report a member packed twice.
std::vector<std::string> packageMembers() {
    std::vector<std::string> names;
    for (const auto& package : packageList())
        for (const PackageEntry& e : package->entries) names.push_back(e.name);
    return names;
}

std::vector<uint8_t> readMember(const std::string& name) { return LoadFileBytes(name.c_str()); }

// Turns backslashes into slashes and ASCII lower case into upper case, so "scr\script.sqp" becomes
// "SCR/SCRIPT.SQP". Keys from the definition file and from the package compare equal only after
// this.
std::string resourceKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c == '\\') c = '/';
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return key;
}

// Reads lines with the player's own NextDefinitionLine and SplitKeyValues. It remembers the last
// section header and interprets each key line according to that section.
DefinitionFiles readDefinitionFiles(const std::vector<uint8_t>& definition) {
    DefinitionFiles out;
    MemFile file;
    LoadBytes(file, definition.data(), definition.size());
    std::string section, line, key;
    std::vector<std::string> values;
    while (file.pos < file.end) {
        LineKind kind = LineKind::Key;
        NextDefinitionLine(file, line, kind);
        if (kind == LineKind::SectionHeader) {
            section = line;
            static const std::set<std::string> Known = {"MATERIALS", "SPRITES", "MOVELISTS", "3DS",
                                                        "OBJS",      "LIGHTS",  "LODTERRAIN"};
            // An unknown section is recorded, but its lines still pass through below. They only
            // add files through the generic BUMPMAP rule, which is why the package test demands an
            // empty unknown set.
            if (!Known.count(section)) out.unknownSections.insert(section);
            continue;
        }
        const int n = SplitKeyValues(line, key, values);
        if (section == "3DS" && key == "SCENENAME" && n >= 1) {
            out.files.insert(resourceKey(values[0]));
            out.models.push_back(resourceKey(values[0]));
            continue;
        }
        // A bump map's third value is a picture the scene set-up loads itself.
        if (section == "OBJS" && key == "BUMPMAP" && n >= 3) out.files.insert(resourceKey(values[2]));
        if (key != "PARAM") continue;
        // Needs at least 14 values. Value 3 is a texture program when it contains ".TEX". Then the
        // first of values 14 and 15 that contains ".3DS" is the scattered model: with n = 15 only
        // index 14 is looked at.
        if (section == "LODTERRAIN" && n >= 14) {
            if (values[3].find(".TEX") != std::string::npos) {
                out.files.insert(resourceKey(values[3]));
                out.texPrograms.insert(resourceKey(values[3]));
            }
            for (int i = 14; i < std::min(n, 16); ++i)
                if (values[size_t(i)].find(".3DS") != std::string::npos) {
                    out.files.insert(resourceKey(values[size_t(i)]));
                    out.models.push_back(resourceKey(values[size_t(i)]));
                    break;
                }
        } else if (section == "MATERIALS" && n >= 9) {
            out.materials.insert(values[0]);
            const std::string& source = values[1];
            if (source.find(".TEX") != std::string::npos) {
                out.files.insert(resourceKey(source));
                out.texPrograms.insert(resourceKey(source));
            } else if (source != "?") {
                out.files.insert(resourceKey(source));
                if (values[2] != "?") out.files.insert(resourceKey(values[2]));  // the alpha mask
            }
        } else if (section == "SPRITES" && n >= 5) {
            out.sprites.insert(values[0]);
        } else if (section == "MOVELISTS" && n >= 4) {
            out.moveLists.insert(values[0]);
            // The short form carries its picture fifth, the long one (with a colour) eighth.
            const int picture = n >= 7 ? 7 : 4;
            if (n > picture) out.files.insert(resourceKey(values[picture]));
        }
    }
    CloseFile(file);
    return out;
}

// Parsed once per process. A cut-short parse is reported on the first call only, and the partial
// script is still returned every time.
const TimelineScript& packagedTimeline() {
    static TimelineScript script;
    static bool loaded = false;
    if (!loaded) {
        const std::vector<uint8_t> bytes = readMember("scr\\script.sqp");
        const ScriptLoadResult r = parseTimeline(script, bytes.data(), bytes.size());
        EXPECT_TRUE(r.complete) << "the packaged timeline is cut short";
        loaded = true;
    }
    return script;
}

// Fractions are clamped to the picture, and luma uses the 0.299/0.587/0.114 weights. At width 320,
// x0 0.47 and x1 0.53 cover columns 150 to 168. An empty rectangle or empty snapshot gives 0.
double Snapshot::meanLuma(double x0, double y0, double x1, double y1) const {
    const int ax = std::clamp(int(x0 * width), 0, width), bx = std::clamp(int(x1 * width), 0, width);
    const int ay = std::clamp(int(y0 * height), 0, height), by = std::clamp(int(y1 * height), 0, height);
    double sum = 0;
    int count = 0;
    for (int y = ay; y < by; ++y)
        for (int x = ax; x < bx; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            ++count;
        }
    return count ? sum / count : 0.0;
}

// Renders one frame with the player at SnapshotWidth by SnapshotHeight and caches it by frame
// number. A failed read caches an empty Snapshot, so later calls for that frame return it without
// rendering again, and its meanLuma is 0.
const Snapshot& snapshot(int32_t frame) {
    static std::map<int32_t, Snapshot> cache;
    static const std::filesystem::path dir = makeTempDir("production-snapshots");
    auto it = cache.find(frame);
    if (it != cache.end()) return it->second;
    Snapshot& s = cache[frame];
    const auto png = dir / ("frame_" + std::to_string(frame) + ".png");
    std::string out;
    const int status = runCommand("cd " + quote(productionDir()) + " && GLTOLV_NO_DIALOGS=1 timeout 120 " +
                                      GLTOLV_PLAYER + " --snapshot " + std::to_string(frame) + " " + quote(png) +
                                      " --window " + std::to_string(SnapshotWidth) + "x" +
                                      std::to_string(SnapshotHeight) + " 2>&1",
                                  &out);
    EXPECT_EQ(status, 0) << "snapshot of frame " << frame << ": " << out;
    std::string error;
    if (!readPng(png.string(), 3, s.width, s.height, s.rgb, error)) {
        ADD_FAILURE() << "snapshot of frame " << frame << ": " << error;
        s = Snapshot{};
    }
    return s;
}

// Mean absolute byte difference over all channels. It returns 0 for mismatched sizes or an empty
// picture, so 0 alone does not prove the pictures match.
double meanDifference(const Snapshot& a, const Snapshot& b) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0.0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

// Standard deviation of per-pixel luma around the whole-frame mean. A one-colour frame gives 0, as
// does an empty snapshot.
double lumaSpread(const Snapshot& s) {
    if (s.rgb.empty()) return 0.0;
    const double mean = s.meanLuma(0, 0, 1, 1);
    double sum = 0;
    for (size_t i = 0; i + 2 < s.rgb.size(); i += 3) {
        const double l = 0.299 * s.rgb[i] + 0.587 * s.rgb[i + 1] + 0.114 * s.rgb[i + 2];
        sum += (l - mean) * (l - mean);
    }
    return std::sqrt(sum / double(s.rgb.size() / 3));
}

// Goes through layers 0 to 63 and tracks in file order. Each matching ANIMATE overwrites r, so the
// result is the last one drawn, the topmost. A track counts from startFrame to startFrame + length
// inclusive.
SpriteRect animatedSpriteRect(const TimelineScript& script, const std::string& sprite, int32_t frame) {
    SpriteRect r;
    // Drawing order: layers upwards, file order within a layer.
    for (int32_t layer = 0; layer < 64; ++layer)
        for (const Track& t : script.tracks) {
            if (!t.enabled || t.layer != layer || frame < t.startFrame || frame > t.startFrame + t.length) continue;
            const int32_t local = trackLocalTime(t, frame);
            for (const Effect& e : t.effects) {
                if (e.type != "SPRITE" || e.command != "ANIMATE" || textParam(e, "NAME") != sprite) continue;
                auto value = [&](const char* name) {
                    const Param* p = findParam(e, name);
                    // A missing parameter counts as 0.
                    return p ? double(paramValue(*p, local, t.length, nullptr)) : 0.0;
                };
                // X = 0.5 and DX = 0.4 give cx 0.6667 and x0..x1 = 0.35..0.65. Y = 0.5 and DY =
                // 0.2 give y0..y1 = 0.4..0.6, with Y flipped so y0 is measured from the top.
                const double cx = value("X") * SpriteFrameWidth, cy = value("Y");
                const double w = value("DX"), h = value("DY");
                r.found = true;
                r.x0 = (cx - w / 2) / SpriteFrameWidth;
                r.x1 = (cx + w / 2) / SpriteFrameWidth;
                r.y0 = 1.0 - (cy + h / 2);
                r.y1 = 1.0 - (cy - h / 2);
            }
        }
    return r;
}

}  // namespace prodtest
