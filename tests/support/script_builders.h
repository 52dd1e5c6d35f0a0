// Builders for timeline records in tests: constant and text parameters, effects, tracks.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "timeline/script.h"

// A constant parameter with limits wide enough never to clamp it.
inline Param num(const char* name, float value) {
    Param p;
    p.name = name;
    p.mode = ParamMode::Constant;
    p.constant = value;
    p.minimum = -1e9f;
    p.maximum = 1e9f;
    return p;
}

inline Param txt(const char* name, const std::string& text) {
    Param p;
    p.name = name;
    p.text = text;
    return p;
}

inline Effect effect(const char* type, const char* command, std::vector<Param> params) {
    Effect e;
    e.type = type;
    e.command = command;
    e.params = std::move(params);
    return e;
}

// An enabled track on `layer` from frame `start` for `length` frames.
inline Track trackOn(int32_t layer, int32_t start, int32_t length, std::vector<Effect> effects) {
    Track t;
    t.layer = layer;
    t.startFrame = start;
    t.length = length;
    t.enabled = true;
    t.effects = std::move(effects);
    return t;
}
