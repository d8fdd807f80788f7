#pragma once
// The editbox's statistics window: the report's lines as a two-column table ("Statistic", "Value")
// sorted by name, with Copy (the whole report to the clipboard as UTF-16 text) and Close.

#include "framework/dialogs/windows/table_window.h"

class EditboxStatisticsWindow : public TableWindow {
public:
    static constexpr int32_t COMMAND_COPY = 11021;
    static constexpr int32_t COMMAND_CLOSE = 11022;

    explicit EditboxStatisticsWindow(const String& report);
    bool command(int32_t id, os::LParam argument) override;

    // Tests: called once the window is shown, before its modal loop runs.
    using ShownHook = void (*)(EditboxStatisticsWindow& window);
    static void shown_hook_set(ShownHook hook);
    int32_t show(WindowBase* owner, const String& caption);

protected:
    void shown() override;

private:
    String m_report;
};

void editbox_statistics_window_show(Window* owner, const String& report, const String& caption);
