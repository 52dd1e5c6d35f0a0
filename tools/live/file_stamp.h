// What tells a saved file from the one seen before: `live --watch` and `live web
// --watch` poll it.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>

struct FileStamp {
    bool exists = false;
    int64_t seconds = 0, nanoseconds = 0, size = 0, inode = 0;
    bool operator==(const FileStamp&) const = default;
};

inline FileStamp stampOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {true, int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec), int64_t(st.st_size), int64_t(st.st_ino)};
}
