// Buffered file access: every resource is read whole into the load buffer and parsed
// from memory; this module also owns the line, section and key rules of the
// definition file. Finding a name on disk or in the data packages is package.h's job;
// what a section's keys mean is left to the module that owns that section.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The load buffer: one block (2,500,000 bytes to start with) in two halves. A file
// loaded while another is still open goes to the upper half, above the outer file.
// The block grows when a file does not fit, so no file is truncated and no loaded
// file is overwritten; offsets stay valid when it grows, pointers do not.
constexpr int32_t LoadBufferSize = 2500000;
constexpr int32_t LoadBufferHalf = 1250000;

// Allocates the load buffer (start-up). LoadFile also allocates it on demand, so
// calling this is optional.
void initLoadBuffer();
// Frees the load buffer at the end of loading. Files still open are forgotten; a
// later LoadFile allocates a new buffer.
void releaseLoadBuffer();
// Start of the load buffer (nullptr when it is not allocated). Valid until the next
// LoadFile, LoadBytes or releaseLoadBuffer.
const uint8_t* loadBufferData();
// Current size of the load buffer in bytes (0 when it is not allocated).
int32_t loadBufferCapacity();

// A loaded file being parsed; held by the caller. All offsets are into the load
// buffer: a file in the upper half starts at 1,250,000 (or above a larger outer file).
struct MemFile {
    int32_t end = 0;     // one past the file's last byte
    int32_t pos = 0;     // next byte to read
    int32_t start = 0;   // the file's first byte (for offsets relative to the file)
    bool ranOut = false; // set once a read asked for bytes beyond end; parsers stop on it
};

// Reads the named resource (disk first, then the data packages) whole into the load
// buffer and sets the file to its start. A missing resource loads as an empty file
// and is reported once per name on standard error.
void LoadFile(MemFile& file, const char* name);
// Loads bytes that are already in memory exactly as LoadFile loads a file (tests,
// fuzzing, data handed over by other modules).
void LoadBytes(MemFile& file, const void* data, size_t size);
// Copies count bytes from pos and advances pos, never beyond end: bytes past the end
// of the file read as zeros and set ranOut. A negative count reads nothing and sets
// ranOut.
void ReadBytes(MemFile& file, void* dst, int32_t count);
// Releases the most recently loaded file (whatever record is passed).
void CloseFile(MemFile& file);

// Helpers for binary parsers working on a MemFile.
// Bytes left between pos and end (0 when pos is outside the file).
int32_t MemFileRemaining(const MemFile& file);
// Size of the file in bytes.
int32_t MemFileSize(const MemFile& file);
// Position relative to the file's start.
int32_t MemFileTell(const MemFile& file);
// Sets pos to start + offset. An offset outside [0, size] clamps to the file and
// sets ranOut.
void MemFileSeek(MemFile& file, int32_t offset);
// Pointer to the byte at pos; MemFileRemaining bytes may be read from it. Valid
// until the next LoadFile, LoadBytes or releaseLoadBuffer.
const uint8_t* MemFileBytes(const MemFile& file);

// Longest text line and most values on one key line.
constexpr int MaxLineLength = 255;
constexpr int MaxKeyValues = 22;

// Reads one line: bytes up to a carriage return (the byte after it, normally the line
// feed, is skipped), the end of the file, or 255 characters. At the end of the file
// the line is empty and nothing is consumed.
void ReadLine(MemFile& file, std::string& line);

// Kinds of definition-file lines.
enum class LineKind : uint8_t { Key, SectionHeader };

// Reads the next non-empty definition-file line, upper-cased, with comments and outer
// spaces removed. kind is SectionHeader for "[NAME]" (line := NAME), else Key. At the
// end of the file: an empty line of kind Key. `lineStart`, when given, gets the offset
// in the file of the text line the result was read from (for line numbers in messages).
void NextDefinitionLine(MemFile& file, std::string& line, LineKind& kind, int32_t* lineStart = nullptr);

// Splits KEY=v1,v2,... into the key (trailing spaces removed) and up to 22 values
// (outer spaces removed; further values are ignored). Returns the number of values.
int SplitKeyValues(const std::string& line, std::string& key, std::vector<std::string>& values);

// Number conversions of definition-file values: "." is the decimal separator whatever
// the locale; nothing is trimmed or defaulted. A text that is not a number ends the
// program with "\"TEXT\" is an invalid float" / "\"TEXT\" is an invalid integer".
float parseFloatValue(const std::string& text);
int32_t parseIntValue(const std::string& text);
// The same checks without ending the program: false when the text is not a number.
bool tryParseFloatValue(const std::string& text, float& value);
bool tryParseIntValue(const std::string& text, int32_t& value);

// Reads a resource through the same disk-then-packages rule as LoadFile, without the
// load buffer (tools, and modules that keep the bytes). A missing resource gives no
// bytes and is reported once per name on standard error, as LoadFile does.
std::vector<uint8_t> LoadFileBytes(const char* name);
