// Opening data packages: the local-header scan, the end record and the package list.
#include "resources/package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "resources/package_internal.h"

namespace {

// Owned by this module: the packages in opening order and the last status.
std::vector<std::unique_ptr<DataPackage>> g_packages;
int32_t g_status = 0;

constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr uint32_t CentralHeaderSignature = 0x02014b50;
constexpr uint32_t EndRecordSignature = 0x06054b50;
constexpr size_t EndRecordSize = 22;
// The end record is looked for only this far from the end of the archive.
constexpr size_t EndSearchSize = 1500;
constexpr size_t MaxNameLength = 255;
constexpr size_t MaxExtraLength = 255;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int32_t openErrorStatus(int err) {
    switch (err) {
        case ENOENT: return PackageStatusCode::NotFound;
        case ENOTDIR: return 3;  // path not found
        case EACCES:
        case EPERM:
        case EISDIR: return PackageStatusCode::AccessDenied;
        case ENOMEM: return PackageStatusCode::NoMemoryPackage;
        default: return PackageStatusCode::NotFound;
    }
}

// Walks the local headers from offset 0. Returns the status of the scan.
int32_t scanLocalHeaders(DataPackage& package) {
    uint64_t offset = 0;
    for (;;) {
        uint8_t sig[4];
        if (readAt(package.fd, sig, 4, offset) != 4) return PackageStatusCode::BadSignature;
        uint32_t signature = le32(sig);
        // An archive without members is an end record alone; that is a normal end too.
        if (signature == CentralHeaderSignature || signature == EndRecordSignature)
            return PackageStatusCode::Ok;
        if (signature != LocalHeaderSignature) return PackageStatusCode::BadSignature;
        uint8_t h[26];
        if (readAt(package.fd, h, 26, offset + 4) != 26) return PackageStatusCode::BadSignature;
        size_t nameLength = le16(h + 22);
        size_t extraLength = le16(h + 24);
        if (nameLength > MaxNameLength) return PackageStatusCode::NameTooLong;
        if (extraLength > MaxExtraLength) return PackageStatusCode::ExtraTooLong;
        char name[MaxNameLength];
        if (readAt(package.fd, name, int64_t(nameLength), offset + 30) != int64_t(nameLength))
            return PackageStatusCode::BadSignature;
        uint64_t dataOffset = offset + 30 + nameLength + extraLength;
        // Offsets are 32-bit in this format; a larger archive cannot be addressed.
        if (dataOffset > UINT32_MAX) return PackageStatusCode::BadSignature;
        PackageEntry entry;
        entry.name.assign(name, nameLength);
        entry.method = le16(h + 4);
        entry.dateTime = uint32_t(le16(h + 6)) | (uint32_t(le16(h + 8)) << 16);
        entry.compressedSize = le32(h + 14);
        entry.size = le32(h + 18);
        entry.dataOffset = uint32_t(dataOffset);
        try {
            package.entries.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            return PackageStatusCode::NoMemoryEntry;
        }
        offset = dataOffset + package.entries.back().compressedSize;
    }
}

// Finds the end record in the last 1500 bytes and parses the index in its comment.
int32_t readRestartIndex(DataPackage& package) {
    struct stat st;
    if (fstat(package.fd, &st) != 0) return PackageStatusCode::Ok;
    uint64_t archiveSize = uint64_t(st.st_size);
    size_t n = size_t(std::min<uint64_t>(archiveSize, EndSearchSize));
    uint8_t buffer[EndSearchSize] = {};
    n = size_t(std::max<int64_t>(0, readAt(package.fd, buffer, int64_t(n), archiveSize - n)));
    for (size_t i = 0; i + EndRecordSize <= n; ++i) {
        if (le32(buffer + i) != EndRecordSignature) continue;
        size_t commentLength = le16(buffer + i + 20);
        size_t start = i + EndRecordSize;
        // A comment length that runs past the end of the archive is cut to what exists.
        size_t available = std::min(commentLength, n - start);
        return parseRestartIndex(package, buffer + start, available);
    }
    return PackageStatusCode::Ok;
}

}  // namespace

int32_t packageStatus() { return g_status; }
void setPackageStatus(int32_t status) { g_status = status; }

int64_t readAt(int fd, void* dst, int64_t count, uint64_t offset) {
    int64_t done = 0;
    auto* out = static_cast<uint8_t*>(dst);
    while (done < count) {
        ssize_t got = pread(fd, out + done, size_t(count - done), off_t(offset + uint64_t(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    return done;
}

DataPackage::~DataPackage() {
    if (fd >= 0) ::close(fd);
}

bool sameResourceName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x == '/') x = '\\';
        if (y == '/') y = '\\';
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

DataPackage* OpenPackage(const char* path) {
    DataPackage* package = nullptr;
    try {
        g_packages.push_back(std::make_unique<DataPackage>());
        package = g_packages.back().get();
        package->path = path ? path : "";
    } catch (const std::bad_alloc&) {
        g_status = PackageStatusCode::NoMemoryPackage;
        return nullptr;
    }
    int fd = ::open(package->path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EISDIR;
    }
    if (fd < 0) {
        int32_t status = openErrorStatus(errno);
        g_packages.pop_back();
        g_status = status;
        return nullptr;
    }
    package->fd = fd;
    package->open = 1;
    int32_t scanStatus = scanLocalHeaders(*package);
    int32_t indexStatus = readRestartIndex(*package);
    // A damaged directory is the graver news; a missing index only costs speed.
    g_status = scanStatus != PackageStatusCode::Ok ? scanStatus : indexStatus;
    return package;
}

const std::vector<std::unique_ptr<DataPackage>>& packageList() { return g_packages; }

void closePackages() { g_packages.clear(); }
