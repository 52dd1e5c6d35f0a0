// Parameter lookup and evaluation for command handlers.
#include "timeline/effect_call.h"

#include "core/rounding.h"

// The name is recorded before the search, so names that are not found still appear in the test's
// list.
Param* EffectCall::find(const char* name) const {
    if (namesRead) namesRead->push_back(name);
    for (auto& p : effect->params)
        if (p.name == name) return &p;
    return nullptr;
}

float EffectCall::number(const char* name) const {
    const Param* p = find(name);
    // A missing parameter gives 0; otherwise the parameter is evaluated at localTime against the
    // track's length and the frame's spectrum.
    return p ? paramValue(*p, localTime, track->length, spectrum) : 0.0f;
}

// This goes through number, so a missing parameter gives 0 and its name is recorded once.
int32_t EffectCall::integer(const char* name) const { return nearest(number(name)); }

bool EffectCall::flag(const char* name) const { return number(name) != 0.0f; }

std::string EffectCall::text(const char* name) const {
    const Param* p = find(name);
    return p ? p->text : std::string();
}
