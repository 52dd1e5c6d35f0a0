// gltolv-tool check run as the real program on small productions made here: packed
// with gltolv-tool pack or written on disk, each with the findings it must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "scenes/scene_keys.h"
#include "test_support.h"
#include "textures/gen.h"
#include "textures/image_encode.h"
#include "timeline/script_source.h"

namespace fs = std::filesystem;

namespace {

// GLTOLV_TOOL is the path of the built tool, fixed when the tests are built; the fixture skips
// every test when nothing is there.
const std::string Tool = GLTOLV_TOOL;

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Definition files are written with the player's CR LF line ends.
Bytes crlf(const std::string& text) {
    // A carriage return goes before each line feed. A lone carriage return in the text stays lone,
    // which the line rules case uses, and text already in CR LF would get two.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return bytesOf(out);
}

// A texture program that fills buffer 4 (or, with another target, leaves it black).
Bytes texProgram(float target = 4.0f) {
    // The first of the four parameters is the buffer the fill writes. Any target other than 4
    // brings the check's "no operation writes buffer 4" finding.
    TexProgramData program;
    program.lists[0].count = 1;
    program.lists[0].opcode[0] = 4;  // fill
    float params[TexParamCount] = {target, 200, 100, 50};
    // The four values go into the first operation's parameters; the rest of the TexParamCount
    // array is zero from the initialiser.
    std::memcpy(program.lists[0].params[0], params, sizeof params);
    return texProgramToBytes(program);
}

Bytes picture(int width, int height, bool grey) {
    // Grey pictures use one byte per pixel and colour pictures three; each byte is i × 7 cut to a
    // byte.
    std::vector<uint8_t> pixels(size_t(width) * height * (grey ? 1 : 3));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
    ImageEncodeOptions options;
    options.grey = grey;
    Bytes file;
    std::string error;
    // EXPECT_TRUE lets the test go on after a failed encode, and the file is returned as it
    // stands.
    EXPECT_TRUE(imageEncode(pixels, width, height, grey ? 1 : 3, options, file, error)) << error;
    return file;
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// A 3DS chunk is a 16-bit id and a 32-bit length, both little-endian, and the length counts the
// 6-byte header too. An empty body gives length 6. A mesh object named BOX with no data has a
// 10-byte body (4 for the name and its zero, 6 for the empty mesh chunk), so with its own header
// it is 16 bytes.
Bytes chunk(uint16_t id, const Bytes& body) {
    uint32_t length = uint32_t(body.size() + 6);
    Bytes out = {uint8_t(id), uint8_t(id >> 8), uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                 uint8_t(length >> 24)};
    append(out, body);
    return out;
}

// An object chunk 0x4000 holds the name and its terminating zero, then one sub-chunk of the given
// kind filled with dataBytes zero bytes.
Bytes namedObject(const std::string& name, uint16_t kind, size_t dataBytes) {
    Bytes body = bytesOf(name);
    body.push_back(0);
    append(body, chunk(kind, Bytes(dataBytes, 0)));
    return chunk(0x4000, body);
}

// A 3DS model holding only names: meshes, lights and cameras.
Bytes model(const std::vector<std::string>& meshes, const std::vector<std::string>& lights,
            const std::vector<std::string>& cameras) {
    Bytes editor;
    for (const auto& m : meshes) append(editor, namedObject(m, 0x4100, 0));
    for (const auto& l : lights) append(editor, namedObject(l, 0x4600, 12));
    for (const auto& c : cameras) append(editor, namedObject(c, 0x4700, 32));
    // The objects go inside an editor chunk 0x3D3D inside the main chunk 0x4D4D, the chunk the
    // check expects at the start of a model.
    return chunk(0x4D4D, chunk(0x3D3D, editor));
}

// A 3DS model of one mesh of `faces` faces, all over the same three vertices: what
// the frame budget counts is the faces.
Bytes meshModel(const std::string& name, int faces) {
    // The vertex count is 3, followed by 36 zero bytes: three vertices of three 4-byte floats.
    Bytes vertices = {3, 0};
    append(vertices, Bytes(36, 0));
    // The face count is written in 16 bits, so faces must stay below 65536. Each face takes 8
    // bytes: indices 0, 1 and 2 plus a 16-bit field.
    Bytes list = {uint8_t(faces), uint8_t(faces >> 8)};
    for (int i = 0; i < faces; ++i) append(list, Bytes{0, 0, 1, 0, 2, 0, 0, 0});
    Bytes mesh = chunk(0x4110, vertices);
    append(mesh, chunk(0x4120, list));
    Bytes body = bytesOf(name);
    body.push_back(0);
    append(body, chunk(0x4100, mesh));
    return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, body)));
}

Bytes timeline(const std::string& source) {
    Bytes out;
    std::string error;
    // A source that fails to compile fails the calling test, and out is returned as it stands.
    EXPECT_TRUE(compileTimelineSource(source, "test.tls", out, error)) << error;
    return out;
}

void writeFile(const fs::path& path, const Bytes& data) {
    // Parent folders are made first, because names such as scr/scriptqr.ini carry a folder.
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

struct CheckRun {
    // The status stays −1 until runCommand returns the tool's status.
    int status = -1;
    std::vector<std::string> findings;  // every line but the summary
    std::string summary;
    std::string errors;                 // standard error
};

// Runs gltolv-tool check with the arguments, from the folder `from` when one is given.
CheckRun runCheck(const std::string& args, const std::string& from = "") {
    // Counting runs gives each call its own standard-error file, so one run's errors never mix
    // with another's.
    static int runs = 0;
    fs::path err = makeTempDir("check-err") / ("stderr" + std::to_string(runs++));
    CheckRun r;
    std::string out;
    // When a folder is given, the tool runs after a cd into it. The brackets make the cd and the
    // tool one subshell whose standard error goes to the file, while runCommand collects standard
    // output.
    std::string cd = from.empty() ? "" : "cd " + from + " && ";
    r.status = runCommand("(" + cd + Tool + " check " + args + " 2>" + err.string() + ")", &out);
    std::ifstream e(err);
    r.errors.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    std::istringstream lines(out);
    // The last line of standard output is the summary and the others are findings; with no output,
    // both stay empty.
    for (std::string line; std::getline(lines, line);) r.findings.push_back(line);
    if (!r.findings.empty()) {
        r.summary = r.findings.back();
        r.findings.pop_back();
    }
    return r;
}

// A production: files packed into quoril.dat, and files on disk beside it.
struct Production {
    // The members of packed go through gltolv-tool pack into quoril.dat; the members of disk are
    // written beside it afterwards.
    std::map<std::string, Bytes> packed;
    std::map<std::string, Bytes> disk;
    // When this is false, packing is skipped and the production folder has no quoril.dat.
    bool package = true;
};

fs::path build(const Production& p, const std::string& tag) {
    fs::path dir = makeTempDir("check-" + tag);
    if (p.package) {
        // A separate staging folder holds the members, so the package never takes in disk files or
        // itself.
        fs::path stage = makeTempDir("check-stage-" + tag);
        for (const auto& [name, data] : p.packed) writeFile(stage / name, data);
        std::string out;
        // A pack failure is reported with its output, and build still returns the folder.
        EXPECT_EQ(runCommand(Tool + " pack " + (dir / "quoril.dat").string() + " " + stage.string(), &out), 0) << out;
    }
    for (const auto& [name, data] : p.disk) writeFile(dir / name, data);
    return dir;
}

const std::string BaseDefinitions =
    "[MATERIALS]\n"
    "PARAM=FLAT,?,256,RGB,NORMAL,CLAMP,1,0,0\n"
    "[SPRITES]\n"
    "PARAM=LOGO,FLAT,MODULATE,0.5,0.25\n";

// Each case's script follows this track, which is track 0, so a case's tracks number from 1. The
// end time 10 is frame 600 in the findings, at 60 frames per unit of time.
const std::string BaseTimeline =
    "title \"t\" start 0 end 10\n"
    "track \"base\" { start 0 end 10 layer 0\n"
    "  effect GL CLEARCOLOR { param R constant 0 param G constant 0 param B constant 0 param A constant 1 } }\n";

struct Expected {
    std::string severity;  // "error" or "warning"
    std::string where;     // "scr\\scriptqr.ini:5", or a timeline place
    std::string text;      // a part of the finding's text
};

// The definitions and script of a case are never run alone: every run sees BaseDefinitions and
// BaseTimeline in front of them.
struct Case {
    const char* name;
    std::string definitions;  // appended to BaseDefinitions (CR LF line ends)
    std::string script;       // appended to BaseTimeline
    std::map<std::string, Bytes> files;  // more packed files
    std::vector<Expected> expected;
};

std::string describe(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "  " + l + "\n";
    return s;
}

// Each expected finding matches exactly one line, and no line is left over.
void expectFindings(const CheckRun& run, const std::vector<Expected>& expected) {
    std::vector<bool> used(run.findings.size(), false);
    for (const Expected& e : expected) {
        std::string prefix = e.severity + ": " + e.where + ": ";
        int hits = 0;
        for (size_t i = 0; i < run.findings.size(); ++i) {
            const std::string& line = run.findings[i];
            // rfind at position 0 tests that the line starts with the prefix, and the text may
            // appear anywhere after it. The first unused match is taken, so when expected texts
            // overlap, their order decides which line each one takes.
            if (!used[i] && line.rfind(prefix, 0) == 0 && line.find(e.text, prefix.size()) != std::string::npos) {
                used[i] = true;
                ++hits;
                break;
            }
        }
        // Because of the break, hits is only ever 0 or 1.
        EXPECT_EQ(hits, 1) << "expected " << prefix << "..." << e.text << "\nfound:\n" << describe(run.findings);
    }
    // Any line that no expectation took fails the test, so a case must list every finding it
    // gives.
    for (size_t i = 0; i < run.findings.size(); ++i)
        EXPECT_TRUE(used[i]) << "unexpected finding: " << run.findings[i];
    // The status is 0 with no finding and 1 with any, warnings included.
    EXPECT_EQ(run.status, expected.empty() ? 0 : 1) << describe(run.findings);
}

class Check : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body, so a missing tool shows as skipped tests rather
        // than failures.
        if (!fs::exists(Tool)) GTEST_SKIP() << "build gltolv-tool first: " << Tool;
    }
};

}  // namespace

