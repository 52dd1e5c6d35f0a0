/*
 * Writes doubles and byte strings as JSON value text, escaping each string byte by byte.
 */
#include "core/json_text.h"

#include <cmath>
#include <cstdio>

std::string jsonNumber(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    // The float 0.1f, widened to double, prints as 0.100000001.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string jsonText(const std::string& s) {
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            q += buf;
        } else {
            q += char(c);
        }
    }
    return q + "\"";
}
