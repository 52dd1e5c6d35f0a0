// Reads the song text into a Song: statements, blocks, step grids, then name resolution.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/synth/synth_song.h"

namespace {

// Highest bar number accepted by parseBars. Rows and automations both read their bars through it,
// so no bar in the song can go past 2000.
constexpr int MaxBars = 2000;
// finish compares the whole length, `bars * barSeconds + tail`, against this limit.
constexpr double MaxSongSeconds = 600;
// finish turns the delay time, which is counted in song steps, into seconds as `delayTime *
// barSeconds / stepsPerBar`. At 120 bpm with 4 beats (2 s a bar) and 16 steps, a time of 32 gives
// 4 s and passes, while 64 gives 8 s and is rejected.
constexpr double MaxDelaySeconds = 4;

// One source line as produced by splitLine. The words are views into the text given to parseSong,
// so that text must outlive every TextLine built from it.
struct TextLine {
    int number = 0;
    bool indented = false;
    // Each word is a run of characters other than space, tab or '\r'. A line with no words is
    // skipped by parseSong.
    std::vector<std::string_view> words;
    // Runs from the start of the second word to the end of the last word. Spacing between words is
    // kept, but trailing blanks and the comment are not: "title  My  Song  # x" gives "My  Song".
    std::string_view rest;  // text after the first word, without the comment
};

// A pattern or chain name as written, resolved once the whole text is read.
struct PendingUse {
    // May name either a pattern or a chain. resolveUse tries the patterns first.
    std::string name;
    // Semitones from "+N" or "-N", from -48 to 48. For a chain, this is added to each part's own
    // transposition.
    int transpose = 0;
    std::string instrument;  // after '@', empty if none
};

// A lane's instrument name, held until finish resolves it. Entries sit at the same index as the
// lanes in the matching Pattern.
struct PendingLane {
    std::string instrument;  // empty: the pattern's
    // Kept so that resolution errors point at the lane's own line.
    int line = 0;
};

// Names from one pattern block. This entry sits at the same index as its Pattern in song.patterns.
struct PendingPattern {
    // Instrument named on the header, empty if none. Each lane needs either this or its own
    // instrument.
    std::string instrument;
    std::vector<PendingLane> lanes;
};

// Chains never reach the Song. finish expands every use of a chain into its parts, in place in the
// row cell that names it.
struct PendingChain {
    std::string name;
    std::vector<PendingUse> parts;
    int line = 0;
};

// One entry per channel, in the order the arrange line names them. Each cell holds zero or one
// use, and after resolution a single chain use can become several PatternUse.
struct PendingRow {
    std::vector<std::vector<PendingUse>> cells;  // empty cell: "-"
};

// Which block an indented line continues. Every top-level line resets this to None, and only the
// instrument, pattern and arrange headers set it again.
enum class Block { None, Instrument, Pattern, Arrange };

// Everything that is written by name, such as instruments in lanes, patterns in rows, and
// automation targets, waits here until finish. A name may be used above the line that defines it.
struct ParseState {
    // song and error refer to parseSong's own outputs, so each step writes straight into them.
    ParseState(Song& s, std::string& e) : song(s), error(e) {}
    Song& song;
    std::string& error;
    Block block = Block::None;
    // Zero while no arrange block has been seen. Once set, it rejects a second block and gives the
    // line for later errors.
    int arrangeLine = 0;
    bool tempoSeen = false;
    std::vector<PendingPattern> patterns;  // parallel to song.patterns
    std::vector<PendingChain> chains;
    std::vector<PendingRow> rows;                // parallel to song.rows
    // Channel names, or "master". These are resolved in finish because a top-level automate line
    // may come before the arrange block.
    std::vector<std::string> automationTargets;  // parallel to song.automations
    int delayLine = 0;                           // the last delay line, for its length check
    // Holds the number of rows that existed when the section line was read, which is the index of
    // the row that will follow it. If no row follows, the value equals rows.size(), and finish
    // rejects that.
    std::vector<int> sectionRowIndex;            // first row after each section line
};

// Always returns false so callers can write `return fail(...)`. Parsing stops at the first
// failure, so error holds just one message.
bool fail(ParseState& st, int line, const std::string& message) {
    st.error = "line " + std::to_string(line) + ": " + message;
    return false;
}

std::string quote(std::string_view w) { return "'" + std::string(w) + "'"; }

// '\r' counts as space so lines with CRLF endings parse the same way. '\n' never reaches here
// because parseSong splits on it.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits one line into words; a word starting with '#' begins a comment.
TextLine splitLine(std::string_view text, int number) {
    TextLine line;
    line.number = number;
    // Indentation is decided by the first character alone.
    line.indented = !text.empty() && (text[0] == ' ' || text[0] == '\t');
    size_t i = 0;
    size_t restStart = std::string_view::npos, restEnd = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        // '#' starts a comment only at the start of a word, so a word such as "C#3" keeps its '#'.
        if (i >= text.size() || text[i] == '#') break;
        size_t start = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        line.words.push_back(text.substr(start, i - start));
        // The second word is where rest begins.
        if (line.words.size() == 2) restStart = start;
        // Moved on after every word, so rest stops at the last word and not at trailing blanks or
        // a comment.
        restEnd = i;
    }
    if (restStart != std::string_view::npos) line.rest = text.substr(restStart, restEnd - restStart);
    return line;
}