// A production that uses every section, key and command correctly gets no finding.
TEST_F(Check, CleanProductionHasNoFinding) {
    // This production does not use BaseDefinitions or BaseTimeline. The summary counts follow from
    // its text: the sprites LOGO and GRID, the move lists TUNNEL, SWIRL and DOTS, five tracks, and
    // 9 + 1 + 8 + 5 + 9 = 32 effects.
    Production p;
    p.packed["scr/scriptqr.ini"] = crlf(
        "// every section the player knows\n"
        "[MATERIALS]\n"
        "PARAM=SCREEN,?,?,RGB,NORMAL,CLAMP,1,0,0\n"
        "PARAM=GRABTEX,?,256,RGB,NEAREST,CLAMP,1,0,0\n"
        "PARAM=NOISE,TEX\\NOISE.TEX,64,RGBA,MIP,REPEAT,0.5,0,1\n"
        "PARAM=LOGO,PIC\\LOGO.PKI,PIC\\MASK.PKI,RGBA8,NORMAL,CLAMP,1,1,0\n"
        "  param = Photo , pic\\logo.pki , ? , RGB4 , NORMAL , REPEAT , 1 , 0 , 0  // spaces and case\n"
        "PARAM=FEED,?,128,RGBA,NORMAL,CLAMP,1,0,0\n"
        "\n"
        "[SPRITES]\n"
        "PARAM=LOGO,LOGO,MODULATE,0.5,0.25\n"
        "PARAM=GRID,NOISE,REPLACE,1.3333,1,9,7\n"
        "[MOVELISTS]\n"
        "PARAM=TUNNEL,FEED,128,128\n"
        "PARAM=SWIRL,FEED,64,64,1,0.5,0,PIC\\LOGO.PKI,TRANS\n"
        "PARAM=DOTS,FEED,64,32,PIC\\LOGO.PKI\n"
        "[LODTERRAIN]\n"
        "PARAM=HILLS,64,64,0.5,1,0.8,0.6,0.2,2,1,10,10,2,4,MODULATE\n"
        "[LODTERRAIN]\n"
        "PARAM=ROCKS,32,32,TEX\\NOISE.TEX,1,1,1,0,1,NOISE,5,5,1,3,REPLACE,MODELS\\TREE.3DS\n"
        "[3DS]\n"
        "SCENENAME=MODELS\\ROOM.3DS\n"
        "LODTERRAIN=HILLS\n"
        "AMBIENT=0.2,0.2,0.2\n"
        "AMBIENT\n"
        "SHADOW=1\n"
        "ADDSHADOW=0\n"
        "SHADOWSTRENGTH=0.5\n"
        "FOG=0,0,0,0.5,10,50\n"
        "MORPH=10\n"
        "MORPH=10,1,1.5,1\n"
        "PARSYS=OMNI,HILLS,?,0.5,?,0,0,0,0,1,0,0,-0.01,0,100,60,30,0.2,0.5,0.1,1,0\n"
        "PARSYS=SMOKE,NOISE,-1,0.5,0.5,1,2,3,0,1,0,0,0,0,50,40,20,0.3,0.5,0.1,0,1\n"
        "[OBJS]\n"
        "CURRENTOBJ=BOX\n"
        "SURFACE=1,1,1,1,1,1,1,1,1,0.1\n"
        "SHADOW=1\n"
        "COPY=2,0.5,2,0.5,1,0,1\n"
        "BLENDFUNC=SRCA,ONEM\n"
        "FLEX=0.5,0.1,0.2,1,0.98,0,-0.01,0,1,0.5,2\n"
        "FLEX=NONE\n"
        "TOON=1,0.5,0.2,DSTC,SRCC\n"
        "TEXTUREMAP=NOISE,MODULATE\n"
        "TEXTUREMAP=SCREEN,REPLACE,1,1\n"
        "TEXTUREMAP\n"
        "REFRACTMAP=NOISE,0.1,REPLACE\n"
        "FURMAP=HILLS,10,0.1,0.5,30,0,-1,0,MODULATE\n"
        "GLOSSMAP=NOISE\n"
        "BUMPMAP=NOISE,LOGO,PIC\\LOGO.PKI\n"
        "ENVMAP=NOISE,LINEAR,1,0,0,0,1,0\n"
        "SILHOUETTE=2,1\n"
        "VERTEXFX=2\n"
        "[LIGHTS]\n"
        "CURRENTLIGHT=OMNI\n"
        "TEXTUREMAP=NOISE,LOGO\n"
        "SIZE=1.5\n"
        "PULSATE=1,0.5,2\n");
    // The definitions name these files with backslashes and in any case, such as pic\\logo.pki for
    // PIC/LOGO.PKI, and a result with no findings requires the lookup to match them.
    p.packed["TEX/NOISE.TEX"] = texProgram();
    p.packed["PIC/LOGO.PKI"] = picture(64, 32, false);
    p.packed["PIC/MASK.PKI"] = picture(64, 32, true);
    p.packed["MODELS/ROOM.3DS"] = model({"BOX01", "Floor"}, {"OMNI01", "OMNI02"}, {"CAMERA01"});
    p.packed["MODELS/TREE.3DS"] = model({"TRUNK"}, {}, {});
    p.packed["scr/script.sqp"] = timeline(R"(
title "clean" start 0 end 20
track "gl" { start 0 end 20 layer 0
  effect GL CLEARCOLOR { param R constant 0 param G constant 0 param B constant 0 param A constant 1 }
  effect GL STATE { param NAME text CLEAR param VALUE constant 7 }
  effect GL STATE { param NAME text BLENDFUNC param VALUE linear 0:0 1:4 }
  effect GL STATE { param NAME text ALPHA param VALUE sine freq 2 amp 0.5 offset 0.5 }
  effect GL STATE { param NAME text STIPPLE param VALUE constant -1 }
  effect GL FULLSCREENPOLY { param R constant 1 param G constant 1 param B constant 1 param A spectrum band 3 width 4 }
  effect GL VIEWPORT { param X constant 0 param Y constant 0 param DX constant 256 param DY constant 256 }
  effect GL GRAB { param NAME text GRABTEX param X constant 256 param Y constant 256 param TIMEPOS constant -1
                   param RANGE1 constant 0 param RANGE2 constant 0 }
  effect GL GRAB { param NAME text SCREEN param X constant 640 param Y constant 480 param TIMEPOS constant 12.5
                   param RANGE1 constant 64 param RANGE2 constant 70 }
}
track "still" { start 0 end 20 layer 65
  effect GL FULLSCREENPOLY { param R constant 1 param G constant 0 param B constant 0 param A constant 1 } }
track "sprites" { start 0 end 20 layer 30
  effect SPRITE ANIMATE { param NAME text logo param X constant 0.5 param Y constant 0.5 param DX constant 0.5
                          param DY constant 0.25 param ROT constant 0 }
  effect SPRITE COLOR1 { param NAME text LOGO param R1 constant 1 param G1 constant 1 param B1 constant 1
                         param R2 constant 1 param G2 constant 1 param B2 constant 1 }
  effect SPRITE COLOR2 { param NAME text LOGO param R3 constant 1 param G3 constant 1 param B3 constant 1
                         param R4 constant 1 param G4 constant 1 param B4 constant 1 }
  effect SPRITE STATE { param NAME text LOGO param FLIPX constant 1 param FLIPY constant 0 }
  effect SPRITE MATERIAL { param NAME text GRID param MATERIALN text NOISE param ENV text MODULATE }
  effect SPRITE EXTENDED { param NAME text GRID param STYLE linear 0:0 1:5 param X constant 0.1 param Y constant 0.1
                           param R constant 1 param G constant 1 param B constant 1 param A constant 1 param SPEED constant 1 }
  effect SPRITE EXPLODE { param NAME text GRID param STRENGTH constant 0.001 param X constant 0.5 param Y constant 0.5
                          param ROT constant 1 param GX constant 0 param GY constant 0.001 param XYDAMP constant 0.99
                          param ROTDAMP constant 0.99 }
  effect SPRITE RENDER { param NAME text GRID param DEPTH constant 0 param STYLE constant 4 param PATTERNS constant 2
                         param SPEED constant 0.01 param SCALING constant 0.1 }
}
track "pictures" { start 0 end 20 layer 10
  effect MOVELIST REFRESH { param NAME text TUNNEL param AMOUNT constant 0.1 param SCALING constant 0.5
                            param ROT constant 0.2 param MODE constant 1 }
  effect MOVELIST RENDER2PIC { param NAME text TUNNEL param AMOUNT constant 64 param SPEED constant 0.01
                               param STYLE constant 11 }
  effect MOVELIST RENDER { param NAME text TUNNEL param NAME2 text SWIRL param SPEED constant 0.01 }
  effect MOVELIST RENDER { param NAME text SWIRL param NAME2 text "" param SPEED constant 0 }
  effect MOVELIST RENDER { param NAME text TUNN param NAME2 text TUNN param SPEED constant 0.01 }
}
track "scene" { start 0 end 20 layer 5
  effect SCENE3D FOG { param NAME text ROOM param ENABLE constant 1 param R constant 0 param G constant 0
                       param B constant 0 param START constant 10 param END constant 50 param DENSITY constant 0.5 }
  effect SCENE3D CAM { param NAME text ROOM param CNAME text CAMERA01 param ZSCALE constant 1 }
  effect SCENE3D LIGHT { param NAME text ROOM param LNAME text OMNI param R constant 1 param G constant 1
                         param B constant 1 param SIZE constant 2 }
  effect SCENE3D PARSYS { param NAME text ROOM param PNAME text SMOKE param AMOUNT constant 50 param ENABLE constant 1
                          param BLENDFUNC constant 2 }
  effect SCENE3D OBJ { param NAME text ROOM param ONAME text BOX }
  effect SCENE3D FUR { param NAME text ROOM param ONAME text FLOOR param LAYERS constant 10 param LAXITY constant 30 }
  effect SCENE3D OBJCOPY { param NAME text ROOM param ONAME text BOX param X constant 2 }
  effect SCENE3D OBJDISTORT { param NAME text ROOM param ONAME text BOX param STYLE constant -1 }
  effect SCENE3D RENDER { param NAME text ROOM param NAME text MODELS }
}
)");
    CheckRun run = runCheck(build(p, "clean").string());
    expectFindings(run, {});
    // Nothing may go to standard error either.
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.summary,
              "check: 0 error(s), 0 warning(s); 7 materials, 2 sprites, 3 move lists, 3 scenes, 5 tracks, 32 effects");
}

