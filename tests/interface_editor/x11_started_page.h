#pragma once
// A settings page for the X server tests: what on_start holds runs once the page is shown, inside its
// modal loop (the test looks at the page, then closes it).

#include "framework/interface_editor/settings_pages.h"

#include <functional>

class StartedPage : public SettingsPage {
public:
    std::function<void()> on_start;
    void before_modal() override
    {
        if (on_start)
            on_start();
    }
};
