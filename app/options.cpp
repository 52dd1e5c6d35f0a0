// Command-line options of the player: the option table, its parser and its help text.
#include "app/options.h"

#include <cstdlib>

#include "core/carry_log.h"
#include "core/version.h"

namespace {
// Accepts only a whole decimal number: strtol must use up every character, so "12x" fails, and the
// value must lie within ±2147483647; "800" gives 800.
bool parseInt(const std::string& s, int32_t& out) {
    // Without this check an empty string would pass as 0, because strtol reads nothing and leaves
    // `end` on the terminating null.
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // `*end` non-zero means characters are left after the digits. The range test also rejects any
    // overflow that strtol clamps to the limits of long.
    if (*end || v < -2147483647L || v > 2147483647L) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// "WxH" with positive sizes.
bool parseSize(const std::string& s, int32_t& w, int32_t& h) {
    // Splits at the first 'x': "800x600" gives 800 and 600, "800x" fails on the empty height, and
    // "0x600" parses but fails the positive test. On failure, w or h may already hold a new value.
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    return parseInt(s.substr(0, x), w) && parseInt(s.substr(x + 1), h) && w > 0 && h > 0;
}

// A word of a closed set and the value it stands for.
template <typename T>
struct Choice {
    const char* word;
    T value;
};

// The words --sound accepts. pickChoice compares them exactly, so "Pulse" is refused.
constexpr Choice<SoundOutputChoice> SoundWords[] = {{"default", SoundOutputChoice::Default},
                                                    {"none", SoundOutputChoice::NoSound},
                                                    {"pulse", SoundOutputChoice::DesktopServer},
                                                    {"alsa", SoundOutputChoice::HardwareDevice}};
// The words --texture-depth accepts; "16" and "32" are matched as text, not parsed as numbers.
constexpr Choice<TextureDepth> TextureDepthWords[] = {
    {"default", TextureDepth::Default}, {"16", TextureDepth::Bits16}, {"32", TextureDepth::Bits32}};

// Linear search over the table, returning the first exact match. On a miss `out` is left as it was
// and the caller writes the error.
template <typename T, size_t N>
bool pickChoice(const Choice<T> (&choices)[N], const std::string& word, T& out) {
    for (const Choice<T>& c : choices)
        if (word == c.word) {
            out = c.value;
            return true;
        }
    return false;
}

// v[0] exists because the row's argument "WxH" is one word, so the parser collects exactly one
// value. Setting fullScreen to false means that, of --window and --fullscreen, the later one on
// the command line wins.
bool setWindow(const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
    if (!parseSize(v[0], o.width, o.height)) {
        error = "--window wants WxH, e.g. 800x600, not '" + v[0] + "'";
        return false;
    }
    o.fullScreen = false;
    o.displayGiven = true;
    return true;
}

// Splits at the first ':' and hands the left part to parseSize: "800x600:32" gives 800, 600 and 32
// bits. A missing colon, a bad size or a bits value of 0 or less is refused.
bool setFullScreen(const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
    const std::string& s = v[0];
    auto colon = s.find(':');
    if (colon == std::string::npos || !parseSize(s.substr(0, colon), o.width, o.height) ||
        !parseInt(s.substr(colon + 1), o.bits) || o.bits <= 0) {
        error = "--fullscreen wants WxH:BITS, e.g. 800x600:32, not '" + s + "'";
        return false;
    }
    o.fullScreen = true;
    o.displayGiven = true;
    return true;
}

bool setSound(const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
    if (pickChoice(SoundWords, v[0], o.sound)) return true;
    error = "--sound wants default, none, pulse or alsa, not '" + v[0] + "'";
    return false;
}

bool setTextureDepth(const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
    if (pickChoice(TextureDepthWords, v[0], o.textureDepth)) return true;
    error = "--texture-depth wants default, 16 or 32, not '" + v[0] + "'";
    return false;
}

// Only the exact words "yes" and "no" count. If --debug is never given, debugAnswer stays empty,
// which is different from false.
bool setDebug(const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
    if (v[0] == "yes") o.debugAnswer = true;
    else if (v[0] == "no") o.debugAnswer = false;
    else {
        error = "--debug wants yes or no, not '" + v[0] + "'";
        return false;
    }
    return true;
}

// The argument "FRAME OUT.png" has two words, so v holds two values. The frame must be 0 or more;
// the path is only stored here and is first used when the PNG is written.
bool setSnapshot(const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
    if (!parseInt(v[0], o.snapshotFrame) || o.snapshotFrame < 0) {
        error = "--snapshot wants a frame number >= 0, not '" + v[0] + "'";
        return false;
    }
    o.snapshot = true;
    o.snapshotPath = v[1];
    return true;
}

// strtod must use up the whole word. `!(t >= 0)` rejects negatives and also NaN, since every
// comparison with NaN is false, and the 1e6 cap rejects "inf". So "12.5" passes while "-1" and
// "nan" fail.
bool parseSeconds(const char* option, const std::string& word, double& out, std::string& error) {
    char* end = nullptr;
    double t = std::strtod(word.c_str(), &end);
    if (word.empty() || *end || !(t >= 0) || t > 1e6) {
        error = std::string(option) + " wants a time in seconds, not '" + word + "'";
        return false;
    }
    out = t;
    return true;
}

// --snapshot, --export and --frames replace the display and sound choices (a hidden
// window, the frame clock, no output), so they count as launcher choices too.
const PlayerOptionRow OptionTable[] = {
    {"--window", nullptr, "WxH", "play in a window of W x H pixels (default 800x600)", true, setWindow},
    {"--fullscreen", nullptr, "WxH:BITS", "play full screen in that display mode", true, setFullScreen},
    {"--sound", nullptr, "default|none|pulse|alsa", "sound output (none still plays the clock in real time)", true,
     setSound},
    {"--compression", nullptr, "", "request compressed textures", true,
     [](const std::vector<std::string>&, PlayerOptions& o, std::string&) {
         o.compression = true;
         return true;
     }},
    {"--trilinear", nullptr, "", "trilinear texture filtering", true,
     [](const std::vector<std::string>&, PlayerOptions& o, std::string&) {
         o.trilinear = true;
         return true;
     }},
    {"--texture-depth", nullptr, "default|16|32", "colour depth of the textures (default: the driver's choice)",
     true, setTextureDepth},
    {"--data", nullptr, "DIR",
     "read quoril.dat and quoril.mp3 from DIR (default: the working\ndirectory, else the folder they are installed in)",
     false,
     [](const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
         // An empty folder name is refused here, so an empty dataFolder always means "search the
         // usual places".
         if (v[0].empty()) {
             error = "--data wants a folder";
             return false;
         }
         o.dataFolder = v[0];
         return true;
     }},
    {"--without-extension", nullptr, "NAME", "treat the GL extension NAME as missing (repeatable)", false,
     [](const std::vector<std::string>& v, PlayerOptions& o, std::string&) {
         // Each use appends a name, so the option can be repeated; duplicates are kept.
         o.withoutExtensions.push_back(v[0]);
         return true;
     }},
    {"--debug", nullptr, "yes|no",
     "answer the development-mode question (asked when the\nkem_live.so link starts) without a dialog", false,
     setDebug},
    {"--snapshot", nullptr, "FRAME OUT.png", "render timeline frame FRAME to a PNG and exit", true, setSnapshot},
    {"--stats", nullptr, "OUT.json",
     "with --snapshot: also write the draw counters, every object's\nvisibility and screen corners, the camera and the "
     "lights'\nscreen positions of that frame (docs/snapshot-stats.md)",
     false,
     [](const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
         if (v[0].empty()) {
             error = "--stats wants a file name";
             return false;
         }
         o.statsPath = v[0];
         return true;
     }},
    {"--export", nullptr, "OUT.mp4", "render every frame at 60 per second into a video with the music", true,
     [](const std::vector<std::string>& v, PlayerOptions& o, std::string&) {
         o.exportVideo = true;
         o.exportPath = v[0];
         return true;
     }},
    {"--frames", nullptr, "DIR", "the same as numbered PNG files in DIR, without the music", true,
     [](const std::vector<std::string>& v, PlayerOptions& o, std::string&) {
         o.exportFrames = true;
         o.exportPath = v[0];
         return true;
     }},
    {"--video-only", nullptr, "", "with --export: the pictures alone, without the music\n(stretches to be joined)",
     false,
     [](const std::vector<std::string>&, PlayerOptions& o, std::string&) {
         o.videoOnly = true;
         return true;
     }},
    {"--lossless", nullptr, "", "with --export: keep every pixel (FFV1 in a Matroska file)", false,
     [](const std::vector<std::string>&, PlayerOptions& o, std::string&) {
         o.lossless = true;
         return true;
     }},
    {"--export-plan", nullptr, "N [DIR]",
     "print as JSON how to export the stretch (--from, --to) in N pieces\nthat join into one run: each piece's "
     "frames, its replay and the\ncommand that renders it into DIR (default: the working folder)",
     true,
     [](const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
         // The same whole-word strtol test as parseInt, limited to 1..10000. "--export-plan 4 out"
         // gives 4 pieces in "out"; DIR is only taken when optionalValue accepts the next word.
         char* end = nullptr;
         const long n = std::strtol(v[0].c_str(), &end, 10);
         if (v[0].empty() || *end || n < 1 || n > 10000) {
             error = "--export-plan wants a number of pieces from 1 to 10000, not '" + v[0] + "'";
             return false;
         }
         o.exportPlan = true;
         o.planStretches = int32_t(n);
         if (v.size() > 1) o.planFolder = v[1];
         return true;
     }},
    {"--replay-draw", nullptr, "FRAMES",
     "with --from: the frames before the stretch to draw while catching up\n(\"A-B,C\", from --export-plan; "
     "default: worked out by a first run)",
     false,
     [](const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
         std::vector<FrameRange> ranges;
         // parseFrameRanges is used here only to check the text. The text itself is stored and
         // parsed again when the export request is built.
         if (v[0] != "none" && !parseFrameRanges(v[0], ranges)) {
             error = "--replay-draw wants frames like 10-20,31 or none, not '" + v[0] + "'";
             return false;
         }
         o.replayDrawGiven = true;
         // "none" is stored as an empty string, while replayDrawGiven stays true; that keeps it
         // apart from the option not being given at all.
         o.replayDraw = v[0] == "none" ? "" : v[0];
         return true;
     }},
    {"--dump-scenes", nullptr, "OUT.json",
     "load the production up to its 3D scenes, write every scene, object,\nlight and particle system to OUT.json "
     "(keys: docs/dump-scenes.md)\nand exit",
     true,
     [](const std::vector<std::string>& v, PlayerOptions& o, std::string&) {
         o.dumpScenes = true;
         o.dumpScenesPath = v[0];
         return true;
     }},
    {"--benchmark", nullptr, "[OUT.json]",
     "play in real time and print the frames drawn against the frames due\n(per second and per section) and the "
     "main thread's CPU time per\nframe and the start-up times at the end; OUT.json gets the same as JSON\n"
     "and OUT.svg a chart of it",
     true,
     [](const std::vector<std::string>& v, PlayerOptions& o, std::string&) {
         o.benchmark = true;
         // v is empty when the word after --benchmark is missing, starts with '-', or is a number,
         // so "--benchmark 30" leaves 30 as the start time.
         if (!v.empty()) o.benchmarkPath = v[0];
         return true;
     }},
    {"--fill", nullptr, "",
     "with --benchmark: count the pixels each command draws (occlusion\nqueries; slows playback)", false,
     [](const std::vector<std::string>&, PlayerOptions& o, std::string&) {
         o.fill = true;
         return true;
     }},
    {"--from", nullptr, "SECONDS", "start of the stretch to export or benchmark (default: the start)", false,
     [](const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
         // The flag takes the parse result, so fromGiven becomes true only for a valid time.
         return o.fromGiven = parseSeconds("--from", v[0], o.fromSeconds, error);
     }},
    {"--to", nullptr, "SECONDS", "end of the stretch to export or benchmark (default: the end)", false,
     [](const std::vector<std::string>& v, PlayerOptions& o, std::string& error) {
         return o.toGiven = parseSeconds("--to", v[0], o.toSeconds, error);
     }},
    {"--help", "-h", "", "show this text", false,
     [](const std::vector<std::string>&, PlayerOptions& o, std::string&) {
         // Only a flag: usage is printed after the whole command line has parsed, so a bad option
         // elsewhere is reported first.
         o.help = true;
         return true;
     }},
    {"--man", nullptr, "", "show this text as a manual page (troff) and exit", false,
     [](const std::vector<std::string>&, PlayerOptions& o, std::string&) {
         o.manual = true;
         return true;
     }},
};

// One value per word of the row's argument; `optional` counts the words in brackets.
size_t valueCount(const PlayerOptionRow& row, bool optional = false) {
    // Counts the start of each space-separated word, and a word counts only when whether it starts
    // with '[' matches `optional`. "N [DIR]" gives 1 required and 1 optional, "FRAME OUT.png"
    // gives 2 required, and "" gives 0.
    size_t words = 0;
    bool inWord = false;
    for (const char* c = row.argument; *c; ++c) {
        if (*c != ' ' && !inWord && (*c == '[') == optional) ++words;
        inWord = *c != ' ';
    }
    return words;
}

// A word an optional value may take: not an option and not a start time.
bool optionalValue(const std::string& word) {
    // Refuses empty words and words starting with '-', then refuses any word that strtod reads in
    // full. So "out.json" is taken (strtod stops at 'o') while "12" or "-1" stays a start time.
    if (word.empty() || word[0] == '-') return false;
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return *end != '\0';
}

// Exact match against the name or, when present, the alias. The table has no duplicate names, so
// the first hit is the only one.
const PlayerOptionRow* findOption(const std::string& word) {
    for (const PlayerOptionRow& row : OptionTable)
        if (word == row.name || (row.alias && word == row.alias)) return &row;
    return nullptr;
}

// Heads shorter than this are padded to it; "  --window WxH" is 14 characters, so it gets 15
// spaces.
constexpr size_t HelpColumn = 29;  // where the help texts start
constexpr size_t TextWidth = 90;   // the closing paragraph wraps before this column

// Appends `text` wrapped at TextWidth, breaking at spaces.
void appendWrapped(std::string& out, const std::string& text) {
    // Works one space-delimited word at a time. A word that would push the line past TextWidth
    // starts a new line: with 85 characters on the line, a 6-letter word needs 85+1+6=92, so it
    // wraps. A word longer than TextWidth is never split.
    size_t lineLength = 0, start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        size_t length = end - start;
        if (lineLength > 0 && lineLength + 1 + length > TextWidth) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        out.append(text, start, length);
        lineLength += length;
        // Skips the space itself. After the last word, end equals text.size(), so start passes the
        // end and the loop stops.
        start = end + 1;
    }
    out += '\n';
}
}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const PlayerOptionRow> playerOptionTable() { return OptionTable; }

