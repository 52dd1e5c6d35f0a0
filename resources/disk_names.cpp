// Finding data-supplied names on disk the way the data was authored: "\" or "/" between
// folders, any letter case, and never outside the working directory.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "resources/package_internal.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool sameIgnoringCase(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return a[i] == 0 && i == b.size();
}

// Splits the name into folder steps, resolving "." and ".." without leaving the
// working directory. False for absolute names and names that climb out.
bool splitName(const std::string& name, std::vector<std::string>& parts) {
    if (name.empty() || isSeparator(name[0])) return false;
    // A drive letter ("C:...") names a place outside the working directory too.
    if (name.size() >= 2 && name[1] == ':') return false;
    if (name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return !parts.empty();
}

// The entry of folder `dir` that matches `part`: the exact name when it exists,
// else the smallest name equal to it ignoring case.
bool findInFolder(const std::string& dir, const std::string& part, std::string& found) {
    std::string exact = dir.empty() ? part : dir + "/" + part;
    struct stat st;
    if (lstat(exact.c_str(), &st) == 0) {
        found = part;
        return true;
    }
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = readdir(d)) {
        if (!sameIgnoringCase(e->d_name, part)) continue;
        if (!any || found > e->d_name) found = e->d_name;
        any = true;
    }
    closedir(d);
    return any;
}

}  // namespace

std::string findOnDisk(const std::string& name) {
    std::vector<std::string> parts;
    if (!splitName(name, parts)) return {};
    std::string path;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string found;
        if (!findInFolder(path, parts[i], found)) return {};
        path = path.empty() ? found : path + "/" + found;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return {};
        bool last = i + 1 == parts.size();
        if (last ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) return {};
    }
    return path;
}
