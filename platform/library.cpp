// Shared-library loading with dlopen.
#include "platform/library.h"

#include <dlfcn.h>

// RTLD_NOW resolves every symbol at load; RTLD_LOCAL keeps them out of later lookups.
void* libraryLoad(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

// A null library gives null without calling dlsym.
void* librarySymbol(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }
