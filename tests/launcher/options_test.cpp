// The command-line options that stand in for the launcher and the
// development-mode question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "test_support.h"

namespace {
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
    const Case cases[] = {
        {{}, false},
        {{"--window", "640x480"}, true},
        {{"--fullscreen", "800x600:32"}, true},
        {{"--sound", "none"}, true},
        {{"--compression"}, true},
        {{"--trilinear"}, true},
        {{"--texture-depth", "16"}, true},
        {{"--debug", "yes"}, false},
        {{"--without-extension", "GL_ARB_multitexture"}, false},
        {{"12.5"}, false},
    };
    for (const Case& c : cases) {
        PlayerOptions o;
        std::string error;
        ASSERT_TRUE(parse(c.words, o, error)) << error;
        EXPECT_EQ(o.settingsGiven, c.settingsGiven) << (c.words.empty() ? "" : c.words[0]);
    }
}

TEST(LauncherOptions, DebugAnswersTheQuestionAndValuesAreNeverTheStartTime) {
    PlayerOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--debug", "yes", "--window", "320x240", "--sound", "none", "7"}, o, error)) << error;
    ASSERT_TRUE(o.debugAnswer.has_value());
    EXPECT_TRUE(*o.debugAnswer);
    EXPECT_EQ(o.positional, std::vector<std::string>{"7"});
    ASSERT_TRUE(parse({"--debug", "no"}, o, error));
    EXPECT_FALSE(*o.debugAnswer);
    ASSERT_TRUE(parse({}, o, error));
    EXPECT_FALSE(o.debugAnswer.has_value());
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
        int status = runCommand("cd " + work.string() + " && " + c.environment + " timeout 60 " + GLTOLV_PLAYER, &out);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}
