// File operations on names: disk first, then package members.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "resources/package_internal.h"

namespace {

// Sets fd to -1 after closing, so a second call, such as from the destructor after clearOpenState,
// closes nothing.
void releaseDisk(PackageFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
}

// Resets everything except name and recordSize, so a record can be reopened under the same name.
void clearOpenState(PackageFile& file) {
    releaseDisk(file);
    file.state = PackageFileState::Closed;
    file.diskSize = 0;
    file.package = nullptr;
    file.entry = nullptr;
    file.method = 0;
    file.dataOffset = 0;
    file.compressedSize = 0;
    file.size = 0;
    file.position = 0;
}

// On success the status is left alone; each caller then sets Ok itself.
bool isOpen(const PackageFile& file) {
    if (file.state != PackageFileState::Closed) return true;
    setPackageStatus(PackageStatus::NotOpen);
    return false;
}

// A disk size comes from fstat at open time; a member reports its uncompressed size.
uint64_t byteSize(const PackageFile& file) {
    return file.state == PackageFileState::Disk ? file.diskSize : file.size;
}

}  // namespace

// Members start at their defaults, so clearing *this in the assignment closes nothing.
PackageFile::PackageFile(PackageFile&& other) noexcept { *this = std::move(other); }

// *this is cleared first, closing any disk file it held. other.fd is set to -1 before other is
// cleared, so the descriptor now held by *this stays open. other keeps its recordSize but loses
// its open state.
PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
    if (this == &other) return *this;
    clearOpenState(*this);
    name = std::move(other.name);
    recordSize = other.recordSize;
    state = other.state;
    fd = other.fd;
    diskSize = other.diskSize;
    package = other.package;
    entry = other.entry;
    method = other.method;
    dataOffset = other.dataOffset;
    compressedSize = other.compressedSize;
    size = other.size;
    position = other.position;
    other.fd = -1;
    clearOpenState(other);
    return *this;
}

// Only a disk descriptor is owned; a member's package and entry belong to the package list.
PackageFile::~PackageFile() { releaseDisk(*this); }

void assignPackageFile(PackageFile& file, const std::string& name) {
    clearOpenState(file);
    file.name = name;
    file.recordSize = 1;
    setPackageStatus(PackageStatus::Ok);
}

void openPackageFile(PackageFile& file, int32_t recordSize) {
    clearOpenState(file);
    // A record size of zero or below becomes 1, which keeps the divisions in size and read
    // defined.
    file.recordSize = recordSize > 0 ? recordSize : 1;
    std::string diskPath = findOnDisk(file.name);
    if (!diskPath.empty()) {
        // The name exists on disk: that result is final, even when it cannot be opened.
        int fd = ::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0) ::close(fd);
            // ENOENT reports NotFound, and every other failure to open or stat reports
            // AccessDenied. Packages are not searched in either case.
            setPackageStatus(errno == ENOENT ? PackageStatus::NotFound : PackageStatus::AccessDenied);
            return;
        }
        file.fd = fd;
        file.diskSize = uint64_t(st.st_size);
        file.state = PackageFileState::Disk;
        setPackageStatus(PackageStatus::Ok);
        return;
    }
    // Packages are searched in opening order and entries in archive order, so the first match wins
    // and later duplicates are never reached.
    for (const auto& package : packageList()) {
        for (const auto& entry : package->entries) {
            if (!sameResourceName(entry.name, file.name)) continue;
            file.state = PackageFileState::Member;
            file.package = package.get();
            // These pointers are valid only while the package stays in the list with its entries
            // unchanged.
            file.entry = &entry;
            file.method = entry.method;
            file.dataOffset = entry.dataOffset;
            file.compressedSize = entry.compressedSize;
            file.size = entry.size;
            file.position = 0;
            setPackageStatus(PackageStatus::Ok);
            return;
        }
    }
    setPackageStatus(PackageStatus::NotFound);
}

int64_t packageFileSize(PackageFile& file) {
    if (!isOpen(file)) return -1;
    setPackageStatus(PackageStatus::Ok);
    return int64_t(byteSize(file) / uint64_t(file.recordSize));
}

int64_t readPackageFile(PackageFile& file, void* dst, int64_t count) {
    // A closed file reports NotOpen and delivers nothing; otherwise the status is reset before any
    // error below can set it.
    if (!isOpen(file)) return 0;
    setPackageStatus(PackageStatus::Ok);
    if (count <= 0) return 0;
    uint64_t size = byteSize(file);
    if (file.position >= size) return 0;
    // Records never exceed what is left of the file, so this cannot overflow.
    uint64_t left = size - file.position;
    // count is compared against whole records left before multiplying, so count times recordSize
    // is only formed when it fits. For example, with recordSize 4, 10 bytes left and count 5, only
    // 2 records fit, so all 10 bytes, including the partial record, are wanted; with count 2, 8
    // bytes are wanted.
    uint64_t wanted = uint64_t(count) > left / uint64_t(file.recordSize)
                          ? left
                          : uint64_t(count) * uint64_t(file.recordSize);
    wanted = std::min(wanted, left);
    auto* out = static_cast<uint8_t*>(dst);
    int64_t delivered = 0;
    if (file.state == PackageFileState::Disk) {
        delivered = readAt(file.fd, out, int64_t(wanted), file.position);
    } else if (file.method == StoredMethod) {
        // A stored member's bytes are its data; an archive that ends early ended its data.
        uint64_t available = file.compressedSize > file.position ? file.compressedSize - file.position : 0;
        int64_t ask = int64_t(std::min(wanted, available));
        delivered = readAt(file.package->fd, out, ask, uint64_t(file.dataOffset) + file.position);
        if (uint64_t(delivered) < wanted) setPackageStatus(PackageStatus::DataEnded);
    } else {
        delivered = readDeflatedRange(*file.package, *file.entry, file.dataOffset, file.compressedSize,
                                      file.size, file.position, out, int64_t(wanted));
    }
    // Advancing by what was delivered leaves the position just after the last byte actually read
    // when a read comes up short.
    file.position += uint64_t(delivered);
    return delivered;
}

void seekPackageFile(PackageFile& file, int64_t position) {
    if (!isOpen(file)) return;
    // A disk file may be positioned past its end, where reads deliver 0 bytes. A member accepts
    // its exact size as a position, but nothing beyond it.
    if (position < 0 || (file.state == PackageFileState::Member && uint64_t(position) > file.size)) {
        setPackageStatus(PackageStatus::SeekBeyondEnd);
        return;
    }
    file.position = uint64_t(position);
    setPackageStatus(PackageStatus::Ok);
}

int64_t packageFilePosition(PackageFile& file) {
    if (!isOpen(file)) return -1;
    setPackageStatus(PackageStatus::Ok);
    return int64_t(file.position);
}

// Closing a closed record reports NotOpen.
void closePackageFile(PackageFile& file) {
    if (!isOpen(file)) return;
    clearOpenState(file);
    setPackageStatus(PackageStatus::Ok);
}
