// The player's model of a binary timeline script, made from the stored layout as
// script_raw.cpp reads it: frames instead of seconds, radians instead of degrees,
// upper-case text of at most 255 characters, curves built from their keys.
#include <utility>

#include "core/clock.h"
#include "core/rounding.h"
#include "timeline/script.h"
#include "timeline/script_raw.h"

namespace {

// Script text as the player holds it: the first 255 characters, upper case.
std::string scriptText(const std::string& stored) {
    std::string text = stored.substr(0, size_t(ScriptTextMax));
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

Param toParam(const RawParam& raw, int32_t trackLength) {
    Param p;
    p.name = scriptText(raw.name);
    p.mode = ParamMode(raw.mode);
    p.constant = float(raw.constant);
    p.frequency = float(raw.frequency);
    p.amplitude = float(raw.amplitude);
    p.offset = float(raw.offset);
    p.phase = float(raw.phaseDegrees * double(Pi32) / 180.0);
    if (!raw.keys.empty()) {
        trackInit(p.curve, int32_t(raw.keys.size()));
        // Keys after the first one at the track's end are dropped.
        for (const RawKey& k : raw.keys) {
            int32_t frame = nearest((double(trackLength) + 1.0) * k.t);
            trackAddKey(p.curve, frame, 0.5f, float(k.v), 0.0f, 0.0f);
            if (k.t > 0.999) break;
        }
        trackDeriveTangents(p.curve);
    }
    p.minimum = float(raw.minimum);
    p.maximum = float(raw.maximum);
    p.text = scriptText(raw.text);
    return p;
}

Track toTrack(const RawTrack& raw) {
    Track t;
    t.startFrame = secondsToFrames(raw.start);
    t.timeOffset = secondsToFrames(raw.offset);
    t.length = secondsToFrames(raw.length);
    t.layer = raw.layer;
    t.speed = float(raw.speed);
    t.enabled = raw.enabled != 0;
    t.effects.reserve(raw.effects.size());
    for (const RawEffect& re : raw.effects) {
        Effect e;
        e.type = scriptText(re.type);
        e.command = scriptText(re.command);
        e.params.reserve(re.params.size());
        for (const RawParam& rp : re.params) e.params.push_back(toParam(rp, t.length));
        t.effects.push_back(std::move(e));
    }
    return t;
}

}  // namespace

std::string readScriptLine(ByteReader& source) {
    bool oddLineEnd = false;
    return scriptText(readRawLine(source, oddLineEnd));
}

int32_t secondsToFrames(double seconds) { return nearest(seconds * FrameRate); }

ScriptLoadResult parseTimeline(TimelineScript& timeline, const uint8_t* data, size_t size) {
    RawScript raw;
    RawReadResult read = readRawScript(data, size, raw);
    // Items the data ended in read as zeros, which give frame 0 as the empty model
    // has; only a title cut inside its line would hold something, so it is left out.
    TimelineScript fresh;
    fresh.startFrame = secondsToFrames(raw.start);
    fresh.endFrame = secondsToFrames(raw.end);
    if (read.headerRead) fresh.title = scriptText(raw.title);
    fresh.markers.reserve(raw.markers.size());
    // Markers are 16-bit frame numbers; larger ones wrap as they always have.
    for (double m : raw.markers) fresh.markers.push_back(int16_t(secondsToFrames(m)));
    fresh.tracks.reserve(raw.tracks.size());
    for (const RawTrack& t : raw.tracks) fresh.tracks.push_back(toTrack(t));
    timeline = std::move(fresh);
    return {read.complete, read.bytesUsed};
}
