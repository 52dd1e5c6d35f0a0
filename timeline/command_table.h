// The table of effect types and commands the interpreter runs.
#pragma once
#include <string>

#include "timeline/interpreter.h"

// Handler of (type, command), or null when the pair is not a command.
CommandHandler findCommand(const std::string& type, const std::string& command);