// check knows the scene sections' keys from the reader's key table: every key of the
// table is known in its section and nowhere else, and a line with fewer values than
// the reader takes is reported with the reader's count.
TEST_F(Check, SceneKeysAreTheReadersKeys) {
    std::map<std::string, std::string> lines;  // section -> its key lines
    std::vector<std::string> order;             // sections in table order: [LODTERRAIN] sets the scene up
    std::vector<std::string> shortKeys;
    for (const SceneKeyRow& row : sceneKeyTable()) {
        // Sections are kept in the order in which the table first names them.
        if (!lines.count(row.section)) order.push_back(row.section);
        std::string& text = lines[row.section];
        // A row needing fewer than two values gets a single 1, and no count finding is expected
        // for it.
        if (row.least < 2) {
            text += std::string(row.key) + "=1\n";
            continue;
        }
        text += std::string(row.key) + "=1";
        // Each line gets one value fewer than the row needs. For example, a least of 3 writes
        // KEY=1,1 and expects "needs at least 3 values, has 2".
        for (size_t i = 2; i < row.least; ++i) text += ",1";
        text += "\n";
        shortKeys.push_back(std::string(row.key) + " needs at least " + std::to_string(row.least) + " values, has " +
                            std::to_string(row.least - 1));
    }
    // The first section must be [3DS], because its key lines are written straight after the [3DS]
    // header and the SCENENAME line; every other section follows with its own header.
    ASSERT_EQ(order.front(), "3DS");
    std::string definitions = BaseDefinitions + "[3DS]\nSCENENAME=M.3DS\n" + lines["3DS"];
    for (size_t i = 1; i < order.size(); ++i) definitions += "[" + order[i] + "]\n" + lines[order[i]];
    // One NOSUCHKEY line per section closes the file after every table key, and each must be
    // reported exactly once, in its own section.
    for (const std::string& section : order) definitions += "[" + section + "]\nNOSUCHKEY=1\n";
    Production p;
    p.packed["scr/scriptqr.ini"] = crlf(definitions);
    p.packed["M.3DS"] = model({"BOX"}, {"LAMP"}, {});
    p.packed["scr/script.sqp"] = timeline(BaseTimeline);
    // The checks below only count the findings they look for, so other findings in this run do not
    // fail the test.
    const CheckRun run = runCheck(build(p, "scene-keys").string());
    // This counts the findings that contain the text anywhere.
    auto found = [&](const std::string& text) {
        return std::count_if(run.findings.begin(), run.findings.end(),
                             [&](const std::string& f) { return f.find(text) != std::string::npos; });
    };
    // No key of the table may be reported as unknown in its own section.
    for (const SceneKeyRow& row : sceneKeyTable())
        EXPECT_EQ(found("unknown key \"" + std::string(row.key) + "\" in [" + row.section + "]"), 0)
            << row.section << " " << row.key << "\n" << describe(run.findings);
    for (const std::string& section : order)
        EXPECT_EQ(found("unknown key \"NOSUCHKEY\" in [" + section + "]"), 1) << describe(run.findings);
    // Each short line must bring its count finding exactly once.
    for (const std::string& text : shortKeys) EXPECT_EQ(found(text), 1) << text << "\n" << describe(run.findings);
}

