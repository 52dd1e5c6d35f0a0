// gltolv-tool pack, ls and cat: build, list and read data packages.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/disk_file.h"
#include "resources/package.h"
#include "resources/package_writer.h"
#include "tools/commands.h"
#include "tools/common/file_io.h"

namespace fs = std::filesystem;

namespace {

// Only the whole text as an unsigned decimal is accepted. "4096" passes, while "12k" fails because
// ptr stops short of last, and a value beyond uint64_t fails through result_out_of_range.
bool parseCount(const std::string& text, uint64_t& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    auto r = std::from_chars(first, last, value, 10);
    return !text.empty() && r.ec == std::errc() && r.ptr == last;
}

// Both the status number and its text go to standard error.
void printStatus(PackageStatus status) {
    std::fprintf(stderr, "status %d: %s\n", statusNumber(status), packageStatusText(status));
}

int packCommand(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    uint64_t every = DefaultRestartEvery;
    bool store = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--store") {
            store = true;
        } else if (args[i] == "--restart-every") {
            // The index bound is checked before args[i + 1] is read. The UINT32_MAX limit keeps
            // the later uint32_t cast exact, and ++i then skips the value that was consumed.
            if (i + 1 >= args.size() || !parseCount(args[i + 1], every) || every > UINT32_MAX) {
                std::fprintf(stderr, "gltolv-tool pack: --restart-every needs a byte count\n");
                return 2;
            }
            ++i;
        } else {
            // Flags may appear anywhere; exactly two other words, OUT and ROOT, must remain.
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: gltolv-tool pack OUT ROOT [--restart-every BYTES] [--store]\n");
        return 2;
    }
    const fs::path out = positional[0];
    const fs::path root = positional[1];
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        std::fprintf(stderr, "gltolv-tool pack: %s is not a folder\n", root.c_str());
        return 1;
    }
    // Names relative to ROOT with "/" separators, sorted so the output is deterministic.
    std::vector<std::pair<std::string, fs::path>> files;
    // A failure in the constructor or in increment stops the loop, and ec is reported after it.
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // An output file that already lies inside ROOT is skipped so the package never contains
        // itself. exists is checked first because equivalent fails when the output file is absent.
        if (fs::exists(out) && fs::equivalent(it->path(), out, ec)) continue;
        files.push_back({it->path().lexically_relative(root).generic_string(), it->path()});
    }
    if (ec) {
        std::fprintf(stderr, "gltolv-tool pack: cannot list %s: %s\n", root.c_str(), ec.message().c_str());
        return 1;
    }
    // Pairs compare by name first, so members are added in name order.
    std::sort(files.begin(), files.end());
    PackageWriter writer;
    bool ok = beginPackage(writer, out.string());
    for (size_t i = 0; ok && i < files.size(); ++i) {
        std::vector<uint8_t> bytes;
        std::string why;
        if (!readDiskFile(files[i].second.string(), bytes, why)) {
            // A read failure is stored in writer.error so that the single report below covers it
            // along with writer failures.
            writer.error = "cannot read " + files[i].second.string() + ": " + why;
            ok = false;
            break;
        }
        ok = addPackageMember(writer, files[i].first, bytes.data(), bytes.size(), uint32_t(every), store);
    }
    // finishPackage runs only if every member was added.
    ok = ok && finishPackage(writer);
    if (!ok) {
        // On failure, the output is closed if it is still open and the partial file is removed.
        // Errors from the removal are not reported.
        if (writer.out) std::fclose(writer.out);
        fs::remove(out, ec);
        std::fprintf(stderr, "gltolv-tool pack: %s\n", writer.error.c_str());
        return 1;
    }
    // Notes are printed only when the package was written successfully.
    for (const auto& note : writer.notes) std::fprintf(stderr, "gltolv-tool pack: %s\n", note.c_str());
    // Read the result back as the player will, so a package it cannot use is noticed now.
    DataPackage* package = OpenPackage(out.c_str());
    size_t written = writer.indexedPoints, found = 0;
    if (package)
        for (const auto& e : package->entries) found += e.restartPoints.size();
    // The package must reopen and list as many entries as were written.
    bool readable = package && package->entries.size() == writer.members.size();
    // The package opened for the check is released again before returning.
    closePackages();
    if (!readable) {
        std::fprintf(stderr, "gltolv-tool pack: %s does not read back\n", out.c_str());
        return 1;
    }
    // Fewer restart points than were indexed only produces a warning; the exit status stays 0.
    if (found < written && written > 0)
        std::fprintf(stderr, "gltolv-tool pack: only %zu of %zu restart points read back\n", found, written);
    return 0;
}

int lsCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: gltolv-tool ls PACKAGE\n");
        return 2;
    }
    DataPackage* package = OpenPackage(args[0].c_str());
    if (!package) {
        printStatus(packageStatus());
        return 1;
    }
    // What could be read is listed either way; a package without a restart index
    // still plays (slower seeks), anything else means the player cannot trust it.
    const PackageStatus status = packageStatus();
    if (status != PackageStatus::Ok) printStatus(status);
    for (const auto& e : package->entries)
        std::printf("%s\t%d\t%u\t%u\t%zu\n", e.name.c_str(), int(e.method), unsigned(e.compressedSize),
                    unsigned(e.size), e.restartPoints.size());
    return status == PackageStatus::Ok || status == PackageStatus::NoIndex ? 0 : 1;
}

int catCommand(const std::vector<std::string>& args) {
    std::vector<std::string> packages;
    std::vector<std::string> positional;
    uint64_t offset = 0, count = 0;
    bool hasOffset = false, hasCount = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Checking for a missing value here keeps the later args[++i] inside the vector.
        bool takesValue = a == "-p" || a == "--offset" || a == "--count";
        if (takesValue && i + 1 >= args.size()) {
            std::fprintf(stderr, "gltolv-tool cat: %s needs a value\n", a.c_str());
            return 2;
        }
        if (a == "-p") {
            packages.push_back(args[++i]);
        } else if (a == "--offset" || a == "--count") {
            // v refers to whichever of offset or count this flag names.
            uint64_t& v = a == "--offset" ? offset : count;
            (a == "--offset" ? hasOffset : hasCount) = true;
            if (!parseCount(args[++i], v)) {
                std::fprintf(stderr, "gltolv-tool cat: %s needs a byte count\n", a.c_str());
                return 2;
            }
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 1) {
        std::fprintf(stderr, "usage: gltolv-tool cat [-p PACKAGE]... NAME [--offset N] [--count N]\n");
        return 2;
    }
    // Packages open in the order given, and the first one that fails ends the command with status
    // 1.
    for (const auto& p : packages) {
        if (!OpenPackage(p.c_str())) {
            printStatus(packageStatus());
            return 1;
        }
    }
    PackageFile file;
    assignPackageFile(file, positional[0]);
    openPackageFile(file, 1);
    // The open is judged only through packageStatus.
    if (packageStatus() != PackageStatus::Ok) {
        printStatus(packageStatus());
        return 1;
    }
    int64_t size = packageFileSize(file);
    if (hasOffset) {
        // The offset is clamped to INT64_MAX before it becomes the signed seek argument.
        seekPackageFile(file, int64_t(std::min<uint64_t>(offset, INT64_MAX)));
        if (packageStatus() != PackageStatus::Ok) {
            printStatus(packageStatus());
            return 1;
        }
    }
    uint64_t position = uint64_t(packageFilePosition(file));
    // left is zero when the position lies at or beyond the size. For example, size 100 and offset
    // 150 give 0.
    uint64_t left = uint64_t(size) > position ? uint64_t(size) - position : 0;
    uint64_t wanted = hasCount ? count : left;
    // One read per large block: each read of a deflated member decodes from a restart
    // point, so small pieces would decode the same data again and again.
    constexpr uint64_t Block = 256u << 20;
    // The first allocation is the smallest of wanted, left and Block, so a 10-byte member gets a
    // 10-byte buffer rather than 256 MiB. The loop grows the buffer when count exceeds what is
    // left.
    std::vector<uint8_t> buffer(size_t(std::min({wanted, left, Block})));
    while (wanted > 0) {
        int64_t ask = int64_t(std::min<uint64_t>(wanted, Block));
        if (uint64_t(ask) > buffer.size()) buffer.resize(size_t(ask));
        int64_t got = readPackageFile(file, buffer.data(), ask);
        if (packageStatus() != PackageStatus::Ok) {
            printStatus(packageStatus());
            return 1;
        }
        if (got > 0) std::fwrite(buffer.data(), 1, size_t(got), stdout);
        if (got < ask) break;  // the end of the file
        wanted -= uint64_t(got);
    }
    closePackageFile(file);
    if (packageStatus() != PackageStatus::Ok) {
        printStatus(packageStatus());
        return 1;
    }
    // The flush result sets the exit status, so a failed write to standard output returns 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

const ToolCommand PackCommand = {"pack", "pack OUT ROOT [--restart-every BYTES] [--store]", &packCommand};
const ToolCommand LsCommand = {"ls", "ls PACKAGE", &lsCommand};
const ToolCommand CatCommand = {"cat", "cat [-p PACKAGE]... NAME [--offset N] [--count N]", &catCommand};
