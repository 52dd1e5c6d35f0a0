// gltolv-tool check: the SPRITES and MOVELISTS sections.
#include "textures/movelist_defs.h"
#include "textures/sprite_defs.h"
#include "tools/check/check.h"

namespace check {

namespace {

// Parses the value at index as a float through checkFloat and only warns when that parse
// succeeded. The negated range test also catches NaN, because every comparison with NaN is false,
// so a NaN value gets the out-of-range warning too.
void checkFraction(CheckReport& report, const DefinitionLine& l, size_t index, const char* what) {
    float v = 0;
    if (checkFloat(report, l, index, what, &v) && !(v >= 0.0f && v <= 1.0f))
        report.add(Severity::Warning, DefinitionName, l.number,
                   l.key + " " + valueLabel(index, what) + ": " + l.values[index] +
                       " is outside 0-1; the player holds it to that range");
}

// Checks one SPRITES PARAM line: name, material, texture mode, width, height, then optional grid
// columns and rows. The line is recorded in p.sprites even after warnings or errors, so the
// timeline checks can still select the sprite by name.
void checkSprite(CheckReport& report, const DefinitionLine& l, Production& p) {
    // A line whose value count checkValueCount rejects adds no sprite at all, so effects naming it
    // will later report that nothing matches.
    if (!checkValueCount(report, l, 5, 7)) return;
    SpriteDef s;
    s.name = l.values[0];
    s.line = l.number;
    // Duplicates are still recorded. Only the first earlier definition with the same name is
    // reported, because of the break.
    for (const SpriteDef& other : p.sprites)
        if (other.name == s.name) {
            report.add(Severity::Warning, DefinitionName, l.number,
                       "sprite " + quoted(s.name) + " is already defined on line " + std::to_string(other.line) +
                           "; every command on that name acts on both");
            break;
        }
    checkMaterialRef(report, l, 1, p, p.materials.size(), "the sprite has no texture");
    checkKeyword(report, l, 2, "texture mode", {"MODULATE", "REPLACE"}, "the player uses MODULATE");
    checkFloat(report, l, 3, "width");
    checkFloat(report, l, 4, "height");
    // With exactly six values the grid fields of s are left untouched, so this sprite counts as
    // having no grid.
    if (l.values.size() == 6)
        report.add(Severity::Warning, DefinitionName, l.number,
                   "PARAM has grid columns but no rows; a grid needs both, so the sprite has none");
    if (l.values.size() >= 7) {
        int32_t columns = 0, rows = 0;
        bool ok = checkInt(report, l, 5, "grid columns", &columns);
        // checkInt for rows runs before the && so a bad rows value is reported even when columns
        // already failed.
        ok = checkInt(report, l, 6, "grid rows", &rows) && ok;
        if (ok && columns >= 1 && rows >= 1) {
            // The product is taken in 64 bits so large sides cannot overflow. For example, 50000 x
            // 50000 is 2.5e9, which would wrap as int32 but is compared correctly here.
            if (int64_t(columns) * rows > MaxSpriteGridVertices) {
                report.add(Severity::Error, DefinitionName, l.number,
                           "grid of " + std::to_string(columns) + "x" + std::to_string(rows) +
                               " vertices is larger than " + std::to_string(MaxSpriteGridVertices) +
                               "; the player refuses it and the sprite has no grid");
            } else {
                // Grids with one side of 1 are kept but warned about. For example, a 1x5 grid has
                // vertices but no cell to draw, warp or explode.
                if (columns < 2 || rows < 2)
                    report.add(Severity::Warning, DefinitionName, l.number,
                               "grid of " + std::to_string(columns) + "x" + std::to_string(rows) +
                                   " vertices has no cells; grids need at least 2 columns and 2 rows to be drawn, "
                                   "warped or exploded");
                // Columns and rows are stored only on this path, which is what the EXTENDED and
                // EXPLODE checks in the timeline rely on.
                s.columns = columns;
                s.rows = rows;
            }
        } else if (ok && (columns != 0 || rows != 0)) {
            report.add(Severity::Warning, DefinitionName, l.number,
                       "grid of " + std::to_string(columns) + "x" + std::to_string(rows) +
                           " vertices: columns and rows must both be at least 1; the sprite has no grid");
        }
    }
    p.sprites.push_back(std::move(s));
}

// Checks one MOVELISTS PARAM line with 4 to 9 values: name, material, width and height, then
// either a picture and its mode, or red, green and blue fractions followed by a picture and its
// mode.
void checkMoveList(CheckReport& report, const DefinitionLine& l, Production& p) {
    if (!checkValueCount(report, l, 4, 9)) return;
    MoveListDef m;
    // The stored name is cut to MaxDefinitionNameLength. Two names that differ only past that
    // length therefore count as duplicates below.
    m.name = l.values[0].substr(0, MaxDefinitionNameLength);
    m.line = l.number;
    for (const MoveListDef& other : p.moveLists)
        if (other.name == m.name) {
            report.add(Severity::Warning, DefinitionName, l.number,
                       "move list " + quoted(m.name) + " is already defined on line " + std::to_string(other.line) +
                           "; NAME2 finds that one");
            break;
        }
    int32_t size[2] = {0, 0};
    const char* sides[2] = {"width", "height"};
    for (int i = 0; i < 2; ++i) {
        // A side that fails to parse stays 0, which later skips the comparison with the material.
        if (!checkInt(report, l, size_t(2 + i), sides[i], &size[i])) continue;
        if (size[i] < int32_t(MoveListMinSize) || size[i] > int32_t(MoveListMaxSize)) {
            report.add(Severity::Error, DefinitionName, l.number,
                       "PARAM " + valueLabel(size_t(2 + i), sides[i]) + ": " + std::to_string(size[i]) +
                           " is outside " + std::to_string(MoveListMinSize) + "-" + std::to_string(MoveListMaxSize) +
                           "; the player limits it");
            // An out-of-range side is replaced by the nearer limit, so m.width and m.height always
            // lie within MoveListMinSize to MoveListMaxSize unless parsing failed.
            size[i] = size[i] < int32_t(MoveListMinSize) ? int32_t(MoveListMinSize) : int32_t(MoveListMaxSize);
        }
    }
    m.width = size[0];
    m.height = size[1];
    // Seven or more values means indices 4-6 are colours. With five or six values, index 4 is
    // already the picture and index 5 its mode.
    bool longForm = l.values.size() >= 7;
    if (longForm) {
        checkFraction(report, l, 4, "red");
        checkFraction(report, l, 5, "green");
        checkFraction(report, l, 6, "blue");
    }
    size_t imageAt = longForm ? 7 : 4;
    if (l.values.size() > imageAt) {
        const std::string& image = l.values[imageAt];
        int w = 0, h = 0, bits = 0;
        const Resource* r = namedFile(report, l.number, "move-list picture", image);
        // checkPicture fills w, h and bits. The size test is only reached for 24-bit pictures, so
        // a picture is reported for at most one problem.
        if (r && checkPicture(report, l.number, image, *r, w, h, bits)) {
            if (bits != 24)
                report.add(Severity::Error, DefinitionName, l.number,
                           "move-list picture " + quoted(image) + " has " + std::to_string(bits) +
                               " bits per pixel, not 24; the player does not use it");
            else if (w > int(MoveListMaxSize) || h > int(MoveListMaxSize))
                report.add(Severity::Error, DefinitionName, l.number,
                           "move-list picture " + quoted(image) + " is " + std::to_string(w) + "x" + std::to_string(h) +
                               ", larger than " + std::to_string(MoveListMaxSize) + "x" +
                               std::to_string(MoveListMaxSize) + "; the player does not use it");
        }
        // The picture mode is checked even when the picture file could not be found or read.
        if (l.values.size() > imageAt + 1)
            checkKeyword(report, l, imageAt + 1, "picture mode", {"SOLID", "CHROMA", "TRANS", "ADD"},
                         "the picture is drawn SOLID");
    }
    if (checkMaterialRef(report, l, 1, p, p.materials.size(), "the move list's picture is shown nowhere")) {
        // This indexes with the result of findMaterialDef directly, relying on checkMaterialRef
        // having just resolved the same name.
        const MaterialDef& mat = p.materials[size_t(findMaterialDef(p, l.values[1], p.materials.size()))];
        // A zero on either side, for example a material of unknown size or a list side that failed
        // to parse, skips the comparison.
        if (mat.width > 0 && mat.height > 0 && m.width > 0 && m.height > 0 &&
            (mat.width < m.width || mat.height < m.height))
            report.add(Severity::Error, DefinitionName, l.number,
                       "material " + quoted(mat.name) + " is " + std::to_string(mat.width) + "x" +
                           std::to_string(mat.height) + ", smaller than the move list (" + std::to_string(m.width) +
                           "x" + std::to_string(m.height) + "); the player's upload into it fails");
    }
    p.moveLists.push_back(std::move(m));
}

}  // namespace

// Only non-header lines of the SPRITES and MOVELISTS sections are handled. Any key other than
// PARAM is reported as unknown, and the section picks which checker records the definition.
void checkSprites(CheckReport& report, const std::vector<DefinitionLine>& lines, Production& p) {
    for (const DefinitionLine& l : lines) {
        if (l.header || (l.section != "SPRITES" && l.section != "MOVELISTS")) continue;
        if (l.key != "PARAM") unknownKey(report, l);
        else if (l.section == "SPRITES") checkSprite(report, l, p);
        else checkMoveList(report, l, p);
    }
}

}  // namespace check
