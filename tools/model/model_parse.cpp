// Reads the model source text: top-level statements, mesh, dummy, camera and light
// blocks with their geometry, generators and keys; then checks what needs the whole
// text (face indices, parents, camera and light positions).
#include <cfloat>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "models/chunk_ids.h"
#include "render/scene.h"
#include "tools/model/model.h"
#include "tools/model/model_generators.h"
#include "tools/model/model_rotation.h"

namespace {

// Also bounds the vertex indices that f lines may give, from 0 to 65534.
constexpr int64_t MaxMeshElements = 65535;  // vertex and face counts are 16-bit in the file
// Upper bound for segments, rings and sides; generatorCounts then checks the product against
// MaxMeshElements.
constexpr int32_t MaxSegments = 1024;
// The size a model's file may grow to, so that a few short generator lines cannot
// ask for gigabytes.
constexpr int64_t MaxModelBytes = 64ll << 20;
// Keyframer node ids are 16-bit and 0xFFFF means "no parent".
constexpr size_t MaxNodes = 65535;
// Upper bounds of what one key and one named thing add to the file.
constexpr int64_t KeyBytes = 48;
// Charged to the fileBytes count once for each mesh, dummy, camera or light block that is opened.
constexpr int64_t BlockBytes = 1024;
// The frames statement and key frames accept 0 up to this value, so they always fit an int32_t.
constexpr int32_t MaxFrame = 2147483647;  // the loader reads frames as int32
// How far from orthonormal the local axes may be.
constexpr double AxesTolerance = 1e-3;
// Consecutive orientations closer to opposite than this have no defined path
// between them: the player's interpolation would pass through zero.
constexpr double OppositeTolerance = 1e-5;
// Turns the degrees of rotation keys into radians before the keys are compared as quaternions.
constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;

// One source line: number is 1-based, indented is true when column 0 holds a space or tab, and
// words are views into the source text, so they are valid only while that text lives.
struct Line {
    int number = 0;
    bool indented = false;
    std::vector<std::string_view> words;
};

// None until the first block line; after that it is the kind of the block opened last, because
// blocks are not closed.
enum class Block { None, Mesh, Dummy, Camera, Light };

// Gives the statement word of a block for messages; None gives an empty string.
const char* blockWord(Block b) {
    switch (b) {
    case Block::Mesh: return "mesh";
    case Block::Dummy: return "dummy";
    case Block::Camera: return "camera";
    case Block::Light: return "light";
    case Block::None: break;
    }
    return "";
}

std::string quote(std::string_view w) { return "'" + std::string(w) + "'"; }

// Counting '\r' as blank lets CRLF files split into the same words as LF files.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Words of one line; a word starting with '#' begins a comment.
Line splitLine(std::string_view text, int number) {
    Line line;
    line.number = number;
    // A line that holds only blanks also counts as indented, but it has no words, so the caller
    // skips it.
    line.indented = !text.empty() && (text[0] == ' ' || text[0] == '\t');
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        // '#' starts a comment only at the start of a word, so "a#b" is read as one word.
        if (i >= text.size() || text[i] == '#') break;
        const size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        line.words.push_back(text.substr(start, i - start));
    }
    return line;
}

// from_chars does not take a leading '+', so one is dropped first; ptr == last rejects trailing
// text such as "1.5x", and isfinite rejects "inf" and "nan", which from_chars would otherwise
// accept.
bool parseDouble(std::string_view w, double& v) {
    const char* first = w.data();
    const char* last = w.data() + w.size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, v);
    return ec == std::errc() && ptr == last && std::isfinite(v);
}

// Decimal, or hexadecimal after 0x. A whole number too long for 64 bits reads as
// the nearest end of the range, so that the range check reports it.
bool parseInteger(std::string_view w, int64_t& v) {
    int base = 10;
    // The "0x" prefix needs at least one more character, so "0x" alone is read as decimal and
    // fails.
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        w.remove_prefix(2);
        base = 16;
    } else if (!w.empty() && w[0] == '+') {
        w.remove_prefix(1);
    }
    auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), v, base);
    // A word with no digits or with trailing text fails here, before any overflow is looked at; on
    // overflow from_chars still moves ptr past all the digits.
    if (w.empty() || ptr != w.data() + w.size()) return false;
    if (ec == std::errc::result_out_of_range)
        v = w[0] == '-' ? INT64_MIN : INT64_MAX;
    else if (ec != std::errc())
        return false;
    return true;
}

