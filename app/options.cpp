// Command-line options of the player.
#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
bool parseInt(const std::string& s, int32_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < -2147483647L || v > 2147483647L) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// "WxH" with positive sizes.
bool parseSize(const std::string& s, int32_t& w, int32_t& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    return parseInt(s.substr(0, x), w) && parseInt(s.substr(x + 1), h) && w > 0 && h > 0;
}

bool parseSound(const std::string& s, int32_t& out) {
    const char* names[] = {"default", "none", "pulse", "alsa"};
    for (int i = 0; i < 4; ++i)
        if (s == names[i]) {
            out = i;
            return true;
        }
    return false;
}
}  // namespace

std::string playerUsage() {
    return "usage: gltolv [options] [START_SECONDS]\n"
           "Plays the production in quoril.dat with the music quoril.mp3 from the working directory,\n"
           "starting at START_SECONDS when given.\n\n"
           "options:\n"
           "  --window WxH               play in a window of W x H pixels (default 800x600)\n"
           "  --fullscreen WxH:BITS      play full screen in that display mode\n"
           "  --sound default|none|pulse|alsa\n"
           "                             sound output (none still plays the clock in real time)\n"
           "  --compression              request compressed textures\n"
           "  --trilinear                trilinear texture filtering\n"
           "  --texture-depth default|16|32\n"
           "  --without-extension NAME   treat the GL extension NAME as missing (repeatable)\n"
           "  --debug yes|no             answer the development-mode question (asked when the\n"
           "                             kem_live.so link starts) without a dialog\n"
           "  --snapshot FRAME OUT.png   render timeline frame FRAME to a PNG and exit\n"
           "  --export OUT.mp4           render every frame at 60 per second into a video with the music\n"
           "  --frames DIR               the same as numbered PNG files in DIR, without the music\n"
           "  --from S, --to S           the stretch to export, in seconds (default: all of it)\n"
           "  --help                     show this text\n\n"
           "With a display and none of --window, --fullscreen, --sound, --compression,\n"
           "--trilinear, --texture-depth or --snapshot, the launcher window asks for the settings.\n";
}

bool parsePlayerOptions(int argc, char** argv, PlayerOptions& o, std::string& error) {
    auto need = [&](int& i, const char* opt) -> const char* {
        if (i + 1 >= argc) {
            error = std::string(opt) + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--window") {
            const char* v = need(i, "--window");
            if (!v) return false;
            if (!parseSize(v, o.width, o.height)) {
                error = "--window wants WxH, e.g. 800x600, not '" + std::string(v) + "'";
                return false;
            }
            o.fullScreen = false;
            o.displayGiven = o.settingsGiven = true;
        } else if (a == "--fullscreen") {
            const char* v = need(i, "--fullscreen");
            if (!v) return false;
            std::string s = v;
            auto colon = s.find(':');
            if (colon == std::string::npos || !parseSize(s.substr(0, colon), o.width, o.height) ||
                !parseInt(s.substr(colon + 1), o.bits) || o.bits <= 0) {
                error = "--fullscreen wants WxH:BITS, e.g. 800x600:32, not '" + s + "'";
                return false;
            }
            o.fullScreen = true;
            o.displayGiven = o.settingsGiven = true;
        } else if (a == "--sound") {
            const char* v = need(i, "--sound");
            if (!v) return false;
            if (!parseSound(v, o.sound)) {
                error = "--sound wants default, none, pulse or alsa, not '" + std::string(v) + "'";
                return false;
            }
            o.settingsGiven = true;
        } else if (a == "--compression") {
            o.compression = o.settingsGiven = true;
        } else if (a == "--trilinear") {
            o.trilinear = o.settingsGiven = true;
        } else if (a == "--texture-depth") {
            const char* v = need(i, "--texture-depth");
            if (!v) return false;
            std::string s = v;
            if (s == "default") o.textureDepth = 0;
            else if (s == "16") o.textureDepth = 1;
            else if (s == "32") o.textureDepth = 2;
            else {
                error = "--texture-depth wants default, 16 or 32, not '" + s + "'";
                return false;
            }
            o.settingsGiven = true;
        } else if (a == "--without-extension") {
            const char* v = need(i, "--without-extension");
            if (!v) return false;
            o.withoutExtensions.push_back(v);
        } else if (a == "--debug") {
            const char* v = need(i, "--debug");
            if (!v) return false;
            std::string s = v;
            if (s == "yes") o.debugAnswer = true;
            else if (s == "no") o.debugAnswer = false;
            else {
                error = "--debug wants yes or no, not '" + s + "'";
                return false;
            }
        } else if (a == "--snapshot") {
            const char* f = need(i, "--snapshot");
            if (!f) return false;
            const char* out = need(i, "--snapshot");
            if (!out) return false;
            if (!parseInt(f, o.snapshotFrame) || o.snapshotFrame < 0) {
                error = "--snapshot wants a frame number >= 0, not '" + std::string(f) + "'";
                return false;
            }
            o.snapshot = true;
            o.snapshotPath = out;
        } else if (a == "--export" || a == "--frames") {
            const char* v = need(i, a.c_str());
            if (!v) return false;
            (a == "--export" ? o.exportVideo : o.exportFrames) = true;
            o.exportPath = v;
            o.settingsGiven = true;
        } else if (a == "--from" || a == "--to") {
            const char* v = need(i, a.c_str());
            if (!v) return false;
            char* end = nullptr;
            double t = std::strtod(v, &end);
            if (!*v || *end || !(t >= 0) || t > 1e6) {
                error = a + " wants a time in seconds, not '" + std::string(v) + "'";
                return false;
            }
            (a == "--from" ? o.fromSeconds : o.toSeconds) = t;
            (a == "--from" ? o.fromGiven : o.toGiven) = true;
        } else if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            // Negative start times ("-1") are words, not options.
            o.positional.push_back(a);
        }
    }
    if ((o.exportVideo && o.exportFrames) || (o.snapshot && (o.exportVideo || o.exportFrames))) {
        error = "--snapshot, --export and --frames exclude each other";
        return false;
    }
    if (o.fromGiven && o.toGiven && o.toSeconds <= o.fromSeconds) {
        error = "--to must be later than --from";
        return false;
    }
    if ((o.exportVideo && o.exportFrames) || (o.snapshot && (o.exportVideo || o.exportFrames))) {
        error = "--snapshot, --export and --frames exclude each other";
        return false;
    }
    if (o.fromGiven && o.toGiven && o.toSeconds <= o.fromSeconds) {
        error = "--to must be later than --from";
        return false;
    }
    return true;
}
