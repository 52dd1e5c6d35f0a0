// The carry log: recording, the backward walk that picks the frames to draw, and the
// text forms a child process and a command line use.
#include "core/carry_log.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {
// The log being recorded, or null when recording is off; every note function returns at once while
// it is null.
CarryLog* Recording = nullptr;

void note(CarryOp op, CarryThing thing) {
    // Events go into the newest frame only; before the first carryBeginFrame there is no frame and
    // nothing is kept.
    if (!Recording || Recording->frames.empty()) return;
    std::vector<CarryEvent>& events = Recording->frames.back();
    const CarryEvent e{op, thing};
    // A texture drawn with many times in a row is one read.
    if (!events.empty() && events.back() == e) return;
    events.push_back(e);
}

// Letters for the text form, which parseCarryLog maps back; any kind other than Texture or Screen
// prints as 'f', and any op other than Read or WriteWhole as 'p'.
char kindLetter(CarryKind k) { return k == CarryKind::Texture ? 't' : k == CarryKind::Screen ? 's' : 'f'; }
char opLetter(CarryOp o) { return o == CarryOp::Read ? 'r' : o == CarryOp::WriteWhole ? 'w' : 'p'; }
}  // namespace

void carryRecordInto(CarryLog* log) { Recording = log; }
bool carryRecording() { return Recording != nullptr; }

void carryBeginFrame(int32_t frame) {
    if (!Recording) return;
    if (Recording->frames.empty()) Recording->firstFrame = frame;
    // Frames come in order; a gap (never in a stretch run) leaves empty frames.
    const int32_t index = frame - Recording->firstFrame;
    // A frame at or before the newest one changes nothing. With firstFrame 10 and frames 10 to 12
    // held, carryBeginFrame(15) grows the list to six, leaving 13 and 14 empty.
    if (index < int32_t(Recording->frames.size())) return;
    Recording->frames.resize(size_t(index) + 1);
}

void carryNoteRead(CarryThing thing) { note(CarryOp::Read, thing); }

void carryNoteTexture(uint32_t texture) {
    if (!Recording || texture == 0) return;
    note(CarryOp::Read, {CarryKind::Texture, texture});
}

void carryNoteScreenCopy(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!Recording) return;
    note(CarryOp::Read, {CarryKind::Screen, 0});
    // A copy from the corner that covers every earlier copy makes the texture anew (the
    // rest of it still holds what it was made with); anything else keeps some of before.
    auto [it, fresh] = Recording->copiedSizes.try_emplace(texture, width, height);
    // Example: a first copy of 256 x 256 at (0, 0) is whole; a later 128 x 128 at (0, 0) is
    // partial and the extent stays 256 x 256; a copy at (16, 0) of width 300 is partial and widens
    // the extent to 316.
    bool whole = x == 0 && y == 0 && width >= it->second.first && height >= it->second.second;
    if (!fresh) {
        it->second.first = std::max(it->second.first, x + width);
        it->second.second = std::max(it->second.second, y + height);
    } else if (x != 0 || y != 0) {
        it->second = {x + width, y + height};
        whole = false;
    }
    note(whole ? CarryOp::WriteWhole : CarryOp::WritePartial, {CarryKind::Texture, texture});
}

void carryNoteClear(bool colour, bool depth, bool stencil) {
    // Only clearing colour, depth and stencil together counts as rewriting the screen; a partial
    // clear records nothing.
    if (!Recording || !(colour && depth && stencil)) return;
    note(CarryOp::WriteWhole, {CarryKind::Screen, 0});
}

void carryNoteFlareStep(uint32_t scene, int32_t elapsed) {
    if (!Recording) return;
    note(CarryOp::Read, {CarryKind::Screen, 0});
    // Fading in from nothing takes 25 frames and out from full 100: a step over a
    // longer gap ends at full or nothing whatever came before.
    note(elapsed >= 100 ? CarryOp::WriteWhole : CarryOp::WritePartial, {CarryKind::FlareState, scene});
}