namespace {
// Shared by the --help text and the manual page, so the two always agree.
constexpr const char* Synopsis = "gltolv [options] [START_SECONDS]";
constexpr const char* Description =
    "Plays the production in quoril.dat with the music quoril.mp3 from the working directory\n"
    "(else from where they are installed, or from --data DIR), starting at START_SECONDS\n"
    "when given.";

// The closing sentence: which options stand in for the launcher.
std::string launcherSentence() {
    // Collects, in table order, the rows whose option skips the launcher, so the sentence follows
    // the table without a second list to keep in step.
    std::vector<const char*> launcherOptions;
    for (const PlayerOptionRow& row : OptionTable)
        if (row.replacesLauncher) launcherOptions.push_back(row.name);
    std::string list;
    for (size_t i = 0; i < launcherOptions.size(); ++i) {
        // Commas between names and " or " before the last, giving "a, b or c"; a single name
        // stands alone.
        if (i > 0) list += i + 1 == launcherOptions.size() ? " or " : ", ";
        list += launcherOptions[i];
    }
    return "With a display and none of " + list + ", the launcher window asks for the settings.";
}
}  // namespace

std::string playerUsage() {
    std::string u = std::string("usage: ") + Synopsis + "\n" + Description + "\n\noptions:\n";
    const std::string helpIndent(HelpColumn, ' ');
    for (const PlayerOptionRow& row : OptionTable) {
        std::string head = std::string("  ") + row.name;
        if (row.alias) head += std::string(", ") + row.alias;
        if (*row.argument) head += std::string(" ") + row.argument;
        // A head that reaches the help column puts its help on the next line.
        u += head.size() < HelpColumn ? head + std::string(HelpColumn - head.size(), ' ') : head + "\n" + helpIndent;
        // Each '\n' in a help text becomes a newline plus the indent, so continuation lines line
        // up under HelpColumn.
        for (const char* c = row.help; *c; ++c) u += *c == '\n' ? "\n" + helpIndent : std::string(1, *c);
        u += '\n';
    }
    u += '\n';
    appendWrapped(u, launcherSentence());
    return u;
}

