#pragma once

#include "framework/core/settings_archive.h"

// An archive that keeps nothing: every exchange succeeds and leaves the value as it is. Loading through
// it runs an object's settings routine without changing anything, which puts controls that reset
// themselves before an exchange back to their defaults.
class DiscardArchive : public SettingsArchive {
public:
    bool exchange(const char*, Var&) override { return true; }
};
