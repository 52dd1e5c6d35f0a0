// Loading shared libraries and looking up their exports.
#pragma once

// Loads a shared library by name from the usual library search path (or a path).
// Returns null when it cannot be loaded. Libraries are never unloaded.
void* libraryLoad(const char* name);
void* librarySymbol(void* library, const char* name);
