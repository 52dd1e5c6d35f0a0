// Numbers and strings as JSON values, for the inspection outputs (--stats,
// --dump-scenes, the terrain and model tools).
#pragma once
#include <string>

// Nine significant digits, enough to read a float back exactly; null when not finite.
std::string jsonNumber(double v);
// A quoted string with quotes, backslashes, control and non-ASCII bytes escaped.
std::string jsonText(const std::string& s);
