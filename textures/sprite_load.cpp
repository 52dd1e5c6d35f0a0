// Loading stage 3: the SPRITES and MOVELISTS sections of the definition file.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "resources/files.h"
#include "textures/image.h"
#include "textures/material.h"
#include "textures/movelist_defs.h"
#include "textures/sprite_defs.h"

namespace {

// Texture of the first material named exactly `name`; `current` when none is.
int32_t materialTexture(const std::string& name, int32_t current) {
    // A negative index means no material has that name, and the caller's value is then returned
    // unchanged; both callers pass the record's own default, so a sprite with an unknown material
    // keeps texture 0.
    int32_t m = findMaterial(name);
    return m >= 0 ? MaterialList[size_t(m)].texture : current;
}

// PARAM=name,material,env,width,height[,columns,rows]
void defineSprite(const std::vector<std::string>& v) {
    // loadSprites calls this only when the split reported at least five values, so v[0] to v[4]
    // exist here.
    float width = parseFloatValue(v[3]);
    float height = parseFloatValue(v[4]);
    int32_t columns = 0, rows = 0;
    // Columns and rows are read only as a pair; with exactly six values the sixth is ignored, and
    // addSprite builds a grid only when both end up at least 1.
    if (v.size() >= 7) {
        columns = parseIntValue(v[5]);
        rows = parseIntValue(v[6]);
    }
    // s is only used before another sprite is appended, because a later emplace_back into
    // SpriteList may move the records and leave this reference dangling.
    Sprite& s = addSprite(v[0], width, height, columns, rows);
    s.texture = materialTexture(v[1], s.texture);
    // Any word other than these two keeps the GL_MODULATE the record starts with.
    if (v[2] == "MODULATE") s.textureEnv = GL_MODULATE;
    else if (v[2] == "REPLACE") s.textureEnv = GL_REPLACE;
}

// A colour fraction as a byte: nearest, halves to even, kept in 0 .. 255.
uint8_t colourByte(const std::string& text) {
    // For example, 0.5 gives 127.5, which rounds to the even 128; 1.2 gives 306, which is held at
    // 255; and -0.1 gives about -25.5, which is held at 0.
    int32_t c = nearest(double(parseFloatValue(text)) * 255.0);
    return uint8_t(c < 0 ? 0 : c > 255 ? 255 : c);
}

// Matching is exact and case-sensitive; an unknown word returns `current`, so the mode
// createMoveList set stays.
int32_t pictureModeFromText(const std::string& text, int32_t current) {
    if (text == "SOLID") return int32_t(PictureMode::Solid);
    if (text == "CHROMA") return int32_t(PictureMode::Chroma);
    if (text == "TRANS") return int32_t(PictureMode::Trans);
    if (text == "ADD") return int32_t(PictureMode::Add);
    return current;
}

// Decodes the packed 24-bit image into R, G, B, 0 pixels. Other depths and
// pictures larger than a move list can be are refused with a message.
void loadMoveListPicture(MoveList& list, const std::string& image) {
    std::vector<uint8_t> pixels;
    ImageHeader header;
    // When loading fails, the list keeps an empty picture and the size createMoveList gave it,
    // with no message printed here.
    if (!imageLoad(pixels, header, image.c_str(), true)) return;
    if (header.bitsPerPixel != 24) {
        std::fprintf(stderr, "move list \"%s\": picture \"%s\" has %d bits per pixel, not 24; not used\n",
                     list.name.c_str(), image.c_str(), int(header.bitsPerPixel));
        return;
    }
    if (header.width > MoveListMaxSize || header.height > MoveListMaxSize) {
        std::fprintf(stderr, "move list \"%s\": picture \"%s\" is %d x %d pixels, larger than %u x %u; not used\n",
                     list.name.c_str(), image.c_str(), int(header.width), int(header.height), MoveListMaxSize,
                     MoveListMaxSize);
        return;
    }
    // The decoded buffer must hold four bytes per pixel; a 2 x 3 picture needs 24 bytes. A shorter
    // buffer is dropped without a message.
    size_t count = size_t(header.width) * header.height;
    if (pixels.size() < count * 4) return;
    list.picture.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // For the bytes {0x10, 0x20, 0x30, 0x00}, the packed pixel is 0x00102030, with the third
        // byte in the low byte.
        const uint8_t* p = &pixels[i * 4];
        // Decoded as B, G, R, 0.
        list.picture[i] = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | uint32_t(p[3]) << 24;
    }
    // The size is stored only after the pixels are, so every refused picture leaves both fields as
    // they were.
    list.pictureWidth = header.width;
    list.pictureHeight = header.height;
}

// PARAM=name,material,width,height[,image[,mode]] or
// PARAM=name,material,width,height,red,green,blue[,image[,mode]]
void defineMoveList(const std::vector<std::string>& v) {
    int32_t width = parseIntValue(v[2]);
    int32_t height = parseIntValue(v[3]);
    // Seven or more values mean the colour form, so v[4] to v[6] are always colours and never an
    // image; the short form can therefore carry at most an image and a mode.
    bool longForm = v.size() >= 7;
    uint8_t r = 0, g = 0, b = 0;
    if (longForm) {
        r = colourByte(v[4]);
        g = colourByte(v[5]);
        b = colourByte(v[6]);
    }
    // The record joins MoveListTable before it is built, and name truncation matches the one
    // sprites get.
    MoveList& list = MoveListTable.emplace_back();
    list.name = v[0].substr(0, MaxDefinitionNameLength);
    createMoveList(list, width, height, r, g, b);
    // The image follows the colours in the long form and the size in the short one; the mode is
    // read only when an image is given.
    size_t imageAt = longForm ? 7 : 4;
    if (v.size() > imageAt) {
        loadMoveListPicture(list, v[imageAt]);
        if (v.size() > imageAt + 1) list.pictureMode = pictureModeFromText(v[imageAt + 1], list.pictureMode);
    }
    list.texture = materialTexture(v[1], list.texture);
    // This runs last, after size, colour, picture, mode and texture are all in place.
    initialMoveTables(list);
}

}  // namespace

void loadSprites(const char* definitionFile) {
    MemFile file;
    LoadFile(file, definitionFile);
    std::string line, section, key;
    std::vector<std::string> values;
    LineKind kind = LineKind::Key;
    for (;;) {
        // An empty line is the end signal, so the loop stops at the first one NextDefinitionLine
        // hands back.
        NextDefinitionLine(file, line, kind);
        if (line.empty()) break;
        // A header only changes the current section; PARAM lines before any header have an empty
        // section and are ignored.
        if (kind == LineKind::SectionHeader) {
            section = line;
            continue;
        }
        int n = SplitKeyValues(line, key, values);
        if (key != "PARAM") continue;
        // Records with too few values are skipped without a message, as are PARAM lines in any
        // other section.
        if (section == "SPRITES" && n >= 5) defineSprite(values);
        else if (section == "MOVELISTS" && n >= 4) defineMoveList(values);
    }
    CloseFile(file);
}
