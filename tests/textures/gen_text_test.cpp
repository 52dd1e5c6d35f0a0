// The text form of .TEX programs: reading hand-written programs, errors with line
// numbers, and decompile / compile giving back the same bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "textures/gen_table.h"
#include "textures/gen_text.h"

// The text mixes operation names in different cases (FractalNoise, DST = 1 with spaces), '#'
// comments, a blank line, signed and exponent numbers, the raw form op:N with positional pN names,
// and '@' followed by hex digits giving a parameter's raw float bits; each expectation checks the
// opcode or parameter slot where that input lands.
TEST(TexText, ReadsAHandWrittenProgram) {
    const char* text =
        "# marble\n"
        "list 0\n"
        "  noise dst=0 cell=32 seed=7 range=256   # base\n"
        "FractalNoise DST = 1 cell=16 octaves=4 amplitude=200 persistence=128 colour=1\n"
        "\n"
        "list 4\n"
        "mix a=0 b=1 dst=4 ka=0.5 kb=-0.25e1\n"
        "op:7 p0=1 p9=@7FC00001\n"
        "blur src=4 dst=4 p5=+3\n";
    TexProgramData program;
    std::string error;
    ASSERT_TRUE(texProgramFromText(text, program, error)) << error;
    EXPECT_EQ(program.lists[0].count, 2);
    EXPECT_EQ(program.lists[0].opcode[0], 0);
    EXPECT_EQ(program.lists[0].params[0][1], 32.0f);
    EXPECT_EQ(program.lists[0].params[0][2], 7.0f);
    EXPECT_EQ(program.lists[0].params[0][4], 0.0f);
    EXPECT_EQ(program.lists[0].opcode[1], 2);
    EXPECT_EQ(program.lists[0].params[1][0], 1.0f);
    EXPECT_EQ(program.lists[0].params[1][5], 4.0f);
    EXPECT_EQ(program.lists[0].params[1][6], 1.0f);
    // Lists 1 to 3 never appear in the text, so they keep a count of 0.
    for (int k : {1, 2, 3}) EXPECT_EQ(program.lists[k].count, 0);
    EXPECT_EQ(program.lists[4].count, 3);
    EXPECT_EQ(program.lists[4].opcode[0], 10);
    // kb=-0.25e1 is read as -2.5 and lands in parameter slot 4 of mix, opcode 10.
    EXPECT_EQ(program.lists[4].params[0][4], -2.5f);
    EXPECT_EQ(program.lists[4].opcode[1], 7);
    // The '@' value is checked bit for bit through memcpy, because comparing it as a float would
    // not confirm the exact bits.
    uint32_t bits;
    std::memcpy(&bits, &program.lists[4].params[1][9], 4);
    EXPECT_EQ(bits, 0x7FC00001u);
    // blur reads as opcode 33, and p5=+3 shows that a positional name and a leading plus sign work
    // on a named operation too.
    EXPECT_EQ(program.lists[4].opcode[2], 33);
    EXPECT_EQ(program.lists[4].params[2][5], 3.0f);

    // The bytes land at their offsets: list 4's count at 4 x 4404.
    const std::vector<uint8_t> bytes = texProgramToBytes(program);
    // The byte image is always 22020 bytes, five lists of 4404, with a list's count at its first
    // byte and its first opcode four bytes later.
    ASSERT_EQ(bytes.size(), 22020u);
    EXPECT_EQ(bytes[4 * 4404], 3);
    EXPECT_EQ(bytes[4 * 4404 + 4], 10);
}