// Holds the state carried from line to line: the open block, the index of its record, the
// once-only statements and names seen so far, and the file-size estimate.
struct Parser {
    Parser(ModelSource& m, std::string& e) : model(m), error(e) {}
    ModelSource& model;
    std::string& error;
    Block block = Block::None;
    // Indexes model.objects, model.cameras or model.lights, depending on block; object(), camera()
    // and light() are valid only for the matching block kind.
    size_t current = 0;                    // the open block's record
    // Cleared each time a block opens, so the same once-only statement may appear again in the
    // next block.
    std::map<std::string, int> blockOnce;  // statements given once per block, with their lines
    std::map<std::string, int> topOnce;
    // Holds every kind of name, so checkParents can tell a camera or light name from a missing
    // one.
    std::map<std::string, int> names;  // every name given, with its line
    // Grows by fixed amounts per block, vertex, face and key and is never reduced; grow fails once
    // it passes MaxModelBytes.
    int64_t fileBytes = 0;             // an upper bound of the file's size so far

    // Always returns false, so a caller can write return fail(...); the message has the form "line
    // N: what".
    bool fail(int line, const std::string& message) {
        error = "line " + std::to_string(line) + ": " + message;
        return false;
    }

    // A statement that may appear once (per block or in the whole text).
    bool once(std::map<std::string, int>& seen, const Line& l) {
        // emplace keeps the line number of the first use, which the message then quotes.
        auto [it, fresh] = seen.emplace(std::string(l.words[0]), l.number);
        if (!fresh)
            return fail(l.number, quote(l.words[0]) + " is already given on line " + std::to_string(it->second));
        return true;
    }

    // Exactly `n` words after the statement's own.
    bool wordCount(const Line& l, size_t n, const char* form) {
        // n + 1 because words[0] is the statement itself.
        if (l.words.size() != n + 1) return fail(l.number, quote(l.words[0]) + " takes " + form);
        return true;
    }

    bool number(const Line& l, size_t i, double& v) {
        if (i >= l.words.size()) return fail(l.number, quote(l.words[0]) + " needs more values");
        if (!parseDouble(l.words[i], v)) return fail(l.number, quote(l.words[i]) + " is not a number");
        return true;
    }

    // A number that a 32-bit float of the file can hold.
    bool floatValue(const Line& l, size_t i, float& v) {
        double d;
        if (!number(l, i, d)) return false;
        // Example: 1e39 is a finite double but would become infinity as a float, so it is refused
        // here.
        if (std::fabs(d) > double(FLT_MAX)) return fail(l.number, quote(l.words[i]) + " is too large for the file");
        v = float(d);
        return true;
    }

    bool positive(const Line& l, size_t i, float& v, std::string_view what) {
        if (!floatValue(l, i, v)) return false;
        // Written as !(v > 0) so that zero and negative zero are refused as well.
        if (!(v > 0.0f)) return fail(l.number, std::string(what) + " must be above 0, not " + quote(l.words[i]));
        return true;
    }

    bool vec3(const Line& l, size_t i, Vec3& v) {
        // Reads the three values from left to right and stops at the first bad one; on failure the
        // vector may be partly written, but the parse stops there anyway.
        return floatValue(l, i, v.x) && floatValue(l, i + 1, v.y) && floatValue(l, i + 2, v.z);
    }

    // min and max are inclusive, and the message states both.
    bool integer(const Line& l, size_t i, int64_t min, int64_t max, int64_t& v, std::string_view what) {
        if (i >= l.words.size()) return fail(l.number, quote(l.words[0]) + " needs more values");
        if (!parseInteger(l.words[i], v))
            return fail(l.number, std::string(what) + " must be a whole number, not " + quote(l.words[i]));
        if (v < min || v > max)
            return fail(l.number, std::string(what) + " must be from " + std::to_string(min) + " to " +
                                      std::to_string(max) + ", not " + quote(l.words[i]));
        return true;
    }

    SourceObject& object() { return model.objects[current]; }
    SourceCamera& camera() { return model.cameras[current]; }
    SourceLight& light() { return model.lights[current]; }

    // ---- top level ----

