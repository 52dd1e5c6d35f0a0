// Messages about definition-file lines and editor line numbers.
#include "resources/line_messages.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t LineFeed = 10;
}  // namespace

std::string printableText(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Each byte is taken as unsigned char so bytes above 127 are not negative: a tab becomes
        // "\x09" and byte 200 becomes "\xC8".
        if (c < 32 || c > 126) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string quotedText(const std::string& text) { return "\"" + printableText(text) + "\""; }

std::string linePlace(const std::string& file, int line) {
    // Any line number that is not positive leaves just the file name.
    return line > 0 ? file + ":" + std::to_string(line) : file;
}

std::string valueLabel(size_t index, const char* what) {
    // index counts from 0, so the first value is shown as "value 1".
    return "value " + std::to_string(index + 1) + " (" + what + ")";
}

std::string invalidNumberText(const std::string& key, size_t index, const char* what, const std::string& value,
                              bool integer) {
    return printableText(key) + " " + valueLabel(index, what) + ": " + quotedText(value) + " is an invalid " +
           (integer ? "integer" : "float");
}

std::vector<int32_t> editorLineStarts(const uint8_t* bytes, size_t size) {
    std::vector<int32_t> starts{0};
    for (size_t i = 0; i < size; ++i) {
        const bool lf = bytes[i] == LineFeed;
        // A carriage return followed by a line feed does not start a line; the line feed does. For
        // "a\r\nb" the starts are {0, 3}.
        const bool cr = bytes[i] == CarriageReturn && (i + 1 >= size || bytes[i + 1] != LineFeed);
        if (lf || cr) starts.push_back(int32_t(i + 1));
    }
    return starts;
}

int editorLineAt(const std::vector<int32_t>& starts, int32_t offset) {
    // upper_bound counts the starts at or before offset, which is the line number from 1: with
    // starts {0, 3}, offset 2 gives 1 and offset 3 gives 2.
    return int(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
}
