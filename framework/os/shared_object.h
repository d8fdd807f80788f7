#pragma once
// A system library loaded at its first use instead of at the program's start: a feature that few runs
// use (printing's printer list, theme sounds, speech) keeps its library, and all that library loads in
// turn, out of every start of the program. The library's header still declares its functions; each
// is bound by name to a pointer of its declared type.

#include <dlfcn.h>

namespace os {

// The library of that file name (its versioned name, such as "libcups.so.2"); null when it cannot be
// loaded. Each caller loads it once and keeps it for the rest of the run.
inline void* shared_object_load(const char* file_name)
{
    return dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
}

// Points function at the library's function of that name; false when the library lacks it.
template <typename Function> bool shared_object_bind(void* library, const char* name, Function*& function)
{
    function = library ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
    return function != nullptr;
}

} // namespace os
