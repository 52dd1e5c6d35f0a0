// Whole-file reads with reasons instead of exceptions.
#include "platform/disk_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool readDiskFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    error.clear();
    // POSIX calls rather than streams: a folder or an unreadable file must come back
    // as a message, and stream reads report those by throwing.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        error = "it is a folder, not a file";
        return false;
    }
    uint8_t block[65536];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            close(fd);
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), block, block + n);
    }
    close(fd);
    return true;
}