    bool topStatement(const Line& l) {
        const std::string_view w = l.words[0];
        if (w == "ambient") {
            Vec3 c;
            // once is checked first, so a repeated ambient is reported with the earlier line even
            // when its values are also wrong.
            if (!once(topOnce, l) || !wordCount(l, 3, "R G B") || !vec3(l, 1, c)) return false;
            model.ambient = {c.x, c.y, c.z};
            return true;
        }
        if (w == "frames") {
            int64_t first, last;
            if (!once(topOnce, l) || !wordCount(l, 2, "FIRST LAST") || !integer(l, 1, 0, MaxFrame, first, "a frame") ||
                !integer(l, 2, 0, MaxFrame, last, "a frame"))
                return false;
            // first == last is allowed, which gives a single frame.
            if (last < first) return fail(l.number, "the last frame comes before the first");
            model.firstFrame = int32_t(first);
            model.lastFrame = int32_t(last);
            model.hasFrames = true;
            return true;
        }
        if (w == "mesh") return openBlock(l, Block::Mesh);
        if (w == "dummy") return openBlock(l, Block::Dummy);
        if (w == "camera") return openBlock(l, Block::Camera);
        if (w == "light") return openBlock(l, Block::Light);
        // Block statements written at the left margin get a message that says to indent them,
        // instead of "unknown statement".
        static const std::set<std::string_view> inner = {
            "v",        "f",     "flags", "axes",     "origin", "pivot", "parent", "key",    "box",  "sphere",
            "cylinder", "torus", "grid",  "position", "target", "roll",  "lens",   "colour", "color"};
        if (inner.count(w))
            return fail(l.number, quote(w) + " belongs inside a mesh, dummy, camera or light block: indent it");
        return fail(l.number, "unknown statement " + quote(w));
    }

    bool openBlock(const Line& l, Block b) {
        // Exactly one word after the statement; since words split at blanks, a name cannot contain
        // spaces.
        if (l.words.size() != 2) return fail(l.number, quote(l.words[0]) + " takes one name (without spaces)");
        const std::string name(l.words[1]);
        if (name.size() > MaxRecordName)
            return fail(l.number, "the name is " + std::to_string(name.size()) + " bytes long; at most " +
                                      std::to_string(MaxRecordName) + " fit");
        // ASCII upper-casing makes the reserved-name check ignore case.
        std::string upper = name;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        // The loader names its dummy placeholders so; a mesh of that name would be taken for one.
        if (upper == chunk3ds::DummyName)
            return fail(l.number, quote(name) + " is reserved for the file's dummy nodes");
        // A name is unique across meshes, dummies, cameras and lights together.
        auto [it, fresh] = names.emplace(name, l.number);
        if (!fresh)
            return fail(l.number, "the name " + quote(name) + " is already used on line " + std::to_string(it->second));
        // Example: 3 meshes, 1 camera and 2 lights use 3 + 2 + 2 = 7 nodes; a new camera then
        // needs 2 more.
        const size_t nodes = model.objects.size() + 2 * model.cameras.size() + model.lights.size();
        if (nodes + (b == Block::Camera ? 2 : 1) > MaxNodes)
            return fail(l.number,
                        "a model holds at most " + std::to_string(MaxNodes) + " keyframer nodes (a camera takes two)");
        if (!grow(l, BlockBytes)) return false;
        block = b;
        blockOnce.clear();
        if (b == Block::Mesh || b == Block::Dummy) {
            // model.order records each block in source order as a kind and an index into that
            // kind's vector.
            current = model.objects.size();
            SourceObject o;
            o.name = name;
            o.line = l.number;
            o.isDummy = b == Block::Dummy;
            model.objects.push_back(std::move(o));
            model.order.push_back({SourceKind::Object, current});
        } else if (b == Block::Camera) {
            current = model.cameras.size();
            SourceCamera c;
            c.name = name;
            c.line = l.number;
            model.cameras.push_back(std::move(c));
            model.order.push_back({SourceKind::Camera, current});
        } else {
            if (int32_t(model.lights.size()) >= MaxSceneLights)
                return fail(l.number, "a model holds at most " + std::to_string(MaxSceneLights) +
                                          " lights; the player ignores the rest");
            current = model.lights.size();
            SourceLight li;
            li.name = name;
            li.line = l.number;
            model.lights.push_back(std::move(li));
            model.order.push_back({SourceKind::Light, current});
        }
        return true;
    }

    // ---- blocks ----

