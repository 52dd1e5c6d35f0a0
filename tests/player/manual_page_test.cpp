// The manual pages the build installs, as man reads them: no troff warnings, and the
// options and commands --help lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_production.h"

TEST(ManualPages, ManReadsBothPagesWithoutAWarning) {
    const std::filesystem::path dir = makeTempDir("manual");
    const struct {
        const char* program;
        const char* name;
        std::vector<std::string> mentions;  // as man prints them
    } cases[] = {
        {GLTOLV_PLAYER, "gltolv", {"--data DIR", "--window WxH", "--snapshot FRAME OUT.png", "/usr/share/gltolv"}},
        {GLTOLV_TOOL, "gltolv-tool", {"gltolv-tool check [DIR]", "gltolv-tool terrain maps [DIR] NAME OUTPREFIX"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path page = dir / (std::string(c.name) + ".1");
        ASSERT_EQ(runCommand(shellQuote(c.program) + " --man > " + shellQuote(page)), 0);
        std::string warnings;
        // What lintian runs on every page of a package.
        EXPECT_EQ(runCommand("(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z " +
                                 shellQuote(page) + " 2>&1 >/dev/null)",
                             &warnings),
                  0);
        EXPECT_EQ(warnings, "");
        std::string text;
        ASSERT_EQ(runCommand("MANWIDTH=200 man -P cat -l " + shellQuote(page) + " 2>/dev/null | col -b", &text), 0);
        EXPECT_NE(text.find(std::string(c.name) + " - "), std::string::npos) << text;
        for (const std::string& m : c.mentions) EXPECT_NE(text.find(m), std::string::npos) << m << "\n" << text;
    }
}
