// Data packages: ZIP archives read through local headers, with stored and deflated
// members and an "OMZ" index of decoder restart points in the archive comment. File
// operations look a name up on disk first, then in the packages. Loading files whole
// into memory and parsing them is files.h's job; writing packages is package_writer.h's.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Status of the file operations, read with packageStatus(). The numbers are the
// ones `gltolv-tool cat` and `ls` print ("status N") and docs/packages.md lists.
enum class PackageStatus : int32_t {
    Ok = 0,
    NotFound = 2,            // neither on disk nor in a package
    PathNotFound = 3,        // a folder on the way to the archive is not a folder
    AccessDenied = 5,        // a disk file that exists but cannot be opened
    NoMemoryEntry = 301,     // directory entry or restart point
    NoMemoryPackage = 302,   // package record
    NotOpen = 303,           // read, seek, size, position or close on a closed file
    SeekBeyondEnd = 304,     // seek past the end of a member (or before its start)
    BadSignature = 306,      // unrecognised record where a local header was expected
    NameTooLong = 307,       // member name longer than 255 bytes
    ExtraTooLong = 308,      // member extra field longer than 255 bytes
    DataEnded = 310,         // compressed data ended before its last block
    BadData = 311,           // invalid compressed data
    BadMethod = 312,         // method other than stored (0) or deflate (8)
    NoIndex = 313,           // archive comment does not begin with "OMZ"
};

// The number of a status, as printed.
constexpr int statusNumber(PackageStatus status) { return int(status); }

// What a status means, in a few words for messages ("not a data package: ...").
const char* packageStatusText(PackageStatus status);

// Status of the last package or file operation; every operation sets it.
PackageStatus packageStatus();

// Decoder state that lets a deflated member be decoded from the middle.
struct RestartPoint {
    uint32_t inputOffset = 0;          // next compressed byte, from the member's data offset
    uint32_t outputOffset = 0;         // uncompressed position of the next output byte
    uint16_t bitBuffer = 0;            // bits taken from the input but not used (low bits first)
    uint8_t bitCount = 0;              // valid bits in bitBuffer (0-16)
    uint16_t windowPosition = 0;       // write index into the 32 KB window
    std::vector<uint8_t> windowData;   // segments: offset (u16), count (u16), bytes
};

// One member of an archive, as found in its local header.
struct PackageEntry {
    std::string name;           // as stored ("/" separators), at most 255 bytes
    int32_t method = 0;         // ZIP compression method
    uint32_t dataOffset = 0;    // absolute archive offset of the member's data
    uint32_t compressedSize = 0;
    uint32_t size = 0;          // uncompressed size
    uint32_t dateTime = 0;      // DOS time low 16 bits, DOS date high 16 bits
    std::vector<RestartPoint> restartPoints;  // from the archive comment, file order
};

// An opened archive. Written by OpenPackage; read by the file operations and tools.
struct DataPackage {
    int32_t open = 0;           // 1 once the archive file is open
    std::string path;           // as passed to OpenPackage
    int fd = -1;                // the archive, read-only
    std::vector<PackageEntry> entries;  // archive order

    DataPackage() = default;
    DataPackage(const DataPackage&) = delete;
    DataPackage& operator=(const DataPackage&) = delete;
    ~DataPackage();
};

// Opens an archive, reads its directory and restart-point index and appends it to
// the package list. Returns nullptr when the file cannot be opened (status: the open
// error). A damaged directory keeps the entries found before the damage (status 306,
// 307 or 308); a comment without "OMZ" gives status 313 and no restart points.
DataPackage* OpenPackage(const char* path);
// The packages in the order they were opened (searched in that order).
const std::vector<std::unique_ptr<DataPackage>>& packageList();
// Closes every package (tests and tools; the player keeps them until it ends).
// PackageFile records open on a member must be closed first.
void closePackages();

// Compares two resource names: "/" and "\" are the same, ASCII letters ignore case.
bool sameResourceName(const std::string& a, const std::string& b);

enum class PackageFileState { Closed, Disk, Member };

// An open file: on disk or a package member. Move-only; a disk file is closed when
// the record goes away.
struct PackageFile {
    std::string name;
    int32_t recordSize = 1;      // bytes per record for size and read
    PackageFileState state = PackageFileState::Closed;
    int fd = -1;                 // disk file
    uint64_t diskSize = 0;       // disk file size in bytes
    const DataPackage* package = nullptr;  // member: its package
    const PackageEntry* entry = nullptr;   // member: its entry (restart points)
    int32_t method = 0;
    uint32_t dataOffset = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint64_t position = 0;       // current position in bytes

    PackageFile() = default;
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    PackageFile(PackageFile&& other) noexcept;
    PackageFile& operator=(PackageFile&& other) noexcept;
    ~PackageFile();
};

// Clears the record (closing it if open) and stores the name. Sets status 0.
void assignPackageFile(PackageFile& file, const std::string& name);
// Opens the assigned name: on disk when a file of that name exists inside the working
// directory (folders separated by "/" or "\", letter case ignored; absolute names and
// names climbing out with ".." are never opened from disk), else the first package
// member of that name. Status 0, 2, or the disk open error.
void openPackageFile(PackageFile& file, int32_t recordSize = 1);
// Size in records (member: uncompressed size div record size). -1 when not open.
int64_t packageFileSize(PackageFile& file);
// Reads up to count records from the current position and advances it; a read that
// reaches the end delivers fewer bytes without an error. Returns the bytes delivered.
int64_t readPackageFile(PackageFile& file, void* dst, int64_t count);
// Sets the position in bytes (304 beyond the end of a member or below 0).
void seekPackageFile(PackageFile& file, int64_t position);
// Current position in bytes; -1 when not open.
int64_t packageFilePosition(PackageFile& file);
// Releases the open state; the record returns to closed.
void closePackageFile(PackageFile& file);
