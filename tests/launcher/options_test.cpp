// The command-line options that stand in for the launcher and the
// development-mode question.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/options.h"
#include "test_support.h"

namespace {
// Tests parsePlayerOptions and playerUsage. parse builds an argv with a fixed program name ahead
// of the given words, resets the options to defaults and returns the parser's result, so every
// case starts from fresh options. The argv pointers point into the by-value words, which live for
// the whole call. Tables cover which options set settingsGiven, the values each option stores and
// the exact error text for bad input. Further tests check that the help text agrees with
// playerOptionTable, and how the player binary behaves from the shell with help, a bad value,
// --debug and no display.
bool parse(std::vector<std::string> words, PlayerOptions& o, std::string& error) {
    std::vector<char*> argv{const_cast<char*>("gltolv")};
    for (auto& w : words) argv.push_back(w.data());
    o = PlayerOptions{};
    return parsePlayerOptions(int(argv.size()), argv.data(), o, error);
}
}  // namespace

TEST(LauncherOptions, SettingsOptionsSkipTheLauncherOthersDoNot) {
    struct Case {
        std::vector<std::string> words;
        bool settingsGiven;
    };
    // Only options that fix display, sound, texture or output settings set settingsGiven. --debug,
    // --without-extension, the time range and a bare start time do not.
    const Case cases[] = {
        {{}, false},
        {{"--window", "640x480"}, true},
        {{"--fullscreen", "800x600:32"}, true},
        {{"--sound", "none"}, true},
        {{"--compression"}, true},
        {{"--trilinear"}, true},
        {{"--texture-depth", "16"}, true},
        {{"--snapshot", "0", "out.png"}, true},
        {{"--export", "out.mp4"}, true},
        {{"--frames", "out"}, true},
        {{"--debug", "yes"}, false},
        {{"--without-extension", "GL_ARB_multitexture"}, false},
        {{"--from", "1", "--to", "2"}, false},
        {{"12.5"}, false},
    };
    for (const Case& c : cases) {
        PlayerOptions o;
        std::string error;
        ASSERT_TRUE(parse(c.words, o, error)) << error;
        // The failure message names the first word, or nothing for the empty case.
        EXPECT_EQ(o.settingsGiven, c.settingsGiven) << (c.words.empty() ? "" : c.words[0]);
    }
}

TEST(LauncherOptions, EachOptionStoresItsValues) {
    struct Case {
        std::vector<std::string> words;
        std::function<bool(const PlayerOptions&)> holds;
    };
    const Case cases[] = {
        {{"--window", "640x480"}, [](auto& o) { return o.width == 640 && o.height == 480 && !o.fullScreen; }},
        {{"--fullscreen", "1024x768:16"},
         [](auto& o) { return o.width == 1024 && o.height == 768 && o.bits == 16 && o.fullScreen; }},
        {{"--fullscreen", "1024x768:16", "--window", "320x240"},
         [](auto& o) { return o.width == 320 && o.height == 240 && !o.fullScreen; }},
        {{}, [](auto& o) {
             // Defaults: 800x600x32, default sound and texture depth, and compression and
             // trilinear off, unlike the launcher, whose check boxes start on. The row above shows
             // that the last size option wins.
             return o.width == 800 && o.height == 600 && o.bits == 32 && o.sound == SoundOutputChoice::Default &&
                    o.textureDepth == TextureDepth::Default && !o.compression && !o.trilinear && !o.help;
         }},
        {{"--sound", "default"}, [](auto& o) { return o.sound == SoundOutputChoice::Default; }},
        {{"--sound", "none"}, [](auto& o) { return o.sound == SoundOutputChoice::NoSound; }},
        {{"--sound", "pulse"}, [](auto& o) { return o.sound == SoundOutputChoice::DesktopServer; }},
        {{"--sound", "alsa"}, [](auto& o) { return o.sound == SoundOutputChoice::HardwareDevice; }},
        {{"--texture-depth", "default"}, [](auto& o) { return o.textureDepth == TextureDepth::Default; }},
        {{"--texture-depth", "16"}, [](auto& o) { return o.textureDepth == TextureDepth::Bits16; }},
        {{"--texture-depth", "32"}, [](auto& o) { return o.textureDepth == TextureDepth::Bits32; }},
        {{"--compression", "--trilinear"}, [](auto& o) { return o.compression && o.trilinear; }},
        {{"--without-extension", "A", "--without-extension", "B"},
         [](auto& o) { return o.withoutExtensions == std::vector<std::string>{"A", "B"}; }},
        {{"--snapshot", "120", "out.png"},
         [](auto& o) { return o.snapshot && o.snapshotFrame == 120 && o.snapshotPath == "out.png" && o.offline(); }},
        {{"--export", "v.mp4", "--from", "1.5", "--to", "3"},
         [](auto& o) {
             // --export sets exportVideo but not exportFrames, and times may have fractions.
             return o.exportVideo && !o.exportFrames && o.exportPath == "v.mp4" && o.fromGiven && o.toGiven &&
                    o.fromSeconds == 1.5 && o.toSeconds == 3.0;
         }},
        {{"--frames", "dir", "--to", "2"},
         [](auto& o) { return o.exportFrames && o.exportPath == "dir" && !o.fromGiven && o.toSeconds == 2.0; }},
        {{"--export", "s.mkv", "--video-only", "--lossless", "--from", "2", "--replay-draw", "5-9,30"},
         [](auto& o) { return o.videoOnly && o.lossless && o.replayDrawGiven && o.replayDraw == "5-9,30"; }},
        {{"--frames", "dir", "--from", "2", "--replay-draw", "none"},
         [](auto& o) { return o.replayDrawGiven && o.replayDraw.empty(); }},
        {{"--export-plan", "8", "/shared/out", "--window", "320x240"},
         [](auto& o) {
             // A plan counts as offline; together with --window it also counts as settings given.
             return o.exportPlan && o.planStretches == 8 && o.planFolder == "/shared/out" && o.offline() &&
                    o.settingsGiven;
         }},
        {{"--export-plan", "3", "--from", "2"}, [](auto& o) { return o.planStretches == 3 && o.planFolder.empty(); }},
        {{"--help"}, [](auto& o) { return o.help; }},
        {{"-h"}, [](auto& o) { return o.help; }},
        // A bare "--" and words with one dash are start times, not options.
        {{"-1", "--"}, [](auto& o) { return o.positional == std::vector<std::string>{"-1", "--"}; }},
    };
    for (const Case& c : cases) {
        PlayerOptions o;
        std::string error;
        std::string words;
        // The words are joined so a failure shows the whole command line.
        for (auto& w : c.words) words += w + " ";
        ASSERT_TRUE(parse(c.words, o, error)) << words << error;
        EXPECT_TRUE(c.holds(o)) << words;
    }
}

