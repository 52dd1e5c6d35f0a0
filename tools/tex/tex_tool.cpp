// gltolv-tool tex: compiles, decompiles and runs .TEX texture programs.

#include <cstdio>
#include <string>
#include <vector>

#include "textures/gen.h"
#include "textures/gen_text.h"
#include "textures/image_io.h"
#include "tools/commands.h"
#include "tools/common/file_io.h"

namespace {

// Reads a .TEX file. A size other than 22020 bytes is reported and makes `sized`
// false: the command still does its work as the player would (missing bytes read
// as 0, extra bytes ignored) and then exits 1.
bool readProgram(const std::string& path, std::vector<uint8_t>& bytes, bool& sized) {
    // If the file cannot be read the caller exits 1, and sized is left as the caller set it.
    if (!readInputFile("tex", path, bytes)) {
        return false;
    }
    sized = bytes.size() == TexFileBytes;
    if (!sized) {
        // The message says whether the file is short or long, since the two cases are handled
        // differently when the program runs.
        std::fprintf(stderr, "tex: %s has %zu bytes, not %zu: %s\n", path.c_str(), bytes.size(), TexFileBytes,
                     bytes.size() < TexFileBytes ? "cut short, the missing bytes read as 0"
                                                 : "too long, the rest is ignored");
    }
    return true;
}

// Text is read, checked for emptiness, parsed into a program, serialised and written. Each failing
// step prints a message and exits 1 before anything is written to OUT.
int compileCommand(const std::string& src, const std::string& out) {
    std::vector<uint8_t> text;
    if (!readInputFile("tex", src, text)) {
        return 1;
    }
    // This check comes before parsing, so a source holding only blanks and comments gets its own
    // message rather than a parser error.
    if (sourceIsEmpty(text)) {
        std::fprintf(stderr, "tex: %s: the source is empty (nothing but blanks and comments)\n", src.c_str());
        return 1;
    }
    TexProgramData program;
    std::string error;
    // The view wraps the bytes without copying, so the text need not end in a null byte.
    if (!texProgramFromText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), program, error)) {
        std::fprintf(stderr, "tex: %s: %s\n", src.c_str(), error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = texProgramToBytes(program);
    if (!writeWholeFile(out, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "tex: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int decompileCommand(const std::string& path) {
    std::vector<uint8_t> bytes;
    bool sized = false;
    if (!readProgram(path, bytes, sized)) return 1;
    // The text is printed even for a wrongly sized file, and only the exit code reports the size
    // problem.
    const std::string text = texProgramToText(texProgramFromBytes(bytes));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return sized ? 0 : 1;
}

// "N" for N x N or "WxH"; each side a power of two from 2 to GenMaxSize.
bool parseSize(const std::string& text, int32_t& w, int32_t& h) {
    auto side = [](const std::string& s, int32_t& v) {
        // At most five digits keeps stoi well inside int range. Only plain digits pass, so signs
        // and spaces are refused.
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        v = std::stoi(s);
        // A power of two has one bit set, so v & (v - 1) is zero. For example, 64 & 63 is 0 and is
        // accepted, while 48 & 47 is 32 and is refused.
        return v >= 2 && v <= GenMaxSize && (v & (v - 1)) == 0;
    };
    // The first x or X splits the two sides. "16" gives 16 x 16. "8x" fails on the empty second
    // side, and "4x2x2" fails because "2x2" is not all digits.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return side(text, w) && side(text, h);
    return side(text.substr(0, x), w) && side(text.substr(x + 1), h);
}

bool writePicture(const std::string& path, const uint8_t* rgb, int32_t w, int32_t h) {
    PlainPicture picture;
    picture.width = w;
    picture.height = h;
    picture.channels = 3;
    // Exactly w * h * 3 bytes are copied from rgb; for example, 4x2 copies 24. The caller must
    // supply at least that many.
    picture.pixels.assign(rgb, rgb + size_t(w) * size_t(h) * 3);
    std::string error;
    if (!writePictureFile(path, picture, error)) {
        std::fprintf(stderr, "tex: %s\n", error.c_str());
        return false;
    }
    return true;
}

int runCommand(const std::string& path, const std::string& sizeText, const std::string& out) {
    int32_t w = 0, h = 0;
    if (!parseSize(sizeText, w, h)) {
        std::fprintf(stderr, "tex: size '%s' must be N or WxH, each a power of two from 2 to %d\n",
                     sizeText.c_str(), GenMaxSize);
        // A bad size is a usage error, exit 2, and it is caught before the program file is read.
        return 2;
    }
    std::vector<uint8_t> bytes;
    bool sized = false;
    if (!readProgram(path, bytes, sized)) return 1;
    // As at program start.
    TexGen.genSeed = 0;
    // The seed is reset before sizing, so each run of the same file and size starts from the same
    // state.
    genSetSize(w, h);
    genRunProgram(bytes);
    // The result buffer is copied into the picture before genRelease. Release happens whether or
    // not the write succeeded.
    const bool ok = writePicture(out, TexGen.genBuffers[GenResultBuffer].data(), w, h);
    genRelease();
    if (!ok) {
        std::fprintf(stderr, "tex: cannot write %s\n", out.c_str());
        return 1;
    }
    // A wrongly sized program still produces its picture but exits 1.
    return sized ? 0 : 1;
}

int texCommand(const std::vector<std::string>& args) {
    // Each verb needs an exact argument count. Anything else, including no arguments, prints the
    // usage and exits 2.
    const std::string verb = args.empty() ? "" : args[0];
    if (verb == "compile" && args.size() == 3) return compileCommand(args[1], args[2]);
    if (verb == "decompile" && args.size() == 2) return decompileCommand(args[1]);
    if (verb == "run" && args.size() == 4) return runCommand(args[1], args[2], args[3]);
    std::fprintf(stderr,
                 "usage: gltolv-tool tex compile SRC OUT.TEX\n"
                 "       gltolv-tool tex decompile FILE.TEX\n"
                 "       gltolv-tool tex run FILE.TEX SIZE OUT.png|OUT.ppm\n");
    return 2;
}

}  // namespace

const ToolCommand TexCommand = {"tex",
                             "tex compile SRC OUT.TEX      text program to .TEX (docs/texture-programs.md)\n"
                             "tex decompile FILE.TEX       print a .TEX program as text\n"
                             "tex run FILE.TEX SIZE OUT    run a program on SIZE (N or WxH) pixels, write buffer 4 (.png or .ppm)",
                             &texCommand};
