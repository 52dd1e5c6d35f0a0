// Effect type and command names with their handlers.
#include "timeline/command_table.h"

#include "timeline/gl_commands.h"
#include "timeline/movelist_effects.h"
#include "timeline/sprite_effects.h"

namespace {
struct CommandEntry {
    const char* type;
    const char* command;
    CommandHandler handler;
};

// One row per command; the modules of the sprite, picture and scene commands add
// their rows here as they are built.
const CommandEntry CommandTable[] = {
    {"GL", "FULLSCREENPOLY", glFullScreenPoly},
    {"GL", "CLEARCOLOR", glClearColorCommand},
    {"GL", "STATE", glStateCommand},
    {"GL", "VIEWPORT", glViewportCommand},
    {"GL", "GRAB", glGrabCommand},
    {"SPRITE", "RENDER", spriteRenderCommand},
    {"SPRITE", "ANIMATE", spriteAnimateCommand},
    {"SPRITE", "COLOR1", spriteColor1Command},
    {"SPRITE", "COLOR2", spriteColor2Command},
    {"SPRITE", "STATE", spriteStateCommand},
    {"SPRITE", "EXPLODE", spriteExplodeCommand},
    {"SPRITE", "EXTENDED", spriteExtendedCommand},
    {"SPRITE", "MATERIAL", spriteMaterialCommand},
    {"MOVELIST", "RENDER", moveListRenderCommand},
    {"MOVELIST", "REFRESH", moveListRefreshCommand},
    {"MOVELIST", "RENDER2PIC", moveListRender2PicCommand},
};
}  // namespace

CommandHandler findCommand(const std::string& type, const std::string& command) {
    for (const auto& c : CommandTable)
        if (type == c.type && command == c.command) return c.handler;
    return nullptr;
}
