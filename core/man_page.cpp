// The man-macro layout of a manual page and the escaping of its text.
#include "core/man_page.h"

namespace {

// Escapes one line of text for troff: a backslash would start an escape, a plain
// '-' may become a hyphen, and a leading '.' or '\'' would be read as a request.
std::string escapeLine(const std::string& line) {
    // A backslash becomes \e, which troff prints as a backslash; an escaped hyphen stays a minus
    // sign.
    std::string out;
    for (char c : line) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // Checked after escaping; the zero-width \& makes a leading '.' or '\'' text, so ".x" becomes
    // "\&.x".
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

std::string joinLines(const std::string& text) {
    // Newlines become spaces, so troff fills the whole paragraph as one line.
    std::string out = text;
    for (char& c : out)
        if (c == '\n') c = ' ';
    return out;
}

// Options in bold, their values in italics, the separators upright.
std::string formatTerm(const std::string& term) {
    std::string out;
    size_t start = 0;
    while (start < term.size()) {
        size_t end = term.find(' ', start);
        if (end == std::string::npos) end = term.size();
        const std::string word = term.substr(start, end - start);
        if (!out.empty()) out += " ";
        const bool option = !word.empty() && word[0] == '-';
        std::string plain = word;
        std::string trail;
        // A trailing comma is split off so it stays upright after the font reset: "-o FILE," gives
        // "\fB\-o\fR \fIFILE\fR,".
        if (!plain.empty() && plain.back() == ',') {
            plain.pop_back();
            trail = ",";
        }
        out += (option ? "\\fB" : "\\fI") + escapeLine(plain) + "\\fR" + trail;
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string troffText(const std::string& text) {
    std::string out;
    size_t start = 0;
    // With <= an empty text still yields one empty line, and "a\n" yields "a" and an empty line;
    // start passes the size only after the last piece.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (!out.empty()) out += '\n';
        out += escapeLine(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string renderManPage(const ManPage& page) {
    std::string upper;
    // Only ASCII letters are raised, with no locale involved.
    for (char c : page.name) upper += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::string out = ".TH " + escapeLine(upper) + " 1 \"\" \"" + escapeLine(page.version) + "\" \"User Commands\"\n";
    out += ".SH NAME\n" + escapeLine(page.name) + " \\- " + escapeLine(page.summary) + "\n";
    out += ".SH SYNOPSIS\n";
    for (size_t i = 0; i < page.synopsis.size(); ++i) {
        // .br starts each usage line on its own line without a blank gap.
        if (i > 0) out += ".br\n";
        out += troffText(page.synopsis[i]) + "\n";
    }
    for (const ManSection& s : page.sections) {
        out += ".SH " + escapeLine(s.title) + "\n";
        for (size_t i = 0; i < s.paragraphs.size(); ++i) {
            // No .PP before the first paragraph, since .SH has just begun one.
            if (i > 0) out += ".PP\n";
            out += troffText(joinLines(s.paragraphs[i])) + "\n";
        }
        for (const ManItem& item : s.items) out += ".TP\n" + formatTerm(item.term) + "\n" + troffText(joinLines(item.text)) + "\n";
        if (!s.verbatim.empty()) {
            // Filling is off between .nf and .fi so the verbatim lines keep their breaks; each is
            // still escaped.
            out += ".PP\n.nf\n";
            for (const std::string& line : s.verbatim) out += troffText(line) + "\n";
            out += ".fi\n";
        }
    }
    return out;
}