TEST(LauncherOptions, BadWordsGiveTheirMessages) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    // Values are rejected for shape and range: a zero size, zero bits, a negative frame, equal
    // from and to times, a reversed replay range. Messages quote the offending value, even an
    // empty one.
    const Case cases[] = {
        {{"--window"}, "--window needs a value"},
        {{"--window", "800"}, "--window wants WxH, e.g. 800x600, not '800'"},
        {{"--window", "0x600"}, "--window wants WxH, e.g. 800x600, not '0x600'"},
        {{"--fullscreen", "800x600"}, "--fullscreen wants WxH:BITS, e.g. 800x600:32, not '800x600'"},
        {{"--fullscreen", "800x600:0"}, "--fullscreen wants WxH:BITS, e.g. 800x600:32, not '800x600:0'"},
        {{"--sound", "oss"}, "--sound wants default, none, pulse or alsa, not 'oss'"},
        {{"--texture-depth", "24"}, "--texture-depth wants default, 16 or 32, not '24'"},
        {{"--snapshot", "5"}, "--snapshot needs a value"},
        {{"--snapshot", "-1", "out.png"}, "--snapshot wants a frame number >= 0, not '-1'"},
        {{"--from", ""}, "--from wants a time in seconds, not ''"},
        {{"--to", "1s"}, "--to wants a time in seconds, not '1s'"},
        {{"--export", "a.mp4", "--frames", "dir"}, "--snapshot, --export and --frames exclude each other"},
        {{"--snapshot", "0", "a.png", "--frames", "dir"}, "--snapshot, --export and --frames exclude each other"},
        {{"--from", "3", "--to", "3"}, "--to must be later than --from"},
        {{"--fast"}, "unknown option --fast"},
        {{"--export-plan", "0"}, "--export-plan wants a number of pieces from 1 to 10000, not '0'"},
        {{"--export-plan", "2", "--export", "a.mp4"},
         "--export-plan only plans: it excludes --snapshot, --export, --frames and --dump-scenes"},
        {{"--video-only"}, "--video-only and --lossless shape a video: give --export or --export-plan too"},
        {{"--frames", "d", "--lossless"}, "--video-only and --lossless shape a video: give --export or --export-plan too"},
        {{"--export", "a.mp4", "--replay-draw", "1-2"},
         "--replay-draw belongs to a stretch: give --from and --export or --frames too"},
        {{"--export", "a.mp4", "--from", "1", "--replay-draw", "2-1"},
         "--replay-draw wants frames like 10-20,31 or none, not '2-1'"},
    };
    for (const Case& c : cases) {
        PlayerOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.words, o, error)) << c.error;
        // The error must match the message exactly, not just mention the option.
        EXPECT_EQ(error, c.error);
    }
}

