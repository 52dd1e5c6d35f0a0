// Manual pages in the man macros of troff, for the programs' --man output: the build
// turns it into the installed pages, so they say what --help says. What goes on a
// page is the program's; this file only lays it out and escapes the text.
#pragma once
#include <string>
#include <vector>

// A tagged paragraph: an option with its arguments and what it does.
struct ManItem {
    std::string term;  // "--window WxH": words starting with '-' are set in bold, the rest in italics
    std::string text;  // plain text; '\n' is a space
};

// A section: paragraphs of plain text, then tagged items, then preformatted lines.
struct ManSection {
    std::string title;                    // "OPTIONS"
    std::vector<std::string> paragraphs;  // plain text, filled
    std::vector<ManItem> items;
    std::vector<std::string> verbatim;    // lines kept as they are (usage tables)
};

struct ManPage {
    std::string name;      // "gltolv"
    std::string summary;   // the NAME line's part after the dash
    std::string version;   // "gltolv 1.0.0" in the footer
    std::vector<std::string> synopsis;  // one usage line each, as --help writes them
    std::vector<ManSection> sections;   // after SYNOPSIS
};

// Plain text as troff input: backslashes and hyphens escaped, no line starting with
// a control character.
std::string troffText(const std::string& text);

// The whole page, section 1.
std::string renderManPage(const ManPage& page);
