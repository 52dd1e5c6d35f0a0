/*
 * Turns each object's parent name into an index and builds an order that puts every object after
 * its ancestors, cutting any loop of parent links on the way. resolveHierarchy fills all three
 * vectors of one SceneHierarchy in two passes over the objects: one for names, then one walk up
 * the parent chain from each object in index order. hierarchyFits then checks only the two vector
 * sizes against the object count.
 */
#include "render/hierarchy.h"

#include <unordered_map>

#include "render/scene.h"

SceneHierarchy resolveHierarchy(const std::vector<Object>& objects) {
    SceneHierarchy h;
    const int32_t n = int32_t(objects.size());
    std::unordered_map<std::string, int32_t> firstByName;
    firstByName.reserve(objects.size());
    // emplace never replaces an entry, so when names repeat the lowest index keeps the name.
    for (int32_t i = 0; i < n; ++i) firstByName.emplace(objects[size_t(i)].asset.name, i);
    h.parent.assign(size_t(n), -1);
    for (int32_t i = 0; i < n; ++i) {
        const std::string& name = objects[size_t(i)].asset.parentName;
        if (name.empty()) continue;
        const auto found = firstByName.find(name);
        // A name that matches no object, or that resolves to the object itself, leaves the parent
        // at -1.
        if (found != firstByName.end() && found->second != i) h.parent[size_t(i)] = found->second;
    }
    // Place each object after its ancestors; a link back into the walk being made is a loop.
    enum : uint8_t { Unplaced, Walking, Placed };
    std::vector<uint8_t> state(size_t(n), Unplaced);
    std::vector<int32_t> walk;
    h.order.reserve(size_t(n));
    for (int32_t start = 0; start < n; ++start) {
        walk.clear();
        // The walk climbs through unplaced ancestors and stops at a root or at an object already
        // walking or placed. Example: 0's parent is 2, 2's is 1, 1 has none; starting at 0 it
        // walks 0, 2, 1.
        for (int32_t k = start; k >= 0 && state[size_t(k)] == Unplaced; k = h.parent[size_t(k)]) {
            state[size_t(k)] = Walking;
            walk.push_back(k);
            const int32_t p = h.parent[size_t(k)];
            // Example: 0 and 1 name each other. From 0 the walk reaches 1, whose parent 0 is
            // Walking, so 1 becomes a root and the cleared link ends the walk; order is 1, 0.
            if (p >= 0 && state[size_t(p)] == Walking) {
                h.parent[size_t(k)] = -1;
                h.loopsCut.push_back(k);
            }
        }
        // The walk runs child to ancestor, so reversing it places ancestors first. Any object it
        // stopped at was placed by an earlier start.
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            state[size_t(*it)] = Placed;
            h.order.push_back(*it);
        }
    }
    return h;
}

// Only the sizes are compared, not the links themselves.
bool hierarchyFits(const SceneHierarchy& hierarchy, const std::vector<Object>& objects) {
    return hierarchy.parent.size() == objects.size() && hierarchy.order.size() == objects.size();
}