bool parseNumber(std::string_view w, double& v) {
    // from_chars does not take a leading '+', so it is skipped here first. The whole word must be
    // read, and isfinite turns away "inf" and "nan".
    const char* first = w.data();
    const char* last = w.data() + w.size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, v);
    return ec == std::errc() && ptr == last && std::isfinite(v);
}

bool parseInt(std::string_view w, long long& v) {
    const char* first = w.data();
    const char* last = w.data() + w.size();
    // Same as parseNumber, but for whole numbers. A value too large for long long makes from_chars
    // report an error, so it fails.
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, v);
    return ec == std::errc() && ptr == last;
}

// index counts the keyword as word 0. Both min and max are themselves accepted.
bool numberArg(ParseState& st, const TextLine& l, size_t index, double min, double max, double& v) {
    if (index >= l.words.size()) return fail(st, l.number, quote(l.words[0]) + " needs a value");
    if (!parseNumber(l.words[index], v)) {
        return fail(st, l.number, quote(l.words[0]) + " needs a number, not " + quote(l.words[index]));
    }
    if (v < min || v > max) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s must be from %g to %g", quote(l.words[0]).c_str(), min, max);
        return fail(st, l.number, buf);
    }
    return true;
}

bool intArg(ParseState& st, const TextLine& l, size_t index, long long min, long long max, long long& v) {
    if (index >= l.words.size()) return fail(st, l.number, quote(l.words[0]) + " needs a value");
    if (!parseInt(l.words[index], v)) {
        return fail(st, l.number, quote(l.words[0]) + " needs a whole number, not " + quote(l.words[index]));
    }
    if (v < min || v > max) {
        return fail(st, l.number,
                    quote(l.words[0]) + " must be from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return true;
}

// expected is the total number of words allowed, keyword included. The first extra word is quoted
// in the error.
bool noExtraWords(ParseState& st, const TextLine& l, size_t expected) {
    if (l.words.size() > expected) return fail(st, l.number, "unexpected " + quote(l.words[expected]));
    return true;
}

// A note name, also with a small letter (a4): such words cannot be names, so a
// mistyped note is reported as one.
bool readsAsNote(std::string_view w) {
    int midi = 0;
    std::string upper(w);
    // Only the first character is raised to capital, so "a4" is tried as "A4" and "bb2" as "Bb2".
    if (!upper.empty()) upper[0] = char(std::toupper(static_cast<unsigned char>(upper[0])));
    return parseNoteName(upper, midi);
}

// Names of instruments, patterns, chains and channels: letters, digits and '_', not
// starting with a digit, and not readable as a grid step.
bool checkName(ParseState& st, int line, std::string_view name, const char* what) {
    // Empty names and names starting with a digit fail here. The loop below then rejects any other
    // character.
    bool ok = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) ok = false;
    }
    if (!ok) {
        return fail(st, line,
                    std::string(what) + " name " + quote(name) +
                        " must be letters, digits and '_', starting with a letter or '_'");
    }
    // Rejecting step and note spellings is what lets parseLane read a lane's first word as an
    // instrument whenever it is not a step.
    if (name == "x" || name == "X" || name == "o" || readsAsNote(name)) {
        return fail(st, line,
                    std::string(what) + " name " + quote(name) + " reads as a grid step or a note; choose another");
    }
    return true;
}

bool parseTempo(ParseState& st, const TextLine& l) {
    // Accepts "N" or "N/D". The fraction is stored as written so bar lengths can be worked out
    // from num and den; 900/7 is about 128.57 bpm.
    if (l.words.size() < 2) return fail(st, l.number, "'tempo' needs beats per minute, such as 128 or 900/7");
    if (!noExtraWords(st, l, 2)) return false;
    std::string_view w = l.words[1];
    double num = 0, den = 1;
    size_t slash = w.find('/');
    bool ok = slash == std::string_view::npos
                  ? parseNumber(w, num)
                  : parseNumber(w.substr(0, slash), num) && parseNumber(w.substr(slash + 1), den);
    // A zero or negative denominator fails here. A negative numerator gives a negative bpm and
    // fails the range check below.
    if (!ok || den <= 0)
        return fail(st, l.number, "'tempo' needs beats per minute, such as 128 or 900/7, not " + quote(w));
    double bpm = num / den;
    if (!(bpm >= 20 && bpm <= 400)) return fail(st, l.number, "'tempo' must be from 20 to 400 beats per minute");
    st.song.tempoNum = num;
    st.song.tempoDen = den;
    st.tempoSeen = true;
    return true;
}

