// gltolv-tool check: the MATERIALS section.
#include "core/graphics.h"
#include "textures/gen.h"
#include "textures/material.h"
#include "tools/check/check.h"

namespace check {

namespace {

// Subtracting one from a power of two flips its single set bit and all bits below it, so the AND
// is zero only when exactly one bit is set. For example, 64 & 63 is 0, but 48 & 47 is 32; the n >
// 0 test rules out zero and negative sizes.
bool powerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// The source value (values[1]) picks the kind of texture: a name containing ".TEX" is a texture
// program, "?" is a texture with no picture, and anything else is a packed picture. The size value
// (values[2]) is a number for the first two kinds but names an alpha-mask file for a picture.
// Whatever width and height can be proven are written into m, where the scene checks later read
// them for bump pictures.
void checkSource(CheckReport& report, const DefinitionLine& l, MaterialDef& m) {
    const std::string& source = l.values[1];
    const std::string& size = l.values[2];
    if (source.find(".TEX") != std::string::npos) {
        int32_t n = 0;
        if (checkInt(report, l, 2, "size", &n)) {
            // The n < 2 test rejects 1, which powerOfTwo alone would accept. A rejected size
            // leaves m's width and height as they were constructed.
            if (!powerOfTwo(n) || n < 2 || n > GenMaxSize)
                report.add(Severity::Error, DefinitionName, l.number,
                           "PARAM " + valueLabel(2, "size") + ": texture size " + std::to_string(n) +
                               " is not a power of two from 2 to " + std::to_string(GenMaxSize) +
                               "; the player makes no texture");
            else
                m.width = m.height = n;
        }
        // The program file is judged even when the size value failed, since the two are read
        // independently.
        if (const Resource* r = namedFile(report, l.number, "texture program", source))
            checkTexProgram(report, l.number, source, *r);
        return;
    }
    if (source == "?") {
        // A "?" size records no width or height, so later checks have no size to compare against.
        if (size == "?") return;  // follows the window
        int32_t n = 0;
        if (!checkInt(report, l, 2, "size", &n)) return;
        // A zero or negative size returns before the size is recorded.
        if (n <= 0) {
            report.add(Severity::Error, DefinitionName, l.number,
                       "PARAM " + valueLabel(2, "size") + ": size " + std::to_string(n) +
                           " gives no texture; the player makes none");
            return;
        }
        if (n > MaxTextureSizeCap)
            report.add(Severity::Warning, DefinitionName, l.number,
                       "PARAM " + valueLabel(2, "size") + ": size " + std::to_string(n) + " is above " +
                           std::to_string(MaxTextureSizeCap) + "; the player limits it to its largest texture size");
        else if (!powerOfTwo(n))
            report.add(Severity::Warning, DefinitionName, l.number,
                       "PARAM " + valueLabel(2, "size") + ": size " + std::to_string(n) +
                           " is not a power of two; OpenGL 1.x cannot make such a texture");
        m.width = m.height = n > MaxTextureSizeCap ? MaxTextureSizeCap : n;
        return;
    }
    int w = 0, h = 0, bits = 0;
    const Resource* picture = namedFile(report, l.number, "packed picture", source);
    // checkPicture runs only when the file was found and read whole. pictureOk then gates both the
    // recorded size and the mask comparison below.
    bool pictureOk = picture && checkPicture(report, l.number, source, *picture, w, h, bits);
    if (pictureOk) {
        // Each side is capped separately, so a picture with one oversized side keeps its other
        // side unchanged.
        m.width = w > MaxTextureSizeCap ? MaxTextureSizeCap : w;
        m.height = h > MaxTextureSizeCap ? MaxTextureSizeCap : h;
    }
    if (size == "?") return;
    int mw = 0, mh = 0, mbits = 0;
    const Resource* mask = namedFile(report, l.number, "alpha mask", size);
    // The mask file is looked up and judged on its own even when the picture failed, so its own
    // errors are still reported. Only the size comparison needs both files to be good.
    if (!mask || !checkPicture(report, l.number, size, *mask, mw, mh, mbits) || !pictureOk) return;
    // The comparison uses the picture's uncapped size. For example, a 256x128 picture needs an
    // 8-bit 256x128 mask; a 256x128 mask at 24 bits fails.
    if (mbits != 8 || mw != w || mh != h)
        report.add(Severity::Error, DefinitionName, l.number,
                   "alpha mask " + quoted(size) + " is " + std::to_string(mw) + "x" + std::to_string(mh) + " with " +
                       std::to_string(mbits) + " bits per pixel; the player needs an 8-bit mask of the picture's " +
                       std::to_string(w) + "x" + std::to_string(h) + " and uses the picture without it");
}

}  // namespace

// PARAM lines are handled in file order, and each line with exactly nine values appends one
// MaterialDef. Duplicate checks and later references therefore see only the materials defined
// above a line.
void checkMaterials(CheckReport& report, const std::vector<DefinitionLine>& lines, Production& p) {
    for (const DefinitionLine& l : lines) {
        if (l.header || l.section != "MATERIALS") continue;
        if (l.key != "PARAM") {
            unknownKey(report, l);
            continue;
        }
        // A line with the wrong value count adds no material at all, so later references to its
        // name find nothing.
        if (!checkValueCount(report, l, 9, 9)) continue;
        MaterialDef m;
        // Names are cut to MaterialNameMax before the duplicate lookup. Two names that differ only
        // past that limit therefore count as the same material.
        m.name = l.values[0].substr(0, MaterialNameMax);
        m.line = l.number;
        if (l.values[0].size() > MaterialNameMax)
            report.add(Severity::Warning, DefinitionName, l.number,
                       "material name is longer than " + std::to_string(MaterialNameMax) +
                           " characters; the player keeps the first " + std::to_string(MaterialNameMax));
        if (m.name.empty())
            report.add(Severity::Warning, DefinitionName, l.number, "material has an empty name; nothing can name it");
        int earlier = findMaterialDef(p, m.name, p.materials.size());
        if (earlier >= 0 && !m.name.empty())
            report.add(Severity::Warning, DefinitionName, l.number,
                       "material " + quoted(m.name) + " is already defined on line " +
                           std::to_string(p.materials[size_t(earlier)].line) + "; lookups by name find that one");
        const char* keeps = "the player keeps the setting of the PARAM line before";
        checkKeyword(report, l, 3, "format", {"RGBA", "RGB", "RGBA4", "RGB4", "RGBA8", "RGB8"}, keeps);
        checkKeyword(report, l, 4, "filter", {"MIP", "NORMAL", "NEAREST"}, keeps);
        checkKeyword(report, l, 5, "wrap", {"REPEAT", "CLAMP"}, keeps);
        float alpha = 1.0f;
        // The range test is negated, so a value for which both comparisons fail, such as NaN,
        // warns as well.
        if (checkFloat(report, l, 6, "alpha", &alpha) && !(alpha >= 0.0f && alpha <= 1.0f))
            report.add(Severity::Warning, DefinitionName, l.number,
                       "PARAM " + valueLabel(6, "alpha") + ": " + l.values[6] +
                           " is outside 0-1; the player holds it to that range");
        // invert and compress are checked only for their number form; no range is enforced here.
        checkFloat(report, l, 7, "invert");
        checkFloat(report, l, 8, "compress");
        // checkSource fills m's width and height before m is stored. The material is stored even
        // when its source had errors, so references to its name still resolve.
        checkSource(report, l, m);
        p.materials.push_back(std::move(m));
    }
}

}  // namespace check
