// The player's timeline script and its two loaders (file and live-link block).
#include "timeline/script.h"

#include "resources/files.h"

// Written by loading stage 4 and by live-link reloads; read by the frame loop
// and the interpreter.
TimelineScript MainScript;

ScriptLoadResult readTimelineFile(TimelineScript& timeline, MemFile& file) {
    int32_t size = MemFileRemaining(file);
    ScriptLoadResult result = parseTimeline(timeline, MemFileBytes(file), size_t(size > 0 ? size : 0));
    MemFileSeek(file, MemFileTell(file) + int32_t(result.bytesUsed));
    if (!result.complete) file.ranOut = true;
    return result;
}

ScriptLoadResult loadTimeline(TimelineScript& timeline, const char* fileName) {
    MemFile file;
    LoadFile(file, fileName);
    ScriptLoadResult result = readTimelineFile(timeline, file);
    CloseFile(file);
    return result;
}

ScriptLoadResult reloadTimeline(TimelineScript& timeline, const uint8_t* data, int32_t length, bool discardOld) {
    // The model owns its arrays, so replacing it releases the old ones whether or
    // not the caller asked for it.
    (void)discardOld;
    return parseTimeline(timeline, data, size_t(length > 0 ? length : 0));
}