// delay and reverb: "KEYWORD key value key value ...".
bool parseEffect(ParseState& st, const TextLine& l) {
    // field points into the Song, so one loop can fill either table. min and max are inclusive.
    struct Key {
        const char* name;
        double* field;
        double min, max;
    };
    Song& s = st.song;
    // parseTopLevel only sends "delay" or "reverb" here.
    const bool delay = l.words[0] == "delay";
    // Recorded even for a line that fails later, so finish can name the delay line when the echo
    // is too long in seconds.
    if (delay) st.delayLine = l.number;
    const Key delayKeys[] = {
        {"time", &s.delayTime, 0.25, 64}, {"feedback", &s.delayFeedback, 0, 0.95}, {"level", &s.delayLevel, 0, 2}};
    const Key reverbKeys[] = {
        {"size", &s.reverbSize, 0, 1}, {"damp", &s.reverbDamp, 0, 1}, {"level", &s.reverbLevel, 0, 2}};
    const Key* keys = delay ? delayKeys : reverbKeys;
    // Words come in key and value pairs. A key given twice keeps the later value, because each
    // pair is stored as soon as it passes.
    for (size_t i = 1; i < l.words.size(); i += 2) {
        const Key* key = nullptr;
        // Both tables have exactly three entries.
        for (int k = 0; k < 3; ++k) {
            if (l.words[i] == keys[k].name) key = &keys[k];
        }
        if (!key) {
            return fail(st, l.number,
                        quote(l.words[0]) + " has no setting " + quote(l.words[i]) +
                            (delay ? " (time, feedback, level)" : " (size, damp, level)"));
        }
        double v = 0;
        if (i + 1 >= l.words.size()) return fail(st, l.number, quote(l.words[i]) + " needs a value");
        if (!parseNumber(l.words[i + 1], v))
            return fail(st, l.number, quote(l.words[i]) + " needs a number, not " + quote(l.words[i + 1]));
        if (v < key->min || v > key->max) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s must be from %g to %g", quote(l.words[i]).c_str(), key->min, key->max);
            return fail(st, l.number, buf);
        }
        *key->field = v;
    }
    return true;
}

bool instrumentParams(ParseState& st, const TextLine& l, size_t first) {
    // The setting goes to the last instrument defined, which is the one whose block is open. first
    // is 3 on the header line and 0 on indented lines.
    Instrument& inst = st.song.instruments.back();
    for (size_t i = first; i < l.words.size(); i += 2) {
        if (i + 1 >= l.words.size()) return fail(st, l.number, quote(l.words[i]) + " needs a value");
        std::string message;
        // setInstrumentParam supplies the message, and fail only adds the line number to it.
        if (!setInstrumentParam(inst, l.words[i], l.words[i + 1], message)) return fail(st, l.number, message);
    }
    return true;
}

bool parseInstrument(ParseState& st, const TextLine& l) {
    if (l.words.size() < 3)
        return fail(st, l.number, "'instrument' needs a name and a kind (synth, kick, snare, hat or clap)");
    if (!checkName(st, l.number, l.words[1], "instrument")) return false;
    InstrumentKind kind;
    if (!instrumentKindFromName(l.words[2], kind)) {
        return fail(st, l.number,
                    "unknown instrument kind " + quote(l.words[2]) + " (synth, kick, snare, hat or clap)");
    }
    // Instrument names must be unique. findInstrument depends on this, since it returns the first
    // match.
    for (const auto& other : st.song.instruments) {
        if (other.name == l.words[1]) {
            return fail(
                st, l.number,
                "instrument " + quote(l.words[1]) + " is already defined on line " + std::to_string(other.line));
        }
    }
    // The kind's default settings come first, and any settings on the line then override them.
    Instrument inst = defaultInstrument(kind);
    inst.name = std::string(l.words[1]);
    inst.line = l.number;
    // Must be pushed before instrumentParams runs, because that function writes to
    // instruments.back().
    st.song.instruments.push_back(inst);
    st.block = Block::Instrument;
    return instrumentParams(st, l, 3);
}

// Patterns and chains share one set of names, because a row or chain word can name either.
// Instruments are not checked here.
bool nameTaken(ParseState& st, int line, std::string_view name) {
    for (const auto& p : st.song.patterns) {
        if (p.name == name)
            return fail(st, line, quote(name) + " is already a pattern (line " + std::to_string(p.line) + ")");
    }
    for (const auto& c : st.chains) {
        if (c.name == name)
            return fail(st, line, quote(name) + " is already a chain (line " + std::to_string(c.line) + ")");
    }
    return true;
}

// pattern NAME [INSTRUMENT] [steps N]
bool parsePatternHeader(ParseState& st, const TextLine& l) {
    if (l.words.size() < 2) return fail(st, l.number, "'pattern' needs a name");
    if (!checkName(st, l.number, l.words[1], "pattern") || !nameTaken(st, l.number, l.words[1])) return false;
    Pattern p;
    p.name = std::string(l.words[1]);
    p.line = l.number;
    // parseTopLevel only accepts "steps" before the first pattern, so the song's value copied here
    // is final unless the header overrides it.
    p.stepsPerBar = st.song.stepsPerBar;
    PendingPattern pending;
    size_t i = 2;
    // The third word is the pattern's instrument unless it is the "steps" keyword.
    if (i < l.words.size() && l.words[i] != "steps") pending.instrument = std::string(l.words[i++]);
    if (i < l.words.size()) {
        if (l.words[i] != "steps")
            return fail(st, l.number, "unexpected " + quote(l.words[i]) + " (expected 'steps N')");
        long long n = 0;
        TextLine sub = l;
        // Drops the words before "steps" so intArg and noExtraWords see "steps N" as words 0 and
        // 1, and their messages quote 'steps'. For "pattern bass lead steps 12", i is 3 and sub
        // becomes "steps 12".
        sub.words.erase(sub.words.begin(), sub.words.begin() + long(i));
        if (!intArg(st, sub, 1, 1, 64, n) || !noExtraWords(st, sub, 2)) return false;
        p.stepsPerBar = int(n);
    }
    st.song.patterns.push_back(p);
    // Pushed together with the Pattern above so the two vectors stay the same length.
    st.patterns.push_back(pending);
    st.block = Block::Pattern;
    return true;
}