// Built from the same table, Synopsis, Description and launcher sentence as playerUsage, so --man
// and --help list the same options.
ManPage playerManPage() {
    ManPage page;
    page.name = "gltolv";
    page.summary = "real-time demo player of the production Quoril";
    page.version = std::string("gltolv ") + gltolvVersion();
    page.synopsis = {Synopsis};
    ManSection description{"DESCRIPTION", {Description, launcherSentence(),
                                           "Escape ends the production at any time; d shows statistics."}, {}, {}};
    ManSection options{"OPTIONS", {}, {}, {}};
    for (const PlayerOptionRow& row : OptionTable) {
        std::string term = row.name;
        if (row.alias) term += std::string(", ") + row.alias;
        if (*row.argument) term += std::string(" ") + row.argument;
        // The help text goes in unchanged, including its embedded '\n' line breaks.
        options.items.push_back({term, row.help});
    }
    ManSection files{"FILES", {}, {}, {}};
    files.items = {{"quoril.dat", "the data package: definitions, timeline, textures, pictures and models; "
                                  "files on disk in the working directory with a member's name take its place"},
                   {"quoril.mp3", "the music, the production's only clock"}};
    files.paragraphs = {"Both are looked for in the working directory, then in share/gltolv beside the folder "
                        "that holds the program (/usr/share/gltolv when installed from the package); "
                        "--data DIR names the folder instead. When none holds them, the message names every "
                        "place tried."};
    ManSection environment{"ENVIRONMENT", {}, {}, {}};
    environment.items = {{"DISPLAY", "the X display to play on; without one, snapshots, exports and benchmarks "
                                     "start a private Xvfb server"},
                         {"GLTOLV_NO_DIALOGS", "set to 1 to keep every message on standard error"}};
    ManSection seeAlso{"SEE ALSO", {"gltolv-tool(1)"}, {}, {}};
    page.sections = {description, options, files, environment, seeAlso};
    return page;
}

