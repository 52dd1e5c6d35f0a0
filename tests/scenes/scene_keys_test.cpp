// The scene sections' key table and the reader's dispatch through it.
#include <gtest/gtest.h>

#include <algorithm>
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
        EXPECT_EQ(row.values.size(), row.most) << "one description per value the reader reads";
        for (const SceneValue& v : row.values)
            EXPECT_EQ(v.kind == SceneValueKind::Word, !v.words.empty()) << v.label;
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
    const std::string start =
        "[3DS]\nSCENENAME=BOX.3DS\nSHADOW=1\n[OBJS]\nCURRENTOBJ=BOX\n[LIGHTS]\nCURRENTLIGHT=LAMP\n";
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

// The longest form of a row's line: numbers 1, the first of a value's words, and
// existing names for materials, files and patterns; "#", no number, at value `at`.
std::string fullLine(const SceneKeyRow& row, size_t at, const std::string& material) {
    std::string line = std::string(row.key) + "=";
    for (size_t i = 0; i < row.values.size(); ++i) {
        const SceneValue& v = row.values[i];
        line += i ? "," : "";
        if (i == at) line += "#";
        else if (v.kind == SceneValueKind::Word) line += v.words[0];
        else if (v.kind == SceneValueKind::Material) line += material;
        else if (v.kind == SceneValueKind::File) line += "BOX.3DS";
        else if (v.kind == SceneValueKind::Name) line += "BOX";
        else line += "1";
    }
    return line + "\n";
}

// Every value the table calls a number is one to the reader: a bad one ends the
// reading with a message that names the file, the line, the key and the value.
TEST(SceneKeys, TheReaderReadsTheNumbersTheTableDescribes) {
    standardMaterials();
    models().clear();
    Scene model;
    model.objects = {object("BOX")};
    model.lights = {light("LAMP", v3(1, 2, 3), {1, 1, 1})};
    models()["BOX.3DS"] = model;
    int checked = 0;
    for (const SceneKeyRow& row : sceneKeyTable())
        for (size_t at = 0; at < row.values.size(); ++at) {
            const SceneValueKind kind = row.values[at].kind;
            if (kind != SceneValueKind::Number && kind != SceneValueKind::Integer && kind != SceneValueKind::Flag)
                continue;
            SCOPED_TRACE(std::string(row.section) + " " + row.key + " value " + std::to_string(at + 1));
            // A [3DS] header would set the scene up, so [3DS] keys follow its SCENENAME.
            std::string text = "[3DS]\nSCENENAME=BOX.3DS\n";
            if (std::string(row.section) != "3DS") text += "[" + std::string(row.section) + "]\n";
            const std::string line = std::to_string(std::count(text.begin(), text.end(), '\n') + 1);
            const ParseRun run = parse(text + fullLine(row, at, "STONE"));
            EXPECT_FALSE(run.result.ok);
            EXPECT_EQ(run.result.error, "scr\\scriptqr.ini:" + line + ": " + row.key + " value " +
                                            std::to_string(at + 1) + " (" + row.values[at].label + "): \"#\" is an invalid " +
                                            (kind == SceneValueKind::Integer ? "integer" : "float"));
            ++checked;
        }
    EXPECT_GT(checked, 0);
}