// Each bad text must fail with exactly this message; line numbers count from 1. Messages for a
// named operation list the names it has, '1e99' fails as out of float range, and op:N accepts no
// named parameters.
TEST(TexText, ErrorsNameTheLine) {
    const struct { const char* text; const char* message; } cases[] = {
        {"list 0\nswirl src=0 dst=1\n", "line 2: unknown operation 'swirl'"},
        {"list 0\nblur src=0 dest=1\n", "line 2: 'blur' has no parameter 'dest' (it has: src dst)"},
        {"list 0\nblur src=zero\n", "line 2: 'zero' is not a number (parameter 'src')"},
        {"list 0\nblur src=1e99\n", "line 2: '1e99' is not a number (parameter 'src')"},
        {"list 0\nblur src=0 src=1\n", "line 2: parameter 'src' given twice"},
        {"list 0\nblur 0 1\n", "line 2: expected name=value, found '0'"},
        {"blur\n", "line 1: 'blur' before the first 'list' line"},
        {"list 5\n", "line 1: list 5 is not one of 0-4"},
        {"list\n", "line 1: expected 'list' and a list number 0-4"},
        {"list 1\nlist 1\n", "line 2: list 1 appears twice"},
        {"list 1\ncount 3\ncount 4\n", "line 3: count of list 1 given twice"},
        {"list 1\ncount x\n", "line 2: expected 'count' and an integer"},
        {"list 0\nop:x\n", "line 2: bad opcode 'op:x'"},
        {"list 0\nop:7 dst=1\n", "line 2: 'op:7' has no parameter 'dst'"},
        {"list 0\nblur p1=@123\n", "line 2: '@123' is not a number (parameter 'p1')"},
    };
    for (const auto& c : cases) {
        TexProgramData program;
        std::string error;
        EXPECT_FALSE(texProgramFromText(c.text, program, error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
    std::string many = "list 2\n";
    for (int i = 0; i < 101; ++i) many += "invert src=0 dst=0\n";
    TexProgramData program;
    std::string error;
    EXPECT_FALSE(texProgramFromText(many, program, error));
    EXPECT_EQ(error, "line 102: list 2 has more than 100 operations");
}

// For 40 seeds, a full-size image goes from bytes to a program, to text, back to a program and
// back to bytes, and it must match byte for byte.
TEST(TexText, DecompileCompileKeepsEveryByte) {
    // Random bytes exercise odd counts, unknown opcodes, NaN payloads, subnormals and
    // values in unused parameters; a sparse program exercises slots beyond count.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::vector<uint8_t> bytes(TexFileBytes);
        // An xorshift generator with shifts 13, 17 and 5 fills every byte; the seeds start at 1,
        // so the state is never zero and never stalls.
        uint32_t s = seed;
        for (uint8_t& b : bytes) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            b = uint8_t(s);
        }
        // Even seeds keep only every (97 + seed)-th byte and zero the rest; seed 2, for example,
        // keeps bytes 0, 99, 198 and so on.
        if (seed % 2 == 0) {
            // Mostly zero: only a few operations and counts set.
            std::vector<uint8_t> sparse(TexFileBytes, 0);
            for (size_t i = 0; i < sparse.size(); i += 97 + seed) sparse[i] = bytes[i];
            bytes = sparse;
        }
        const TexProgramData program = texProgramFromBytes(bytes);
        const std::string text = texProgramToText(program);
        TexProgramData back;
        std::string error;
        ASSERT_TRUE(texProgramFromText(text, back, error)) << error << "\n" << text;
        // The text must carry everything the bytes hold, including counts above the operation
        // limit and values in unused slots, or this comparison fails.
        ASSERT_EQ(texProgramToBytes(back), bytes) << "seed " << seed;
    }
}

TEST(TexText, DecompileNamesOperatorsAndParameters) {
    TexProgramData program;
    program.lists[0].count = 2;
    program.lists[0].opcode[0] = 2;
    program.lists[0].params[0][0] = 1;
    program.lists[0].params[0][1] = 16;
    program.lists[0].params[0][6] = 1;
    program.lists[0].opcode[1] = 41;
    program.lists[0].params[1][2] = 0.3f;
    program.lists[0].params[1][8] = -7;
    program.lists[3].count = 150;
    const std::string text = texProgramToText(program);
    EXPECT_NE(text.find("list 0\nfractalNoise dst=1 cell=16 colour=1\ntwirl twist=0.3 p8=-7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("list 3\ncount 150\n"), std::string::npos) << text;
    // Every table entry must be found again under its own name, and an all-capitals name resolves
    // to opcode 43's entry.
    for (const TexOpInfo& op : texOpTable()) EXPECT_EQ(texOpByName(op.name), &op);
    EXPECT_EQ(texOpByName("TILE2X2"), texOpByCode(43));
}
