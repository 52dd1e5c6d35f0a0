// The load's running record: losses noted once per kind, names and lookups by name.
#include "models/load_state.h"

#include <cstdio>

// The post-increment tests the count before adding to it, so only the first loss of a kind stores
// its words; every later one just raises the count.
void noteLoss(LoadState& s, Loss kind, const std::string& what) {
    LossNote& n = s.losses[size_t(kind)];
    if (n.times++ == 0) n.first = what;
}

std::vector<std::string> lossLines(const LoadState& s) {
    std::vector<std::string> lines;
    // Kinds come out in enum order, and a kind never noted gives no line.
    for (size_t k = 0; k < s.losses.size(); ++k) {
        const LossNote& n = s.losses[k];
        if (n.times == 0) continue;
        std::string line = n.first;
        // The chunks around a cut all end with the file: one cut, said once.
        if (n.times > 1 && Loss(k) != Loss::FileCutShort)
            line += " (and " + std::to_string(n.times - 1) + " more like it)";
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string chunkPlace(uint16_t id, uint64_t offset) {
    // A longer text would be cut short by snprintf to fit the 48 bytes, not overrun them.
    char buf[48];
    std::snprintf(buf, sizeof buf, "0x%04X at offset %llu", unsigned(id), static_cast<unsigned long long>(offset));
    return buf;
}

std::string counted(size_t n, const char* one, const char* many) {
    // Only exactly 1 takes the singular: 0 gives "0 faces".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string quotedName(const std::string& name) { return "\"" + name + "\""; }

std::string readName(ByteReader& r) {
    std::string name = r.zeroTerminated();
    if (name.size() > MaxRecordName) name.resize(MaxRecordName);
    return name;
}

void nameRecord(NameIndex& index, int32_t i, const std::string& name) { index.records[name].insert(i); }

void renameRecord(NameIndex& index, int32_t i, const std::string& from, const std::string& name) {
    const auto it = index.records.find(from);
    if (it != index.records.end()) {
        it->second.erase(i);
        // Dropping a name's set once it is empty keeps every stored set non-empty, which
        // firstNamed relies on when it reads begin().
        if (it->second.empty()) index.records.erase(it);
    }
    nameRecord(index, i, name);
}

namespace {

int32_t firstNamed(const NameIndex& index, const std::string& name) {
    const auto it = index.records.find(name);
    // The set is ordered, so begin() is the lowest index with this name: records 4 and 2 called
    // "box" give 2.
    return it == index.records.end() ? -1 : *it->second.begin();
}

}  // namespace

int32_t findObject(const LoadState& s, const std::string& name) { return firstNamed(s.objectNames, name); }
int32_t findCamera(const LoadState& s, const std::string& name) { return firstNamed(s.cameraNames, name); }
int32_t findLight(const LoadState& s, const std::string& name) { return firstNamed(s.lightNames, name); }
