// Whole files for the tool commands: read into memory, written from memory.
// Reading resources the way the player finds them (disk, then the packages) is
// resources/files.h's job.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A command's input file, read whole (platform/disk_file.h): on failure prints
// "TOOL: cannot read PATH: REASON" on standard error and returns false (the command
// then exits 1). An empty file reads as no bytes: whether that is an error is the
// command's call.
bool readInputFile(const char* tool, const std::string& path, std::vector<uint8_t>& bytes);

// True when a source text holds nothing but blanks and '#' comments: compiling it
// would give an empty file, which is never what was meant.
bool sourceIsEmpty(const std::vector<uint8_t>& text);

// Creates or replaces the file with these bytes; false when it cannot be written.
bool writeWholeFile(const std::string& path, const void* data, size_t size);
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
