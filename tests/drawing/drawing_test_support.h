#pragma once
// Shared pieces of the drawing layer's tests: a settings source with values the test sets, and a
// guard that installs it for one test.

#include "framework/drawing/interface_settings.h"

#include <map>

namespace drawing_test {

class TestSettings final : public InterfaceSettingsSource {
public:
    TestSettings()
    {
        numbers[SETTING_CONTROL_FONT_SIZE] = 10;
        numbers[SETTING_CONTROL_FONT_CHARSET] = 1;
        numbers[SETTING_CAPTION_HEIGHT] = 50;
        numbers[SETTING_MENUBAR_HEIGHT] = 50;
        numbers[SETTING_GAP_FACTOR] = 0.25;
        numbers[SETTING_BORDER_THICKNESS] = 0.35;
        numbers[SETTING_SIZABLE_BORDER_THICKNESS] = 0.25;
        numbers[SETTING_STATIC_BORDER_THICKNESS] = 0.25;
        numbers[SETTING_MENU_FONT_SIZE] = 0.25;
        interface_settings_source_install(this);
    }
    ~TestSettings() override { interface_settings_source_install(nullptr); }
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

    double number_get(int32_t setting) override
    {
        auto it = numbers.find(setting);
        return it == numbers.end() ? 0 : it->second;
    }
    String text_get(int32_t setting) override
    {
        auto it = texts.find(setting);
        return it == texts.end() ? String() : String(it->second);
    }
    void number_set(int32_t setting, double value) override
    {
        numbers[setting] = value;
        ++writes;
    }

    std::map<int32_t, double> numbers;
    std::map<int32_t, const char*> texts;
    int writes = 0;
};

} // namespace drawing_test
