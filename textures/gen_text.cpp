// Reading and writing the text form of .TEX programs.
#include "textures/gen_text.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "textures/gen_table.h"

// Concatenates message pieces (plain appends: "literal" + std::string trips a false
// -Wrestrict warning of GCC 12 at -O3).
static std::string join(std::initializer_list<std::string_view> parts) {
    // Builds the message by appending each piece in turn to one string.
    std::string out;
    for (std::string_view part : parts) out += part;
    return out;
}

// Copies the float's bits so that callers can compare bit patterns: -0.0 and NaN then count as
// nonzero, while a plain comparison with 0.0f would treat -0.0 as zero and NaN as unequal.
static uint32_t floatBits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// Shortest decimal text that reads back to the same float; raw bits for NaN and
// infinities so that their exact pattern survives.
static std::string formatValue(float v) {
    char buf[32];
    // NaN and infinities are written as "@" and the eight hex digits of their bits, which
    // parseValue reads back exactly.
    if (!std::isfinite(v)) {
        std::snprintf(buf, sizeof buf, "@%08X", floatBits(v));
        return buf;
    }
    // Without a precision argument, to_chars gives the shortest text that reads back to the same
    // float, so 0.1f is written as "0.1".
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A slot counts as used when its opcode is nonzero or any parameter has a nonzero bit pattern, so
// a stored -0.0 keeps its slot.
static bool slotUsed(const TexOpList& list, int i) {
    if (list.opcode[i] != 0) return true;
    for (int j = 0; j < TexParamCount; ++j) {
        if (floatBits(list.params[i][j]) != 0) return true;
    }
    return false;
}

std::string texProgramToText(const TexProgramData& program) {
    std::string text = "# .TEX program: lists run in order 0-4; the picture is buffer 4.\n";
    for (int k = 0; k < TexListCount; ++k) {
        const TexOpList& list = program.lists[k];
        int lines = 0;
        // Lines ends one past the last used slot, so trailing all-zero slots are not written;
        // reading starts from a zeroed program and restores them.
        for (int i = 0; i < TexMaxOps; ++i) {
            if (slotUsed(list, i)) lines = i + 1;
        }
        // Clamps count to 0..TexMaxOps; a count of -3 runs 0 slots and a count above TexMaxOps
        // runs TexMaxOps.
        const int running = list.count < 0 ? 0 : list.count > TexMaxOps ? TexMaxOps : list.count;
        // Zero slots inside count are still written as lines, so that the number of operations
        // read back covers them.
        lines = std::max(lines, running);
        text += join({"\nlist ", std::to_string(k), "\n"});
        // The reader takes the number of operation lines as the count when no count line is given,
        // so the count is written only when it differs, for example when it is -3 or lies below
        // the used slots.
        if (list.count != lines) text += join({"count ", std::to_string(list.count), "\n"});
        for (int i = 0; i < lines; ++i) {
            // The reader drops this marker as a comment; it only tells the human reader where
            // running stops.
            if (i == running) text += "# the operations below lie beyond count and do not run\n";
            const TexOpInfo* op = texOpByCode(list.opcode[i]);
            if (op) {
                text += op->name;
            } else {
                // An opcode without a table entry is written as "op:N", which texProgramFromText
                // accepts.
                text += "op:";
                text += std::to_string(list.opcode[i]);
            }
            for (int j = 0; j < TexParamCount; ++j) {
                const float v = list.params[i][j];
                // Parameters whose bits are all zero are left out, since reading starts from a
                // zeroed program.
                if (floatBits(v) == 0) continue;
                const char* name = op ? op->params[j].name : nullptr;
                text += ' ';
                if (name) {
                    text += name;
                } else {
                    // Slots without a name, and all slots of an unknown opcode, are written as
                    // p0..p9, which the reader also accepts.
                    text += 'p';
                    text += char('0' + j);
                }
                text += '=';
                text += formatValue(v);
            }
            text += '\n';
        }
    }
    return text;
}

static bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast to unsigned char keeps negative chars out of tolower, where they would be
        // undefined.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The words of a line without its comment; spaces around "=" are dropped so that
// "cell = 8" and "cell=8" are one word.
static std::vector<std::string> lineWords(std::string_view line) {
    const size_t hash = line.find('#');
    // Everything from the first '#' on is a comment.
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    std::string joined;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '=') {
            while (!joined.empty() && std::isspace(static_cast<unsigned char>(joined.back()))) joined.pop_back();
            joined += c;
            while (i + 1 < line.size() && std::isspace(static_cast<unsigned char>(line[i + 1]))) ++i;
        } else {
            joined += c;
        }
    }
    std::vector<std::string> words;
    std::string word;
    for (const char c : joined) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