// Walks the words once. A known option first takes its required values, then optional ones while
// the next word qualifies, and then calls the row's setter. Cross-option checks run only after
// every word has been read, so "--stats s.json --snapshot 10 a.png" is accepted in that order.
bool parsePlayerOptions(int argc, char** argv, PlayerOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (const PlayerOptionRow* row = findOption(a)) {
            std::vector<std::string> values;
            // Required values are taken whatever they look like, so "--data --window" uses
            // "--window" as the folder.
            for (size_t k = valueCount(*row); k > 0; --k) {
                if (i + 1 >= argc) {
                    error = a + " needs a value";
                    return false;
                }
                values.push_back(argv[++i]);
            }
            for (size_t k = valueCount(*row, true); k > 0 && i + 1 < argc && optionalValue(argv[i + 1]); --k)
                values.push_back(argv[++i]);
            // On a failed setter, options handled earlier stay stored in `o`; the caller only
            // reports the error.
            if (!row->set(values, o, error)) return false;
            // settingsGiven is set only after the setter succeeds, so it tells runPlayer that the
            // launcher can be skipped.
            if (row->replacesLauncher) o.settingsGiven = true;
        } else if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            // Negative start times ("-1") are words, not options.
            o.positional.push_back(a);
        }
    }
    if (o.exportPlan && (o.snapshot || o.exportVideo || o.exportFrames || o.dumpScenes)) {
        error = "--export-plan only plans: it excludes --snapshot, --export, --frames and --dump-scenes";
        return false;
    }
    // --export-plan counts as a video here because the pieces it plans are rendered with --export.
    if ((o.videoOnly || o.lossless) && !(o.exportVideo || o.exportPlan)) {
        error = "--video-only and --lossless shape a video: give --export or --export-plan too";
        return false;
    }
    if (o.replayDrawGiven && !(o.fromGiven && (o.exportVideo || o.exportFrames))) {
        error = "--replay-draw belongs to a stretch: give --from and --export or --frames too";
        return false;
    }
    if ((o.exportVideo && o.exportFrames) || (o.snapshot && (o.exportVideo || o.exportFrames))) {
        error = "--snapshot, --export and --frames exclude each other";
        return false;
    }
    if (o.dumpScenes && (o.snapshot || o.exportVideo || o.exportFrames)) {
        error = "--dump-scenes only loads: it excludes --snapshot, --export and --frames";
        return false;
    }
    // offline() includes --export-plan as well as the four modes named in the message.
    if (o.benchmark && o.offline()) {
        error = "--benchmark plays in real time: it excludes --snapshot, --export, --frames and --dump-scenes";
        return false;
    }
    if (!o.statsPath.empty() && !o.snapshot) {
        error = "--stats describes a snapshot: give --snapshot too";
        return false;
    }
    if (o.fill && !o.benchmark) {
        error = "--fill counts for --benchmark: give both";
        return false;
    }
    // Only checked when both are given; an equal --from and --to is refused as well.
    if (o.fromGiven && o.toGiven && o.toSeconds <= o.fromSeconds) {
        error = "--to must be later than --from";
        return false;
    }
    return true;
}
