// Plain files on disk, read whole. Finding resources by name on disk and in the data
// packages is resources/files.h's job; this is for files the user names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The file's bytes; false with the reason in `error` when it cannot be opened or
// read, or is a folder. An empty file reads as no bytes.
bool readDiskFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
