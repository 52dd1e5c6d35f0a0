// Internals shared by the package reader's and writer's sources; not for other modules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "resources/package.h"

// ZIP records, as the reader expects them and the writer writes them.
constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr uint32_t CentralHeaderSignature = 0x02014b50;
constexpr uint32_t EndRecordSignature = 0x06054b50;
constexpr int32_t StoredMethod = 0;
constexpr int32_t DeflateMethod = 8;
constexpr size_t MaxMemberName = 255;  // a longer name is refused by both

// The restart index: each member's records of RecordHeaderSize bytes (then the
// window's segments), closed by EndOfRecords. A record resumes raw inflate inside
// its 32 KB window with at most MaxPrimedBits bits not yet consumed.
constexpr size_t RecordHeaderSize = 16;
constexpr uint8_t EndOfRecords = 0xFF;
constexpr unsigned MaxPrimedBits = 16;
constexpr uint32_t WindowSize = 32768;
constexpr uint32_t WindowMask = WindowSize - 1;

// Sets the status that packageStatus() reports.
void setPackageStatus(PackageStatus status);

// Reads exactly count bytes at offset; returns the bytes actually read (short at the
// end of the file or on an error).
int64_t readAt(int fd, void* dst, int64_t count, uint64_t offset);

// Decodes bytes [position, position + count) of a deflated member into dst, resuming
// at the best restart point. Returns the bytes delivered; sets the status.
int64_t readDeflatedRange(const DataPackage& package, const PackageEntry& entry,
                          uint32_t dataOffset, uint32_t compressedSize, uint32_t size,
                          uint64_t position, uint8_t* dst, int64_t count);

// Primes a raw inflate stream (just initialised or reset) with a restart point's bit
// buffer and window, as the reader resumes at it.
struct z_stream_s;
bool primeInflateAt(z_stream_s& stream, const RestartPoint& point);

// Finds a data-supplied name on disk inside the working directory: "/" and "\" both
// separate folders, letter case is ignored where the exact name does not exist, and
// absolute names or names climbing out with ".." are refused. Returns the path to open
// (relative to the working directory) or an empty string.
std::string findOnDisk(const std::string& name);

// Parses the restart-point index of an archive comment into the package's entries.
// Returns Ok or NoIndex.
PackageStatus parseRestartIndex(DataPackage& package, const uint8_t* comment, size_t length);
