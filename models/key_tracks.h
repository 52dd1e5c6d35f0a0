// Track chunks of keyframer nodes into key tracks. Internal to models/.
#pragma once
#include "models/chunk_walk.h"

// Position and scale tracks (three values per key).
void readVectorTrack(const LoadState& s, const Chunk& c, KeyTrack& track);
// Field of view and roll: one value per key, carried in x (y = z = 0).
void readScalarTrack(const LoadState& s, const Chunk& c, KeyTrack& track);
// Rotation keys relative to the key before, stored as absolute orientations with
// their control quaternions.
void readRotationTrack(const LoadState& s, const Chunk& c, RotationTrack& track);