    bool blockStatement(const Line& l) {
        const std::string_view w = l.words[0];
        // Every kind of block takes key lines, so they are handled before the switch on the block
        // kind.
        if (w == "key") return keyStatement(l);
        switch (block) {
        case Block::Mesh:
            if (w == "v") return vertexStatement(l);
            if (w == "f") return faceStatement(l);
            if (w == "flags") {
                int64_t flags;
                if (!wordCount(l, 1, "FLAGS") || !integer(l, 1, 0, 65535, flags, "face flags")) return false;
                object().defaultFaceFlags = uint16_t(flags);
                return true;
            }
            if (w == "axes") return axesStatement(l);
            if (w == "origin") return once(blockOnce, l) && wordCount(l, 3, "X Y Z") && vec3(l, 1, object().origin);
            if (w == "box") return generatorStatement(l, GeneratorKind::Box);
            if (w == "sphere") return generatorStatement(l, GeneratorKind::Sphere);
            if (w == "cylinder") return generatorStatement(l, GeneratorKind::Cylinder);
            if (w == "torus") return generatorStatement(l, GeneratorKind::Torus);
            if (w == "grid") return generatorStatement(l, GeneratorKind::Grid);
            // A mesh falls through so that it also takes the pivot and parent statements of a
            // dummy.
            [[fallthrough]];
        case Block::Dummy:
            if (w == "pivot") return once(blockOnce, l) && wordCount(l, 3, "X Y Z") && vec3(l, 1, object().pivot);
            if (w == "parent") {
                if (!once(blockOnce, l) || !wordCount(l, 1, "one name")) return false;
                object().parent = std::string(l.words[1]);
                object().parentLine = l.number;
                return true;
            }
            // Breaks go to the shared messages below for words this block kind does not take.
            break;
        case Block::Camera:
            if (w == "position") {
                if (!once(blockOnce, l) || !wordCount(l, 3, "X Y Z") || !vec3(l, 1, camera().position)) return false;
                camera().hasPosition = true;
                return true;
            }
            if (w == "target") {
                if (!once(blockOnce, l) || !wordCount(l, 3, "X Y Z") || !vec3(l, 1, camera().target)) return false;
                camera().hasTarget = true;
                return true;
            }
            if (w == "roll") return once(blockOnce, l) && wordCount(l, 1, "DEGREES") && floatValue(l, 1, camera().roll);
            if (w == "lens")
                return once(blockOnce, l) && wordCount(l, 1, "MILLIMETRES") && positive(l, 1, camera().lens, "'lens'");
            break;
        case Block::Light:
            if (w == "position") {
                if (!once(blockOnce, l) || !wordCount(l, 3, "X Y Z") || !vec3(l, 1, light().position)) return false;
                light().hasPosition = true;
                return true;
            }
            if (w == "colour" || w == "color") {
                Vec3 c;
                if (!once(blockOnce, l) || !wordCount(l, 3, "R G B") || !vec3(l, 1, c)) return false;
                light().colour = {c.x, c.y, c.z};
                return true;
            }
            break;
        case Block::None: break;
        }
        // A top-level word on an indented line gets its own message saying it belongs at the
        // margin.
        if (w == "ambient" || w == "frames" || w == "mesh" || w == "dummy" || w == "camera" || w == "light")
            return fail(l.number, quote(w) + " is a top-level statement: start it at the left margin");
        return fail(l.number, quote(w) + " is not a statement of a " + blockWord(block));
    }

    bool vertexStatement(const Line& l) {
        // Four words give a position; six add texture coordinates U V.
        if (l.words.size() != 4 && l.words.size() != 6) return fail(l.number, "'v' takes X Y Z or X Y Z U V");
        SourceObject& o = object();
        // Checked before the push, so a mesh holds at most 65535 vertices.
        if (int64_t(o.vertices.size()) >= MaxMeshElements)
            return fail(l.number, "mesh " + quote(o.name) + " has more than 65535 vertices");
        if (!grow(l, 20)) return false;
        Vec3 p;
        float u = 0.0f, v = 0.0f;
        if (!vec3(l, 1, p)) return false;
        if (l.words.size() == 6) {
            if (!floatValue(l, 4, u) || !floatValue(l, 5, v)) return false;
            o.hasTexCoords = true;
        }
        o.vertices.push_back(p);
        // Texture coordinates are pushed for every vertex, as 0 0 when not given, so texCoords
        // keeps two entries per vertex; hasTexCoords becomes true if any vertex gives them.
        o.texCoords.push_back(u);
        o.texCoords.push_back(v);
        return true;
    }

    bool faceStatement(const Line& l) {
        if (l.words.size() != 4 && l.words.size() != 5) return fail(l.number, "'f' takes A B C or A B C FLAGS");
        SourceObject& o = object();
        if (int64_t(o.faceFlags.size()) >= MaxMeshElements)
            return fail(l.number, "mesh " + quote(o.name) + " has more than 65535 faces");
        if (!grow(l, 8)) return false;
        // Flags default to the mesh's default at this line; a later flags line does not change
        // faces already read.
        int64_t idx[3], flags = o.defaultFaceFlags;
        for (size_t k = 0; k < 3; ++k)
            if (!integer(l, k + 1, 0, MaxMeshElements - 1, idx[k], "a vertex index")) return false;
        if (l.words.size() == 5 && !integer(l, 4, 0, 65535, flags, "face flags")) return false;
        for (int64_t i : idx) o.faces.push_back(uint16_t(i));
        o.faceFlags.push_back(uint16_t(flags));
        o.faceLines.push_back(l.number);
        return true;
    }