TEST(LauncherOptions, HelpNamesExactlyTheRowsOfTheTable) {
    const std::string help = playerUsage();
    std::set<std::string> rowNames;
    for (const PlayerOptionRow& row : playerOptionTable()) {
        rowNames.insert(row.name);
        // Each row has its own line: name, alias and argument words, then the help text.
        std::string head = std::string("\n  ") + row.name + (row.alias ? std::string(", ") + row.alias : "") +
                           (*row.argument ? std::string(" ") + row.argument : "");
        // The row's head must appear at the start of an indented line of the help.
        size_t at = help.find(head);
        ASSERT_NE(at, std::string::npos) << head;
        // Only the first line of a multi-line help text is searched for, and only from the row's
        // head onward.
        std::string firstHelpLine = std::string(row.help).substr(0, std::string(row.help).find('\n'));
        EXPECT_NE(help.find(firstHelpLine, at), std::string::npos) << row.name;
        // Every word a choice argument offers is one the parser takes.
        std::string argument = row.argument;
        // Only arguments containing '|' are choice lists.
        if (argument.find('|') == std::string::npos) continue;
        // The loop runs while start <= size so the word after the last bar is also tried. For
        // "a|bc": "a", then bar clamps to 4 and gives "bc", then start is 5 and the loop ends.
        for (size_t start = 0; start <= argument.size();) {
            size_t bar = std::min(argument.find('|', start), argument.size());
            PlayerOptions o;
            std::string error;
            EXPECT_TRUE(parse({row.name, argument.substr(start, bar - start)}, o, error)) << error;
            start = bar + 1;
        }
    }
    // No option named in the help is missing from the table.
    std::set<std::string> helpNames;
    // Matches every double-dash lowercase word. Comparing the sets fails both on help naming an
    // option that is not in the table and on a row missing from the help.
    static const std::regex optionName("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), optionName); it != std::sregex_iterator(); ++it)
        helpNames.insert(it->str());
    EXPECT_EQ(helpNames, rowNames);
}

TEST(LauncherOptions, HelpAndItsShortFormPrintTheUsageOnStandardOutput) {
    for (const char* option : {"--help", "-h"}) {
        std::string out;
        // Standard error is dropped: only what the player writes to standard output is compared.
        EXPECT_EQ(runCommand("{ " + std::string(GLTOLV_PLAYER) + " " + option + " 2>/dev/null; }", &out), 0);
        EXPECT_EQ(out, playerUsage()) << option;
    }
    std::string out;
    // An invalid value exits with status 2 and prints nothing on standard output.
    EXPECT_EQ(runCommand("{ " + std::string(GLTOLV_PLAYER) + " --sound loud 2>/dev/null; }", &out), 2);
    EXPECT_EQ(out, "");
}

TEST(LauncherOptions, DebugAnswersTheQuestionAndValuesAreNeverTheStartTime) {
    PlayerOptions o;
    std::string error;
    // "7" is the only positional word: the values of --debug, --window and --sound are taken by
    // their options.
    ASSERT_TRUE(parse({"--debug", "yes", "--window", "320x240", "--sound", "none", "7"}, o, error)) << error;
    ASSERT_TRUE(o.debugAnswer.has_value());
    EXPECT_TRUE(*o.debugAnswer);
    EXPECT_EQ(o.positional, std::vector<std::string>{"7"});
    ASSERT_TRUE(parse({"--debug", "no"}, o, error));
    EXPECT_FALSE(*o.debugAnswer);
    ASSERT_TRUE(parse({}, o, error));
    EXPECT_FALSE(o.debugAnswer.has_value());
    // Both a missing value and "maybe" fail, with a message naming --debug.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--debug"}, {"--debug", "maybe"}}) {
        EXPECT_FALSE(parse(bad, o, error));
        EXPECT_NE(error.find("--debug"), std::string::npos) << error;
    }
}

TEST(LauncherOptions, WithoutADisplayThePlayerNeverWaitsForTheLauncher) {
    // No music in the folder: once past the display, the player ends with its
    // message instead of waiting for a launcher nobody can see. A display that
    // cannot be reached is the launcher's own failure.
    std::filesystem::path work = makeTempDir("no-display");
    struct Case {
        const char* environment;
        const char* message;
    };
    const Case cases[] = {
        {"env -u DISPLAY", "Couldn't load quoril.mp3!"},
        {"env DISPLAY=:65000", "Warning (message): Launcher: WinCreate failed."},
    };
    for (const Case& c : cases) {
        std::string out;
        // timeout bounds the run should the player wait. Unset DISPLAY must reach the
        // missing-music message, while an unreachable display must fail in the launcher, both with
        // status 1.
        int status = runCommand("cd " + work.string() + " && " + c.environment + " timeout 60 " + GLTOLV_PLAYER, &out);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}
