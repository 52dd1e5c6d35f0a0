// Expands the arrangement into timed notes: rows, cells, chained patterns, lanes, steps.
#include <algorithm>
#include <cmath>

#include "tools/synth/synth_dsp.h"
#include "tools/synth/synth_render.h"

namespace {

// Far more notes than any song needs, few enough to keep memory bounded on bad input.
constexpr size_t MaxNotes = 2000000;

// placePattern makes a fresh one for each lane of each pattern, so holds and slides never carry
// across patterns. open is an index into events rather than a pointer because push_back may move
// the vector's elements.
struct LaneState {
    int open = -1;          // index of the note still held, -1 none
    double lastPitch = -1;  // pitch of the lane's previous note in this pattern
};

// Plays one pattern from sample barStart (bar number bar); notes end by rowEnd at the latest.
bool placePattern(const Song& song, const PatternUse& use, int channel, int bar, int64_t rowEnd,
                  std::vector<NoteEvent>& events, std::string& error) {
    const Pattern& p = song.patterns[size_t(use.pattern)];
    const double barLen = samplesPerBar(song);
    // A pattern ends at the start of the bar after its own last bar or at the row's end, whichever
    // comes first; every gate is cut there.
    const int64_t patternEnd = std::min(rowEnd, barStartSample(song, bar + p.bars));
    for (const Lane& lane : p.lanes) {
        // The lane's own instrument wins, then the one given for this use, then the pattern's.
        const int instIndex =
            lane.instrument >= 0 ? lane.instrument : (use.instrument >= 0 ? use.instrument : p.instrument);
        const Instrument& inst = song.instruments[size_t(instIndex)];
        const bool pitched = instrumentIsPitched(inst);
        LaneState ls;
        auto close = [&](int64_t at) {
            if (ls.open >= 0) events[size_t(ls.open)].gateEnd = std::min(at, patternEnd);
            ls.open = -1;
        };
        for (size_t s = 0; s < lane.steps.size(); ++s) {
            const Step& step = lane.steps[s];
            // Bars are numbered from 1, and step s lands in bar (bar - 1 + s / stepsPerBar) at its
            // fraction of that bar. With 16 steps per bar, 88200 samples per bar and bar 1, step
            // 20 lands at 88200 + 4 × 5512.5 = 110250.
            const double barIndex = double(bar - 1) + double(s / size_t(p.stepsPerBar));
            const double within = double(s % size_t(p.stepsPerBar)) * barLen / p.stepsPerBar;
            const int64_t at = int64_t(std::llround(barIndex * barLen + within));
            // Steps past the pattern's end are dropped, whether the lanes run longer than the
            // pattern's bars or the row cuts it short.
            if (at >= patternEnd) break;
            if (step.kind == StepKind::Hold) continue;
            if (step.kind == StepKind::Rest) {
                close(at);
                continue;
            }
            double pitch = -1;
            if (pitched) {
                // Synth notes take the step's note, or the instrument's trigger note for other
                // sounding steps, shifted by the use's transpose and the instrument's octave.
                // Drums keep the raw note number, or -1, with no transpose.
                const int base = step.kind == StepKind::Note ? step.note : inst.triggerNote;
                pitch = base + use.transpose + 12.0 * inst.octave;
            } else if (step.kind == StepKind::Note) {
                pitch = step.note;
            }
            // A slide on a held synth note adds a glide point at its offset from the note's start
            // instead of a new attack.
            if (step.slide && pitched && ls.open >= 0) {
                // Legato: the held note glides on without a new attack.
                NoteEvent& held = events[size_t(ls.open)];
                held.slides.push_back({at - held.start, pitch});
                ls.lastPitch = pitch;
                continue;
            }
            close(at);
            if (events.size() >= MaxNotes) {
                error = "the arrangement expands to more than " + std::to_string(MaxNotes) + " notes";
                return false;
            }
            NoteEvent ev;
            ev.start = at;
            ev.gateEnd = patternEnd;
            ev.instrument = instIndex;
            ev.channel = channel;
            ev.velocity = step.velocity;
            ev.pitch = pitch;
            // A slide with nothing held still starts a new note, gliding in from the lane's
            // previous pitch if it had one.
            if (step.slide && pitched && ls.lastPitch >= 0) ev.slideFrom = ls.lastPitch;
            ls.lastPitch = pitch;
            ls.open = int(events.size());
            events.push_back(std::move(ev));
        }
        // Notes still held at the end keep their gate at patternEnd.
        close(patternEnd);
    }
    return true;
}

}  // namespace

bool expandSong(const Song& song, std::vector<NoteEvent>& events, std::string& error) {
    events.clear();
    for (const ArrangeRow& row : song.rows) {
        const int64_t rowEnd = barStartSample(song, row.lastBar + 1);
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const auto& uses = row.cells[c];
            if (uses.empty()) continue;
            size_t k = 0;
            // A cell's pattern uses repeat in turn until the row's bars are filled. With A of 2
            // bars and B of 1 bar over bars 1 to 7, A plays at 1, 4 and 7 (cut to one bar by
            // rowEnd) and B at 3 and 6.
            for (int bar = row.firstBar; bar <= row.lastBar; ++k) {
                const PatternUse& use = uses[k % uses.size()];
                if (!placePattern(song, use, int(c), bar, rowEnd, events, error)) return false;
                bar += song.patterns[size_t(use.pattern)].bars;
            }
        }
    }
    // stable_sort keeps notes with equal starts in the order they were generated. The seeds, taken
    // from each note's sorted position, therefore come out the same on every render.
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; });
    for (size_t i = 0; i < events.size(); ++i) events[i].seed = mixSeed(song.seed, uint32_t(i));
    return true;
}
