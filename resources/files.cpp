// The load buffer, loading whole files into it and reading bytes from a loaded file.
#include "resources/files.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>

#include "resources/package.h"

namespace {

struct Slot {
    int32_t start;
    int32_t end;
};

// Owned by this file: the load buffer and the files loaded into it, innermost last.
// The lower and upper halves are the first two slots; deeper nesting stacks above.
struct LoadBufferState {
    std::vector<uint8_t> bytes;
    std::vector<Slot> open;
    std::set<std::string> reported;  // names already reported as missing or damaged
};
LoadBufferState g_load;

// Grow in whole megabytes so that a run of large files does not reallocate each time.
constexpr int64_t GrowthStep = 1 << 20;
// Smallest piece read at once when a file is larger than the room already there.
constexpr int64_t SmallestPiece = 4 << 20;

std::string reportKey(const char* name) {
    std::string key = name;
    for (char& c : key) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    }
    return key;
}

// Reports a problem with a resource once per name.
void reportOnce(const char* name, const char* what) {
    if (!g_load.reported.insert(reportKey(name)).second) return;
    std::fprintf(stderr, "resource \"%s\": %s\n", name, what);
}

void reportMissing(const char* name) {
    if (packageStatus() == PackageStatus::NotFound) {
        reportOnce(name, "not found");
        return;
    }
    char what[64];
    std::snprintf(what, sizeof what, "cannot be opened (status %d)", statusNumber(packageStatus()));
    reportOnce(name, what);
}

// Where the next file goes: the bottom of the buffer, or above the innermost open
// file (and never below the upper half).
int32_t nextBase() {
    if (g_load.open.empty()) return 0;
    return std::max<int32_t>(LoadBufferHalf, g_load.open.back().end);
}

