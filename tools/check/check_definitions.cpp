// gltolv-tool check: reading the definition file with the player's line rules, and
// the value checks every section shares.
#include <algorithm>

#include "resources/files.h"
#include "tools/check/check.h"

namespace check {

namespace {

constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t LineFeed = 10;

// One line as ReadLine returns it: where it lies and how it ended.
struct RawLine {
    int32_t start = 0, end = 0;  // file offsets of its first byte and of the next line
    bool cut = false;            // stopped at MaxLineLength characters with more text following
    bool loneReturn = false;     // its carriage return was followed by something other than a line feed
    bool lineFeed = false;       // holds a line feed (a line end the player does not see)
};

}  // namespace

// Reads the bytes twice through one MemFile. The first pass takes raw lines with ReadLine to
// record their offsets and how each ended. The second rewinds and takes cleaned lines with
// NextDefinitionLine. Each cleaned line gets its editor line number from the raw line whose end
// matches the reader's position after it.
std::vector<DefinitionLine> readDefinitionLines(CheckReport& report, const std::vector<uint8_t>& bytes) {
    std::vector<DefinitionLine> out;
    // Offsets of each line start as an editor counts lines, with line feeds counted too, so any
    // byte offset maps to the number a user sees.
    const std::vector<int32_t> starts = editorLineStarts(bytes.data(), bytes.size());
    MemFile file;
    LoadBytes(file, bytes.data(), bytes.size());

    // First the raw lines exactly as ReadLine cuts them, to find each cleaned line's place.
    std::vector<RawLine> raw;
    std::string text;
    // ranOut is checked as well as the position, so a reader that stops early ends the pass
    // instead of looping.
    while (file.pos < file.end && !file.ranOut) {
        RawLine r;
        r.start = file.pos - file.start;
        ReadLine(file, text);
        r.end = file.pos - file.start;
        size_t used = size_t(r.end - r.start);
        // The text took every consumed byte, so no line end was read: either the file ended or
        // ReadLine stopped at MaxLineLength. A carriage return right after the text does not count
        // as a cut, since the line stopped just before its end.
        if (used == text.size()) {
            r.cut = text.size() == size_t(MaxLineLength) && size_t(r.end) < bytes.size() &&
                    bytes[size_t(r.end)] != CarriageReturn;
        } else if (used == text.size() + 2) {
            r.loneReturn = bytes[size_t(r.end) - 1] != LineFeed;
        }
        // ReadLine keeps line feeds inside the text, so a line feed found here means several
        // editor lines were read as one.
        r.lineFeed = text.find(char(LineFeed)) != std::string::npos;
        raw.push_back(r);
    }

    int lineFeedLines = 0, firstLineFeed = 0;
    for (const RawLine& r : raw) {
        int number = editorLineAt(starts, r.start);
        // The post-increment makes only the first such line set firstLineFeed, while lineFeedLines
        // counts them all.
        if (r.lineFeed && lineFeedLines++ == 0) firstLineFeed = number;
        // A line run together from several by line feeds is reported once, below.
        if (r.cut && !r.lineFeed)
            report.add(Severity::Warning, DefinitionName, number,
                       "line is longer than " + std::to_string(MaxLineLength) +
                           " characters; the player reads it in pieces of " + std::to_string(MaxLineLength));
        if (r.loneReturn)
            report.add(Severity::Warning, DefinitionName, number,
                       "carriage return without a line feed; the player drops the character after it");
    }
    // All lines ending in a bare line feed share one error, placed at the first, with the count in
    // the text.
    if (lineFeedLines > 0)
        report.add(Severity::Error, DefinitionName, firstLineFeed,
                   "lines end with a line feed alone (" + std::to_string(lineFeedLines) +
                       " place(s)); the player ends lines only at carriage returns (CR LF), so it reads "
                       "such lines run together");

    // Then the lines the sections see, with the player's own reader.
    file.pos = file.start;
    // The first pass may have set ranOut, so it is cleared along with the rewind; otherwise the
    // second loop would not run.
    file.ranOut = false;
    std::string section, line;
    while (file.pos < file.end && !file.ranOut) {
        LineKind kind = LineKind::Key;
        NextDefinitionLine(file, line, kind);
        // An empty result from NextDefinitionLine stops the pass, and nothing after it is
        // collected.
        if (line.empty()) break;
        int32_t at = file.pos - file.start;
        // Finds the first raw line whose end is at or past the reader's position, which is the raw
        // line the cleaned line ended in. For raw ends 10, 25 and 40 with at = 25, this picks the
        // second raw line, numbered from its start at offset 10. If no raw line reaches that far,
        // the position itself is used.
        auto it = std::lower_bound(raw.begin(), raw.end(), at, [](const RawLine& r, int32_t v) { return r.end < v; });
        DefinitionLine d;
        d.number = editorLineAt(starts, it == raw.end() ? at : it->start);
        d.text = line;
        if (kind == LineKind::SectionHeader) {
            d.header = true;
            // A header sets the section for the lines after it and is its own section.
            section = line;
            d.section = section;
            out.push_back(std::move(d));
            continue;
        }
        d.section = section;
        SplitKeyValues(line, d.key, d.values);
        size_t equals = line.find('=');
        // Counts commas after the first '=' and adds one, so values dropped by SplitKeyValues are
        // still counted. "COLOR=1,2,3" gives 3, while "KEY=" with nothing after it stays 0.
        if (equals != std::string::npos && equals + 1 < line.size())
            d.valueCount = int(std::count(line.begin() + long(equals) + 1, line.end(), ',')) + 1;
        if (d.valueCount > MaxKeyValues)
            report.add(Severity::Warning, DefinitionName, d.number,
                       printable(d.key) + " has " + std::to_string(d.valueCount) +
                           " values; the player splits at most " + std::to_string(MaxKeyValues) +
                           " and ignores the rest");
        out.push_back(std::move(d));
    }
    CloseFile(file);
    return out;
}

// n counts only the values kept by the split, so it is at most MaxKeyValues.
bool checkValueCount(CheckReport& report, const DefinitionLine& line, int least, int most) {
    int n = int(line.values.size());
    if (n < least) {
        report.add(Severity::Warning, DefinitionName, line.number,
                   line.key + " needs at least " + std::to_string(least) + " value" + (least == 1 ? "" : "s") +
                       ", has " + std::to_string(n) + "; the player skips the line");
        return false;
    }
    // Skipped when valueCount is past MaxKeyValues, because readDefinitionLines has already warned
    // about that line. With most = 3 and 5 values written, the warning says the player reads 3.
    if (most > 0 && n > most && line.valueCount <= MaxKeyValues)
        report.add(Severity::Warning, DefinitionName, line.number,
                   line.key + " has " + std::to_string(n) + " values; the player reads " + std::to_string(most) +
                       " and ignores the rest");
    return true;
}

// An index past the values returns false without a finding, since checkValueCount reports missing
// values. The value is written only on success.
bool checkFloat(CheckReport& report, const DefinitionLine& line, size_t index, const char* what, float* value) {
    float v = 0;
    if (index >= line.values.size()) return false;
    if (!tryParseFloatValue(line.values[index], v)) {
        report.add(Severity::Error, DefinitionName, line.number,
                   invalidNumberText(line.key, index, what, line.values[index], false) +
                       "; the player ends with this message");
        return false;
    }
    if (value) *value = v;
    return true;
}

bool checkInt(CheckReport& report, const DefinitionLine& line, size_t index, const char* what, int32_t* value) {
    int32_t v = 0;
    if (index >= line.values.size()) return false;
    if (!tryParseIntValue(line.values[index], v)) {
        report.add(Severity::Error, DefinitionName, line.number,
                   invalidNumberText(line.key, index, what, line.values[index], true) +
                       "; the player ends with this message");
        return false;
    }
    if (value) *value = v;
    return true;
}

bool checkKeyword(CheckReport& report, const DefinitionLine& line, size_t index, const char* what,
                  const std::vector<const char*>& words, const char* effect) {
    // The match is an exact string compare against each word, and a missing value returns false
    // silently.
    if (index >= line.values.size()) return false;
    for (const char* w : words)
        if (line.values[index] == w) return true;
    std::string list;
    // Joins the words as "A, B, C" for the message.
    for (size_t i = 0; i < words.size(); ++i) list += (i ? ", " : "") + std::string(words[i]);
    report.add(Severity::Warning, DefinitionName, line.number,
               line.key + " " + valueLabel(index, what) + ": " + quoted(line.values[index]) + " is not one of " +
                   list + "; " + effect);
    return false;
}

int findMaterialDef(const Production& p, const std::string& name, size_t available) {
    // available limits the search to the materials defined above the line. min keeps an available
    // larger than the list in range. With duplicate names, the first one wins.
    size_t n = std::min(available, p.materials.size());
    for (size_t i = 0; i < n; ++i)
        if (p.materials[i].name == name) return int(i);
    return -1;
}

void checkSectionNames(CheckReport& report, const std::vector<DefinitionLine>& lines) {
    static const char* const known[] = {"MATERIALS", "SPRITES", "MOVELISTS", "3DS", "OBJS", "LIGHTS", "LODTERRAIN"};
    bool reportedEarly = false;
    for (const DefinitionLine& l : lines) {
        if (l.header) {
            // Section names must match one of the known list exactly.
            if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return l.text == k; }))
                report.add(Severity::Warning, DefinitionName, l.number,
                           "unknown section [" + printable(l.text) + "]; the player skips its lines");
        } else if (l.section.empty() && !reportedEarly) {
            reportedEarly = true;
            report.add(Severity::Warning, DefinitionName, l.number,
                       "line " + quoted(l.text) + " comes before any section; the player skips it");
        }
    }
}

bool checkMaterialRef(CheckReport& report, const DefinitionLine& line, size_t index, const Production& p,
                      size_t available, const char* effect) {
    if (index >= line.values.size()) return false;
    if (findMaterialDef(p, line.values[index], available) >= 0) return true;
    report.add(Severity::Warning, DefinitionName, line.number,
               line.key + " " + valueLabel(index, "material") + ": no material is named " +
                   quoted(line.values[index]) + (available < p.materials.size() ? " above this line" : "") + "; " +
                   effect);
    return false;
}

void unknownKey(CheckReport& report, const DefinitionLine& line) {
    report.add(Severity::Warning, DefinitionName, line.number,
               "unknown key " + quoted(line.key) + " in [" + printable(line.section) + "]; the player skips the line");
}

}  // namespace check
