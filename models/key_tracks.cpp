// Track chunks: a header, then keys of varying size (a float for each spline flag
// set), read while whole keys are there within the chunk.
#include "models/key_tracks.h"

#include <algorithm>
#include <bit>

#include "models/rotation_keys.h"

namespace {

constexpr float DefaultTension = 0.5f;  // the tangent scale of keys without a tension

// Holds up to four values; a track reading fewer leaves the rest at zero, and the tension stays at
// the default unless the key's tension bit is set.
struct FileKey {
    int32_t frame = 0;
    float tangentScale = DefaultTension;
    float value[4] = {};
};

const char* trackName(uint16_t id) {
    switch (id) {
    case chunk3ds::PositionTrack: return "position track";
    case chunk3ds::RotationTrack: return "rotation track";
    case chunk3ds::ScaleTrack: return "scale track";
    case chunk3ds::FovTrack: return "field-of-view track";
    case chunk3ds::RollTrack: return "roll track";
    default: return "track";
    }
}

// The keys of a track chunk with `values` floats each, as many as are whole within
// the chunk (at most the count the header gives).
std::vector<FileKey> readKeys(LoadState& s, const Chunk& c, const std::string& whose, int values) {
    // The reader ends at the chunk's stop, so a track cut with its parent yields only the keys
    // before the cut.
    ByteReader r = chunkReader(s, c);
    std::vector<FileKey> keys;
    if (r.left() < chunk3ds::TrackHeaderBytes) {
        noteShortRecord(s, "the " + std::string(trackName(c.id)) + " of " + whose, c, chunk3ds::TrackHeaderBytes,
                        r.left());
        return keys;
    }
    r.skip(10);  // track flags and 8 bytes nobody reads
    const uint32_t count = r.u32();
    const size_t valueBytes = size_t(values) * 4;
    // The count comes from the file, so the reservation is capped by the smallest possible key:
    // with 100 bytes left and 3 values a key takes at least 6 + 12 bytes, so at most 5 are
    // reserved.
    keys.reserve(std::min<size_t>(count, r.left() / (chunk3ds::KeyHeaderBytes + valueBytes)));
    for (uint32_t i = 0; i < count; ++i) {
        if (r.left() < chunk3ds::KeyHeaderBytes) break;
        FileKey k;
        k.frame = r.i32();
        const uint16_t flags = r.u16();
        // Only the low five bits add floats: flags 0x05 sets tension and bias, so the key carries
        // 8 extra bytes before its values.
        const int extras = std::popcount(unsigned(flags & ((1u << chunk3ds::KeySplineBits) - 1)));
        // The whole key is checked before any extra is read, so a partial key is dropped rather
        // than half filled.
        if (r.left() < size_t(extras) * 4 + valueBytes) break;
        for (int bit = 0; bit < chunk3ds::KeySplineBits; ++bit) {
            if (!(flags & (1u << bit))) continue;
            const float v = r.f32();
            // Only the tension is kept; the other spline floats are read just to move past them.
            if (bit == 0) k.tangentScale = v;
        }
        for (int v = 0; v < values; ++v) k.value[v] = r.f32();
        keys.push_back(k);
    }
    if (keys.size() < count)
        noteLoss(s, Loss::CountPastChunk,
                 whose + ": the " + trackName(c.id) + " (chunk " + chunkPlace(c.id, c.start) + ") counts " +
                     std::to_string(count) + " keys but holds " + counted(keys.size(), "whole one", "whole ones") +
                     "; those are read");
    return keys;
}

void fillTrack(const std::vector<FileKey>& keys, bool scalar, KeyTrack& track) {
    trackInit(track, int32_t(keys.size()));
    for (const FileKey& k : keys)
        trackAddKey(track, k.frame, k.tangentScale, k.value[0], scalar ? 0.0f : k.value[1],
                    scalar ? 0.0f : k.value[2]);
    trackDeriveTangents(track);
}

}  // namespace

void readVectorTrack(LoadState& s, const Chunk& c, const std::string& whose, KeyTrack& track) {
    fillTrack(readKeys(s, c, whose, 3), false, track);
}

void readScalarTrack(LoadState& s, const Chunk& c, const std::string& whose, KeyTrack& track) {
    fillTrack(readKeys(s, c, whose, 1), true, track);
}

void readRotationTrack(LoadState& s, const Chunk& c, const std::string& whose, RotationTrack& track) {
    const std::vector<FileKey> keys = readKeys(s, c, whose, 4);
    rotationTrackInit(track, int32_t(keys.size()));
    Quaternion q;
    // Each file key rotates relative to the previous one, so q accumulates the product starting
    // from a default-constructed Quaternion, with value[0] as the angle and value[1..3] as the
    // axis.
    for (const FileKey& k : keys) {
        q = quatMultiply(q, quatFromAxisAngle(k.value[0], k.value[1], k.value[2], k.value[3]));
        rotationTrackAddKey(track, k.frame, q);
    }
    // Controls are derived after the loop, once every absolute orientation is stored.
    deriveRotationControls(track);
}