// Makes the buffer hold at least `needed` bytes (and at least its standard size).
// False when that cannot be addressed with 32-bit offsets or memory runs out.
bool growTo(int64_t needed) {
    if (needed > INT32_MAX) return false;
    int64_t capacity = std::max<int64_t>(needed, LoadBufferSize);
    if (int64_t(g_load.bytes.size()) >= capacity) return true;
    if (capacity > LoadBufferSize)
        capacity = std::min<int64_t>(INT32_MAX, (capacity + GrowthStep - 1) / GrowthStep * GrowthStep);
    try {
        g_load.bytes.resize(size_t(capacity));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Reads the whole open source into memory that room(n) provides for its first n bytes.
// Sizes come from headers that may lie, so memory grows only with the bytes that
// arrive: one read when firstPiece covers the file, else pieces doubling in size.
// Returns the bytes read; a damaged or oversized source is reported.
template <class Room>
int64_t readWhole(PackageFile& source, const char* name, int64_t size, int64_t firstPiece, Room room) {
    int64_t loaded = 0;
    int64_t piece = std::max<int64_t>(firstPiece, SmallestPiece);
    while (loaded < size) {
        int64_t chunk = std::min(size - loaded, piece);
        uint8_t* dst = room(loaded + chunk);
        if (!dst) {
            reportOnce(name, "too large to load");
            break;
        }
        if (loaded > 0) seekPackageFile(source, loaded);
        int64_t got = std::max<int64_t>(0, readPackageFile(source, dst + loaded, chunk));
        loaded += got;
        if (got < chunk || packageStatus() != PackageStatus::Ok) {
            // A damaged member loads as far as it decodes, never with stale bytes after it.
            char what[64];
            std::snprintf(what, sizeof what, "read failed (status %d)", statusNumber(packageStatus()));
            reportOnce(name, what);
            break;
        }
        piece *= 2;
    }
    return loaded;
}

void finishLoad(MemFile& file, int32_t base, int64_t size) {
    g_load.open.push_back({base, int32_t(base + size)});
    file.start = base;
    file.pos = base;
    file.end = int32_t(base + size);
    file.ranOut = false;
}

// Bytes readable at pos: inside the file and inside the buffer.
int32_t readable(const MemFile& file) {
    int32_t limit = std::min<int32_t>(file.end, int32_t(g_load.bytes.size()));
    if (file.pos < 0 || file.pos < file.start || file.pos >= limit) return 0;
    return limit - file.pos;
}

}  // namespace

void initLoadBuffer() {
    if (int32_t(g_load.bytes.size()) < LoadBufferSize) g_load.bytes.resize(LoadBufferSize);
}

void releaseLoadBuffer() {
    std::vector<uint8_t>().swap(g_load.bytes);
    g_load.open.clear();
}

const uint8_t* loadBufferData() { return g_load.bytes.empty() ? nullptr : g_load.bytes.data(); }
int32_t loadBufferCapacity() { return int32_t(g_load.bytes.size()); }

void LoadFile(MemFile& file, const char* name) {
    if (!name) name = "";
    PackageFile source;
    assignPackageFile(source, name);
    openPackageFile(source, 1);
    int64_t size = 0;
    if (packageStatus() != PackageStatus::Ok)
        reportMissing(name);
    else
        size = packageFileSize(source);
    const int32_t base = nextBase();
    growTo(base);
    int64_t loaded = readWhole(source, name, size, int64_t(g_load.bytes.size()) - base, [&](int64_t n) {
        return growTo(base + n) ? g_load.bytes.data() + base : nullptr;
    });
    closePackageFile(source);
    finishLoad(file, base, loaded);
}

void LoadBytes(MemFile& file, const void* data, size_t size) {
    const int32_t base = nextBase();
    if (size > size_t(INT32_MAX) || !growTo(base + int64_t(size))) {
        std::fprintf(stderr, "load buffer: %zu bytes are too many to load\n", size);
        size = 0;
        growTo(base);
    }
    if (size > 0) std::memcpy(g_load.bytes.data() + base, data, size);
    finishLoad(file, base, int64_t(size));
}

void ReadBytes(MemFile& file, void* dst, int32_t count) {
    if (count <= 0) {
        if (count < 0) file.ranOut = true;
        return;
    }
    int32_t available = readable(file);
    int32_t n = std::min(count, available);
    if (n > 0) std::memcpy(dst, g_load.bytes.data() + file.pos, size_t(n));
    if (n < count) {
        std::memset(static_cast<uint8_t*>(dst) + n, 0, size_t(count - n));
        file.ranOut = true;
    }
    if (available > 0)
        file.pos += n;
    else if (file.pos < file.end)
        file.pos = file.end;  // a position outside the buffer can only end the file
}

void CloseFile(MemFile&) {
    if (!g_load.open.empty()) g_load.open.pop_back();
}

int32_t MemFileRemaining(const MemFile& file) { return readable(file); }
int32_t MemFileSize(const MemFile& file) { return std::max(0, file.end - file.start); }
int32_t MemFileTell(const MemFile& file) { return file.pos - file.start; }

void MemFileSeek(MemFile& file, int32_t offset) {
    if (offset < 0 || offset > MemFileSize(file)) {
        file.ranOut = true;
        offset = offset < 0 ? 0 : MemFileSize(file);
    }
    file.pos = file.start + offset;
}

const uint8_t* MemFileBytes(const MemFile& file) {
    if (g_load.bytes.empty()) return nullptr;
    int32_t pos = std::clamp<int32_t>(file.pos, 0, int32_t(g_load.bytes.size()));
    return g_load.bytes.data() + pos;
}

std::vector<uint8_t> LoadFileBytes(const char* name) {
    if (!name) name = "";
    std::vector<uint8_t> bytes;
    PackageFile source;
    assignPackageFile(source, name);
    openPackageFile(source, 1);
    if (packageStatus() != PackageStatus::Ok) {
        reportMissing(name);
        return bytes;
    }
    int64_t size = packageFileSize(source);
    int64_t loaded = readWhole(source, name, size, SmallestPiece, [&](int64_t n) -> uint8_t* {
        try {
            bytes.resize(size_t(n));
        } catch (const std::exception&) {
            return nullptr;
        }
        return bytes.data();
    });
    bytes.resize(size_t(loaded));
    closePackageFile(source);
    return bytes;
}
