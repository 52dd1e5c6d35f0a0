// Opening data packages: the local-header scan, the end record and the package list.
#include "resources/package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "resources/bytes.h"
#include "resources/package_internal.h"

namespace {

// Owned by this module: the packages in opening order and the last status.
std::vector<std::unique_ptr<DataPackage>> g_packages;
// Set by OpenPackage directly, and by the file operations through setPackageStatus.
PackageStatus g_status = PackageStatus::Ok;

// Fixed part of the ZIP end record: 4-byte signature, 16 bytes of counts and offsets, and a 2-byte
// comment length, with the comment following.
constexpr size_t EndRecordSize = 22;
// The end record is looked for only this far from the end of the archive.
constexpr size_t EndSearchSize = 1500;
// A local extra field longer than this ends the scan with ExtraTooLong.
constexpr size_t MaxExtraLength = 255;

// Errors not listed here fall back to NotFound.
PackageStatus openErrorStatus(int err) {
    switch (err) {
        case ENOENT: return PackageStatus::NotFound;
        case ENOTDIR: return PackageStatus::PathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR: return PackageStatus::AccessDenied;
        case ENOMEM: return PackageStatus::NoMemoryPackage;
        default: return PackageStatus::NotFound;
    }
}

// Walks the local headers from offset 0. Returns the status of the scan.
PackageStatus scanLocalHeaders(DataPackage& package) {
    // Each member takes a 30-byte fixed header, then the name, extra field and compressed data.
    // For example, a header at 0 with an 8-byte name, no extra and 100 compressed bytes has its
    // data at 38, and the next header at 138.
    uint64_t offset = 0;
    for (;;) {
        uint8_t sig[4];
        // A read that comes up short where a header should start ends the scan with BadSignature,
        // so the file must contain a central header or an end record after the members.
        if (readAt(package.fd, sig, 4, offset) != 4) return PackageStatus::BadSignature;
        uint32_t signature = ByteReader{sig, sizeof sig}.u32();
        // An archive without members is an end record alone; that is a normal end too.
        if (signature == CentralHeaderSignature || signature == EndRecordSignature)
            return PackageStatus::Ok;
        if (signature != LocalHeaderSignature) return PackageStatus::BadSignature;
        uint8_t h[26];
        if (readAt(package.fd, h, 26, offset + 4) != 26) return PackageStatus::BadSignature;
        ByteReader header{h, sizeof h};
        header.skip(4);  // version needed, flags
        uint16_t method = header.u16();
        uint16_t dosTime = header.u16();
        uint16_t dosDate = header.u16();
        header.skip(4);  // CRC-32, not checked
        uint32_t compressedSize = header.u32();
        uint32_t size = header.u32();
        size_t nameLength = header.u16();
        size_t extraLength = header.u16();
        // Both lengths are checked before the name is read into the fixed 255-byte buffer.
        if (nameLength > MaxMemberName) return PackageStatus::NameTooLong;
        if (extraLength > MaxExtraLength) return PackageStatus::ExtraTooLong;
        char name[MaxMemberName];
        if (readAt(package.fd, name, int64_t(nameLength), offset + 30) != int64_t(nameLength))
            return PackageStatus::BadSignature;
        uint64_t dataOffset = offset + 30 + nameLength + extraLength;
        // Offsets are 32-bit in this format; a larger archive cannot be addressed.
        if (dataOffset > UINT32_MAX) return PackageStatus::BadSignature;
        PackageEntry entry;
        entry.name.assign(name, nameLength);
        entry.method = method;
        // Packs time and date as the header's dateTime comment describes, for example time 0 and
        // date 0x21 give 0x00210000.
        entry.dateTime = uint32_t(dosTime) | (uint32_t(dosDate) << 16);
        entry.compressedSize = compressedSize;
        entry.size = size;
        entry.dataOffset = uint32_t(dataOffset);
        try {
            package.entries.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            // Entries appended before any failure stay in the package, which is how a damaged
            // directory keeps what was found before the damage.
            return PackageStatus::NoMemoryEntry;
        }
        offset = dataOffset + package.entries.back().compressedSize;
    }
}

// Finds the end record in the last 1500 bytes and parses the index in its comment.
PackageStatus readRestartIndex(DataPackage& package) {
    struct stat st;
    // Without a size the tail cannot be located, so the index is skipped and the status stays Ok.
    if (fstat(package.fd, &st) != 0) return PackageStatus::Ok;
    uint64_t archiveSize = uint64_t(st.st_size);
    size_t n = size_t(std::min<uint64_t>(archiveSize, EndSearchSize));
    uint8_t buffer[EndSearchSize] = {};
    // Only the last min(size, 1500) bytes are read; a failed read counts as zero bytes, so the
    // loop below finds nothing.
    n = size_t(std::max<int64_t>(0, readAt(package.fd, buffer, int64_t(n), archiveSize - n)));
    // Scans forward from the start of the tail, and the first signature match wins. For a
    // 1000-byte archive the whole file is read, and i runs from 0 to 978.
    for (size_t i = 0; i + EndRecordSize <= n; ++i) {
        ByteReader record{buffer + i, EndRecordSize};
        if (record.u32() != EndRecordSignature) continue;
        record.skip(16);  // disk numbers, entry counts, directory size and offset
        size_t commentLength = record.u16();
        size_t start = i + EndRecordSize;
        // A comment length that runs past the end of the archive is cut to what exists.
        size_t available = std::min(commentLength, n - start);
        return parseRestartIndex(package, buffer + start, available);
    }
    return PackageStatus::Ok;
}

}  // namespace

