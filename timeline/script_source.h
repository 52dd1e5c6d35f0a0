// The human-writable text form of timeline scripts (docs/timeline-source.md):
// compiling it to the binary script layout and printing a binary script back as
// text. Used by gltolv-tool; the player itself reads only the binary form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Compiles source text to script bytes. sourceName is used in error messages
// ("NAME:LINE: ..."). On failure returns false, leaves out empty and sets error.
bool compileTimelineSource(const std::string& text, const std::string& sourceName, std::vector<uint8_t>& out,
                           std::string& error);

// Prints script bytes as source text; compiling the text gives the same bytes for
// any script the compiler wrote. Bytes the text cannot carry (data after the last
// track, a byte other than a line feed after a carriage return) add a warning.
// A script cut short prints the complete part, sets error and returns false.
bool decompileTimeline(const uint8_t* data, size_t size, std::string& text, std::vector<std::string>& warnings,
                       std::string& error);
