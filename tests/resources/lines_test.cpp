// Text lines, definition-file lines, key splitting and number conversions.
#include <clocale>

#include "resource_test_util.h"

using namespace restest;

namespace {

struct Line {
    LineKind kind;
    std::string text;
};

// Collects one entry per NextDefinitionLine call until the position reaches the end. A call may
// consume several physical lines, so the result can be shorter than the file's line count.
std::vector<Line> definitionLines(const std::string& file) {
    MemFile f;
    LoadBytes(f, file.data(), file.size());
    std::vector<Line> out;
    while (f.pos < f.end) {
        Line l;
        NextDefinitionLine(f, l.text, l.kind);
        out.push_back(l);
    }
    CloseFile(f);
    return out;
}

// Collects each ReadLine result until the end. It then checks that reading stopped at or before
// the end and that one more read there yields an empty line.
std::vector<std::string> rawLines(const std::string& file) {
    MemFile f;
    LoadBytes(f, file.data(), file.size());
    std::vector<std::string> out;
    std::string line;
    while (f.pos < f.end) {
        ReadLine(f, line);
        out.push_back(line);
    }
    EXPECT_LE(f.pos, f.end);
    ReadLine(f, line);
    EXPECT_TRUE(line.empty());
    CloseFile(f);
    return out;
}

}  // namespace

// Only "\r\n" or a lone "\r" ends a line: a bare "\n" stays in the text and NUL bytes are kept.
// Lines are cut at 255 bytes, so 300 x's give 255 and 45. A 255-byte line followed by "\r\n" also
// gives an extra empty line, since the cut leaves the line ending to close a second line.
TEST(ReadLine, LineEndingsAndLengths) {
    const std::string l300(300, 'x');
    struct Case {
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {"ABC", {"ABC"}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\nB\r\nC", {"A\nB", "C"}},
        {"A\rXB", {"A", "B"}},        // the byte after a carriage return is skipped unseen
        {"A\r", {"A"}},               // a final carriage return does not step past the end
        {"\r\n\r\nZ", {"", "", "Z"}},
        {l300 + "\r\nQ", {std::string(255, 'x'), std::string(45, 'x'), "Q"}},
        {std::string(255, 'y') + "\r\nQ", {std::string(255, 'y'), "", "Q"}},
        {std::string("a\0b", 3), {std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) EXPECT_EQ(rawLines(c.file), c.lines) << c.file.substr(0, 20);
}

// The line, section and key rules as one table: file text, then the lines
// NextDefinitionLine gives (kind, text) and how each key line splits.
TEST(DefinitionLines, CleaningSectionsAndKeys) {
    // Lines are upper-cased, and spaces on both sides and // comments are dropped, though a
    // leading tab is kept; blank and comment-only lines are skipped. A section header needs
    // exactly [name] with a non-empty name and yields the name alone. A key line splits at its
    // first '=', trimming key and values and keeping empty values, a trailing one included. A line
    // without '=' is all key.
    struct Case {
        std::string file;
        LineKind kind;
        std::string line;
        std::string key;
        std::vector<std::string> values;
    } cases[] = {
        {"  Scale = 1.5 , 2 // comment", LineKind::Key, "SCALE = 1.5 , 2", "SCALE", {"1.5", "2"}},
        {"KEY=", LineKind::Key, "KEY=", "KEY", {}},
        {"KEY= ", LineKind::Key, "KEY=", "KEY", {}},
        {"A=1,,3", LineKind::Key, "A=1,,3", "A", {"1", "", "3"}},
        {"A=1,", LineKind::Key, "A=1,", "A", {"1", ""}},
        {"[]", LineKind::Key, "[]", "[]", {}},
        {"[ab]", LineKind::SectionHeader, "AB", "", {}},
        {"  [Materials]  // the materials", LineKind::SectionHeader, "MATERIALS", "", {}},
        {"[A]B", LineKind::Key, "[A]B", "[A]B", {}},
        {"// whole line\r\n\r\n   \r\nname", LineKind::Key, "NAME", "NAME", {}},
        {"\tTab=x", LineKind::Key, "\tTAB=X", "\tTAB", {"X"}},
        {"PATH=scr\\a.tex//x", LineKind::Key, "PATH=SCR\\A.TEX", "PATH", {"SCR\\A.TEX"}},
        {"K = a = b", LineKind::Key, "K = A = B", "K", {"A = B"}},
        {"ABC", LineKind::Key, "ABC", "ABC", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<Line> lines = definitionLines(c.file);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].kind, c.kind);
        EXPECT_EQ(lines[0].text, c.line);
        if (c.kind != LineKind::Key) continue;
        std::string key;
        // The vector starts non-empty to show that SplitKeyValues replaces its contents; the
        // return value is the number of values.
        std::vector<std::string> values = {"stale"};
        EXPECT_EQ(SplitKeyValues(lines[0].text, key, values), int(c.values.size()));
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(values, c.values);
    }
    // Only empty lines: one empty key line, and the file is used up.
    std::vector<Line> blank = definitionLines("\r\n  \r\n// x\r\n");
    ASSERT_EQ(blank.size(), 1u);
    EXPECT_EQ(blank[0].kind, LineKind::Key);
    EXPECT_EQ(blank[0].text, "");
}

TEST(DefinitionLines, SectionsInOrder) {
    // Six physical lines give four definition lines: the blank line and the // line are skipped,
    // and headers keep their place among the keys.
    std::vector<Line> lines = definitionLines("[MATERIALS]\r\nA=1\r\n\r\n[SCENE]\r\n// c\r\nB=2,3");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].kind, LineKind::SectionHeader);
    EXPECT_EQ(lines[0].text, "MATERIALS");
    EXPECT_EQ(lines[1].text, "A=1");
    EXPECT_EQ(lines[2].kind, LineKind::SectionHeader);
    EXPECT_EQ(lines[2].text, "SCENE");
    EXPECT_EQ(lines[3].text, "B=2,3");
}