bool isStepWord(std::string_view w) {
    int midi = 0;
    // '|' counts as a step word only so parseLane does not take it for an instrument name. It adds
    // no step.
    if (w == "." || w == "-" || w == "x" || w == "X" || w == "o" || w == "|") return true;
    if (!w.empty() && w.front() == '~') w.remove_prefix(1);
    if (!w.empty() && w.back() == '!') w.remove_suffix(1);
    return parseNoteName(w, midi);
}

// One lane of a pattern: [INSTRUMENT] step step ...
bool parseLane(ParseState& st, const TextLine& l) {
    Pattern& p = st.song.patterns.back();
    PendingLane pending;
    pending.line = l.number;
    Lane lane;
    lane.line = l.number;
    size_t i = 0;
    // Instrument names can never read as steps or notes (see checkName), so only a non-step first
    // word is taken as the instrument. A lower-case note such as "a4" stays in the steps and is
    // reported below with a hint.
    if (!isStepWord(l.words[0]) && !readsAsNote(l.words[0])) pending.instrument = std::string(l.words[i++]);
    const int beats = st.song.beatsPerBar;
    // With 16 steps and 4 beats this gives 4 steps a beat. When the beats do not divide the bar,
    // as with 12 steps and 5 beats, the whole bar counts as one beat, so '|' is accepted only
    // between bars.
    const int stepsPerBeat = p.stepsPerBar % beats == 0 ? p.stepsPerBar / beats : p.stepsPerBar;
    for (; i < l.words.size(); ++i) {
        std::string_view w = l.words[i];
        Step step;
        if (w == "|") {
            // A '|' at the very start passes, since 0 steps lie on a beat.
            if (lane.steps.size() % size_t(stepsPerBeat) != 0) {
                return fail(st, l.number,
                            "bar line '|' after step " + std::to_string(lane.steps.size()) +
                                " does not fall on a beat (" + std::to_string(stepsPerBeat) + " steps each)");
            }
            continue;
        }
        if (w == ".") {
            step.kind = StepKind::Rest;
        } else if (w == "-") {
            // '-' extends the step before it. It cannot open a lane or follow a rest, but it may
            // follow another '-'.
            if (lane.steps.empty() || lane.steps.back().kind == StepKind::Rest) {
                return fail(
                    st, l.number,
                    "'-' at step " + std::to_string(lane.steps.size() + 1) + " holds nothing (no note before it)");
            }
            step.kind = StepKind::Hold;
        } else if (w == "x" || w == "X" || w == "o") {
            step.kind = StepKind::Trigger;
            // X gives 1.0, x gives 0.8, o gives 0.45.
            step.velocity = w == "X" ? 1.0f : w == "x" ? 0.8f : 0.45f;
        } else {
            std::string_view n = w;
            // The word cannot be empty because splitLine never makes empty words. A word such as
            // "~A4!" both slides and accents.
            if (n.front() == '~') {
                step.slide = true;
                n.remove_prefix(1);
            }
            step.velocity = 0.8f;
            if (!n.empty() && n.back() == '!') {
                step.velocity = 1.0f;
                n.remove_suffix(1);
            }
            if (!parseNoteName(n, step.note)) {
                const std::string hint = readsAsNote(n) ? " (notes begin with a capital letter)" : "";
                return fail(
                    st, l.number,
                    quote(w) +
                        " is not a step: use a note such as A4, C#3 or Bb2 (~ to slide, ! to accent), x X o, . or -" +
                        hint);
            }
            step.kind = StepKind::Note;
        }
        lane.steps.push_back(step);
    }
    if (lane.steps.empty()) return fail(st, l.number, "lane has no steps");
    // Every lane must last whole bars. The first lane sets p.bars, and every later lane must match
    // it.
    if (lane.steps.size() % size_t(p.stepsPerBar) != 0) {
        return fail(st, l.number,
                    "lane has " + std::to_string(lane.steps.size()) + " steps; a pattern lasts whole bars of " +
                        std::to_string(p.stepsPerBar) + " steps");
    }
    const int bars = int(lane.steps.size()) / p.stepsPerBar;
    if (!p.lanes.empty() && bars != p.bars) {
        return fail(st, l.number,
                    "lane lasts " + std::to_string(bars) + " bar(s) but the lane on line " +
                        std::to_string(p.lanes.front().line) + " lasts " + std::to_string(p.bars));
    }
    p.bars = bars;
    p.lanes.push_back(std::move(lane));
    // Pushed with the lane so lane j and pending lane j stay paired for finish.
    st.patterns.back().lanes.push_back(pending);
    return true;
}

