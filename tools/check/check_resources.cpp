// gltolv-tool check: finding the files a production names, and judging texture
// programs and packed pictures the way the generator and the decoder read them.
#include <cstring>
#include <map>

#include "resources/package.h"
#include "textures/gen.h"
#include "textures/gen_table.h"
#include "textures/image.h"
#include "tools/check/check.h"

namespace check {

namespace {

// Resources are looked up once per name; names compare as the packages compare them.
std::map<std::string, Resource> g_resources;

// Letters are upper-cased (ASCII only) and '/' becomes '\\'. This way "tex/a.tex" and "TEX\\A.TEX"
// share one cache entry and are read once.
std::string resourceKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    }
    return key;
}

// Larger members cannot be meant for the player, whose load buffer offsets are 32-bit.
constexpr int64_t LargestResource = int64_t(1) << 30;

// The member is opened, sized, read whole and closed through the package layer. found is false
// only for NotFound; any other open failure counts as found, with a problem text. A short read
// keeps the bytes that arrived and records a problem.
Resource readResource(const std::string& name) {
    Resource r;
    PackageFile file;
    assignPackageFile(file, name);
    openPackageFile(file, 1);
    PackageStatus status = packageStatus();
    if (status != PackageStatus::Ok) {
        // NotFound leaves problem empty, so namedFile reports the file as missing rather than as
        // unopenable.
        if (status != PackageStatus::NotFound)
            r.problem = "cannot be opened (status " + std::to_string(statusNumber(status)) + ")";
        r.found = status != PackageStatus::NotFound;
        return r;
    }
    r.found = true;
    r.onDisk = file.state == PackageFileState::Disk;
    int64_t size = packageFileSize(file);
    // LargestResource is 2^30 bytes. A negative size reported by the package layer is refused here
    // as well, before resize could be handed a huge count.
    if (size < 0 || size > LargestResource) {
        r.problem = "has an unusable size (" + std::to_string(size) + " bytes)";
        // The file is closed on this early return too, so every path that opened it also closes
        // it.
        closePackageFile(file);
        return r;
    }
    r.bytes.resize(size_t(size));
    // The read call is skipped for an empty member: size 0 gives got 0 and an empty byte vector,
    // which passes the check below.
    int64_t got = size > 0 ? readPackageFile(file, r.bytes.data(), size) : 0;
    status = packageStatus();
    if (got != size || status != PackageStatus::Ok) {
        r.problem = "cannot be read whole: " + std::to_string(got) + " of " + std::to_string(size) +
                    " bytes (status " + std::to_string(statusNumber(status)) + ")";
        // Trims the buffer to the bytes actually read; a negative got leaves it empty.
        r.bytes.resize(size_t(got < 0 ? 0 : got));
    }
    closePackageFile(file);
    return r;
}

// Parameters that name a buffer: dst, src and map, and the two sources a and b of the
// combiners, which come first (a "b" further on is a blue value).
bool isBufferParam(const char* name, int index) {
    if (!name) return false;
    if (!std::strcmp(name, "dst") || !std::strcmp(name, "src") || !std::strcmp(name, "map")) return true;
    return index < 2 && (!std::strcmp(name, "a") || !std::strcmp(name, "b"));
}

}  // namespace

// Results are cached under resourceKey, so each name is read at most once. The returned reference
// stays valid because std::map never moves its elements on later inserts.
const Resource& findResource(const std::string& name) {
    std::string key = resourceKey(name);
    auto it = g_resources.find(key);
    if (it == g_resources.end()) it = g_resources.emplace(key, readResource(name)).first;
    return it->second;
}

// A missing or faulty resource becomes an error on the given definition line and a null return.
// Since the cache keeps the problem text, every line that names the same file reports it again.
const Resource* namedFile(CheckReport& report, int line, const std::string& what, const std::string& name) {
    const Resource& r = findResource(name);
    if (!r.found) {
        report.add(Severity::Error, DefinitionName, line,
                   what + " " + quoted(name) + " is not in " + PackageName +
                       " or on disk; the player reads it as an empty file");
        return nullptr;
    }
    if (!r.problem.empty()) {
        report.add(Severity::Error, DefinitionName, line, what + " " + quoted(name) + " " + r.problem);
        return nullptr;
    }
    return &r;
}