// check judges each value the key table calls a number with the table's name for it,
// as the reader reads it: one bad value on each line, at each such place.
TEST_F(Check, SceneKeyNumbersAreJudgedByTheTable) {
    std::map<std::string, std::string> lines;  // section -> its key lines
    std::vector<std::string> order;
    std::vector<std::pair<std::string, std::string>> expected;  // section, "KEY value N (label): ..."
    // For each Number, Integer or Flag value of a row, one line is written with "#" at that place.
    // Every other place gets a valid filler: the first word a Word allows, FLAT for a material
    // (defined by the base), M.3DS for a file, BOX for a name (both from the packed model), and 1
    // otherwise.
    for (const SceneKeyRow& row : sceneKeyTable()) {
        if (std::find(order.begin(), order.end(), row.section) == order.end()) order.push_back(row.section);
        for (size_t at = 0; at < row.values.size(); ++at) {
            const SceneValue& bad = row.values[at];
            if (bad.kind != SceneValueKind::Number && bad.kind != SceneValueKind::Integer &&
                bad.kind != SceneValueKind::Flag)
                continue;
            std::string line = std::string(row.key) + "=";
            for (size_t i = 0; i < row.values.size(); ++i) {
                const SceneValue& v = row.values[i];
                line += i ? "," : "";
                if (i == at) line += "#";
                else if (v.kind == SceneValueKind::Word) line += v.words[0];
                else if (v.kind == SceneValueKind::Material) line += "FLAT";
                else if (v.kind == SceneValueKind::File) line += "M.3DS";
                else if (v.kind == SceneValueKind::Name) line += "BOX";
                else line += "1";
            }
            lines[row.section] += line + "\n";
            // A bad Integer is called an invalid integer, while a bad Number or Flag is called an
            // invalid float.
            expected.emplace_back(row.section, std::string(row.key) + " value " + std::to_string(at + 1) + " (" +
                                                   bad.label + "): \"#\" is an invalid " +
                                                   (bad.kind == SceneValueKind::Integer ? "integer" : "float") +
                                                   "; the player ends with this message");
        }
    }
    ASSERT_EQ(order.front(), "3DS");
    // Each expected finding is looked for on its own line of the file.
    std::string definitions = BaseDefinitions + "[3DS]\nSCENENAME=M.3DS\n";
    std::map<std::string, int> firstLine;  // section -> line number of its first key line
    for (const std::string& section : order) {
        if (section != "3DS") definitions += "[" + section + "]\n";
        firstLine[section] = int(std::count(definitions.begin(), definitions.end(), '\n')) + 1;
        // A section's lines follow its header or, for [3DS], the SCENENAME line.
        definitions += lines[section];
    }
    Production p;
    p.packed["scr/scriptqr.ini"] = crlf(definitions);
    p.packed["M.3DS"] = model({"BOX"}, {"LAMP"}, {});
    p.packed["scr/script.sqp"] = timeline(BaseTimeline);
    const CheckRun run = runCheck(build(p, "scene-numbers").string());
    // A section's expected findings were recorded in the order of its lines, so counting up from
    // its first line gives each finding its line.
    std::map<std::string, int> next = firstLine;
    for (const auto& [section, text] : expected) {
        // The whole finding text must match, place included.
        const std::string finding = "error: scr\\scriptqr.ini:" + std::to_string(next[section]++) + ": " + text;
        EXPECT_EQ(std::count(run.findings.begin(), run.findings.end(), finding), 1)
            << finding << "\n" << describe(run.findings);
    }
}

// Files on disk take precedence over package members, exactly as the player finds them.
TEST_F(Check, FilesOnDiskTakePrecedence) {
    Production p;
    // The packed TEX/N.TEX is 100 zero bytes, not the 22020 bytes a program has according to the
    // findings table. A result with no findings therefore shows that the disk copy tex/n.tex,
    // named in lower case, is the one read.
    p.packed["scr/scriptqr.ini"] = crlf(BaseDefinitions + "[MATERIALS]\nPARAM=N,TEX\\N.TEX,32,RGB,MIP,REPEAT,1,0,0\n");
    p.packed["TEX/N.TEX"] = Bytes(100, 0);
    p.packed["scr/script.sqp"] = timeline(BaseTimeline);
    p.disk["tex/n.tex"] = texProgram();
    fs::path dir = build(p, "disk");
    CheckRun run = runCheck(dir.string());
    expectFindings(run, {});
    // DIR defaults to the working directory.
    run = runCheck("", dir.string());
    expectFindings(run, {});
    // The two materials are FLAT and N, LOGO is the one sprite, and the base track with its one
    // effect makes the track and effect counts.
    EXPECT_EQ(run.summary, "check: 0 error(s), 0 warning(s); 2 materials, 1 sprites, 0 move lists, 0 scenes, 1 tracks, 1 effects");

    // Without a package every file comes from disk; the check says so.
    Production onlyDisk;
    onlyDisk.package = false;
    // Both required files exist only on disk, so the one finding is the warning about the missing
    // package.
    onlyDisk.disk["scr/scriptqr.ini"] = crlf(BaseDefinitions);
    onlyDisk.disk["scr/script.sqp"] = timeline(BaseTimeline);
    run = runCheck(build(onlyDisk, "nopackage").string());
    expectFindings(run, {{"warning", "quoril.dat", "not found; the player reads every file from disk"}});
}

TEST_F(Check, MissingDefinitionFileAndTimelineAreErrors) {
    Production p;
    // A package exists but holds neither required file, so both are errors.
    p.packed["other.txt"] = bytesOf("x");
    CheckRun run = runCheck(build(p, "empty").string());
    expectFindings(run, {{"error", "scr\\scriptqr.ini", "is not in quoril.dat or on disk"},
                         {"error", "scr\\script.sqp", "is not in quoril.dat or on disk; the player has nothing"}});
}

TEST_F(Check, UsageErrors) {
    std::string out;
    // Exit status 2 marks a usage error, apart from 1 for findings: two folders are given, a
    // folder does not exist, or an option is unknown.
    EXPECT_EQ(runCommand(Tool + " check a b", &out), 2) << out;
    EXPECT_EQ(runCommand(Tool + " check /nonexistent/production", &out), 2) << out;
    EXPECT_EQ(runCommand(Tool + " check --verbose", &out), 2) << out;
}

