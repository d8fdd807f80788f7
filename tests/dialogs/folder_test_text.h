#pragma once
// The folder-window tests compare UTF-16 texts of plain ASCII paths as std::string.

#include "framework/core/string.h"

#include <string>

inline std::string plain(const String& wide)
{
    std::string out;
    for (int32_t i = 0; i < wide.length_wide(); ++i)
        out.push_back(char(wide.wide_at(i)));
    return out;
}
