// Compiles the timeline source text to script bytes and prints scripts as text.
#include "timeline/script_source.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "render/vecmath.h"
#include "timeline/script_raw.h"

namespace {

// Values the source may leave out. Bits are compared, not values, so -0 and NaN
// survive a round trip through the text.
constexpr double DefaultAmplitude = 1.0;
// parseParam starts from these bounds, and printParam leaves min and max out when they still hold
// these exact bits, so an unbounded parameter prints without them.
constexpr double DefaultMinimum = -1e30;
constexpr double DefaultMaximum = 1e30;
constexpr double DefaultSpeed = 1.0;
// This matches the single-byte counts of the stored layout that writeRawScript writes.
constexpr size_t MaxCount = 255;  // effects per track, parameters per effect, keys per curve

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- Tokens ----

enum class TokenKind { Word, String, Open, Close, End };

// line is where the token starts and is used in every error message. The End token carries the
// text "end of file".
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    int line = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// These characters end a bare word, so "a{b" gives the word a, an Open token and the word b. A
// colon does not end a word, so a curve key such as 0.5:2 stays one token.
bool endsWord(char c) { return isSpace(c) || c == '"' || c == '#' || c == '{' || c == '}'; }

// Returns -1 for any character that is not a hexadecimal digit; callers test for a non-negative
// result.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Comments run from '#' to the end of the line. A quoted text must close on its own line. A
// carriage return counts as space, so sources with CR LF line ends tokenize like LF ones. Output
// always ends with one End token, which Parser relies on.
bool tokenize(const std::string& src, const std::string& name, std::vector<Token>& out, std::string& error) {
    int line = 1;
    size_t i = 0;
    while (i < src.size()) {
        char c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (isSpace(c)) {
            ++i;
        } else if (c == '#') {
            while (i < src.size() && src[i] != '\n') ++i;
        } else if (c == '{' || c == '}') {
            out.push_back({c == '{' ? TokenKind::Open : TokenKind::Close, std::string(1, c), line});
            ++i;
        } else if (c == '"') {
            Token t{TokenKind::String, "", line};
            ++i;
            for (;;) {
                if (i >= src.size() || src[i] == '\n') {
                    error = name + ":" + std::to_string(line) + ": text not closed with '\"'";
                    return false;
                }
                char d = src[i++];
                if (d == '"') break;
                if (d != '\\') {
                    t.text.push_back(d);
                    continue;
                }
                // A backslash as the last character of the source gives '\0' here, which falls
                // through to the unknown-escape error.
                char e = i < src.size() ? src[i++] : '\0';
                if (e == '"' || e == '\\') {
                    t.text.push_back(e);
                } else if (e == 'x' && i + 1 < src.size() && hexDigit(src[i]) >= 0 && hexDigit(src[i + 1]) >= 0) {
                    t.text.push_back(char(hexDigit(src[i]) * 16 + hexDigit(src[i + 1])));
                    i += 2;
                } else {
                    error = name + ":" + std::to_string(line) + ": unknown escape in text (use \\\", \\\\ or \\xHH)";
                    return false;
                }
            }
            out.push_back(std::move(t));
        } else {
            size_t start = i;
            while (i < src.size() && !endsWord(src[i])) ++i;
            out.push_back({TokenKind::Word, src.substr(start, i - start), line});
        }
    }
    // End of file is reported on the last line that held something.
    out.push_back({TokenKind::End, "end of file", out.empty() ? 1 : out.back().line});
    return true;
}

// from_chars rejects a leading '+', so one is skipped first. A lone "+" still fails, and the whole
// token must be used, so "1.5x" is not a number.
bool parseDouble(const std::string& s, double& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

// A value outside lo..hi fails just like malformed text: "256" with a hi of 255 is rejected, and
// so is a value too large for int64.
bool parseInt(const std::string& s, int64_t lo, int64_t hi, int64_t& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && v >= lo && v <= hi;
}

// ---- Parser ----

struct Parser {
    std::vector<Token> tokens;
    size_t at = 0;
    std::string name;
    std::string error;

    const Token& peek() const { return tokens[at]; }
    // next never moves past the last token, which is always End. Once there, every call returns
    // End again, so a parser that loops on next sees End and fails instead of reading past the
    // vector.
    const Token& next() { return tokens[at < tokens.size() - 1 ? at++ : at]; }

    // Only the first message is kept, so failures reported while callers unwind do not replace the
    // real cause. It always returns false, so callers can return its result.
    bool fail(const Token& t, const std::string& msg) {
        if (error.empty()) error = name + ":" + std::to_string(t.line) + ": " + msg;
        return false;
    }
    static std::string shown(const Token& t) {
        return t.kind == TokenKind::End ? "end of file" : "'" + t.text + "'";
    }

    bool number(const std::string& what, double& v) {
        const Token& t = next();
        if (t.kind == TokenKind::Word && parseDouble(t.text, v)) return true;
        return fail(t, "expected a number for " + what + ", found " + shown(t));
    }
    bool integer(const std::string& what, int64_t lo, int64_t hi, int64_t& v) {
        const Token& t = next();
        if (t.kind == TokenKind::Word && parseInt(t.text, lo, hi, v)) return true;
        return fail(t, "expected an integer " + std::to_string(lo) + ".." + std::to_string(hi) + " for " + what +
                           ", found " + shown(t));
    }
    // A bare word and a quoted text are both accepted. A carriage return is refused because the
    // written script would end the line at that byte.
    bool text(const std::string& what, std::string& v) {
        const Token& t = next();
        if (t.kind != TokenKind::Word && t.kind != TokenKind::String)
            return fail(t, "expected " + what + ", found " + shown(t));
        if (t.text.find('\r') != std::string::npos)
            return fail(t, what + " must not contain a carriage return (\\x0d ends a line of the script)");
        v = t.text;
        return true;
    }
    bool open(const std::string& what) {
        const Token& t = next();
        if (t.kind == TokenKind::Open) return true;
        return fail(t, "expected '{' to open " + what + ", found " + shown(t));
    }
    // Looks without consuming, so optional numbers such as the value after 'constant' can be
    // tested first.
    bool peekNumber() const {
        double v;
        return peek().kind == TokenKind::Word && parseDouble(peek().text, v);
    }
    // The word splits at its first colon and both halves must parse. "0.5:2" is a key, but "0.5:"
    // and "0.5" are not.
    bool peekKey() const {
        const Token& t = peek();
        if (t.kind != TokenKind::Word) return false;
        size_t colon = t.text.find(':');
        double a, b;
        return colon != std::string::npos && parseDouble(t.text.substr(0, colon), a) &&
               parseDouble(t.text.substr(colon + 1), b);
    }
};

// At least one key is required. Reading stops at the first token that is not a key. Keys are
// appended to any already read, so "linear 0:0 keys 1:1" gives two keys. The 256th key fails
// before it is added.
bool parseKeys(Parser& p, RawParam& param) {
    if (!p.peekKey()) return p.fail(p.peek(), "expected curve keys T:V after 'keys', found " + Parser::shown(p.peek()));
    while (p.peekKey()) {
        const Token& t = p.next();
        size_t colon = t.text.find(':');
        RawKey k;
        // Both results are ignored because peekKey has already parsed these same halves.
        parseDouble(t.text.substr(0, colon), k.t);
        parseDouble(t.text.substr(colon + 1), k.v);
        if (param.keys.size() >= MaxCount) return p.fail(t, "a curve holds at most 255 keys");
        param.keys.push_back(k);
    }
    return true;
}

// Defaults are set before any field, so an omitted amp, min or max takes the value printParam
// leaves out. Fields may repeat and the last one wins: "constant 2 value 3" stores 3. Reading
// stops at a non-word such as '}', which is left for parseEffect.
bool parseParam(Parser& p, RawParam& param) {
    param.amplitude = DefaultAmplitude;
    param.minimum = DefaultMinimum;
    param.maximum = DefaultMaximum;
    if (!p.text("a parameter name", param.name)) return false;
    while (p.peek().kind == TokenKind::Word) {
        const std::string w = p.peek().text;
        // Left unread so that parseEffect starts the next parameter with it.
        if (w == "param") break;
        const Token& t = p.next();
        bool ok = true;
        double v = 0.0;
        if (w == "constant") {
            param.mode = 0;
            // The number is optional so that "text" can follow, which is how printParam writes a
            // mode 0 parameter with constant 0 and some text.
            if (p.peekNumber()) ok = p.number("constant", param.constant);
        } else if (w == "linear" || w == "spline") {
            param.mode = w == "linear" ? 1 : 2;
            if (p.peekKey()) ok = parseKeys(p, param);
        } else if (w == "sine") {
            param.mode = 3;
        } else if (w == "spectrum") {
            // This is the mode number that printParam prints as spectrum.
            param.mode = 100;
        } else if (w == "mode") {
            int64_t m;
            ok = p.integer("mode", 0, 255, m);
            param.mode = uint8_t(m);
        } else if (w == "text") {
            ok = p.text("the parameter's text", param.text);
        } else if (w == "value") {
            ok = p.number("value", param.constant);
        } else if (w == "freq") {
            ok = p.number("freq", param.frequency);
        } else if (w == "amp") {
            ok = p.number("amp", param.amplitude);
        } else if (w == "offset") {
            ok = p.number("offset", param.offset);
        } else if (w == "phase") {
            ok = p.number("phase", param.phaseDegrees);
        } else if (w == "band") {
            // Centre band 0..511 of the spectrum, stored as a fraction.
            ok = p.number("band", v);
            // Example: band 100 is stored as 100/511, and the player's nearest(frequency * 511)
            // gives back 100.
            param.frequency = v / 511.0;
        } else if (w == "width") {
            // Window width in bands; the player reads the phase as radians times 511.
            ok = p.number("width", v);
            // Example: width 64 is stored as 64/511*180/Pi32 degrees. script_parse.cpp multiplies
            // by Pi32/180, which gives 64/511 radians, and spectrumValue multiplies that by 511 to
            // get back a width of 64.
            param.phaseDegrees = v / 511.0 * 180.0 / double(Pi32);
        } else if (w == "keys") {
            ok = parseKeys(p, param);
        } else if (w == "min") {
            ok = p.number("min", param.minimum);
        } else if (w == "max") {
            ok = p.number("max", param.maximum);
        } else {
            return p.fail(t, "unknown parameter field '" + w + "'");
        }
        if (!ok) return false;
    }
    return true;
}

// The body holds only 'param' items until '}'. Reaching the end of the file inside it fails,
// because End is neither '}' nor a word.
bool parseEffect(Parser& p, RawEffect& e) {
    if (!p.text("an effect type", e.type) || !p.text("an effect command", e.command) || !p.open("the effect"))
        return false;
    for (;;) {
        const Token& t = p.next();
        if (t.kind == TokenKind::Close) return true;
        if (t.kind != TokenKind::Word || t.text != "param")
            return p.fail(t, "expected 'param' or '}' in an effect, found " + Parser::shown(t));
        if (e.params.size() >= MaxCount) return p.fail(t, "an effect holds at most 255 parameters");
        e.params.emplace_back();
        if (!parseParam(p, e.params.back())) return false;
    }
}

bool parseTrack(Parser& p, RawTrack& tr) {
    // The label is optional: when '{' comes straight after 'track', the label stays empty.
    if (p.peek().kind != TokenKind::Open && !p.text("a track label", tr.label)) return false;
    if (!p.open("the track")) return false;
    bool haveStart = false;
    for (;;) {
        const Token& t = p.next();
        if (t.kind == TokenKind::Close) return true;
        if (t.kind != TokenKind::Word) return p.fail(t, "expected a track item or '}', found " + Parser::shown(t));
        const std::string& w = t.text;
        bool ok = true;
        int64_t n = 0;
        if (w == "start") {
            ok = p.number("start", tr.start);
            haveStart = true;
        } else if (w == "length") {
            ok = p.number("length", tr.length);
        } else if (w == "end") {
            // length is computed once, from the start read so far. Example: start 2 then end 5
            // gives length 3; a later 'start' does not change that length.
            if (!haveStart) return p.fail(t, "'end' needs the track's 'start' before it");
            double end;
            ok = p.number("end", end);
            tr.length = end - tr.start;
        } else if (w == "offset") {
            ok = p.number("offset", tr.offset);
        } else if (w == "layer") {
            ok = p.integer("layer", 0, 255, n);
            tr.layer = uint8_t(n);
        } else if (w == "speed") {
            ok = p.number("speed", tr.speed);
        } else if (w == "enabled") {
            // Besides yes and no, any byte value is accepted, so the values above 1 that
            // printTrack writes as numbers read back unchanged.
            const Token& v = p.peek();
            if (v.kind == TokenKind::Word && (v.text == "yes" || v.text == "no")) {
                tr.enabled = p.next().text == "yes" ? 1 : 0;
            } else {
                ok = p.integer("enabled (yes, no or a byte)", 0, 255, n);
                tr.enabled = uint8_t(n);
            }
        } else if (w == "disabled") {
            tr.enabled = 0;
        } else if (w == "id") {
            ok = p.integer("id", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n);
            tr.id = int32_t(n);
        } else if (w == "extra") {
            ok = p.integer("extra", 0, 255, n);
            tr.extra[0] = uint8_t(n);
            // The second byte is read only when the first one parsed.
            ok = ok && p.integer("extra", 0, 255, n);
            tr.extra[1] = uint8_t(n);
        } else if (w == "effect") {
            if (tr.effects.size() >= MaxCount) return p.fail(t, "a track holds at most 255 effects");
            tr.effects.emplace_back();
            ok = parseEffect(p, tr.effects.back());
        } else {
            return p.fail(t, "unknown track item '" + w + "'");
        }
        if (!ok) return false;
    }
}

// Items may come in any order and may repeat. The last title, start, end, note or extra wins,
// while markers and tracks accumulate in source order. Reaching End is the only way to succeed.
bool parseScript(Parser& p, RawScript& s) {
    for (;;) {
        const Token& t = p.next();
        if (t.kind == TokenKind::End) return true;
        if (t.kind != TokenKind::Word) return p.fail(t, "expected a script item, found " + Parser::shown(t));
        const std::string& w = t.text;
        bool ok = true;
        int64_t n = 0;
        if (w == "title") {
            ok = p.text("a title", s.title);
        } else if (w == "start") {
            ok = p.number("start", s.start);
        } else if (w == "end") {
            ok = p.number("end", s.end);
        } else if (w == "markers" || w == "marker") {
            // At least one time must follow; the loop below then takes every number in a row.
            if (!p.peekNumber()) return p.fail(p.peek(), "expected marker times in seconds after '" + w + "'");
            while (ok && p.peekNumber()) {
                double m;
                ok = p.number("a marker", m);
                s.markers.push_back(m);
            }
        } else if (w == "note1") {
            ok = p.text("note1", s.note1);
        } else if (w == "note2") {
            ok = p.text("note2", s.note2);
        } else if (w == "note3") {
            ok = p.text("note3", s.note3);
        } else if (w == "extra1") {
            ok = p.number("extra1", s.extra1);
        } else if (w == "extra2") {
            ok = p.number("extra2", s.extra2);
        } else if (w == "extra3") {
            ok = p.integer("extra3", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n);
            s.extra3 = int32_t(n);
        } else if (w == "track") {
            s.tracks.emplace_back();
            ok = parseTrack(p, s.tracks.back());
        } else {
            return p.fail(t, "unknown script item '" + w + "'");
        }
        if (!ok) return false;
    }
}

// ---- Printer ----

std::string num(double v) {
    // to_chars without a precision gives the shortest text that reads back to the same double; for
    // example, 0.1 prints as "0.1".
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A bare word when the text reads back as the same single token, else quoted.
std::string quoted(const std::string& s) {
    // Empty text is always quoted, so the field still appears as "". Bytes the tokenizer would end
    // a word on, backslashes, and bytes outside printable ASCII force quoting.
    bool bare = !s.empty();
    for (unsigned char c : s)
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '#' || c == '{' || c == '}' || c == '\\') bare = false;
    if (bare) return s;
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7f) {
            // Example: byte 13 prints as \x0D, which hexDigit reads back because it accepts upper
            // case.
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string keyList(const RawParam& p) {
    std::string out;
    for (const RawKey& k : p.keys) out += " " + num(k.t) + ":" + num(k.v);
    return out;
}

// The mode word comes first; values that equal parseParam's defaults are left out so they read
// back as the same defaults. Keys of a linear or spline curve follow the mode word, and in any
// other mode they go under 'keys'.
void printParam(std::string& out, const RawParam& p) {
    out += "    param " + quoted(p.name);
    bool textDone = false, keysDone = false, valueDone = false;
    switch (p.mode) {
        case 0:
            // Example: constant 0 with the text HELLO prints as "param N text HELLO". Reading that
            // back keeps mode 0 and the default constant of 0.
            if (sameBits(p.constant, 0.0) && !p.text.empty()) {
                out += " text " + quoted(p.text);
                textDone = true;
            } else {
                out += " constant " + num(p.constant);
            }
            valueDone = true;
            break;
        case 1:
        case 2:
            out += p.mode == 1 ? " linear" : " spline";
            out += keyList(p);
            keysDone = true;
            break;
        case 3:
            out += " sine";
            break;
        case 100:
            out += " spectrum";
            break;
        default:
            out += " mode " + std::to_string(p.mode);
            break;
    }
    // In the other modes the constant is still stored, so it is printed as 'value' to keep the
    // round trip.
    if (!valueDone && !sameBits(p.constant, 0.0)) out += " value " + num(p.constant);
    if (!sameBits(p.frequency, 0.0)) out += " freq " + num(p.frequency);
    if (!sameBits(p.amplitude, DefaultAmplitude)) out += " amp " + num(p.amplitude);
    if (!sameBits(p.offset, 0.0)) out += " offset " + num(p.offset);
    if (!sameBits(p.phaseDegrees, 0.0)) out += " phase " + num(p.phaseDegrees);
    if (!keysDone && !p.keys.empty()) out += " keys" + keyList(p);
    if (!sameBits(p.minimum, DefaultMinimum)) out += " min " + num(p.minimum);
    if (!sameBits(p.maximum, DefaultMaximum)) out += " max " + num(p.maximum);
    if (!textDone && !p.text.empty()) out += " text " + quoted(p.text);
    out += "\n";
}

// start, length and layer are always printed; the other items only when they differ from the
// defaults that RawTrack and parseTrack start from. enabled 1 is the default, 0 prints as "no",
// and any larger byte prints as its number.
void printTrack(std::string& out, const RawTrack& t) {
    out += "\ntrack ";
    if (!t.label.empty()) out += quoted(t.label) + " ";
    out += "{\n";
    out += "  start " + num(t.start) + "\n";
    out += "  length " + num(t.length) + "\n";
    if (!sameBits(t.offset, 0.0)) out += "  offset " + num(t.offset) + "\n";
    out += "  layer " + std::to_string(t.layer) + "\n";
    if (!sameBits(t.speed, DefaultSpeed)) out += "  speed " + num(t.speed) + "\n";
    if (t.enabled == 0) out += "  enabled no\n";
    if (t.enabled > 1) out += "  enabled " + std::to_string(t.enabled) + "\n";
    if (t.id != 0) out += "  id " + std::to_string(t.id) + "\n";
    if (t.extra[0] || t.extra[1])
        out += "  extra " + std::to_string(t.extra[0]) + " " + std::to_string(t.extra[1]) + "\n";
    for (const RawEffect& e : t.effects) {
        out += "  effect " + quoted(e.type) + " " + quoted(e.command) + " {\n";
        for (const RawParam& p : e.params) printParam(out, p);
        out += "  }\n";
    }
    out += "}\n";
}

// title, start and end are always printed, and the other header items only when they are not empty
// or zero. Tracks are printed in stored order.
std::string printScript(const RawScript& s) {
    std::string out = "# timeline source (gltolv-tool sqp decompile)\n";
    out += "title " + quoted(s.title) + "\n";
    out += "start " + num(s.start) + "\n";
    out += "end " + num(s.end) + "\n";
    if (!s.markers.empty()) {
        out += "markers";
        for (double m : s.markers) out += " " + num(m);
        out += "\n";
    }
    if (!s.note1.empty()) out += "note1 " + quoted(s.note1) + "\n";
    if (!s.note2.empty()) out += "note2 " + quoted(s.note2) + "\n";
    if (!s.note3.empty()) out += "note3 " + quoted(s.note3) + "\n";
    if (!sameBits(s.extra1, 0.0)) out += "extra1 " + num(s.extra1) + "\n";
    if (!sameBits(s.extra2, 0.0)) out += "extra2 " + num(s.extra2) + "\n";
    if (s.extra3 != 0) out += "extra3 " + std::to_string(s.extra3) + "\n";
    for (const RawTrack& t : s.tracks) printTrack(out, t);
    return out;
}

}  // namespace

bool compileTimelineSource(const std::string& text, const std::string& sourceName, std::vector<uint8_t>& out,
                           std::string& error) {
    // out is cleared first so that a failed compile leaves it empty.
    out.clear();
    Parser p;
    p.name = sourceName;
    // Tokenizer errors go straight into error; parse errors are gathered in p.error and copied
    // over below.
    if (!tokenize(text, sourceName, p.tokens, error)) return false;
    RawScript s;
    if (!parseScript(p, s)) {
        error = p.error;
        return false;
    }
    out = writeRawScript(s);
    return true;
}

// The text is printed even when the data was cut short, so it holds the whole items read so far.
// Warnings are appended to the list, which is not cleared. Trailing bytes and odd line ends do not
// survive compiling the text again, which is why they are reported.
bool decompileTimeline(const uint8_t* data, size_t size, std::string& text, std::vector<std::string>& warnings,
                       std::string& error) {
    RawScript s;
    RawReadResult r = readRawScript(data, size, s);
    text = printScript(s);
    if (!r.complete) {
        error = "script cut short at byte " + std::to_string(r.bytesUsed) + " of " + std::to_string(size) +
                "; only the complete part was printed";
        return false;
    }
    if (r.bytesUsed < size)
        warnings.push_back(std::to_string(size - r.bytesUsed) + " bytes after the last track are not represented");
    if (r.oddLineEnd)
        warnings.push_back("a line does not end with a carriage return and line feed; compiling writes CR LF");
    return true;
}