// NAME, NAME+3, NAME-2, NAME@instrument, NAME+12@bell
bool parseUse(ParseState& st, int line, std::string_view w, PendingUse& use) {
    // The '@' suffix is split off first. The instrument is not checked here; resolveUse looks it
    // up once the whole text is read.
    size_t at = w.find('@');
    if (at != std::string_view::npos) {
        use.instrument = std::string(w.substr(at + 1));
        w = w.substr(0, at);
        if (use.instrument.empty()) return fail(st, line, "'@' needs an instrument name");
    }
    // Names cannot contain '+' or '-', so the first sign starts the transposition. "bass+12@bell"
    // gives the name bass, +12, and the instrument bell.
    size_t sign = w.find_first_of("+-");
    if (sign != std::string_view::npos) {
        long long t = 0;
        // The size check rejects a bare sign such as "bass+". parseInt would otherwise fail on the
        // empty word anyway, but this also keeps the message the same.
        if (!parseInt(w.substr(sign), t) || w.substr(sign).size() < 2) {
            return fail(st, line,
                        "transposition in " + quote(w) + " must be a whole number of semitones, such as +3 or -5");
        }
        if (t < -48 || t > 48)
            return fail(st, line, "transposition in " + quote(w) + " must be from -48 to +48 semitones");
        use.transpose = int(t);
        w = w.substr(0, sign);
    }
    // Catches words such as "+3" or "@bell" that have no name before the suffix.
    if (w.empty()) return fail(st, line, "a pattern name is missing");
    use.name = std::string(w);
    return true;
}

// A chain is a top-level line and opens no block. Its parts stay unresolved until finish, so they
// may name patterns defined further down.
bool parseChain(ParseState& st, const TextLine& l) {
    if (l.words.size() < 3) return fail(st, l.number, "'chain' needs a name and at least one pattern");
    if (!checkName(st, l.number, l.words[1], "chain") || !nameTaken(st, l.number, l.words[1])) return false;
    PendingChain c;
    c.name = std::string(l.words[1]);
    c.line = l.number;
    for (size_t i = 2; i < l.words.size(); ++i) {
        PendingUse use;
        if (!parseUse(st, l.number, l.words[i], use)) return false;
        c.parts.push_back(use);
    }
    st.chains.push_back(c);
    return true;
}

bool parseBars(ParseState& st, const TextLine& l, std::string_view w, int& first, int& last) {
    size_t dash = w.find('-');
    long long a = 0, b = 0;
    bool ok = dash == std::string_view::npos ? parseInt(w, a) && (b = a, true)
                                             : parseInt(w.substr(0, dash), a) && parseInt(w.substr(dash + 1), b);
    // parseInt would accept "+3", so a '+' at either number is refused here. When the word ends in
    // '-', the empty second number already makes ok false, so w[dash + 1] is never read.
    if (!ok || w.front() == '+' || (dash != std::string_view::npos && w[dash + 1] == '+')) {
        return fail(st, l.number, "bars must be written N or N-M, not " + quote(w));
    }
    // "5-8" gives bars 5 to 8, "7" gives bar 7 alone, and "8-5" or "0" fail.
    if (a < 1 || b < a || b > MaxBars) {
        return fail(st, l.number,
                    "bars " + quote(w) + " must run forwards from 1 to at most " + std::to_string(MaxBars));
    }
    first = int(a);
    last = int(b);
    return true;
}

bool parseArrangeHeader(ParseState& st, const TextLine& l) {
    if (st.arrangeLine)
        return fail(st, l.number,
                    "second 'arrange' block (the first is on line " + std::to_string(st.arrangeLine) + ")");
    if (l.words.size() < 2) return fail(st, l.number, "'arrange' needs the channel names");
    for (size_t i = 1; i < l.words.size(); ++i) {
        if (!checkName(st, l.number, l.words[i], "channel")) return false;
        // "master" is kept for automate targets, where finish maps it to channel -1.
        if (l.words[i] == "master") return fail(st, l.number, "'master' is the master bus, not a channel name");
        // Compares against the names before it on the same line.
        for (size_t j = 1; j < i; ++j) {
            if (l.words[j] == l.words[i]) return fail(st, l.number, "channel " + quote(l.words[i]) + " is named twice");
        }
        st.song.channels.push_back(std::string(l.words[i]));
    }
    st.arrangeLine = l.number;
    st.block = Block::Arrange;
    return true;
}

bool parseRow(ParseState& st, const TextLine& l) {
    ArrangeRow row;
    row.line = l.number;
    if (!parseBars(st, l, l.words[0], row.firstBar, row.lastBar)) return false;
    // One word for the bars, then one cell for each channel.
    const size_t cells = l.words.size() - 1;
    if (cells != st.song.channels.size()) {
        return fail(st, l.number,
                    "row has " + std::to_string(cells) + " cell(s) but 'arrange' names " +
                        std::to_string(st.song.channels.size()) + " channel(s); write '-' for a silent channel");
    }
    // Rows must come in rising bar order without overlap. Gaps between rows are not rejected.
    // Because of this ordering, the last row ends the song in finish.
    if (!st.song.rows.empty() && row.firstBar <= st.song.rows.back().lastBar) {
        return fail(st, l.number,
                    "bars " + std::string(l.words[0]) + " overlap or come before the row on line " +
                        std::to_string(st.song.rows.back().line));
    }
    PendingRow pending;
    for (size_t i = 1; i < l.words.size(); ++i) {
        std::vector<PendingUse> cell;
        if (l.words[i] != "-") {
            PendingUse use;
            if (!parseUse(st, l.number, l.words[i], use)) return false;
            cell.push_back(use);
        }
        pending.cells.push_back(cell);
    }
    // The cells are sized now but left empty. finish appends the resolved uses into them.
    row.cells.resize(cells);
    st.song.rows.push_back(row);
    st.rows.push_back(pending);
    return true;
}