void checkTexProgram(CheckReport& report, int line, const std::string& name, const Resource& file) {
    const std::string label = "texture program " + quoted(name);
    // A file that is too short or too long still goes on to decoding; texProgramFromBytes receives
    // the bytes exactly as read.
    if (file.bytes.size() < TexFileBytes) {
        report.add(Severity::Error, DefinitionName, line,
                   label + " has " + std::to_string(file.bytes.size()) + " bytes, not " +
                       std::to_string(TexFileBytes) + "; the missing bytes read as 0");
    } else if (file.bytes.size() > TexFileBytes) {
        report.add(Severity::Warning, DefinitionName, line,
                   label + " has " + std::to_string(file.bytes.size()) + " bytes, not " +
                       std::to_string(TexFileBytes) + "; the bytes after them are ignored");
    }
    TexProgramData program = texProgramFromBytes(file.bytes);
    bool writesPicture = false;
    for (int k = 0; k < TexListCount; ++k) {
        const TexOpList& list = program.lists[k];
        const std::string at = label + ", list " + std::to_string(k);
        if (list.count < 0 || list.count > TexMaxOps) {
            report.add(Severity::Warning, DefinitionName, line,
                       at + ": operation count " + std::to_string(list.count) + " is outside 0-" +
                           std::to_string(TexMaxOps) + "; the generator runs " +
                           (list.count < 0 ? "none" : "the first " + std::to_string(TexMaxOps)));
        }
        // The count is clamped to 0..TexMaxOps, matching what the warning above says the generator
        // runs.
        int count = list.count < 0 ? 0 : list.count > TexMaxOps ? TexMaxOps : list.count;
        for (int i = 0; i < count; ++i) {
            const std::string op = at + ", operation " + std::to_string(i);
            const TexOpInfo* info = texOpByCode(list.opcode[i]);
            // An unknown opcode has no parameter table, so its parameters go unchecked.
            if (!info) {
                report.add(Severity::Warning, DefinitionName, line,
                           op + ": opcode " + std::to_string(list.opcode[i]) + " does nothing");
                continue;
            }
            for (int j = 0; j < TexParamCount; ++j) {
                // Only parameters that name a buffer are range-checked. Passing j lets
                // isBufferParam treat "b" as a buffer only in the first two positions.
                if (!isBufferParam(info->params[j].name, j)) continue;
                int32_t buffer = texParamInt(list.params[i][j]);
                if (buffer < 0 || buffer >= GenBufferCount) {
                    report.add(Severity::Warning, DefinitionName, line,
                               op + " (" + info->name + "): " + info->params[j].name + " " + std::to_string(buffer) +
                                   " is not a buffer (0-5); the operation does nothing");
                } else if (!std::strcmp(info->params[j].name, "dst") && buffer == GenResultBuffer) {
                    writesPicture = true;
                }
            }
        }
    }
    if (!writesPicture)
        report.add(Severity::Warning, DefinitionName, line,
                   label + ": no operation writes buffer 4, the picture; the texture stays black");
}

bool checkPicture(CheckReport& report, int line, const std::string& name, const Resource& file, int& width,
                  int& height, int& bits) {
    const std::string label = "packed picture " + quoted(name);
    ImageHeader header;
    // The only parse failure this reports is a file shorter than the header.
    if (!imageParseHeader(file.bytes, header)) {
        report.add(Severity::Error, DefinitionName, line,
                   label + " has " + std::to_string(file.bytes.size()) + " bytes, fewer than a " +
                       std::to_string(ImageHeaderSize) + "-byte header");
        return false;
    }
    // The decoder runs only after the header passes imageCheckHeader. A successful decode clears
    // the message, and a failed decode that gives no reason gets a generic one.
    std::string bad = imageCheckHeader(header);
    if (bad.empty()) {
        // The decoder is the judge of the streams; decoding a production's pictures is quick.
        std::vector<uint8_t> pixels;
        ImageHeader decoded;
        if (imageDecode(file.bytes, decoded, pixels, true, bad)) bad.clear();
        else if (bad.empty()) bad = "cannot be decoded";
    }
    if (!bad.empty()) {
        report.add(Severity::Error, DefinitionName, line, label + ": " + bad + "; the player cannot decode it");
        return false;
    }
    // Width, height and bits come from the header parsed above, and they are written only on
    // success; on failure the caller's outputs are left untouched.
    width = header.width;
    height = header.height;
    bits = header.bitsPerPixel;
    return true;
}

}  // namespace check
