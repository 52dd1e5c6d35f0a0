// Findings of gltolv-tool check: collecting, ordering and printing them.
#include <algorithm>
#include <cstdio>

#include "tools/check/check.h"

namespace check {

namespace {

// Package findings first, then the definition file, then the timeline, then the rest.
int rankOf(const std::string& file) {
    if (file == PackageName) return 0;
    if (file == DefinitionName) return 1;
    if (file == TimelineName) return 2;
    return 3;
}

}  // namespace

void CheckReport::add(Severity s, const std::string& file, int line, const std::string& text) {
    Finding f;
    f.severity = s;
    f.file = file;
    f.line = line;
    f.text = text;
    f.rank = rankOf(file);
    f.sequence = int(findings.size());
    findings.push_back(std::move(f));
}

void CheckReport::addAt(Severity s, const std::string& file, const std::string& place, const std::string& text) {
    add(s, file, 0, text);
    findings.back().place = place;
}

int CheckReport::count(Severity s) const {
    return int(std::count_if(findings.begin(), findings.end(), [s](const Finding& f) { return f.severity == s; }));
}

std::string formatFindings(const CheckReport& report) {
    std::vector<const Finding*> order;
    for (const auto& f : report.findings) order.push_back(&f);
    // Timeline findings keep their discovery order (track by track); the others
    // follow the file's lines.
    std::stable_sort(order.begin(), order.end(), [](const Finding* a, const Finding* b) {
        if (a->rank != b->rank) return a->rank < b->rank;
        if (a->line != b->line) return a->line < b->line;
        return a->sequence < b->sequence;
    });
    std::string out;
    for (const Finding* f : order) {
        out += f->severity == Severity::Error ? "error: " : "warning: ";
        // Texts quote data; whatever they hold, a finding stays on one line.
        if (!f->place.empty()) out += f->file + ": " + printable(f->place);
        else out += linePlace(f->file, f->line);
        out += ": " + printable(f->text) + "\n";
    }
    return out;
}

}  // namespace check