bool parseSection(ParseState& st, const TextLine& l) {
    if (l.words.size() != 2) return fail(st, l.number, "'section' needs one name");
    for (const auto& s : st.song.sections) {
        if (s.name == l.words[1])
            return fail(st, l.number, "section " + quote(l.words[1]) + " is already on line " + std::to_string(s.line));
    }
    Section s;
    s.name = std::string(l.words[1]);
    s.line = l.number;
    st.song.sections.push_back(s);
    // The section starts at whichever row is added next.
    st.sectionRowIndex.push_back(int(st.song.rows.size()));
    return true;
}

// automate TARGET volume|filter BARS FROM [TO]
bool parseAutomate(ParseState& st, const TextLine& l) {
    // Five words give a constant value and six give a start and an end.
    if (l.words.size() < 5 || l.words.size() > 6) {
        return fail(
            st, l.number,
            "'automate' needs: channel (or master), volume or filter, bars, a start value and an optional end value");
    }
    Automation a;
    a.line = l.number;
    if (l.words[2] == "volume") {
        a.param = AutoParam::Volume;
    } else if (l.words[2] == "filter") {
        a.param = AutoParam::Filter;
    } else {
        return fail(st, l.number, "'automate' changes volume or filter, not " + quote(l.words[2]));
    }
    if (!parseBars(st, l, l.words[3], a.firstBar, a.lastBar)) return false;
    // Volume is from 0 to 4, and the filter is from 20 to 20000.
    const double min = a.param == AutoParam::Volume ? 0 : 20;
    const double max = a.param == AutoParam::Volume ? 4 : 20000;
    for (size_t i = 4; i < l.words.size(); ++i) {
        double v = 0;
        if (!parseNumber(l.words[i], v))
            return fail(st, l.number, "automation value " + quote(l.words[i]) + " is not a number");
        if (v < min || v > max) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s value must be from %g to %g",
                          a.param == AutoParam::Volume ? "volume" : "filter", min, max);
            return fail(st, l.number, buf);
        }
        (i == 4 ? a.from : a.to) = v;
    }
    if (l.words.size() == 5) a.to = a.from;
    st.song.automations.push_back(a);
    // The target is kept by name because the arrange block, and so the channel list, may come
    // later.
    st.automationTargets.push_back(std::string(l.words[1]));
    return true;
}

bool parseTopLevel(ParseState& st, const TextLine& l) {
    std::string_view k = l.words[0];
    Song& s = st.song;
    // Reset here so indented lines after a plain keyword such as tempo are errors. The block
    // headers called below set their own block again.
    st.block = Block::None;
    if (k == "title") {
        // The rest of the line, which may be empty, becomes the title with no further checks.
        s.title = std::string(l.rest);
        return true;
    }
    if (k == "tempo") return parseTempo(st, l);
    long long n = 0;
    double v = 0;
    if (k == "steps" || k == "beats") {
        // Both must come first: each pattern copies stepsPerBar at its header, and each lane reads
        // beatsPerBar while being parsed.
        if (!s.patterns.empty()) return fail(st, l.number, quote(k) + " must come before the first pattern");
        if (!intArg(st, l, 1, 1, k == "steps" ? 64 : 16, n) || !noExtraWords(st, l, 2)) return false;
        (k == "steps" ? s.stepsPerBar : s.beatsPerBar) = int(n);
        return true;
    }
    if (k == "seed") {
        // Any value that fits in 32 bits without sign.
        if (!intArg(st, l, 1, 0, 0xffffffffLL, n) || !noExtraWords(st, l, 2)) return false;
        s.seed = uint32_t(n);
        return true;
    }
    if (k == "tail" || k == "gain") {
        // tail is 0 to 30 and gain is 0 to 4.
        if (!numberArg(st, l, 1, 0, k == "tail" ? 30 : 4, v) || !noExtraWords(st, l, 2)) return false;
        (k == "tail" ? s.tail : s.gain) = v;
        return true;
    }
    if (k == "delay" || k == "reverb") return parseEffect(st, l);
    if (k == "instrument") return parseInstrument(st, l);
    if (k == "pattern") return parsePatternHeader(st, l);
    if (k == "chain") return parseChain(st, l);
    if (k == "arrange") return parseArrangeHeader(st, l);
    if (k == "automate") return parseAutomate(st, l);
    if (k == "section") return fail(st, l.number, "'section' belongs inside the arrange block (indent it)");
    return fail(st, l.number,
                "unknown keyword " + quote(k) +
                    " (title, tempo, steps, beats, seed, tail, gain, delay, reverb, instrument, pattern, chain, "
                    "arrange, automate)");
}

bool parseIndented(ParseState& st, const TextLine& l) {
    switch (st.block) {
        case Block::Instrument:
            // Inside an instrument block, each indented line holds only setting and value pairs.
            return instrumentParams(st, l, 0);
        case Block::Pattern:
            return parseLane(st, l);
        case Block::Arrange:
            if (l.words[0] == "section") return parseSection(st, l);
            if (l.words[0] == "automate") return parseAutomate(st, l);
            // A row is recognised by a leading digit. Words are never empty, so [0] can be read.
            if (l.words[0][0] >= '0' && l.words[0][0] <= '9') return parseRow(st, l);
            return fail(
                st, l.number,
                "an arrange line is a row (bars then one cell per channel), 'section NAME' or 'automate ...', not " +
                    quote(l.words[0]));
        case Block::None:
            break;
    }
    return fail(st, l.number, "indented line outside an instrument, pattern or arrange block");
}

