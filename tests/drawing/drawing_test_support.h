#pragma once
// Shared pieces of the drawing layer's tests: settings values the test sets in the framework's settings
// table (in memory only: nothing is stored), counting the changes the code under test writes, and
// restored to their defaults when the test ends. A test starts from zero values (0, false, the empty
// text) but for the sizes and measures below, so that it sees only what it sets.

#include "framework/core/var.h"
#include "framework/drawing/interface_settings.h"
#include "framework/persistence/ini_file.h"

namespace drawing_test {

class TestSettings final {
public:
    TestSettings()
    {
        for (int32_t number = 0; number < SETTINGS_COUNT; ++number) {
            Var zero;
            zero.set_converted(String(), setting_get(number)->default_value.kind());
            setting_write(number, zero, SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        }
        numbers[SETTING_CONTROL_FONT_SIZE] = 10;
        numbers[SETTING_CONTROL_FONT_CHARSET] = 1;
        numbers[SETTING_CAPTION_HEIGHT] = 50;
        numbers[SETTING_MENUBAR_HEIGHT] = 50;
        numbers[SETTING_GAP_FACTOR] = 0.25;
        numbers[SETTING_BORDER_THICKNESS] = 0.35;
        numbers[SETTING_SIZABLE_BORDER_THICKNESS] = 0.25;
        numbers[SETTING_STATIC_BORDER_THICKNESS] = 0.25;
        numbers[SETTING_MENU_FONT_SIZE] = 0.25;
        settings_broadcast_sender_set(&count, this);
    }
    ~TestSettings()
    {
        settings_broadcast_sender_set(nullptr, nullptr);
        defaults_restore();
    }
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

    struct Number {
        int32_t setting;
        void operator=(double value) const
        {
            Var v;
            v.set_double(value);
            setting_write(setting, v, SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        }
    };
    struct Numbers {
        Number operator[](int32_t setting) const { return { setting }; }
    } numbers;
    struct Text {
        int32_t setting;
        void operator=(const char* value) const
        {
            Var v;
            v.set_cstr(value);
            setting_write(setting, v, SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        }
    };
    struct Texts {
        Text operator[](int32_t setting) const { return { setting }; }
    } texts;
    int writes = 0; // changes announced by the code under test

private:
    static void count(uint32_t, int64_t, void* data) { ++static_cast<TestSettings*>(data)->writes; }
    static void defaults_restore()
    {
        INI_File empty;
        settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
    }
};

} // namespace drawing_test
