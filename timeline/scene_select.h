// Walking the scenes, objects and particle systems a SCENE3D effect selects.
#pragma once
#include <string>

#include "timeline/scene_commands.h"

// fn(scene) for every scene whose name contains `name`, in table order.
template <typename Fn>
void forEachScene(const std::string& name, Fn fn) {
    if (name.empty()) return;
    for (Scene& s : SceneList)
        if (nameContains(s.name, name)) fn(s);
}

// fn(object) for every object whose upper-case name contains `objectName` in every
// scene selected by `sceneName`.
template <typename Fn>
void forEachObject(const std::string& sceneName, const std::string& objectName, Fn fn) {
    forEachScene(sceneName, [&](Scene& s) {
        for (Object& o : s.objects)
            if (upperNameContains(o.asset.name, objectName)) fn(o);
    });
}
