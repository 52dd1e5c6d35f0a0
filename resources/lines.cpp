// Text lines and the line, section and key rules of the definition file.
#include <algorithm>

#include "resources/files.h"

namespace {

constexpr uint8_t CarriageReturn = 13;

void trimLeadingSpaces(std::string& s) {
    size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    s.erase(0, n);
}

void trimTrailingSpaces(std::string& s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    s.resize(n);
}

// Upper case, no leading spaces, no "//" comment, no trailing spaces.
void cleanDefinitionLine(std::string& line) {
    for (char& c : line)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    trimLeadingSpaces(line);
    // The cut comes after upper-casing and the leading trim, and a "//" anywhere ends the line,
    // even inside a value.
    size_t comment = line.find("//");
    if (comment != std::string::npos) line.resize(comment);
    // Trimming after the cut turns "KEY=1 // note" into "KEY=1".
    trimTrailingSpaces(line);
}

}  // namespace

void ReadLine(MemFile& file, std::string& line) {
    line.clear();
    // At the end of the file the line is empty, nothing is consumed, and ranOut is left unchanged.
    if (file.pos >= file.end) return;
    int32_t available = MemFileRemaining(file);
    // A pos below start or past the end of the buffer leaves no readable bytes.
    if (available <= 0) {
        // The position lies outside the loaded file: nothing more can be read.
        file.pos = file.end;
        file.ranOut = true;
        return;
    }
    const uint8_t* p = MemFileBytes(file);
    int32_t used = 0;
    bool endedByReturn = false;
    while (used < available) {
        uint8_t c = p[used++];
        if (c == CarriageReturn) {
            endedByReturn = true;
            break;
        }
        line.push_back(char(c));
        // At 255 characters reading stops before any carriage return, so the rest of that text
        // line comes back as the next line.
        if (int(line.size()) == MaxLineLength) break;
    }
    file.pos += used;
    // The byte after a carriage return (the line feed) is skipped unseen.
    if (endedByReturn && file.pos < file.end) ++file.pos;
}

void NextDefinitionLine(MemFile& file, std::string& line, LineKind& kind, int32_t* lineStart) {
    kind = LineKind::Key;
    line.clear();
    // Blank and comment-only lines are skipped. lineStart is rewritten on each pass, so it ends up
    // at the line that is returned.
    while (file.pos < file.end && line.empty()) {
        if (lineStart) *lineStart = file.pos - file.start;
        ReadLine(file, line);
        cleanDefinitionLine(line);
    }
    // The size test keeps "[]" a Key line; "[A]" becomes a header named "A".
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
        line = line.substr(1, line.size() - 2);
        kind = LineKind::SectionHeader;
    }
}

int SplitKeyValues(const std::string& line, std::string& key, std::vector<std::string>& values) {
    values.clear();
    size_t equals = line.find('=');
    // A line with no "=" is all key and has no values.
    if (equals == std::string::npos) {
        key = line;
        return 0;
    }
    key.assign(line, 0, equals);
    trimTrailingSpaces(key);
    size_t start = equals + 1;
    // "KEY=" gives no values, but "KEY=," gives two empty ones.
    if (start >= line.size()) return 0;
    for (;;) {
        size_t comma = line.find(',', start);
        size_t end = comma == std::string::npos ? line.size() : comma;
        // Values past the 22nd are not stored, but the scan still runs to the end, and the count
        // returned covers only the stored values.
        if (int(values.size()) < MaxKeyValues) {
            values.emplace_back(line, start, end - start);
            trimLeadingSpaces(values.back());
            trimTrailingSpaces(values.back());
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return int(values.size());
}
