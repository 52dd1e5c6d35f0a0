// gltolv-tool check: lints a production (the definition file, the timeline script and
// every file they name) the way the player would read it, without a display. The
// player's own readers do the reading; this module only judges what they find.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/line_messages.h"

struct TimelineScript;

namespace check {

// ---- Findings ----

enum class Severity { Warning, Error };

// One finding. Definition-file findings carry a line; timeline findings a place
// ("track 3 \"sky\", effect 1 GL STATE, VALUE"); file-wide findings neither.
struct Finding {
    Severity severity = Severity::Warning;
    std::string file;
    int line = 0;        // 0: no line
    std::string place;   // used instead of the line when not empty
    std::string text;
    int rank = 0;        // files print in this order, then by line
    int sequence = 0;    // order of discovery within a line
};

struct CheckReport {
    std::vector<Finding> findings;
    void add(Severity s, const std::string& file, int line, const std::string& text);
    void addAt(Severity s, const std::string& file, const std::string& place, const std::string& text);
    int count(Severity s) const;
};

// Findings sorted (package, definition file, timeline; then by line), one line each.
std::string formatFindings(const CheckReport& report);

// Text from data as printable ASCII, and the same in double quotes: the player's
// messages about the definition file write them the same way (resources/line_messages.h).
inline std::string printable(const std::string& text) { return printableText(text); }
inline std::string quoted(const std::string& text) { return quotedText(text); }

constexpr const char* PackageName = "quoril.dat";
constexpr const char* DefinitionName = "scr\\scriptqr.ini";
constexpr const char* TimelineName = "scr\\script.sqp";

// ---- Resources as the player finds them (disk first, then the packages) ----

struct Resource {
    bool found = false;
    bool onDisk = false;
    std::vector<uint8_t> bytes;
    std::string problem;  // not empty when the member could not be read whole
};

// Reads a resource once and keeps it for later lookups of the same name.
const Resource& findResource(const std::string& name);

// Checks a file named on a definition line. Reports a missing or unreadable file as
// an error at that line and returns null; otherwise returns the resource.
const Resource* namedFile(CheckReport& report, int line, const std::string& what, const std::string& name);

// A .TEX program: size and contents. True when it gives a picture.
void checkTexProgram(CheckReport& report, int line, const std::string& name, const Resource& file);

// A packed picture: header and streams. Fills width, height and bits per pixel and
// returns true when the player can decode it; reports the fault otherwise.
bool checkPicture(CheckReport& report, int line, const std::string& name, const Resource& file, int& width,
                  int& height, int& bits);

// Faces of each object of a 3DS model as the player's loader reads them, in the
// order of ModelNames::objects.
std::vector<int64_t> modelFaces(const std::vector<uint8_t>& bytes);

// Names of a 3DS model as the player's loader creates them (upper case).
struct ModelNames {
    std::vector<std::string> objects;  // meshes and keyframer dummies
    std::vector<std::string> lights;   // at most MaxSceneLights are kept
    std::vector<std::string> cameras;
    std::string problem;               // the loader's refusal, after what it read
    std::string damage;                // what the loader left out or found cut short, in one line
};
// Loads a 3DS model with the player's loader for its names. False (with the reason)
// when the loader reads nothing from it.
bool scanModel(const std::vector<uint8_t>& bytes, ModelNames& names, std::string& problem);

// ---- The definition file ----

struct DefinitionLine {
    int number = 0;           // line number as an editor counts lines
    bool header = false;      // a [SECTION] line (text holds the name)
    std::string text;         // cleaned, upper case
    std::string section;      // section the line lies in; empty before the first header
    std::string key;
    std::vector<std::string> values;  // at most MaxKeyValues, as the player splits them
    int valueCount = 0;       // values written, also those past MaxKeyValues
};

// Reads the definition file with the player's line rules and reports what those rules
// lose (line feeds without carriage returns, over-long lines, values past the 22nd).
std::vector<DefinitionLine> readDefinitionLines(CheckReport& report, const std::vector<uint8_t>& bytes);

// What the definition file declares, as far as the timeline and other sections use it.
struct MaterialDef {
    std::string name;  // as looked up: first MaterialNameMax characters
    int line = 0;
    int width = 0, height = 0;  // texture size when known (0: follows the window)
};
struct SpriteDef {
    std::string name;
    int line = 0;
    int columns = 0, rows = 0;
};
struct MoveListDef {
    std::string name;
    int line = 0;
    int width = 0, height = 0;
};
// What one object asks of a frame, as far as the definition file tells.
struct ObjectCost {
    int64_t faces = 0;               // of the mesh as the loader reads it
    std::array<float, 3> copies{};   // COPY counts
    int32_t subdivisions = -1;       // a soft body's (FLEX with all values); -1 none
    int32_t furLayers = 0;           // FURMAP shells drawn after the object
};
// Faces one copy of the object draws: a soft body's rounded mesh has 3n - 5 faces for
// each face of the mesh it is made of (n curve points).
int64_t drawnFaces(const ObjectCost& cost);

struct SceneDef {
    std::string name;
    int line = 0;
    bool terrain = false;      // a terrain's own scene (RENDER skips it)
    bool namesKnown = false;   // objects, lights and cameras were read from its model
    bool shadow = false;       // SHADOW with a value other than 0
    std::vector<std::string> objects, lights, cameras, particleSystems;
    std::vector<ObjectCost> costs;       // one per object when its model was read
    std::vector<int32_t> particleCounts; // one per particle system
};

struct Production {
    std::vector<MaterialDef> materials;  // MATERIALS, then terrain materials in file order
    std::vector<SpriteDef> sprites;
    std::vector<MoveListDef> moveLists;
    std::vector<SceneDef> scenes;
    std::vector<std::string> terrains;
};

// Checks one argument count: reports a line the player skips (too few values) or
// whose values it partly ignores (more than `most`; 0 for no limit). False when skipped.
bool checkValueCount(CheckReport& report, const DefinitionLine& line, int least, int most);
// Numeric values: report the player's fatal conversion message as an error.
bool checkFloat(CheckReport& report, const DefinitionLine& line, size_t index, const char* what,
                float* value = nullptr);
bool checkInt(CheckReport& report, const DefinitionLine& line, size_t index, const char* what,
              int32_t* value = nullptr);
// A keyword value: reports a word outside the list (what the player then does is `effect`).
bool checkKeyword(CheckReport& report, const DefinitionLine& line, size_t index, const char* what,
                  const std::vector<const char*>& words, const char* effect);
// "value 3 (format)", as the player's messages write it.
using ::valueLabel;
// Index of the first material named exactly `name` among the first `available`, or -1.
int findMaterialDef(const Production& p, const std::string& name, size_t available);
// A value that names a material: reports a name that matches none of the first
// `available` materials (what the player then does is `effect`).
bool checkMaterialRef(CheckReport& report, const DefinitionLine& line, size_t index, const Production& p,
                      size_t available, const char* effect);
// Reports a key the section does not know.
void unknownKey(CheckReport& report, const DefinitionLine& line);

// The section passes, each run over all lines in file order as the player's loaders do.
void checkMaterials(CheckReport& report, const std::vector<DefinitionLine>& lines, Production& p);
void checkScenes(CheckReport& report, const std::vector<DefinitionLine>& lines, Production& p);
void checkSprites(CheckReport& report, const std::vector<DefinitionLine>& lines, Production& p);
// Sections the check knows; other headers get a warning.
void checkSectionNames(CheckReport& report, const std::vector<DefinitionLine>& lines);

// ---- The timeline ----

// Checks the timeline script bytes against the production's names.
struct TimelineCounts {
    int tracks = 0;
    int effects = 0;
};
TimelineCounts checkTimeline(CheckReport& report, const std::vector<uint8_t>& bytes, const Production& p);

// Warns at each RENDER of a SHADOW scene that runs in a frame with no stencil clear
// before it. trackPlaces[i] names track i in findings.
void checkStencilClears(CheckReport& report, const TimelineScript& script, const Production& p,
                        const std::vector<std::string>& trackPlaces);

// Walks the frames as the interpreter runs them, with the COPY grids and particle
// amounts the timeline's OBJCOPY and PARSYS set, and warns at each RENDER that runs in
// a frame whose scenes ask for more polygons or particles than the frame budget
// (render/frame_budget.h); also where OBJCOPY or PARSYS are held to the limits.
void checkFrameBudget(CheckReport& report, const TimelineScript& script, const Production& p,
                      const std::vector<std::string>& trackPlaces);

}  // namespace check