// Linear search. Names are unique, so the first match is the only one.
int findInstrument(const Song& s, std::string_view name) {
    for (size_t i = 0; i < s.instruments.size(); ++i) {
        if (s.instruments[i].name == name) return int(i);
    }
    return -1;
}

bool resolveInstrument(ParseState& st, int line, const std::string& name, int& index) {
    index = findInstrument(st.song, name);
    if (index >= 0) return true;
    return fail(st, line, "no instrument named " + quote(name));
}

// Lowest and highest notes a pattern sends to pitched instruments.
bool checkNoteRange(ParseState& st, int line, const PatternUse& use) {
    const Song& s = st.song;
    const Pattern& p = s.patterns[size_t(use.pattern)];
    for (const Lane& lane : p.lanes) {
        // The lane's own instrument wins, then an '@' on the use, then the pattern's instrument.
        // finish resolves these for every pattern before it resolves any use, so one of them is
        // always set here.
        int inst = lane.instrument >= 0 ? lane.instrument : (use.instrument >= 0 ? use.instrument : p.instrument);
        const Instrument& in = s.instruments[size_t(inst)];
        if (!instrumentIsPitched(in)) continue;
        for (const Step& step : lane.steps) {
            // On a pitched instrument, a trigger plays the instrument's triggerNote. Rests and
            // holds are skipped.
            int note = step.kind == StepKind::Note ? step.note : step.kind == StepKind::Trigger ? in.triggerNote : -1;
            if (note < 0) continue;
            // For example, note 60 with +12 and an octave of 2 plays 96 and passes, while note 120
            // with +12 reaches 132 and fails.
            int played = note + use.transpose + 12 * int(in.octave);
            if (played < 0 || played > 127) {
                return fail(st, line,
                            "pattern " + quote(p.name) + " played on " + quote(in.name) +
                                " with this transposition goes beyond the MIDI notes 0..127");
            }
        }
    }
    return true;
}

// Appends to out rather than replacing it. allowChains is false for chain parts, so a chain cannot
// contain another chain.
bool resolveUse(ParseState& st, int line, const PendingUse& pending, std::vector<PatternUse>& out, bool allowChains) {
    const Song& s = st.song;
    int instrument = -1;
    if (!pending.instrument.empty() && !resolveInstrument(st, line, pending.instrument, instrument)) return false;
    for (size_t i = 0; i < s.patterns.size(); ++i) {
        if (s.patterns[i].name != pending.name) continue;
        // An '@' on the use is stored as the use's instrument; -1 means none.
        PatternUse use{int(i), pending.transpose, instrument};
        if (!checkNoteRange(st, line, use)) return false;
        out.push_back(use);
        return true;
    }
    for (const auto& c : st.chains) {
        if (c.name != pending.name) continue;
        if (!allowChains) {
            return fail(st, line, quote(pending.name) + " is a chain; a chain is made of patterns only");
        }
        for (const auto& part : c.parts) {
            std::vector<PatternUse> one;
            // Errors in a part are reported on the chain's own line.
            if (!resolveUse(st, c.line, part, one, false)) return false;
            PatternUse use = one.front();
            // The outer transposition adds to the part's own. With the chain "verse a+2 b", the
            // cell "verse+3" plays a at +5 and b at +3.
            use.transpose += pending.transpose;
            // An '@' on the outer use replaces any '@' given inside the chain.
            if (instrument >= 0) use.instrument = instrument;
            // Checked again after combining the two transpositions, since only the sum must stay
            // within 0..127.
            if (!checkNoteRange(st, line, use)) return false;
            out.push_back(use);
        }
        return true;
    }
    return fail(st, line, "no pattern or chain named " + quote(pending.name));
}

