// Message boxes (FLTK when a display is up, always standard error) and exit procedures.
#include "platform/messages.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Written by registerExitProcedure during start-up; drained by runExitProcedures.
std::vector<ExitProcedure> g_exitProcedures;
bool g_dialogsEnabled = false;

std::string withLineBreaks(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '\r') c = '\n';
    return out;
}

const char* iconWord(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning: return "warning";
        case MessageIcon::Question: return "question";
        case MessageIcon::Error: return "error";
        case MessageIcon::None: break;
    }
    return "message";
}

}  // namespace

// GLTOLV_NO_DIALOGS=1 keeps every message on standard error, for scripted runs on
// a display where nobody is there to click.
void setDialogsEnabled(bool on) {
    const char* off = std::getenv("GLTOLV_NO_DIALOGS");
    g_dialogsEnabled = on && !(off && *off && std::string(off) != "0");
}

void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    std::string body = withLineBreaks(text);
    std::fprintf(stderr, "%s (%s): %s\n", caption.c_str(), iconWord(icon), body.c_str());
    std::fflush(stderr);
    if (!g_dialogsEnabled) return;
    fl_message_title(caption.c_str());
    if (icon == MessageIcon::Warning || icon == MessageIcon::Error)
        fl_alert("%s", body.c_str());
    else
        fl_message("%s", body.c_str());
}

bool askYesNo(const std::string& text, const std::string& caption, bool fallback) {
    std::string body = withLineBreaks(text);
    std::fprintf(stderr, "%s (question): %s\n", caption.c_str(), body.c_str());
    if (!g_dialogsEnabled) return fallback;
    fl_message_title(caption.c_str());
    // fl_choice returns the index of the pressed button: 0 "No", 1 "Yes".
    return fl_choice("%s", "No", "Yes", nullptr, body.c_str()) == 1;
}

void registerExitProcedure(ExitProcedure fn) { g_exitProcedures.push_back(fn); }

void runExitProcedures() {
    // Take each procedure off the list before calling it, so that a procedure that
    // itself ends the program does not run the rest twice.
    while (!g_exitProcedures.empty()) {
        ExitProcedure fn = g_exitProcedures.back();
        g_exitProcedures.pop_back();
        fn();
    }
}

void exitProgram(int status) {
    runExitProcedures();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

void fatalError(const std::string& text, const std::string& caption, MessageIcon icon) {
    showMessage(text, caption, icon);
    exitProgram(1);
}
