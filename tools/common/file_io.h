// Whole files for the tool commands: read into memory, written from memory.
// Reading resources the way the player finds them (disk, then the packages) is
// resources/files.h's job.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The file's bytes; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// Creates or replaces the file with these bytes; false when it cannot be written.
bool writeWholeFile(const std::string& path, const void* data, size_t size);
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
