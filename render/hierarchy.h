// Who is whose parent in a scene, worked out once from the parent names the model
// loader read, so that each frame places every object once, parents first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Object;

struct SceneHierarchy {
    std::vector<int32_t> parent;  // per object: its parent's index, -1 for none
    std::vector<int32_t> order;   // every object once, each after its parent
    // Objects whose parent link would have closed a loop of names; the link is cut
    // and the object placed as a root.
    std::vector<int32_t> loopsCut;
};

// The parent of each object is the first object with its parent's name (none when
// that is the object itself). Loops are cut where the walk from the lowest index
// first meets them.
SceneHierarchy resolveHierarchy(const std::vector<Object>& objects);

// Whether a hierarchy was resolved for these objects (one entry per object).
bool hierarchyFits(const SceneHierarchy& hierarchy, const std::vector<Object>& objects);