// Broken productions, each with exactly the findings it must give.
TEST_F(Check, FindingsTable) {
    // This is the prefix for findings in the first track a case adds; effects after the word
    // "effect" are numbered from 0.
    const std::string T = "scr\\script.sqp: track 1 \"x\", effect 0 ";
    const std::vector<Case> cases = {
        {"line rules",
         "[TEXTURES]\nPARAM=1\n[SPRITES]\nSIZE=1\nPARAM=" + std::string(300, 'A') + "\n" +
             "PARAM=B,FLAT,MODULATE,1,1,2,2," + std::string(16, ',') + "\nPARAM=C,FLAT\rXMODULATE,1,1\n",
         "",
         {},
         {{"warning", "scr\\scriptqr.ini:5", "unknown section [TEXTURES]"},
          {"warning", "scr\\scriptqr.ini:8", "unknown key \"SIZE\" in [SPRITES]"},
          {"warning", "scr\\scriptqr.ini:9", "longer than 255 characters"},
          {"warning", "scr\\scriptqr.ini:9", "PARAM needs at least 5 values, has 1"},
          {"warning", "scr\\scriptqr.ini:9", "unknown key \"AAAA"},
          {"warning", "scr\\scriptqr.ini:10", "PARAM has 24 values; the player splits at most 22"},
          {"warning", "scr\\scriptqr.ini:11", "carriage return without a line feed"},
          {"warning", "scr\\scriptqr.ini:11", "PARAM needs at least 5 values, has 2"},
          {"warning", "scr\\scriptqr.ini:12", "unknown key \"MODULATE,1,1\" in [SPRITES]"}}},
        {"materials",
         "[MATERIALS]\n"
         "PARAM=SHORT,?,?,RGB,NORMAL,CLAMP,1,0\n"
         "PARAM=A,?,?,RGBX,LINEAR,WRAP,0,5,x,1\n"
         "PARAM=B,TEX\\B.TEX,12,RGB,MIP,REPEAT,1.5,0,0\n"
         "PARAM=C,TEX\\C.TEX,big,RGB,MIP,REPEAT,1,0,0\n"
         "PARAM=D,TEX\\BAD.TEX,64,RGB,MIP,REPEAT,1,0,0\n"
         "PARAM=E,PIC\\NONE.PKI,?,RGB,MIP,REPEAT,1,0,0\n"
         "PARAM=F,PIC\\P.PKI,PIC\\P.PKI,RGB,MIP,REPEAT,1,0,0\n"
         "PARAM=FLAT,?,0,RGB,NORMAL,CLAMP,1,0,0\n"
         "PARAM=G,PIC\\JUNK.PKI,?,RGB,MIP,REPEAT,1,0,0\n",
         "",
         {{"TEX/BAD.TEX", [] {
               TexProgramData program;
               program.lists[0].count = 1;
               program.lists[0].opcode[0] = 7;  // does nothing
               program.lists[1].count = 101;
               program.lists[2].count = 1;
               program.lists[2].opcode[0] = 4;       // fill
               program.lists[2].params[0][0] = 9.0f;  // into no buffer
               Bytes b = texProgramToBytes(program);
               // A full program is 22020 bytes according to the expected finding, so cutting it to
               // 22000 adds the size error.
               b.resize(22000);
               return b;
           }()},
          {"PIC/P.PKI", picture(16, 16, false)},
          {"PIC/JUNK.PKI", Bytes(40, 0xEE)}},
         {{"warning", "scr\\scriptqr.ini:6", "PARAM needs at least 9 values, has 8"},
          {"warning", "scr\\scriptqr.ini:7", "PARAM has 10 values; the player reads 9"},
          {"warning", "scr\\scriptqr.ini:7", "value 4 (format): \"RGBX\" is not one of RGBA, RGB, RGBA4, RGB4, RGBA8, RGB8"},
          {"warning", "scr\\scriptqr.ini:7", "value 5 (filter): \"LINEAR\" is not one of MIP, NORMAL, NEAREST"},
          {"warning", "scr\\scriptqr.ini:7", "value 6 (wrap): \"WRAP\""},
          {"error", "scr\\scriptqr.ini:7", "value 9 (compress): \"X\" is an invalid float"},
          {"warning", "scr\\scriptqr.ini:8", "value 7 (alpha): 1.5 is outside 0-1"},
          {"error", "scr\\scriptqr.ini:8", "texture size 12 is not a power of two from 2 to 4096"},
          {"error", "scr\\scriptqr.ini:8", "texture program \"TEX\\B.TEX\" is not in quoril.dat or on disk"},
          {"error", "scr\\scriptqr.ini:9", "value 3 (size): \"BIG\" is an invalid integer"},
          {"error", "scr\\scriptqr.ini:9", "texture program \"TEX\\C.TEX\" is not in"},
          {"error", "scr\\scriptqr.ini:10", "\"TEX\\BAD.TEX\" has 22000 bytes, not 22020"},
          {"warning", "scr\\scriptqr.ini:10", "list 0, operation 0: opcode 7 does nothing"},
          {"warning", "scr\\scriptqr.ini:10", "list 1: operation count 101 is outside 0-100"},
          {"warning", "scr\\scriptqr.ini:10", "list 2, operation 0 (fill): dst 9 is not a buffer (0-5)"},
          {"warning", "scr\\scriptqr.ini:10", "no operation writes buffer 4"},
          {"error", "scr\\scriptqr.ini:11", "packed picture \"PIC\\NONE.PKI\" is not in"},
          {"error", "scr\\scriptqr.ini:12", "alpha mask \"PIC\\P.PKI\" is 16x16 with 24 bits per pixel"},
          {"warning", "scr\\scriptqr.ini:13", "material \"FLAT\" is already defined on line 2"},
          {"error", "scr\\scriptqr.ini:13", "size 0 gives no texture"},
          {"error", "scr\\scriptqr.ini:14", "packed picture \"PIC\\JUNK.PKI\": 238 bits per pixel, expected 8 or 24"}}},
        {"sprites and move lists",
         "PARAM=S1,NOPE,BLEND,1,1\n"
         "PARAM=S2,FLAT,MODULATE,1,1,4\n"
         "PARAM=S3,FLAT,MODULATE,wide,1,2000,2000\n"
         "PARAM=S4,FLAT,MODULATE,1,1,1,5\n"
         "[MOVELISTS]\n"
         "PARAM=M1,FLAT,300,64\n"
         "PARAM=M2,FLAT,64,64,PIC\\G.PKI,GLOW\n"
         "PARAM=M3,FLAT,64,64,2,0,0\n"
         "PARAM=M1,SMALL,128,128\n"
         "[MATERIALS]\n"
         "PARAM=SMALL,?,64,RGB,NORMAL,CLAMP,1,0,0\n",
         "",
         {{"PIC/G.PKI", picture(16, 16, true)}},
         {{"warning", "scr\\scriptqr.ini:5", "value 2 (material): no material is named \"NOPE\"; the sprite has no texture"},
          {"warning", "scr\\scriptqr.ini:5", "value 3 (texture mode): \"BLEND\" is not one of MODULATE, REPLACE"},
          {"warning", "scr\\scriptqr.ini:6", "grid columns but no rows"},
          {"error", "scr\\scriptqr.ini:7", "value 4 (width): \"WIDE\" is an invalid float"},
          {"error", "scr\\scriptqr.ini:7", "grid of 2000x2000 vertices is larger than 1048576"},
          {"warning", "scr\\scriptqr.ini:8", "grid of 1x5 vertices has no cells"},
          {"error", "scr\\scriptqr.ini:10", "value 3 (width): 300 is outside 2-256"},
          {"error", "scr\\scriptqr.ini:11", "move-list picture \"PIC\\G.PKI\" has 8 bits per pixel, not 24"},
          {"warning", "scr\\scriptqr.ini:11", "value 6 (picture mode): \"GLOW\""},
          {"warning", "scr\\scriptqr.ini:12", "value 5 (red): 2 is outside 0-1"},
          {"warning", "scr\\scriptqr.ini:13", "move list \"M1\" is already defined on line 10"},
          {"error", "scr\\scriptqr.ini:13", "material \"SMALL\" is 64x64, smaller than the move list (128x128)"}}},
        {"scenes",
         "[OBJS]\n"
         "CURRENTOBJ=BOX\n"
         "[3DS]\n"
         "SCENENAME=M\\ROOM.3DS\n"
         "LODTERRAIN=LATER\n"
         "AMBIENT=1,1\n"
         "PARSYS=NOLIGHT,FLAT,?,0,0,0,0,0,0,0,0,0,0,0,10,10,10,1,1,1,0,0\n"
         "SCENENAME=M\\GONE.3DS\n"
         "[3DS]\n"
         "FOG=0,0,0,0.5,10,50\n"
         "SCENENAME=M\\JUNK.3DS\n"
         "MORPH=5,2\n"
         "[OBJS]\n"
         "SURFACE=1,1,1,1,1,1,1,1,1,0.1\n"
         "FLEX=BOX,1\n"
         "[LODTERRAIN]\n"
         "PARAM=LATER,100,64,1,1,1,1,0,9,0.5,1,1,1,0,MOD\n"
         "[3DS]\n"
         "SCENENAME=M\\ROOM.3DS\n"
         "[OBJS]\n"
         "CURRENTOBJ=CHAIR\n"
         "TEXTUREMAP=LATER,ADD\n"
         "[LIGHTS]\n"
         "CURRENTLIGHT=SPOT\n"
         "SIZE\n"
         "[3DS]\n"
         "SCENENAME=M\\CUT.3DS\n"
         "[OBJS]\n"
         "CURRENTOBJ=BOX\n"
         "CURRENTOBJ=LAMP\n",
         "",
         {{"M/ROOM.3DS", model({"BOX"}, {"OMNI"}, {})},
          {"M/JUNK.3DS", bytesOf("not a model")},
          // Cut inside the last object's mesh chunk: LAMP never becomes an object, and
          // the check says the file is cut.
          {"M/CUT.3DS", [] {
               // The model is 45 bytes: 12 for the main and editor headers, 16 for the BOX object
               // and 17 for the LAMP object. Cutting 3 bytes leaves the main chunk claiming 45.
               Bytes b = model({"BOX", "LAMP"}, {}, {});
               b.resize(b.size() - 3);
               return b;
           }()}},
         {{"warning", "scr\\scriptqr.ini:6", "CURRENTOBJ comes before any scene"},
          {"warning", "scr\\scriptqr.ini:9", "no terrain named \"LATER\" is defined above this line"},
          {"warning", "scr\\scriptqr.ini:10", "AMBIENT needs 3 values (r, g, b) or none"},
          {"error", "scr\\scriptqr.ini:11", "value 3 (colour): \"?\" is an invalid float"},
          {"warning", "scr\\scriptqr.ini:12", "a second SCENENAME in one [3DS] section"},
          {"error", "scr\\scriptqr.ini:12", "model \"M\\GONE.3DS\" is not in quoril.dat or on disk"},
          {"warning", "scr\\scriptqr.ini:14", "FOG comes before this section's SCENENAME, after the scene above (\"M\\GONE.3DS\") was set up; the player skips it"},
          {"error", "scr\\scriptqr.ini:15", "model \"M\\JUNK.3DS\" does not start with a 3DS main chunk"},
          {"warning", "scr\\scriptqr.ini:16", "MORPH scale needs values 2-4"},
          {"warning", "scr\\scriptqr.ini:18", "SURFACE comes before any CURRENTOBJ"},
          {"warning", "scr\\scriptqr.ini:19", "FLEX with 2 values is read as a collision word only"},
          {"warning", "scr\\scriptqr.ini:19", "FLEX comes before any CURRENTOBJ"},
          {"warning", "scr\\scriptqr.ini:19", "value 1 (collision): \"BOX\" is not one of BBOX, VERTEX, NONE"},
          {"error", "scr\\scriptqr.ini:21", "value 2 (width): terrain size 100 is not a power of two"},
          {"warning", "scr\\scriptqr.ini:21", "value 9 (detail level): 9 is outside 0-4"},
          {"warning", "scr\\scriptqr.ini:21", "value 15 (mode or model): \"MOD\" is neither MODULATE, REPLACE nor"},
          {"warning", "scr\\scriptqr.ini:25", "CURRENTOBJ \"CHAIR\" matches no object of scene \"M\\ROOM.3DS\""},
          // The refused terrain made no material either.
          {"warning", "scr\\scriptqr.ini:26", "TEXTUREMAP value 1 (material): no material is named \"LATER\""},
          {"warning", "scr\\scriptqr.ini:26", "value 2 (texture mode): \"ADD\" is not one of MODULATE, REPLACE"},
          {"warning", "scr\\scriptqr.ini:28", "CURRENTLIGHT \"SPOT\" matches no light"},
          {"warning", "scr\\scriptqr.ini:29", "SIZE needs at least 1 value, has 0"},
          {"warning", "scr\\scriptqr.ini:31",
           "model \"M\\CUT.3DS\" is damaged: the file is cut short: chunk 0x4D4D at offset 0 claims 45 bytes, 3 more "
           "than the file holds"},
          {"warning", "scr\\scriptqr.ini:34", "CURRENTOBJ \"LAMP\" matches no object of scene \"M\\CUT.3DS\""}}},
        // Terrain lines as the player builds them: refused sides leave an empty scene
        // and no terrain; detail level and opacity are held; bytes hold 255 objects.
        {"terrain lines",
         "[LODTERRAIN]\n"
         "PARAM=BAD,100,64,1,1,1,1,0,2,0.5,1,1,1,0\n"
         "[OBJS]\n"
         "CURRENTOBJ=BAD\n"
         "[LODTERRAIN]\n"
         "PARAM=HILLS,64,64,1,1,1,1,0,7,1.5,1,1,1,0,M\\FOREST.3DS\n"
         "[3DS]\n"
         "SCENENAME=M\\FOREST.3DS\n"
         "LODTERRAIN=BAD\n"
         "LODTERRAIN=HILLS\n",
         "",
         {{"M/FOREST.3DS", [] {
               // There are 256 mesh names, one more than the byte-sized object map holds.
               std::vector<std::string> names;
               for (int i = 0; i < 256; ++i) names.push_back("T" + std::to_string(i));
               return model(names, {}, {});
           }()}},
         {{"error", "scr\\scriptqr.ini:6",
           "value 2 (width): terrain size 100 is not a power of two from 2 to 4096; the player makes no terrain and "
           "leaves its scene empty"},
          {"warning", "scr\\scriptqr.ini:8", "CURRENTOBJ \"BAD\" matches no object of scene \"BAD\""},
          {"warning", "scr\\scriptqr.ini:10", "value 9 (detail level): 7 is outside 0-4; the player uses 4"},
          {"warning", "scr\\scriptqr.ini:10", "value 10 (opacity): 1.5 is outside 0-1; the player holds it to 0-1"},
          {"warning", "scr\\scriptqr.ini:10",
           "model \"M\\FOREST.3DS\" has 256 objects; the object map holds bytes, so only the first 255 are placed"},
          {"warning", "scr\\scriptqr.ini:13", "no terrain named \"BAD\" is defined above this line"}}},
        // The player's loader reads the models: what it refuses is named with its place,
        // and what it read before the fault stays (BOX exists, so CURRENTOBJ finds it).
        {"models as the loader reads them",
         "[3DS]\n"
         "SCENENAME=M\\BROKEN.3DS\n"
         "[OBJS]\n"
         "CURRENTOBJ=BOX\n"
         "[3DS]\n"
         "SCENENAME=M\\LIGHTS.3DS\n"
         "[OBJS]\n"
         "CURRENTOBJ=L\n"
         "BUMPMAP=FLAT,FLAT,PIC\\GREY.PKI\n"
         "BUMPMAP=FLAT,FLAT,PIC\\WIDE.PKI\n"
         "BUMPMAP=FLAT,FLAT,PIC\\HUGE.PKI\n"
         "[3DS]\n"
         "SCENENAME=M\\REPEATED.3DS\n",
         "",
         {{"M/BROKEN.3DS", [] {
               // The stray chunk starts right after BOX, at offset 6 + 6 + 16 = 28; its id bytes
               // are 0x4000 in little-endian order, and its length is 2.
               Bytes editor = namedObject("BOX", 0x4100, 0);
               append(editor, Bytes{0x00, 0x40, 2, 0, 0, 0});  // a chunk shorter than its header
               return chunk(0x4D4D, chunk(0x3D3D, editor));
           }()},
          {"M/LIGHTS.3DS", model({"L0"}, {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"}, {})},
          // One light after 20 empty editor chunks is one light, not one per editor.
          {"M/REPEATED.3DS", [] {
               Bytes editors;
               // Each empty editor is a bare 6-byte header.
               for (int i = 0; i < 20; ++i) append(editors, chunk(0x3D3D, {}));
               append(editors, namedObject("ONE", 0x4600, 12));
               return chunk(0x4D4D, editors);
           }()},
          // A grey bump picture is fine; one 24 pixels wide cannot be animated, nor one
          // larger than the bump texture (FLAT, 256 x 256) it goes into every frame.
          {"PIC/GREY.PKI", picture(16, 16, true)},
          {"PIC/WIDE.PKI", picture(24, 16, false)},
          {"PIC/HUGE.PKI", picture(512, 512, true)}},
         {{"error", "scr\\scriptqr.ini:6",
           "model \"M\\BROKEN.3DS\": chunk 0x4000 at offset 28 has length 2, less than its 6-byte header; the scene "
           "keeps what was read before it"},
          {"warning", "scr\\scriptqr.ini:10",
           "model \"M\\LIGHTS.3DS\" is damaged: the file holds 9 lights; a scene keeps the first 8 and ignores the rest"},
          {"warning", "scr\\scriptqr.ini:14",
           "BUMPMAP value 3 (bump picture) \"PIC\\WIDE.PKI\": bump picture of 24 x 16 has sides that are not powers "
           "of two; it is not animated"},
          {"warning", "scr\\scriptqr.ini:15",
           "BUMPMAP value 3 (bump picture) \"PIC\\HUGE.PKI\": bump picture of 512 x 512 is larger than the bump "
           "texture (256 x 256); it is not animated"}}},
        {"timeline names and values",
         "PARAM=GRID,FLAT,MODULATE,1,1,4,4\n[MOVELISTS]\nPARAM=FX,FLAT,64,64\n",
         "track \"x\" { start 0 end 5 layer 70\n"
         "  effect SPRITE RENDER { param NAME text LGO param STYLE constant 1 }\n"
         "  effect SPRITE RENDER { param NAME text GRID param STYLE linear 0:0 1:7 param STYLE constant 0 param SIZE constant 1 }\n"
         "  effect SPRITE EXTENDED { param NAME text LOGO param STYLE text 2 }\n"
         "  effect SPRITE MATERIAL { param NAME text GRID param MATERIALN text FLA param ENV text ADD }\n"
         "  effect MOVELIST RENDER { param NAME text FX param NAME2 text F }\n"
         "  effect MOVELIST RENDER2PIC { param NAME text FX param STYLE constant 2 }\n"
         "  effect GL STATE { param NAME text BLEND param VALUE sine freq 1 amp 2 }\n"
         "  effect GL STATE { param NAME text FOG param VALUE constant 1 }\n"
         "  effect GL GRAB { param NAME text FLAT param X constant 512 param Y constant 256 param TIMEPOS constant -1 }\n"
         "  effect GL SPIN { param X constant 1 }\n"
         "  effect SOUND PLAY { }\n"
         "  effect SCENE3D FOG { param NAME text CITY param ENABLE constant 1 }\n"
         "  effect SPRITE STATE { param FLIPX mode 7 }\n"
         "  effect MOVELIST RENDER { param NAME text \"\" param NAME2 text \"\" }\n"
         "}\n"
         "track { start 20 end 30 layer 2 }\n",
         {},
         {{"warning", "scr\\script.sqp: track 1 \"x\"", "layer 70 is above 63; the player never draws it"},
          {"warning", T + "SPRITE RENDER, param NAME", "\"LGO\" matches no sprite"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 1 SPRITE RENDER, param STYLE", "is given more than once"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 1 SPRITE RENDER, param SIZE", "unknown parameter for SPRITE RENDER"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 1 SPRITE RENDER, param STYLE", "5 (at local frame "},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 2 SPRITE EXTENDED, param STYLE", "is a number; its text \"2\" is ignored"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 2 SPRITE EXTENDED", "no sprite \"LOGO\" selects has a grid"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 3 SPRITE MATERIAL, param MATERIALN", "no material is named \"FLA\""},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 3 SPRITE MATERIAL, param ENV", "\"ADD\" is not MODULATE or REPLACE"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 4 MOVELIST RENDER, param NAME2", "no move list is named \"F\""},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 5 MOVELIST RENDER2PIC, param STYLE", "2 (at local frame 0) is not a painting style (0, 1, 10, 11)"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 6 GL STATE, param VALUE", "is not a BLEND value (0, 1)"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 7 GL STATE, param NAME", "\"FOG\" is not a GL state"},
          {"error", "scr\\script.sqp: track 1 \"x\", effect 8 GL GRAB", "grabs 512x256 pixels into material \"FLAT\" of 256x256"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 9 GL SPIN", "GL has no command \"SPIN\""},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 10 SOUND PLAY", "unknown effect type \"SOUND\""},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 11 SCENE3D FOG, param NAME", "\"CITY\" matches no scene"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 12 SPRITE STATE", "has no NAME parameter; it selects no sprite"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 12 SPRITE STATE, param FLIPX", "mode 7 has no value"},
          {"warning", "scr\\script.sqp: track 1 \"x\", effect 13 MOVELIST RENDER, param NAME", "has no text, so it selects nothing"},
          {"warning", "scr\\script.sqp: track 2", "starts after the end of the production (frame 600)"}}},
        // What a production may ask of a frame: lines and effects past the limits are held
        // as the player holds them, and a frame past the frame budget is named.
        {"frame budget",
         "[3DS]\n"
         "SCENENAME=M\\HULL.3DS\n"
             "PARSYS=NONE,FLAT,1,1,1,0,0,0,0,0,0,0,0,0,20000,10,0,1,0,0,0,0\n"
             "PARSYS=NONE,FLAT,1,1,1,0,0,0,0,0,0,0,0,0,20000,10,0,1,0,0,0,0\n"
             "PARSYS=NONE,FLAT,1,1,1,0,0,0,0,0,0,0,0,0,20000,10,0,1,0,0,0,0\n"
             "PARSYS=NONE,FLAT,1,1,1,0,0,0,0,0,0,0,0,0,20000,10,0,1,0,0,0,0\n"
             "PARSYS=NONE,FLAT,1,1,1,0,0,0,0,0,0,0,0,0,20000,10,0,1,0,0,0,0\n"
             "PARSYS=NONE,FLAT,1,1,1,0,0,0,0,0,0,0,0,0,20000,10,0,1,0,0,0,0\n"
             "[OBJS]\n"
             "CURRENTOBJ=HULL\n"
             "COPY=16,0,16,0,16,0\n"
             "FLEX=1,1,1,1,1,0,0,0,0.1,1,33\n"
             "[LODTERRAIN]\n"
             "PARAM=LAND,2048,2048,1.5,1,1,1,0,2,1,10,10,2,0\n"
             "[3DS]\n"
             "SCENENAME=M\\BALL.3DS\n"
             "[OBJS]\n"
             "CURRENTOBJ=BALL\n"
             "COPY=16,0,16,0,16,0\n"
             "FLEX=1,1,1,1,1,0,0,0,0.1,1,33\n",
         "track \"heavy\" { start 0 end 1 layer 5\n"
         "  effect SCENE3D OBJCOPY { param NAME text HULL param ONAME text HULL param X constant 16 param Y constant 16 "
         "param Z constant 16 }\n"
         "  effect SCENE3D PARSYS { param NAME text HULL param PNAME text NONE param AMOUNT constant 20000 "
         "param ENABLE constant 1 }\n"
         "  effect SCENE3D RENDER { param NAME text HULL } }\n",
         {{"M/HULL.3DS", meshModel("HULL", 65000)}, {"M/BALL.3DS", meshModel("BALL", 4)}},
         {{"warning", "scr\\scriptqr.ini:12",
           "PARSYS: system \"NONE\": 20000 particles would take the scene past 100000, the most its particle systems "
           "may have in all; held to 0"},
          {"warning", "scr\\scriptqr.ini:15",
           "COPY: object \"HULL\": a COPY grid of 33 x 33 x 33 copies of 65000 faces makes 2335905000 polygons; the "
           "grids of a scene may make 1000000 in all and the others make 0; held to 1 x 3 x 3 copies"},
          {"warning", "scr\\scriptqr.ini:16",
           "FLEX: object \"HULL\": a soft body of 65000 faces at 33 subdivisions has 3217500 rounded vertices; the "
           "soft bodies of a scene may have 250000 in all and the others have 0; FLEX is turned off for it"},
          {"warning", "scr\\scriptqr.ini:18",
           "PARAM: a terrain of 2048 x 2048 has 4194304 cells, past the 1048576 a terrain may have; held to 1024 x "
           "1024"},
          // Four faces fit any grid; rounded at 33 curve points they are 376.
          {"warning", "scr\\scriptqr.ini:20",
           "SCENENAME: scene \"M\\BALL.3DS\": soft body object \"BALL\": a COPY grid of 33 x 33 x 33 copies of 376 "
           "faces makes 13512312 polygons"},
          {"warning", "scr\\script.sqp: track 1 \"heavy\", effect 0 SCENE3D OBJCOPY",
           "scene \"M\\HULL.3DS\": object \"HULL\": a COPY grid of 33 x 33 x 33 copies of 65000 faces"},
          {"warning", "scr\\script.sqp: track 1 \"heavy\", effect 1 SCENE3D PARSYS",
           "scene \"M\\HULL.3DS\": system \"NONE\": 20000 particles would take the scene past 100000"},
          {"warning", "scr\\script.sqp: track 1 \"heavy\", effect 2 SCENE3D RENDER",
           "at frame 0 the frame's scenes ask for about 585000 polygons and 100000 particles; this machine's "
           "software renderer draws about 50000 polygons and 5000 particles in a frame at 30 frames per second"}}},
        // Shadows count on a stencil buffer at 0; only a CLEAR with bit 4 earlier in the
        // same frame (earlier layer, or earlier in the same track) gives one.
        {"stencil clears",
         "[3DS]\nSCENENAME=M\\SHADE.3DS\nSHADOW=1\n[3DS]\nSCENENAME=M\\PLAIN.3DS\nSHADOW=0\n",
         "track \"none\" { start 0 end 1 layer 5\n"
         "  effect SCENE3D RENDER { param NAME text SHADE }\n"
         "  effect SCENE3D RENDER { param NAME text PLAIN } }\n"
         "track \"colour and depth\" { start 2 end 3 layer 5\n"
         "  effect GL STATE { param NAME text CLEAR param VALUE constant 3 }\n"
         "  effect SCENE3D RENDER { param NAME text SHADE } }\n"
         "track \"own clear\" { start 4 end 5 layer 5\n"
         "  effect GL STATE { param NAME text CLEAR param VALUE constant 4 }\n"
         "  effect SCENE3D RENDER { param NAME text SHADE } }\n"
         "track \"earlier layer\" { start 6 end 7 layer 5\n"
         "  effect SCENE3D RENDER { param NAME text SHADE } }\n"
         "track { start 6 end 7 layer 4\n"
         "  effect GL STATE { param NAME text CLEAR param VALUE constant 7 } }\n"
         "track \"later layer\" { start 8 end 9 layer 3\n"
         "  effect SCENE3D RENDER { param NAME text SHADE } }\n"
         "track { start 8 end 9 layer 4\n"
         "  effect GL STATE { param NAME text CLEAR param VALUE constant 7 } }\n"
         "track \"clear stops\" { start 9.5 end 10 layer 5\n"
         "  effect SCENE3D RENDER { param NAME text SHADE } }\n"
         "track { start 9.5 end 9.75 layer 2\n"
         "  effect GL STATE { param NAME text CLEAR param VALUE linear 0:4 1:7 } }\n",
         {{"M/SHADE.3DS", model({"BOX"}, {"L"}, {})}, {"M/PLAIN.3DS", model({"BOX"}, {"L"}, {})}},
         {{"warning", "scr\\script.sqp: track 1 \"none\", effect 0 SCENE3D RENDER",
           "draws scene \"M\\SHADE.3DS\" with SHADOW at frame 0 with no stencil clear"},
          {"warning", "scr\\script.sqp: track 2 \"colour and depth\", effect 1 SCENE3D RENDER", "at frame 120 with no stencil clear"},
          {"warning", "scr\\script.sqp: track 6 \"later layer\", effect 0 SCENE3D RENDER", "at frame 480 with no stencil clear"},
          {"warning", "scr\\script.sqp: track 8 \"clear stops\", effect 0 SCENE3D RENDER", "at frame 586 with no stencil clear"}}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to every failure, since expectFindings' own messages do
        // not name the case.
        SCOPED_TRACE(c.name);
        Production p;
        p.packed["scr/scriptqr.ini"] = crlf(BaseDefinitions + c.definitions);
        // Script times become frames at 60 per unit. The stencil case's tracks at 2 and 8 are
        // named at frames 120 and 480, and track 2 of the timeline case, which starts at 20, lies
        // past the end frame 600.
        p.packed["scr/script.sqp"] = timeline(BaseTimeline + c.script);
        for (const auto& [name, data] : c.files) p.packed[name] = data;
        // Each case's folder takes its name with spaces turned to dashes.
        std::string tag = c.name;
        for (char& ch : tag)
            if (ch == ' ') ch = '-';
        CheckRun run = runCheck(build(p, tag).string());
        expectFindings(run, c.expected);
        // No case may write to standard error.
        EXPECT_EQ(run.errors, "");
    }
}

// Line feeds alone run lines together for the player; a script cut short loses tracks.
TEST_F(Check, BrokenFilesAreErrors) {
    Production p;
    p.packed["scr/scriptqr.ini"] = bytesOf(BaseDefinitions);  // line feeds only
    Bytes script = timeline(BaseTimeline + "track \"y\" { start 0 end 1 }\n");
    // Dropping the last 20 bytes cuts the compiled script, so the tool reports that it ends early.
    script.resize(script.size() - 20);
    p.packed["scr/script.sqp"] = script;
    CheckRun run = runCheck(build(p, "broken").string());
    expectFindings(run, {{"error", "scr\\scriptqr.ini:1", "lines end with a line feed alone (1 place(s))"},
                         {"warning", "scr\\scriptqr.ini:1", "comes before any section"},
                         {"error", "scr\\script.sqp", "the script ends early"}});

    Production zero;
    zero.packed["scr/scriptqr.ini"] = crlf(BaseDefinitions);
    // An end time of 0 and no tracks give one error and one warning.
    zero.packed["scr/script.sqp"] = timeline("title \"z\" start 0 end 0\n");
    run = runCheck(build(zero, "zero").string());
    expectFindings(run, {{"error", "scr\\script.sqp", "the end time is frame 0"},
                         {"warning", "scr\\script.sqp", "the script has no tracks"}});
}
