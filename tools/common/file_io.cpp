// Whole-file reading and writing for the tool commands.
#include "tools/common/file_io.h"

#include <cstdio>
#include <fstream>

#include "platform/disk_file.h"

bool readInputFile(const char* tool, const std::string& path, std::vector<uint8_t>& bytes) {
    std::string error;
    if (readDiskFile(path, bytes, error)) return true;
    std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, path.c_str(), error.c_str());
    return false;
}

// A '#' starts a comment that either '\n' or '\r' ends. "  # x\n\t" is empty, "# a\nb" stops at
// 'b', and an empty text is empty.
bool sourceIsEmpty(const std::vector<uint8_t>& text) {
    bool inComment = false;
    for (uint8_t c : text) {
        if (c == '\n' || c == '\r') inComment = false;
        else if (c == '#') inComment = true;
        else if (!inComment && c != ' ' && c != '\t') return false;
    }
    return true;
}

bool writeWholeFile(const std::string& path, const void* data, size_t size) {
    // The trunc flag discards any earlier content. The result reflects whether the open and the
    // write succeeded.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(out);
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeWholeFile(path, bytes.data(), bytes.size());
}
