// The scene sections' key table and the reader's dispatch through it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "scene_fixture.h"
#include "scenes/scene_json.h"
#include "scenes/scene_keys.h"

using namespace scenefix;

TEST(SceneKeys, EachRowIsFoundByItsOwnSectionAndKey) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const SceneKeyRow& row : sceneKeyTable()) {
        SCOPED_TRACE(std::string(row.section) + " " + row.key);
        EXPECT_TRUE(seen.emplace(row.section, row.key).second) << "listed twice";
        EXPECT_EQ(findSceneKey(row.section, row.key), &row);
        EXPECT_TRUE(isSceneSection(row.section));
        EXPECT_NE(row.handler, nullptr);
        EXPECT_LE(row.least, row.most);
    }
    // A key belongs to its section only; other sections of the file are not scene sections.
    EXPECT_EQ(findSceneKey("OBJS", "PARAM"), nullptr);
    EXPECT_EQ(findSceneKey("LIGHTS", "SCENENAME"), nullptr);
    EXPECT_EQ(findSceneKey("SPRITES", "PARAM"), nullptr);
    EXPECT_FALSE(isSceneSection("SPRITES"));
    EXPECT_FALSE(isSceneSection(""));
}

// A line with fewer values than its row's least, or with a key its section does not
// have, reaches no handler: the scenes come out as without the line, with no message.
TEST(SceneKeys, TheReaderSkipsShortLinesAndUnknownKeys) {
    standardMaterials();
    models().clear();
    Scene model;
    model.objects = {object("BOX")};
    model.lights = {light("LAMP", v3(1, 2, 3), {1, 1, 1})};
    models()["BOX.3DS"] = model;
    const std::string start = "[3DS]\nSCENENAME=BOX.3DS\nSHADOW=1\n[OBJS]\nCURRENTOBJ=BOX\n[LIGHTS]\nCURRENTLIGHT=LAMP\n";
    auto scenesAfter = [&](const std::string& text) {
        const ParseRun run = parse(text);
        EXPECT_TRUE(run.result.ok) << run.result.error;
        return scenesToJson(SceneList) + run.messages;
    };
    auto values = [](size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += i ? ",1" : "1";
        return text;
    };

    std::set<std::string> sections;
    for (const SceneKeyRow& row : sceneKeyTable()) {
        sections.insert(row.section);
        if (row.least < 2) continue;  // fewer than one value is no key line
        SCOPED_TRACE(std::string(row.section) + " " + row.key);
        const std::string before = start + "[" + row.section + "]\n";
        EXPECT_EQ(scenesAfter(before + row.key + "=" + values(row.least - 1) + "\n"), scenesAfter(before));
    }
    for (const std::string& section : sections) {
        SCOPED_TRACE(section);
        const std::string before = start + "[" + section + "]\n";
        EXPECT_EQ(scenesAfter(before + "NOSUCHKEY=" + values(20) + "\n"), scenesAfter(before));
    }
}
