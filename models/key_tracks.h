// Track chunks of keyframer nodes into key tracks. Internal to models/.
#pragma once
#include <string>

#include "models/chunk_walk.h"

// Each reads the keys that are whole within the track's chunk; `whose` names the
// record for the message when the chunk holds fewer keys than its count.

// Position and scale tracks (three values per key).
void readVectorTrack(LoadState& s, const Chunk& c, const std::string& whose, KeyTrack& track);
// Field of view and roll: one value per key, carried in x (y = z = 0).
void readScalarTrack(LoadState& s, const Chunk& c, const std::string& whose, KeyTrack& track);
// Rotation keys relative to the key before, stored as absolute orientations with
// their control quaternions.
void readRotationTrack(LoadState& s, const Chunk& c, const std::string& whose, RotationTrack& track);
