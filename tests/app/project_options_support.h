#pragma once
// A project's options set as a user sets them in the window: check boxes and radio buttons by their
// value, texts (given as UTF-8) typed into their boxes, which keep UTF-16.

#include "app/library/song_text.h"
#include "app/main_window/main_app.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

inline void project_options_set(MainApp& app, const std::vector<std::pair<const char*, Var>>& options)
{
    for (const auto& [key, value] : options) {
        Control* control = app.option_controls.control_get(key);
        ASSERT_NE(control, nullptr) << key;
        if (value.kind() == VAR_STRING) {
            const String text = value.to_string();
            ASSERT_TRUE(control->text_set_wide(
                wide_from_utf8(std::string(text.data(), size_t(text.length()))).data_wide()))
                << key;
        } else {
            control->value_set(value);
        }
    }
}
