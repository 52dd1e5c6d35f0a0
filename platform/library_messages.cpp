// Error handlers for ALSA (set through the library SDL itself loads) and freeglut.
#include "platform/library_messages.h"

#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/library.h"

namespace {

std::mutex Lock;  // the sound starts on a thread of its own
std::string LastAlsa;
std::string LastToolkit;
bool ToolkitHeld = false;

std::string formatted(const char* fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt ? fmt : "", ap);
    return text;
}

// ALSA's snd_lib_error_handler_t.
void onAlsaError(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string text = formatted(fmt, ap);
    va_end(ap);
    std::lock_guard<std::mutex> g(Lock);
    LastAlsa = text;
}

void onToolkitWarning(const char* fmt, va_list ap) {
    const std::string text = formatted(fmt, ap);
    std::lock_guard<std::mutex> g(Lock);
    if (ToolkitHeld)
        LastToolkit = text;
    else
        std::fprintf(stderr, "display: %s\n", text.c_str());
}

}  // namespace

void captureAlsaMessages() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static bool done = false;
    std::lock_guard<std::mutex> g(Lock);
    if (done) return;
    done = true;
    // The same library SDL opens later, so the handler set here is the one it uses.
    void* alsa = libraryLoad("libasound.so.2");
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetHandler>(librarySymbol(alsa, "snd_lib_error_set_handler"))) set(onAlsaError);
}

std::string takeLastAlsaMessage() {
    std::lock_guard<std::mutex> g(Lock);
    std::string text;
    text.swap(LastAlsa);
    return text;
}

void routeToolkitWarnings() { glutInitWarningFunc(onToolkitWarning); }

void holdToolkitWarnings(bool on) {
    std::lock_guard<std::mutex> g(Lock);
    ToolkitHeld = on;
}

std::string takeLastToolkitWarning() {
    std::lock_guard<std::mutex> g(Lock);
    std::string text;
    text.swap(LastToolkit);
    return text;
}