static bool parseInt(std::string_view s, int32_t& value) {
    // from_chars rejects a leading '+', so it is stripped here; the whole text must be consumed,
    // and an empty text or a lone "+" fails.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    const std::from_chars_result r = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A decimal number, or "@" and eight hex digits giving the float's bits.
static bool parseValue(std::string_view s, float& value) {
    if (!s.empty() && s[0] == '@') {
        // The "@" form must be exactly "@" followed by eight hex digits.
        if (s.size() != 9) return false;
        uint32_t bits = 0;
        const std::from_chars_result r = std::from_chars(s.data() + 1, s.data() + s.size(), bits, 16);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
        std::memcpy(&value, &bits, 4);
        return true;
    }
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    const std::from_chars_result r = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

namespace {
// Tracks what has been read for one list while parsing.
struct ListState {
    bool named = false;     // a "list k" line was read
    bool hasCount = false;  // a "count" line was read
    int32_t count = 0;
    int operations = 0;
};
}  // namespace

bool texProgramFromText(std::string_view text, TexProgramData& program, std::string& error) {
    // Resetting the program first makes every parameter and slot that is not written read as zero.
    program = TexProgramData{};
    ListState lists[TexListCount];
    int current = -1;
    int lineNumber = 0;
    // Prefixes each error with the number of the line being parsed.
    auto fail = [&](const std::string& what) {
        error = join({"line ", std::to_string(lineNumber), ": ", what});
        return false;
    };
    size_t pos = 0;
    // Using <= also processes a last line that has no newline; text ending in '\n' yields one
    // final empty line, which is skipped.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        const std::vector<std::string> words = lineWords(line);
        if (words.empty()) continue;
        const std::string& head = words[0];

        if (sameIgnoringCase(head, "list")) {
            int32_t k = 0;
            if (words.size() != 2 || !parseInt(words[1], k)) return fail("expected 'list' and a list number 0-4");
            if (k < 0 || k >= TexListCount) return fail(join({"list ", words[1], " is not one of 0-4"}));
            if (lists[k].named) return fail(join({"list ", std::to_string(k), " appears twice"}));
            lists[k].named = true;
            current = k;
            continue;
        }
        // Every line other than a list line must follow some list line.
        if (current < 0) return fail(join({"'", head, "' before the first 'list' line"}));
        ListState& state = lists[current];
        TexOpList& list = program.lists[current];
        if (sameIgnoringCase(head, "count")) {
            int32_t n = 0;
            if (words.size() != 2 || !parseInt(words[1], n)) return fail("expected 'count' and an integer");
            if (state.hasCount) return fail(join({"count of list ", std::to_string(current), " given twice"}));
            state.hasCount = true;
            // Any integer is kept, including negative counts or counts above TexMaxOps, so that
            // such counts survive a round trip.
            state.count = n;
            continue;
        }

        const TexOpInfo* op = nullptr;
        int32_t opcode = 0;
        // "op:N" needs at least one character after the prefix; op stays nullptr for opcodes
        // without an entry, and then only pN names can match.
        if (head.size() > 3 && sameIgnoringCase(std::string_view(head).substr(0, 3), "op:")) {
            if (!parseInt(std::string_view(head).substr(3), opcode)) return fail(join({"bad opcode '", head, "'"}));
            op = texOpByCode(opcode);
        } else {
            op = texOpByName(head);
            if (!op) return fail(join({"unknown operation '", head, "'"}));
            opcode = op->opcode;
        }
        // Refuses an operation once TexMaxOps slots of this list are filled.
        if (state.operations >= TexMaxOps) {
            return fail(join({"list ", std::to_string(current), " has more than 100 operations"}));
        }
        // Operations fill the slots in the order of their lines.
        const int slot = state.operations++;
        list.opcode[slot] = opcode;
        bool given[TexParamCount] = {};
        for (size_t w = 1; w < words.size(); ++w) {
            const std::string& word = words[w];
            const size_t eq = word.find('=');
            if (eq == std::string::npos || eq == 0) return fail(join({"expected name=value, found '", word, "'"}));
            const std::string_view name = std::string_view(word).substr(0, eq);
            const std::string_view value = std::string_view(word).substr(eq + 1);
            int index = -1;
            // Names from the table are tried first; pN is only a fallback, so it works for any
            // opcode.
            for (int j = 0; j < TexParamCount && index < 0; ++j) {
                if (op && op->params[j].name && sameIgnoringCase(name, op->params[j].name)) index = j;
            }
            if (index < 0 && name.size() == 2 && (name[0] == 'p' || name[0] == 'P') && std::isdigit(static_cast<unsigned char>(name[1]))) {
                index = name[1] - '0';
            }
            // The error lists the opcode's parameter names, when it has any, to help correct a
            // misspelling.
            if (index < 0) {
                std::string known;
                for (int j = 0; j < TexParamCount; ++j) {
                    if (!op || !op->params[j].name) continue;
                    if (!known.empty()) known += ' ';
                    known += op->params[j].name;
                }
                return fail(join({"'", head, "' has no parameter '", name, "'",
                                  known.empty() ? "" : " (it has: ", known, known.empty() ? "" : ")"}));
            }
            // Duplicates are detected by index, so giving the same slot once by name and once as
            // pN is also refused.
            if (given[index]) return fail(join({"parameter '", name, "' given twice"}));
            given[index] = true;
            // The value is parsed straight into its slot.
            if (!parseValue(value, list.params[slot][index])) {
                return fail(join({"'", value, "' is not a number (parameter '", name, "')"}));
            }
        }
    }
    for (int k = 0; k < TexListCount; ++k) {
        // Without a count line, the count is the number of operations read.
        program.lists[k].count = lists[k].hasCount ? lists[k].count : lists[k].operations;
    }
    return true;
}
