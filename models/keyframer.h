// The keyframer chunk: the frame range and the nodes that name objects, cameras and
// lights, giving them parents, pivots, dummies and key tracks. Internal to models/.
#pragma once
#include "models/chunk_walk.h"

void readKeyframer(LoadState& s, const Chunk& keyframer);