    bool axesStatement(const Line& l) {
        std::array<Vec3, 3> a;
        if (!once(blockOnce, l) || !wordCount(l, 9, "XX XY XZ  YX YY YZ  ZX ZY ZZ") || !vec3(l, 1, a[0]) ||
            !vec3(l, 4, a[1]) || !vec3(l, 7, a[2]))
            return false;
        auto dot = [](const Vec3& p, const Vec3& q) {
            return double(p.x) * q.x + double(p.y) * q.y + double(p.z) * q.z;
        };
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            // For each axis, its length must be within 1e-3 of 1 and its dot with the next axis (i
            // + 1 mod 3) near 0; this covers the pairs XY, YZ and ZX.
            ok = ok && std::fabs(std::sqrt(dot(a[size_t(i)], a[size_t(i)])) - 1.0) <= AxesTolerance;
            ok = ok && std::fabs(dot(a[size_t(i)], a[size_t((i + 1) % 3)])) <= AxesTolerance;
        }
        const Vec3& x = a[0];
        const Vec3& y = a[1];
        // X cross Y must point along Z. Example: axes 1 0 0, 0 1 0 give (0, 0, 1); a Z of 0 0 -1
        // gives a dot of -1 and is refused as left-handed.
        const Vec3 xy{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x};
        if (!ok || dot(xy, a[2]) <= 0.0)
            return fail(l.number, "'axes' must be three unit axes at right angles, right-handed (Z = X cross Y)");
        object().axes = a;
        return true;
    }

    // Counts what the file grows by.
    bool grow(const Line& l, int64_t bytes) {
        fileBytes += bytes;
        if (fileBytes > MaxModelBytes)
            return fail(l.number, "the model file grows past " + std::to_string(MaxModelBytes >> 20) + " MiB");
        return true;
    }

    bool generatorStatement(const Line& l, GeneratorKind kind) {
        // Starts from the kind's defaults; each setting on the line overrides one field.
        Generator g = defaultGenerator(kind);
        const std::string_view shape = l.words[0];
        // Sphere, cylinder and torus take radius, segments and scale; box and grid do not.
        const bool round = kind != GeneratorKind::Box && kind != GeneratorKind::Grid;
        // Each setting word may appear once per generator line.
        std::set<std::string_view> given;
        size_t i = 1;
        while (i < l.words.size()) {
            const std::string_view p = l.words[i];
            if (!given.insert(p).second) return fail(l.number, quote(shape) + " has " + quote(p) + " twice");
            const std::string what = quote(shape) + " " + std::string(p);
            int64_t n;
            if (p == "at") {
                // vec3 goes through number, which fails with "needs more values" when words run
                // out.
                if (!vec3(l, i + 1, g.at)) return false;
                i += 4;
            } else if (p == "axis" && kind != GeneratorKind::Box) {
                if (i + 1 >= l.words.size()) return fail(l.number, what + " needs x, y or z (or -x, -y, -z)");
                std::string_view a = l.words[i + 1];
                // A leading '-' sets flipAxis, and the rest must then be x, y or z.
                g.flipAxis = !a.empty() && a[0] == '-';
                if (g.flipAxis) a.remove_prefix(1);
                if (a == "x")
                    g.axis = 0;
                else if (a == "y")
                    g.axis = 1;
                else if (a == "z")
                    g.axis = 2;
                else
                    return fail(l.number, what + " must be x, y or z (or -x, -y, -z), not " + quote(l.words[i + 1]));
                i += 2;
            } else if (p == "scale" && round) {
                if (!positive(l, i + 1, g.scale.x, what) || !positive(l, i + 2, g.scale.y, what) ||
                    !positive(l, i + 3, g.scale.z, what))
                    return false;
                i += 4;
            } else if (p == "size" && kind == GeneratorKind::Box) {
                if (!positive(l, i + 1, g.size.x, what) || !positive(l, i + 2, g.size.y, what) ||
                    !positive(l, i + 3, g.size.z, what))
                    return false;
                i += 4;
            } else if (p == "size" && kind == GeneratorKind::Grid) {
                if (!positive(l, i + 1, g.size.x, what) || !positive(l, i + 2, g.size.y, what)) return false;
                i += 3;
            } else if ((p == "radius" && round) || (p == "tube" && kind == GeneratorKind::Torus) ||
                       (p == "height" && kind == GeneratorKind::Cylinder)) {
                float v;
                if (!positive(l, i + 1, v, what)) return false;
                (p == "radius" ? g.radius : p == "tube" ? g.tube : g.height) = v;
                i += 2;
            } else if (p == "segments" && kind == GeneratorKind::Grid) {
                int64_t m;
                // A grid takes two counts, each from 1, along its first and second directions.
                if (!integer(l, i + 1, 1, MaxSegments, n, what) || !integer(l, i + 2, 1, MaxSegments, m, what))
                    return false;
                g.segments = int32_t(n);
                g.segmentsY = int32_t(m);
                i += 3;
            } else if ((p == "segments" && round) || (p == "sides" && kind == GeneratorKind::Torus)) {
                // Round shapes need at least 3 segments around, and a torus at least 3 sides.
                if (!integer(l, i + 1, 3, MaxSegments, n, what)) return false;
                (p == "segments" ? g.segments : g.sides) = int32_t(n);
                i += 2;
            } else if (p == "rings" && kind == GeneratorKind::Sphere) {
                if (!integer(l, i + 1, 2, MaxSegments, n, what)) return false;
                g.rings = int32_t(n);
                i += 2;
            } else if (p == "caps" && kind == GeneratorKind::Cylinder) {
                // A missing value reads as an empty word, which fails the yes/no test.
                const std::string_view v = i + 1 < l.words.size() ? l.words[i + 1] : std::string_view();
                if (v != "yes" && v != "no") return fail(l.number, what + " must be yes or no");
                g.caps = v == "yes";
                i += 2;
            } else {
                static const std::map<GeneratorKind, const char*> settings = {
                    {GeneratorKind::Box, "size, at"},
                    {GeneratorKind::Sphere, "radius, segments, rings, scale, axis, at"},
                    {GeneratorKind::Cylinder, "radius, height, segments, caps, scale, axis, at"},
                    {GeneratorKind::Torus, "radius, tube, segments, sides, scale, axis, at"},
                    {GeneratorKind::Grid, "size, segments, axis, at"},
                };
                return fail(l.number, quote(shape) + " has no setting " + quote(p) + "; it takes " + settings.at(kind));
            }
        }
        // Equal values are refused as well, since tube must be strictly below radius.
        if (kind == GeneratorKind::Torus && !(g.tube < g.radius))
            return fail(l.number, "the torus' tube must be thinner than its radius");
        int64_t vertices, faces;
        // Counts are computed before anything is allocated. Example: the default sphere (16
        // segments, 8 rings) gives 32 + 7 * 17 = 119 vertices and 224 faces; 1024 segments and
        // 1024 rings give 1050623 vertices and fail.
        generatorCounts(g, vertices, faces);
        SourceObject& o = object();
        // A generator appends to the mesh, so the limit applies to the mesh's total, including
        // vertices and generators from earlier lines.
        vertices += int64_t(o.vertices.size());
        faces += int64_t(o.faceFlags.size());
        if (vertices > MaxMeshElements || faces > MaxMeshElements)
            return fail(l.number, "mesh " + quote(o.name) + " would have " + std::to_string(vertices) +
                                      " vertices and " + std::to_string(faces) +
                                      " faces; a mesh holds at most 65535 of each");
        // Only the newly generated elements are charged to the estimate.
        if (!grow(l, 20 * (vertices - int64_t(o.vertices.size())) + 8 * (faces - int64_t(o.faceFlags.size()))))
            return false;
        // Generated faces take the mesh's default flags as set at this line.
        appendGenerated(g, o.defaultFaceFlags, o);
        return true;
    }

    bool keyStatement(const Line& l) {
        SourceTrack* track = nullptr;
        size_t values = 3;
        bool rotation = false;
        // A key line without a kind word gets an empty kind, which matches no track.
        const std::string_view kind = l.words.size() > 1 ? l.words[1] : std::string_view();
        const char* kinds = "";
        if (block == Block::Mesh || block == Block::Dummy) {
            kinds = "position, rotation or scale";
            if (kind == "position")
                track = &object().positionKeys;
            else if (kind == "scale")
                track = &object().scaleKeys;
            else if (kind == "rotation")
                track = &object().rotationKeys, values = 4, rotation = true;
        } else if (block == Block::Camera) {
            kinds = "position, target, fov or roll";
            if (kind == "position")
                track = &camera().positionKeys;
            else if (kind == "target")
                track = &camera().targetKeys;
            else if (kind == "fov")
                track = &camera().fovKeys, values = 1;
            else if (kind == "roll")
                track = &camera().rollKeys, values = 1;
        } else {
            kinds = "position";
            if (kind == "position") track = &light().positionKeys;
        }
        if (!track) {
            if (kind.empty()) return fail(l.number, std::string("'key' needs a kind: ") + kinds);
            return fail(l.number,
                        std::string("a ") + blockWord(block) + " has no " + quote(kind) + " keys; it takes " + kinds);
        }
        const std::string what = "'key " + std::string(kind) + "'";
        // Indexed by the number of values (1, 3 or 4); entries 0 and 2 are never used.
        static const char* const forms[] = {"", "FRAME VALUE", "", "FRAME X Y Z", "FRAME DEGREES AX AY AZ"};
        // The statement word, the kind and the frame, followed by the values; options after them
        // are optional.
        if (l.words.size() < 3 + values) return fail(l.number, what + " takes " + forms[values] + " [tension T] ...");
        if (!grow(l, KeyBytes)) return false;
        SourceKey key;
        key.line = l.number;
        int64_t frame;
        if (!integer(l, 2, 0, MaxFrame, frame, "a frame")) return false;
        key.frame = int32_t(frame);
        for (size_t k = 0; k < values; ++k) {
            float v;
            if (!floatValue(l, 3 + k, v)) return false;
            // Stores the float-rounded value, so the checks below see what the file will hold.
            key.value[k] = double(v);
        }
        // The position in this array is the bit in splineFlags: for example, bias is index 2 and
        // sets bit value 4.
        static const char* const options[SplineValueCount] = {"tension", "continuity", "bias", "easeto", "easefrom"};
        // Options come as name and value pairs after the fixed values.
        for (size_t i = 3 + values; i < l.words.size(); i += 2) {
            int bit = 0;
            while (bit < SplineValueCount && l.words[i] != options[bit]) ++bit;
            if (bit == SplineValueCount)
                return fail(l.number, "unknown key setting " + quote(l.words[i]) +
                                          "; a key takes tension, continuity, bias, easeto and easefrom");
            if (key.splineFlags & (1u << bit)) return fail(l.number, quote(l.words[i]) + " is given twice");
            if (i + 1 >= l.words.size()) return fail(l.number, quote(l.words[i]) + " needs a value");
            key.splineFlags = uint16_t(key.splineFlags | (1u << bit));
            if (!floatValue(l, i + 1, key.spline[size_t(bit)])) return false;
        }
        // Frames must increase strictly within one track; a repeated frame is refused as well.
        if (!track->keys.empty() && key.frame <= track->keys.back().frame)
            return fail(l.number, "key frames must increase: frame " + std::to_string(key.frame) + " follows frame " +
                                      std::to_string(track->keys.back().frame) + " (line " +
                                      std::to_string(track->keys.back().line) + ")");
        if (rotation) {
            const double ax = key.value[1], ay = key.value[2], az = key.value[3];
            const double len = std::sqrt(ax * ax + ay * ay + az * az);
            if (!(len > 0.0) || !std::isfinite(len)) return fail(l.number, "a rotation axis must not be (0, 0, 0)");
            // The axis is stored at unit length, so later comparisons and the file see a
            // normalised axis.
            key.value[1] = ax / len, key.value[2] = ay / len, key.value[3] = az / len;
            if (!track->keys.empty()) {
                const SourceKey& prev = track->keys.back();
                const QuatD a =
                    quatFromAxisAngleD(prev.value[0] * DegreesToRadians, prev.value[1], prev.value[2], prev.value[3]);
                const QuatD b =
                    quatFromAxisAngleD(key.value[0] * DegreesToRadians, key.value[1], key.value[2], key.value[3]);
                // Only the key right before this one in the same track is compared; a dot of the
                // two quaternions near -1 means they are nearly opposite.
                if (a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z < -1.0 + OppositeTolerance)
                    return fail(l.number, "this orientation is a whole turn from the key before (line " +
                                              std::to_string(prev.line) +
                                              "): the player cannot tell the way round; add a key in between");
            }
        }
        track->keys.push_back(key);
        return true;
    }

    // ---- after the last line ----

    bool finish() {
        // Dummies have no geometry, so only meshes must have vertices, faces and indices in range.
        for (const SourceObject& o : model.objects) {
            if (o.isDummy) continue;
            if (o.vertices.empty())
                return fail(o.line, "mesh " + quote(o.name) + " has no vertices: add v lines or a generator");
            if (o.faceFlags.empty()) return fail(o.line, "mesh " + quote(o.name) + " has no faces");
            for (size_t f = 0; f < o.faceFlags.size(); ++f) {
                for (size_t k = 0; k < 3; ++k) {
                    // The message uses the face's own source line, which faceLines keeps for each
                    // face.
                    if (o.faces[3 * f + k] >= o.vertices.size())
                        return fail(o.faceLines[f], "vertex index " + std::to_string(o.faces[3 * f + k]) +
                                                        " is past the last vertex of mesh " + quote(o.name) +
                                                        " (it has " + std::to_string(o.vertices.size()) + ")");
                }
            }
        }
        // Parents are checked after the geometry and before the cameras, so the first fault found
        // in that order is the one reported.
        if (!checkParents()) return false;
        for (SourceCamera& c : model.cameras) {
            // Without a position line, the first position key becomes the camera's rest position.
            if (!c.hasPosition) {
                if (c.positionKeys.keys.empty())
                    return fail(c.line,
                                "camera " + quote(c.name) + " needs a position: a 'position' line or position keys");
                const auto& v = c.positionKeys.keys[0].value;
                c.position = {float(v[0]), float(v[1]), float(v[2])};
            }
            if (!c.hasTarget) {
                if (c.targetKeys.keys.empty())
                    return fail(c.line, "camera " + quote(c.name) + " needs a target: a 'target' line or target keys");
                const auto& v = c.targetKeys.keys[0].value;
                c.target = {float(v[0]), float(v[1]), float(v[2])};
            }
            // Only exact equality is refused; any position that differs at all is accepted.
            if (c.position.x == c.target.x && c.position.y == c.target.y && c.position.z == c.target.z)
                return fail(c.line, "camera " + quote(c.name) + " looks at its own position");
        }
        // A light without a position line takes the position of its first key, or fails if it has
        // no keys.
        for (SourceLight& li : model.lights) {
            if (li.hasPosition) continue;
            if (li.positionKeys.keys.empty())
                return fail(li.line,
                            "light " + quote(li.name) + " needs a position: a 'position' line or position keys");
            const auto& v = li.positionKeys.keys[0].value;
            li.position = {float(v[0]), float(v[1]), float(v[2])};
        }
        // Without a frames statement, the range runs from 0 to the latest key frame of any track,
        // or 0 to 0 when there are no keys.
        if (!model.hasFrames) {
            int32_t last = 0;
            auto widen = [&](const SourceTrack& t) {
                if (!t.keys.empty()) last = std::max(last, t.keys.back().frame);
            };
            for (const SourceObject& o : model.objects)
                widen(o.positionKeys), widen(o.rotationKeys), widen(o.scaleKeys);
            for (const SourceCamera& c : model.cameras)
                widen(c.positionKeys), widen(c.targetKeys), widen(c.fovKeys), widen(c.rollKeys);
            for (const SourceLight& li : model.lights) widen(li.positionKeys);
            model.firstFrame = 0;
            model.lastFrame = last;
        }
        return true;
    }

    bool checkParents() {
        std::map<std::string, size_t> objectIndex;
        // Names are unique, so each name maps to exactly one object.
        for (size_t i = 0; i < model.objects.size(); ++i) objectIndex[model.objects[i].name] = i;
        for (const SourceObject& o : model.objects) {
            if (o.parent.empty()) continue;
            auto it = objectIndex.find(o.parent);
            if (it == objectIndex.end()) {
                if (names.count(o.parent))
                    return fail(o.parentLine,
                                quote(o.parent) + " is a camera or a light; only meshes and dummies can be parents");
                return fail(o.parentLine, "no mesh or dummy is named " + quote(o.parent));
            }
            // Walking up more steps than there are objects means a loop.
            size_t at = it->second;
            // The walk starts at the parent. Example: A with parent B and B with parent A:
            // checking A goes to B, then back to A and fails; a loop above the object that does
            // not include it is caught once the steps exceed the object count.
            for (size_t steps = 0;; ++steps) {
                if (model.objects[at].name == o.name || steps > model.objects.size())
                    return fail(o.parentLine, "the parents of " + quote(o.name) + " lead back to itself");
                const std::string& up = model.objects[at].parent;
                if (up.empty()) break;
                at = objectIndex.at(up);
            }
        }
        return true;
    }
};

}  // namespace

// Splits the text at '\n' and numbers the lines from 1, counting blank and comment lines too;
// stops at the first fault, then runs finish once all lines are read.
bool parseModelSource(std::string_view text, ModelSource& model, std::string& error) {
    Parser p{model, error};
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view lineText = text.substr(start, end - start);
        // Steps past the newline; a final newline ends the loop without adding an empty line.
        start = end + 1;
        ++number;
        // Names are written zero-terminated, and messages quoting the line would stop there.
        if (lineText.find('\0') != std::string_view::npos) return p.fail(number, "a NUL byte; a model source is text");
        const Line l = splitLine(lineText, number);
        // Lines with no words after the comment is cut are skipped but still counted.
        if (l.words.empty()) continue;
        if (!l.indented) {
            if (!p.topStatement(l)) return false;
        } else if (p.block == Block::None) {
            // An indented line before any block line is a fault.
            if (!p.fail(number, "an indented line belongs to a mesh, dummy, camera or light block, and none is open"))
                return false;
        } else if (!p.blockStatement(l)) {
            return false;
        }
    }
    if (model.order.empty()) return p.fail(number > 0 ? number : 1, "the source names no mesh, dummy, camera or light");
    return p.finish();
}
