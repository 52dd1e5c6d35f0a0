// Message boxes and the program's orderly exit.
// The text of every message also goes to standard error; a dialog is shown only
// when a display is up and dialogs are enabled. Exit procedures run in reverse
// order of registration on every exit path.
#pragma once
#include <string>

enum class MessageIcon { None, Warning, Question, Error };

// Shows a message and waits for OK. "\r" in text is a line break.
void showMessage(const std::string& text, const std::string& caption, MessageIcon icon);

// Asks a Yes/No question; returns true for Yes. Without a dialog the answer is
// `fallback`.
bool askYesNo(const std::string& text, const std::string& caption, bool fallback);

// Dialogs are shown only when enabled (the player enables them once a display is
// up; tests and tools never do).
void setDialogsEnabled(bool on);

// Exit procedures: functions without arguments, run last-registered first.
using ExitProcedure = void (*)();
void registerExitProcedure(ExitProcedure fn);

// Runs the exit procedures (each once) and ends the process with `status`.
[[noreturn]] void exitProgram(int status);

// Shows the message, then ends the program through the exit procedures with status 1.
[[noreturn]] void fatalError(const std::string& text, const std::string& caption = "Error",
                             MessageIcon icon = MessageIcon::Error);

// Runs the registered exit procedures now without ending the process (tests).
void runExitProcedures();
