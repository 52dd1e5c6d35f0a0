// The command table against its handlers, run on the real renderer: every handler
// reads exactly the parameters its row lists, and the rows are well formed.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/graphics.h"
#include "script_builders.h"
#include "test_support.h"
#include "textures/material.h"
#include "textures/movelist_defs.h"
#include "textures/sprite_defs.h"
#include "timeline/command_table.h"
#include "timeline/gl_commands.h"

namespace {
constexpr int W = 320, H = 240;

std::string joined(const std::set<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
    return s.empty() ? "(none)" : s;
}
}  // namespace

// A sprite with a grid, a move list and a material for the handlers to act on, so
// that no handler stops before its last read because its NAME selects nothing.
class CommandTable : public ::testing::Test {
protected:
    GLuint texture = 0;
    void SetUp() override {
        ensureGlWindow(W, H);
        LauncherSettings = LauncherSettingsRecord{};
        GlCaps = GlCapsRecord{};
        GlCaps.maxTextureSize = 2048;
        glViewport(0, 0, W, H);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        std::vector<uint8_t> black(64 * 64 * 4, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
        MaterialList = {{"MAT", false, static_cast<int32_t>(texture)}};
        SpriteList.clear();
        addSprite("S", 0.5f, 0.5f, 3, 3);
        MoveListTable.clear();
        MoveList list;
        list.name = "M";
        createMoveList(list, 8, 8, 0, 0, 0);
        initialMoveTables(list);
        MoveListTable.push_back(std::move(list));
    }
    void TearDown() override {
        MaterialList.clear();
        SpriteList.clear();
        MoveListTable.clear();
        glDeleteTextures(1, &texture);
    }
};

TEST_F(CommandTable, EveryHandlerReadsExactlyTheParametersOfItsRow) {
    for (const CommandRow& row : commandTable()) {
        if (!row.handler) continue;
        const std::string type = row.type;
        // NAME selects the fixture's record of the type; a GRAB with TIMEPOS above 0
        // renders another moment and so reads its layer range too.
        const char* target = type == "SPRITE" ? "S" : type == "MOVELIST" ? "M" : "MAT";
        TimelineScript script;
        script.endFrame = 1000;
        Track track;
        track.layer = 10;  // outside the layers GRAB's nested pass runs
        track.length = 100;
        track.enabled = true;
        Effect effect;
        effect.type = row.type;
        effect.command = row.command;
        effect.params = {txt("NAME", target), txt("NAME2", "M"), txt("MATERIALN", "MAT"),
                         num("TIMEPOS", 1.0f)};
        track.effects = {effect};
        script.tracks = {track};

        std::vector<std::string> reads;
        EffectCall call;
        call.timeline = &script;
        call.track = &script.tracks[0];
        call.effect = &script.tracks[0].effects[0];
        call.currentFrame = 3;
        call.previousFrame = 2;
        call.windowWidth = W;
        call.windowHeight = H;
        call.localTime = 3;  // after previousLocalTime: EXPLODE moves only forward
        call.previousLocalTime = 2;
        call.mainPass = true;
        call.namesRead = &reads;
        ViewportState.changed = false;
        row.handler(call);
        if (ViewportState.changed) restoreSavedViewport();
        ViewportState.changed = false;

        std::set<std::string> read(reads.begin(), reads.end()), listed;
        for (const CommandParam& p : row.params) listed.insert(p.name);
        std::set<std::string> unlisted, unread;
        for (const std::string& n : read)
            if (!listed.count(n)) unlisted.insert(n);
        for (const std::string& n : listed)
            if (!read.count(n)) unread.insert(n);
        EXPECT_TRUE(unlisted.empty() && unread.empty())
            << row.type << " " << row.command << ": read but not in the row: " << joined(unlisted)
            << "; in the row but never read: " << joined(unread);
    }
    glDisable(GL_BLEND);
}

TEST(CommandRows, AreUniqueAndTheirClosedSetsFitTheKinds) {
    std::set<std::string> commands;
    for (const CommandRow& row : commandTable()) {
        const std::string key = std::string(row.type) + " " + row.command;
        EXPECT_TRUE(commands.insert(key).second) << key << " has two rows; the second is never found";
        EXPECT_EQ(findCommandRow(row.type, row.command), &row) << key;
        EXPECT_EQ(findCommand(row.type, row.command), row.handler) << key;
        EXPECT_TRUE(knownEffectType(row.type)) << key;
        std::set<std::string> names;
        for (const CommandParam& p : row.params) {
            EXPECT_TRUE(names.insert(p.name).second) << key << " lists " << p.name << " twice";
            if (!p.words.empty()) {
                EXPECT_EQ(p.kind, ParamKind::Text) << key << " " << p.name;
            }
            if (!p.values.empty()) {
                EXPECT_TRUE(p.kind == ParamKind::Number || p.kind == ParamKind::Integer) << key << " " << p.name;
            }
        }
    }
    EXPECT_EQ(findCommandRow("GL", "NOPE"), nullptr);
    EXPECT_FALSE(knownEffectType("XX"));
}
