// Number conversions of definition-file values, independent of the locale.
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/messages.h"
#include "resources/files.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal with optional sign, fraction and exponent, nothing else around it.
bool isDecimalNumber(const std::string& s, bool& negativeExponent) {
    // Accepts an optional sign, then integer digits, then an optional '.' with fraction digits. At
    // least one digit is needed across both parts, so "." and "+" fail while ".5" and "5." pass.
    // An exponent after 'e' or 'E' needs at least one digit of its own. negativeExponent records
    // only the exponent's sign, for the range fallback in tryParseFloatValue. Any leftover
    // character, including a space, makes the scan fail.
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && isDigit(s[i])) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    negativeExponent = false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
        size_t expDigits = 0;
        while (i < n && isDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == n;
}

}  // namespace

// The grammar check runs first, so from_chars never sees text such as "inf", "nan" or surrounding
// spaces. The sign is stripped and applied afterwards, so "+2.5" and "-2.5" both parse their
// magnitude 2.5.
bool tryParseFloatValue(const std::string& text, float& value) {
    bool negativeExponent = false;
    if (!isDecimalNumber(text, negativeExponent)) return false;
    // from_chars takes no plus sign.
    const char* first = text.data();
    const char* last = text.data() + text.size();
    bool negative = *first == '-';
    if (*first == '+' || *first == '-') ++first;
    float f = 0;
    auto result = std::from_chars(first, last, f, std::chars_format::general);
    // The fallback re-parses as double: "1e-50" gives 1e-50 with magnitude below 1, so it becomes
    // 0. "1e50" gives 1e50, which is not tiny, so it fails. "1e-400" overflows even a double, so
    // the exponent's sign decides, and it becomes 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for a float is zero; too large is not a number the program can use.
        double d = 0;
        auto wide = std::from_chars(first, last, d, std::chars_format::general);
        bool tiny = wide.ec == std::errc() ? std::fabs(d) < 1.0 : negativeExponent;
        if (!tiny) return false;
        f = 0;
    } else if (result.ec != std::errc() || result.ptr != last) {
        return false;
    }
    value = negative ? -f : f;
    return true;
}

// from_chars accepts '-' but not '+', so a single leading '+' is skipped and "+-5" is refused.
// Empty text or "+" alone fails. A value outside int32 range, or trailing characters, makes
// from_chars report failure.
bool tryParseIntValue(const std::string& text, int32_t& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    if (first == last) return false;
    int32_t v = 0;
    auto result = std::from_chars(first, last, v, 10);
    if (result.ec != std::errc() || result.ptr != last) return false;
    value = v;
    return true;
}

// Invalid text goes to fatalError with the text quoted; the value returned otherwise is the parsed
// one.
float parseFloatValue(const std::string& text) {
    float value = 0;
    if (!tryParseFloatValue(text, value)) fatalError("\"" + text + "\" is an invalid float");
    return value;
}

int32_t parseIntValue(const std::string& text) {
    int32_t value = 0;
    if (!tryParseIntValue(text, value)) fatalError("\"" + text + "\" is an invalid integer");
    return value;
}
