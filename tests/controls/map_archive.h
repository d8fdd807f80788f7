#pragma once
// A settings archive that keeps the exchanged values in a map, for tests of what controls save and load.

#include "framework/core/settings_archive.h"
#include "framework/core/var.h"

#include <map>
#include <string>

class MapArchive : public SettingsArchive {
public:
    bool exchange(const char* name, Var& value) override
    {
        if (is_storing()) {
            values[name] = value;
            return true;
        }
        auto found = values.find(name);
        if (found == values.end())
            return false;
        value = found->second;
        return true;
    }
    std::map<std::string, Var> values;
};
