// Manual pages: text that troff would read as requests or escapes, and the layout.
#include <gtest/gtest.h>

#include "core/man_page.h"

// Dashes become \-, a backslash becomes \e, and a dot or apostrophe that starts a line, even after
// a newline, gets \& in front so troff reads it as text.
TEST(ManPage, TextIsEscapedForTroff) {
    const struct {
        const char* text;
        const char* troff;
    } cases[] = {
        {"--window WxH", "\\-\\-window WxH"},
        {"scr\\scriptqr.ini", "scr\\escriptqr.ini"},
        {".hidden starts with a dot", "\\&.hidden starts with a dot"},
        {"'quoted' at the start", "\\&'quoted' at the start"},
        {"two\n.lines", "two\n\\&.lines"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(troffText(c.text), c.troff) << c.text;
}

TEST(ManPage, ThePageHasItsHeaderSectionsItemsAndVerbatimLines) {
    ManPage page;
    page.name = "demo";
    page.summary = "a demo";
    // The version fills the fourth .TH field, the third stays "", and the name is upper-cased in
    // the first.
    page.version = "demo 1.0";
    page.synopsis = {"demo [options]", "demo --help"};
    // Newlines in a paragraph or description become spaces; in an item's term, option words go
    // bold and WxH italic.
    ManSection options{"OPTIONS", {"Options:\nall of them."}, {{"--size WxH", "the size\nin pixels"}, {"-h, --help", "help"}}, {}};
    // Verbatim lines sit unchanged between .nf and .fi; this one starts with spaces, so its dot is
    // not escaped.
    ManSection commands{"COMMANDS", {}, {}, {"demo run FILE", "  .starts with spaces"}};
    page.sections = {options, commands};
    EXPECT_EQ(renderManPage(page),
              ".TH DEMO 1 \"\" \"demo 1.0\" \"User Commands\"\n"
              ".SH NAME\ndemo \\- a demo\n"
              ".SH SYNOPSIS\ndemo [options]\n.br\ndemo \\-\\-help\n"
              ".SH OPTIONS\nOptions: all of them.\n"
              ".TP\n\\fB\\-\\-size\\fR \\fIWxH\\fR\nthe size in pixels\n"
              ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nhelp\n"
              ".SH COMMANDS\n.PP\n.nf\ndemo run FILE\n  .starts with spaces\n.fi\n");
}