std::vector<FrameRange> framesToDraw(const CarryLog& log, int32_t first, int32_t last, int32_t flareSettle) {
    // Walking backwards, live holds the things whose present contents a frame already chosen still
    // needs.
    std::set<CarryThing> live;
    std::map<uint32_t, int32_t> flareFrames;  // drawn frames before `first` stepping each scene's flares
    std::vector<int32_t> drawn;
    const CarryThing screen{CarryKind::Screen, 0};
    static const std::vector<CarryEvent> None;
    for (int32_t f = last; f >= 0; --f) {
        const int32_t index = f - log.firstFrame;
        const std::vector<CarryEvent>& events =
            index >= 0 && index < int32_t(log.frames.size()) ? log.frames[size_t(index)] : None;
        const bool output = f >= first;
        // A frame before `first` is drawn when the picture it leaves is needed, or when it writes
        // something still live; frames outside the log have no events and can be needed only
        // through the screen.
        bool needed = output || live.count(screen) > 0;
        for (const CarryEvent& e : events)
            if (!needed && e.op != CarryOp::Read && live.count(e.thing)) needed = true;
        if (!needed) continue;
        // Only frames before `first` are listed; output frames are needed but not returned.
        if (!output) drawn.push_back(f);
        // The picture of an output frame is read when the frame ends.
        if (output) live.insert(screen);
        // Events go newest first, so a whole write ends the need before the frame's own earlier
        // reads add theirs; a partial write keeps the thing live, because its older contents
        // survive.
        for (auto e = events.rbegin(); e != events.rend(); ++e) {
            // With flareSettle 3, the third partial flare step of one scene counted in drawn
            // frames before `first` ends the need for that scene's older flare state, and so does
            // each step after it.
            const bool settled = flareSettle > 0 && !output && e->thing.kind == CarryKind::FlareState &&
                                 e->op == CarryOp::WritePartial && ++flareFrames[e->thing.id] >= flareSettle;
            if (e->op == CarryOp::WriteWhole || settled)
                live.erase(e->thing);
            else
                live.insert(e->thing);
        }
        // The walk stops once nothing is live at or before `first`.
        if (live.empty() && f <= first) break;
    }
    std::vector<FrameRange> ranges;
    // drawn is in descending order; reading it backwards merges neighbours, so 9, 8, 7, 4 become 4
    // and 7-9, printed as "4,7-9".
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        if (!ranges.empty() && ranges.back().last + 1 == *it)
            ranges.back().last = *it;
        else
            ranges.push_back({*it, *it});
    }
    return ranges;
}

std::string frameRangesText(const std::vector<FrameRange>& ranges) {
    std::string s;
    for (const FrameRange& r : ranges) {
        if (!s.empty()) s += ',';
        s += std::to_string(r.first);
        if (r.last != r.first) s += '-' + std::to_string(r.last);
    }
    return s;
}

// Empty text gives no ranges and succeeds. A negative start, an end below its start, trailing
// characters, or a start not beyond the previous range's end fails the whole parse, so "1-3,3" and
// "5-" are rejected.
bool parseFrameRanges(const std::string& text, std::vector<FrameRange>& ranges) {
    ranges.clear();
    if (text.empty()) return true;
    std::istringstream in(text);
    std::string word;
    while (std::getline(in, word, ',')) {
        FrameRange r;
        char* end = nullptr;
        const long a = std::strtol(word.c_str(), &end, 10);
        if (end == word.c_str() || a < 0 || a > INT32_MAX) return false;
        long b = a;
        if (*end == '-') {
            const char* start = end + 1;
            b = std::strtol(start, &end, 10);
            if (end == start || b < a || b > INT32_MAX) return false;
        }
        if (*end) return false;
        r.first = int32_t(a);
        r.last = int32_t(b);
        if (!ranges.empty() && r.first <= ranges.back().last) return false;
        ranges.push_back(r);
    }
    return !ranges.empty();
}

int32_t frameRangesCount(const std::vector<FrameRange>& ranges) {
    int32_t n = 0;
    for (const FrameRange& r : ranges) n += r.last - r.first + 1;
    return n;
}

std::string carryLogText(const CarryLog& log) {
    // A header of "carry", the first frame and the frame count, then one line per frame of tokens
    // such as "rt12" (read texture 12) or "ws0"; a frame with no events is a blank line.
    std::string s = "carry " + std::to_string(log.firstFrame) + ' ' + std::to_string(log.frames.size()) + '\n';
    for (const std::vector<CarryEvent>& events : log.frames) {
        for (size_t i = 0; i < events.size(); ++i) {
            if (i) s += ' ';
            s += opLetter(events[i].op);
            s += kindLetter(events[i].thing.kind);
            s += std::to_string(events[i].thing.id);
        }
        s += '\n';
    }
    return s;
}

bool parseCarryLog(const std::string& text, CarryLog& log) {
    log = CarryLog{};
    std::istringstream in(text);
    std::string header;
    long long first = 0, count = 0;
    if (!(in >> header >> first >> count) || header != "carry" || first < 0 || first > INT32_MAX || count < 0 ||
        count > 100000000)
        return false;
    log.firstFrame = int32_t(first);
    std::string line;
    std::getline(in, line);
    for (long long i = 0; i < count; ++i) {
        if (!std::getline(in, line)) return false;
        std::vector<CarryEvent> events;
        std::istringstream words(line);
        std::string w;
        while (words >> w) {
            // A token needs an op letter, a kind letter and an id; strtoul must then consume the
            // whole rest of the token, and the id must fit in 32 bits.
            if (w.size() < 3) return false;
            CarryEvent e;
            switch (w[0]) {
                case 'r': e.op = CarryOp::Read; break;
                case 'w': e.op = CarryOp::WriteWhole; break;
                case 'p': e.op = CarryOp::WritePartial; break;
                default: return false;
            }
            switch (w[1]) {
                case 't': e.thing.kind = CarryKind::Texture; break;
                case 's': e.thing.kind = CarryKind::Screen; break;
                case 'f': e.thing.kind = CarryKind::FlareState; break;
                default: return false;
            }
            char* end = nullptr;
            const unsigned long id = std::strtoul(w.c_str() + 2, &end, 10);
            if (*end || id > UINT32_MAX) return false;
            e.thing.id = uint32_t(id);
            events.push_back(e);
        }
        log.frames.push_back(std::move(events));
    }
    return true;
}