PackageStatus packageStatus() { return g_status; }

const char* packageStatusText(PackageStatus status) {
    switch (status) {
        case PackageStatus::Ok: return "no error";
        case PackageStatus::NotFound: return "not found";
        case PackageStatus::PathNotFound: return "a folder on the way is not a folder";
        case PackageStatus::AccessDenied: return "cannot be opened (no permission, or a folder)";
        case PackageStatus::NoMemoryEntry:
        case PackageStatus::NoMemoryPackage: return "out of memory";
        case PackageStatus::NotOpen: return "the file is not open";
        case PackageStatus::SeekBeyondEnd: return "position outside the file";
        case PackageStatus::BadSignature: return "not a data package, or damaged: a header is missing";
        case PackageStatus::NameTooLong: return "damaged: a member name is longer than 255 bytes";
        case PackageStatus::ExtraTooLong: return "damaged: a member's extra field is longer than 255 bytes";
        case PackageStatus::DataEnded: return "damaged: a member's data ends early";
        case PackageStatus::BadData: return "damaged: a member's compressed data is invalid";
        case PackageStatus::BadMethod: return "a member uses a compression method other than stored or deflate";
        case PackageStatus::NoIndex: return "no restart index (the archive was written by another tool)";
    }
    return "unknown status";
}
void setPackageStatus(PackageStatus status) { g_status = status; }

// pread may return fewer bytes than asked, so the loop continues from where it stopped. EINTR is
// retried; end of file (0) or any other error stops it, and the bytes gathered so far are
// returned.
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

// A record whose open failed keeps fd at -1 and closes nothing.
DataPackage::~DataPackage() {
    if (fd >= 0) ::close(fd);
}

// Lengths must match. Then each byte is compared after mapping '/' to '\' and ASCII lower case to
// upper case, so "data/A.png" equals "DATA\a.PNG". Other bytes must match exactly.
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

// The record is appended before the open, so every failure path pops it again. The returned
// pointer stays valid while the list grows, since each unique_ptr owns its object.
DataPackage* OpenPackage(const char* path) {
    DataPackage* package = nullptr;
    try {
        g_packages.push_back(std::make_unique<DataPackage>());
        package = g_packages.back().get();
        package->path = path ? path : "";
    } catch (const std::bad_alloc&) {
        g_status = PackageStatus::NoMemoryPackage;
        return nullptr;
    }
    int fd = ::open(package->path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // A directory or other non-regular file is closed, and errno is set to EISDIR so it reports
    // AccessDenied.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EISDIR;
    }
    if (fd < 0) {
        // errno is turned into a status first, before the record is dropped.
        PackageStatus status = openErrorStatus(errno);
        g_packages.pop_back();
        g_status = status;
        return nullptr;
    }
    package->fd = fd;
    package->open = 1;
    // The index is read even after a failed scan, so entries found before the damage can still
    // receive restart points.
    PackageStatus scanStatus = scanLocalHeaders(*package);
    PackageStatus indexStatus = readRestartIndex(*package);
    // A damaged directory is the graver news; a missing index only costs speed.
    g_status = scanStatus != PackageStatus::Ok ? scanStatus : indexStatus;
    return package;
}

const std::vector<std::unique_ptr<DataPackage>>& packageList() { return g_packages; }

// Destroying the records closes their descriptors; PackageFile records holding package or entry
// pointers into them must not be used afterwards.
void closePackages() { g_packages.clear(); }
