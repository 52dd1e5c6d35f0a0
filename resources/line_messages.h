// Messages about the lines of the definition file, in one form for the player's
// readers and for `gltolv-tool check`: "FILE:LINE: KEY value 3 (colour): "NAN" is an
// invalid float". Line numbers are counted as an editor counts them. What a key's
// values mean, and what the reader does about a bad one, is left to its section.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Text from data as printable ASCII: control bytes and bytes above 126 as \xHH.
std::string printableText(const std::string& text);
// The text in double quotes, printable.
std::string quotedText(const std::string& text);

// "FILE:LINE", or "FILE" when line is 0 (no line).
std::string linePlace(const std::string& file, int line);
// "value 3 (colour)" for the value at index 2.
std::string valueLabel(size_t index, const char* what);
// "KEY value 3 (colour): "NAN" is an invalid float" (or integer).
std::string invalidNumberText(const std::string& key, size_t index, const char* what, const std::string& value,
                              bool integer);

// Offsets where an editor starts a new line: 0, after each line feed, and after each
// carriage return that no line feed follows.
std::vector<int32_t> editorLineStarts(const uint8_t* bytes, size_t size);
// The editor's line number (from 1) of the byte at `offset`.
int editorLineAt(const std::vector<int32_t>& starts, int32_t offset);
