// Internals shared by the package reader's sources; not for other modules.
#pragma once
#include <cstdint>
#include <string>

#include "resources/package.h"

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