bool finish(ParseState& st) {
    Song& s = st.song;
    if (!st.tempoSeen) return fail(st, 1, "the song has no 'tempo' line");
    if (!st.arrangeLine || s.rows.empty())
        return fail(st, st.arrangeLine ? st.arrangeLine : 1,
                    "the song has no arranged bars ('arrange' block with rows)");

    // Patterns are resolved first because checkNoteRange, called for chains and rows below, reads
    // each lane's or pattern's instrument.
    for (size_t i = 0; i < s.patterns.size(); ++i) {
        Pattern& p = s.patterns[i];
        const PendingPattern& pending = st.patterns[i];
        if (p.lanes.empty()) return fail(st, p.line, "pattern " + quote(p.name) + " has no lanes");
        if (!pending.instrument.empty() && !resolveInstrument(st, p.line, pending.instrument, p.instrument))
            return false;
        for (size_t j = 0; j < p.lanes.size(); ++j) {
            const PendingLane& pl = pending.lanes[j];
            if (!pl.instrument.empty()) {
                if (!resolveInstrument(st, pl.line, pl.instrument, p.lanes[j].instrument)) return false;
            } else if (p.instrument < 0) {
                return fail(st, pl.line,
                            "lane has no instrument: name one at the start of the lane or after the pattern's name");
            }
        }
    }
    // Every chain is checked even if no row uses it. The parts built here are thrown away.
    for (const auto& c : st.chains) {
        std::vector<PatternUse> parts;
        for (const auto& part : c.parts) {
            if (!resolveUse(st, c.line, part, parts, false)) return false;
        }
    }
    for (size_t r = 0; r < s.rows.size(); ++r) {
        for (size_t c = 0; c < st.rows[r].cells.size(); ++c) {
            for (const auto& use : st.rows[r].cells[c]) {
                // Resolves straight into the row's cell in the Song, which parseRow left empty.
                if (!resolveUse(st, s.rows[r].line, use, s.rows[r].cells[c], true)) return false;
            }
        }
    }
    // Rows are in rising order, so the last row's end is the song's last bar.
    s.bars = s.rows.back().lastBar;

    for (size_t i = 0; i < s.sections.size(); ++i) {
        const int row = st.sectionRowIndex[i];
        // True when the section line came after the last row.
        if (row >= int(s.rows.size()))
            return fail(st, s.sections[i].line, "section " + quote(s.sections[i].name) + " has no rows after it");
        // Two section lines with no row between them would start on the same bar.
        if (i + 1 < s.sections.size() && st.sectionRowIndex[i + 1] == row) {
            return fail(st, s.sections[i + 1].line,
                        "section " + quote(s.sections[i + 1].name) + " starts where section " +
                            quote(s.sections[i].name) + " starts");
        }
        s.sections[i].firstBar = s.rows[size_t(row)].firstBar;
    }

    for (size_t i = 0; i < s.automations.size(); ++i) {
        Automation& a = s.automations[i];
        const std::string& target = st.automationTargets[i];
        if (target == "master") {
            // -1 stands for the master bus.
            a.channel = -1;
        } else {
            auto it = std::find(s.channels.begin(), s.channels.end(), target);
            if (it == s.channels.end())
                return fail(st, a.line, "no channel named " + quote(target) + " in the arrange line");
            a.channel = int(it - s.channels.begin());
        }
        if (a.lastBar > s.bars) {
            return fail(st, a.line,
                        "automation runs to bar " + std::to_string(a.lastBar) + " but the song ends with bar " +
                            std::to_string(s.bars));
        }
        for (size_t j = 0; j < i; ++j) {
            const Automation& b = s.automations[j];
            // Automations on the same target and parameter may not share a bar. Ranges are
            // inclusive, so 1-4 and 4-8 overlap at bar 4.
            if (b.channel == a.channel && b.param == a.param && a.firstBar <= b.lastBar && b.firstBar <= a.lastBar) {
                return fail(st, a.line, "automation overlaps the one on line " + std::to_string(b.line));
            }
        }
    }
    // A stable sort keeps text order among automations that start on the same bar.
    std::stable_sort(s.automations.begin(), s.automations.end(),
                     [](const Automation& a, const Automation& b) { return a.firstBar < b.firstBar; });

    const double delaySeconds = s.delayTime * barSeconds(s) / s.stepsPerBar;
    if (delaySeconds > MaxDelaySeconds) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "the echo lasts %.2f s at this tempo; the limit is %.0f s", delaySeconds,
                      MaxDelaySeconds);
        return fail(st, st.delayLine, buf);
    }
    const double seconds = s.bars * barSeconds(s) + s.tail;
    if (seconds > MaxSongSeconds) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "the song lasts %.0f s; the limit is %.0f s", seconds, MaxSongSeconds);
        return fail(st, s.rows.back().line, buf);
    }
    return true;
}

}  // namespace

// Clears both outputs first, so a failed parse leaves a partly filled song and one message.
bool parseSong(std::string_view text, Song& song, std::string& error) {
    song = Song{};
    error.clear();
    ParseState st(song, error);
    int number = 0;
    size_t pos = 0;
    // Lines are counted from 1. When the text does not end in '\n', the last line ends at
    // text.size() and the break stops the loop. When it does end in '\n', pos moves past the end
    // after the final empty line.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        TextLine line = splitLine(text.substr(pos, end - pos), number);
        pos = end + 1;
        if (line.words.empty()) continue;
        bool ok = line.indented ? parseIndented(st, line) : parseTopLevel(st, line);
        if (!ok) return false;
        if (end == text.size()) break;
    }
    return finish(st);
}

double songBpm(const Song& song) { return song.tempoNum / song.tempoDen; }

// For example, 128 bpm with 4 beats gives 60 * 1 * 4 / 128 = 1.875 s.
double barSeconds(const Song& song) { return 60.0 * song.tempoDen * song.beatsPerBar / song.tempoNum; }

// Computed from the tempo's fraction so that 900/7 gives exactly 82320 samples.
double samplesPerBar(const Song& song) {
    // Multiplies by tempoDen before dividing by tempoNum, instead of dividing by songBpm.
    return double(SynthSampleRate) * 60.0 * song.tempoDen * song.beatsPerBar / song.tempoNum;
}

int64_t barStartSample(const Song& song, int bar) {
    // Bars are numbered from 1, so bar 1 starts at sample 0. Each start is rounded from the exact
    // product, so rounding errors do not add up from bar to bar.
    return int64_t(std::llround(double(bar - 1) * samplesPerBar(song)));
}

int64_t songSampleCount(const Song& song) {
    // The end of the last bar is the start of bar bars + 1, to which the tail is added after
    // rounding it to whole samples.
    return barStartSample(song, song.bars + 1) + int64_t(std::llround(song.tail * SynthSampleRate));
}
