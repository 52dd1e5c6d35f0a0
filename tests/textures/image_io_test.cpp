// Picture files for the packed image tool: PNG layouts libpng would otherwise
// convert, and PGM/PPM headers, maxima and truncation.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "textures/image_io.h"

namespace {

using namespace std::string_literals;

// A PNG written byte by byte: IHDR, one IDAT of unfiltered rows, optional
// PLTE / tRNS, IEND. No gAMA chunk, as most files have none.
std::vector<uint8_t> rawPng(int w, int h, int depth, int colourType,
                            const std::vector<uint8_t>& rowsWithoutFilter, int rowBytes,
                            const std::vector<uint8_t>& palette = {},
                            const std::vector<uint8_t>& transparency = {}) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 3; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(out, uint32_t(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        be32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
    };
    std::vector<uint8_t> ihdr;
    be32(ihdr, uint32_t(w));
    be32(ihdr, uint32_t(h));
    ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(colourType), 0, 0, 0});
    chunk("IHDR", ihdr);
    if (!palette.empty()) chunk("PLTE", palette);
    if (!transparency.empty()) chunk("tRNS", transparency);
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rowsWithoutFilter.begin() + y * rowBytes,
                   rowsWithoutFilter.begin() + (y + 1) * rowBytes);
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

PlainPicture readPng(const std::vector<uint8_t>& bytes) {
    PlainPicture picture;
    std::string error;
    EXPECT_TRUE(decodePng(bytes, picture, error)) << error;
    return picture;
}

TEST(ImageIo, PngLayoutsComeInAsPlainBytes) {
    // 16-bit grey is scaled, not gamma-encoded: 0.25 of full scale is 64.
    auto grey16 = readPng(rawPng(4, 1, 16, 0, {0, 0, 0x40, 0, 0x80, 0, 0xff, 0xff}, 8));
    EXPECT_EQ(grey16.channels, 1);
    EXPECT_EQ(grey16.pixels, (std::vector<uint8_t>{0, 64, 128, 255}));

    // 16-bit colour scales the same way, and alpha does not darken it.
    auto rgb16 = readPng(rawPng(1, 1, 16, 2, {0x40, 0x00, 0xff, 0xff, 0x80, 0x00}, 6));
    EXPECT_EQ(rgb16.pixels, (std::vector<uint8_t>{64, 255, 128}));
    auto rgba16 = readPng(rawPng(2, 1, 16, 6, {0x40, 0x00, 0xff, 0xff, 0x80, 0x00, 0x80, 0x00,  //
                                               0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x11, 0x11},
                                 16));
    EXPECT_EQ(rgba16.channels, 3);
    EXPECT_EQ(rgba16.pixels, (std::vector<uint8_t>{64, 255, 128, 16, 32, 48}));

    // RGBA: alpha is dropped without blending the colour, even at alpha 0.
    auto rgba = readPng(rawPng(2, 1, 8, 6, {10, 20, 30, 0, 200, 100, 50, 128}, 8));
    EXPECT_EQ(rgba.channels, 3);
    EXPECT_EQ(rgba.pixels, (std::vector<uint8_t>{10, 20, 30, 200, 100, 50}));

    // A palette picture comes in as its colours.
    auto indexed = readPng(rawPng(3, 1, 8, 3, {1, 0, 1}, 3, {9, 8, 7, 250, 128, 3}));
    EXPECT_EQ(indexed.channels, 3);
    EXPECT_EQ(indexed.pixels, (std::vector<uint8_t>{250, 128, 3, 9, 8, 7, 250, 128, 3}));

    // Grey with alpha keeps its grey.
    auto greyAlpha = readPng(rawPng(2, 1, 8, 4, {77, 0, 200, 255}, 4));
    EXPECT_EQ(greyAlpha.pixels, (std::vector<uint8_t>{77, 200}));

    PlainPicture out;
    std::string error;
    EXPECT_FALSE(decodePng(std::vector<uint8_t>{0x89, 'P', 'N', 'G'}, out, error));
    EXPECT_NE(error.find("PNG"), std::string::npos);
    // Sides above 65535 do not fit the packed format; they are refused before decoding.
    EXPECT_FALSE(decodePng(rawPng(65536, 1, 1, 0, std::vector<uint8_t>(8192), 8192), out, error));
    EXPECT_EQ(error, "PNG is larger than 65535 pixels on a side");
}

TEST(ImageIo, PngRoundTrip) {
    PlainPicture source{3, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encodePng(source, bytes, error)) << error;
    auto back = readPng(bytes);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, source.pixels);
}

TEST(ImageIo, PnmHeadersAndMaxima) {
    struct Case {
        std::string bytes;
        bool ok;
        std::vector<uint8_t> pixels;  // expected when ok
        const char* message;          // expected part of the error otherwise
    };
    const Case cases[] = {
        {"P5\n# made by hand\n2 1\n255\n\x07\xfe"s, true, {7, 254}, ""},
        {"P5 2 1 15\n\x00\x0f"s, true, {0, 255}, ""},
        {"P6\n1 1\n65535\n\x80\x00\xff\xff\x00\x00"s, true, {128, 255, 0}, ""},
        {"P5\n2 1\n255\n\x07"s, false, {}, "truncated"},
        {"P3\n1 1\n255\n1 2 3"s, false, {}, "not a binary PGM"},
        {"P5\n2 x\n255\n"s, false, {}, "malformed"},
        {"P5\n0 1\n255\n"s, false, {}, "out of range"},
        {"P5\n2 1\n255"s, false, {}, "malformed"},
    };
    for (const Case& c : cases) {
        PlainPicture picture;
        std::string error;
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(decodePnm(bytes, picture, error), c.ok) << c.bytes;
        if (c.ok)
            EXPECT_EQ(picture.pixels, c.pixels) << c.bytes;
        else
            EXPECT_NE(error.find(c.message), std::string::npos) << c.bytes << ": " << error;
    }
}

}  // namespace
