// The player's model loading (playerSceneServices): a model the loader could not read
// whole is reported on standard error once, naming the file, however many scenes load
// it; a model read whole says nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "scenes/sections.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one chunk: a 2-byte little-endian id, then a 4-byte little-endian length that counts the
// 6-byte header as well as the body, then the body. A 12-byte body gives a length of 18.
Bytes chunk(uint16_t id, const Bytes& body) {
    const uint32_t n = uint32_t(body.size() + 6);
    Bytes out(n);
    const uint8_t header[6] = {uint8_t(id), uint8_t(id >> 8), uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    std::copy(header, header + 6, out.begin());
    std::copy(body.begin(), body.end(), out.begin() + 6);
    return out;
}

// A light object: name "L", position (0, 0, 0).
Bytes lightModel() {
    Bytes light = {'L', 0};
    const Bytes position = chunk(0x4600, Bytes(12, 0));
    light.insert(light.end(), position.begin(), position.end());
    // Sizes as built: the light body is 2 name bytes plus the 18-byte position chunk, 20 bytes in
    // all; then 26 for 0x4000, 32 for 0x3D3D and 38 for 0x4D4D. The position chunk starts at
    // offset 6 + 6 + 6 + 2 = 20. These are the 38 and 20 in the expected message.
    return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, light)));
}

void writeFile(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

TEST(ModelMessages, ADamagedModelIsReportedOncePerFile) {
    const Bytes whole = lightModel();
    writeFile("model_messages_whole.3ds", whole);
    // Dropping the last 4 bytes leaves 34 of the 38. The position chunk keeps its 6-byte header
    // and 8 of its 12 body bytes.
    writeFile("model_messages_cut.3ds", Bytes(whole.begin(), whole.end() - 4));
    const SceneServices services = playerSceneServices();

    ::testing::internal::CaptureStderr();
    Scene a, b, c;
    services.loadModel("MODEL_MESSAGES_CUT.3DS", a);
    // The same damaged file is loaded a second time, into a second scene. The expected text holds
    // a single message, so a repeat must stay silent.
    services.loadModel("MODEL_MESSAGES_CUT.3DS", b);
    services.loadModel("MODEL_MESSAGES_WHOLE.3DS", c);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The files are removed only after capturing ends, so nothing the removal prints can reach the
    // captured text.
    std::filesystem::remove("model_messages_whole.3ds");
    std::filesystem::remove("model_messages_cut.3ds");

    EXPECT_EQ(err,
              "model \"MODEL_MESSAGES_CUT.3DS\": the file is cut short: chunk 0x4D4D at offset 0 claims 38 bytes, 4 "
              "more than the file holds; read up to the end of the file; light \"L\" (chunk 0x4600 at offset 20) holds "
              "8 of its 12 bytes and is not read\n");
    // The light whose position is cut short is not added to the scene.
    EXPECT_TRUE(a.lights.empty());
    EXPECT_EQ(c.lights.size(), 1u);
}
