#pragma once
// The regular-expression tester: the user types an expression and a subject, presses Evaluate (or
// Ctrl+Enter) and sees every match with its groups, under a banner that turns green for matches, red
// for an expression that does not compile and yellow for none. The expression, the case choice and a
// short subject are remembered in section "RegexTester" of the global INI file.

#include "framework/controls/editbox/editbox.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/drawing/surface.h"

#include <cstdint>

class CheckboxControl;

// The result line: centred, bold, on a four-colour gradient; neutral (yellow), failure (red) or
// success (green).
class ResultBanner : public EditboxControl {
public:
    ResultBanner();
    void neutral_set();
    void failure_set();
    void success_set();
    const Surface& surface_get() const { return m_surface; }
    Color text_paint_color_get() const override { return m_text_color; }
    bool background_paint(Canvas& canvas) override;
    int32_t editbox_kind_get() const override { return 14; }
    int32_t height_preferred_get(int32_t width) override;
    bool mouse_left_click(int32_t x, int32_t y, uint32_t flags) override;
    // The command a click sends; 11000 (the default) sends none.
    int32_t click_command = 11000;

private:
    void colours_set(Color c1, Color c2, Color c3, Color c4, Color text);
    Surface m_surface;
    Color m_text_color { 0u };
};

inline constexpr int32_t COMMAND_REGEX_EVALUATE = 11127;

class RegexTesterWindow : public DialogWindow {
public:
    RegexTesterWindow();
    ~RegexTesterWindow() override;

    void evaluate();

    EditboxControl* regex_box() const { return m_regex; }
    EditboxControl* subject_box() const { return m_subject; }
    CheckboxControl* case_box() const { return m_case; }
    ButtonControl* evaluate_button() const { return m_evaluate; }
    ResultBanner* banner() const { return m_banner; }
    EditboxControl* results_box() const { return m_results; }

    bool command(int32_t id, os::LParam argument) override;
    bool button_pressed(Control* control) override;
    void before_modal() override;
    void on_close() override;

private:
    void settings_exchange(bool loading);

    EditboxControl* m_regex = nullptr;
    EditboxControl* m_subject = nullptr;
    CheckboxControl* m_case = nullptr;
    ButtonControl* m_evaluate = nullptr;
    ResultBanner* m_banner = nullptr;
    EditboxControl* m_results = nullptr;
    ButtonControl* m_help = nullptr;
};

// Builds the tester, runs it modally over the owner and destroys it.
void regex_tester_run(WindowBase* owner);

// A hook tests use to drive the window: called once it is shown, before its modal loop starts.
using RegexTesterShownHook = void (*)(RegexTesterWindow& window);
void regex_tester_shown_hook_set(RegexTesterShownHook hook);