TEST(SplitKeyValues, AtMost22Values) {
    std::string line = "K=";
    // Builds K=0,1,...,29, thirty values. The split stops at MaxKeyValues, so the rest are dropped
    // and the last value kept is 21.
    for (int i = 0; i < 30; ++i) line += std::to_string(i) + (i < 29 ? "," : "");
    std::string key;
    std::vector<std::string> values;
    EXPECT_EQ(SplitKeyValues(line, key, values), MaxKeyValues);
    ASSERT_EQ(values.size(), size_t(MaxKeyValues));
    EXPECT_EQ(values.front(), "0");
    EXPECT_EQ(values.back(), "21");
}

TEST(Numbers, ConversionsIgnoreTheLocale) {
    // A locale with a decimal comma must not change anything; skipped if not installed.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The string setlocale returns may be overwritten by the next setlocale call, so it is copied
    // before switching; "C" stands in if the query returns null.
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // The whole text must be a decimal number: surrounding spaces, a comma, hex, inf, nan, a lone
    // sign or dot, a doubled sign and a bare exponent all fail. 1e60 is rejected as beyond float
    // range, while 1e-60 is accepted as zero.
    struct FloatCase {
        const char* text;
        bool ok;
        float value;
    } floats[] = {
        {"1.5", true, 1.5f},   {"-2", true, -2.f},     {"+3.25", true, 3.25f}, {".5", true, .5f},
        {"5.", true, 5.f},     {"1e3", true, 1000.f},  {"2.5E-1", true, .25f}, {"-0", true, -0.f},
        {"1e-60", true, 0.f},  {"", false, 0},         {" 1", false, 0},       {"1 ", false, 0},
        {"1,5", false, 0},     {"abc", false, 0},      {"1e", false, 0},       {"inf", false, 0},
        {"nan", false, 0},     {"0x10", false, 0},     {"1e60", false, 0},     {"--1", false, 0},
        {".", false, 0},       {"+-1", false, 0},
    };
    for (const auto& c : floats) {
        // v starts at 123 but is checked only on success, so the test says nothing of what a
        // failed parse leaves in it.
        float v = 123;
        EXPECT_EQ(tryParseFloatValue(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // Integers must fill the text and fit in int32: both limits pass and one past the maximum
    // fails, as do decimals, spaces, trailing letters, a lone sign and a doubled sign.
    struct IntCase {
        const char* text;
        bool ok;
        int32_t value;
    } ints[] = {
        {"0", true, 0},          {"-17", true, -17},       {"+5", true, 5},          {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"1.0", false, 0}, {"", false, 0},
        {" 1", false, 0},        {"1x", false, 0},         {"+-1", false, 0},        {"-", false, 0},
    };
    for (const auto& c : ints) {
        int32_t v = 123;
        EXPECT_EQ(tryParseIntValue(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // The parsers without "try" return the value directly for valid text.
    EXPECT_EQ(parseFloatValue("0.125"), 0.125f);
    EXPECT_EQ(parseIntValue("-9"), -9);
    // Restores the locale saved before the switch, so later tests run under it.
    std::setlocale(LC_ALL, saved.c_str());
}

// On invalid text, including empty text, the parsers without "try" exit with status 1 and write a
// message that quotes the text.
TEST(NumbersDeathTest, InvalidValuesEndTheProgramWithTheirText) {
    EXPECT_EXIT(parseFloatValue("1,5"), ::testing::ExitedWithCode(1), "Error.*\"1,5\" is an invalid float");
    EXPECT_EXIT(parseFloatValue(""), ::testing::ExitedWithCode(1), "\"\" is an invalid float");
    EXPECT_EXIT(parseIntValue("2.0"), ::testing::ExitedWithCode(1), "Error.*\"2.0\" is an invalid integer");
}
