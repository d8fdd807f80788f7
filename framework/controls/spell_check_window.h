#pragma once
// SpellCheckWindow: the window the spell check shows beside each misspelled word. The word can be edited
// and changed, a suggestion chosen, or the word ignored (once or always), added to the dictionary, or the
// check stopped. Its size, position and the auto-position option live in "vorlex.ini" in the spelling
// engine's folder (section "Window"); without a folder nothing is stored.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/window.h"

#include <cstdint>
#include <vector>

// The answers, each the window's result.
inline constexpr int32_t COMMAND_SPELL_ADD = 12910;
inline constexpr int32_t COMMAND_SPELL_IGNORE_ALL = 12911;
inline constexpr int32_t COMMAND_SPELL_IGNORE = 12912;
inline constexpr int32_t COMMAND_SPELL_CHANGE = 12913;
inline constexpr int32_t COMMAND_SPELL_STOP = 12914;
// The window menu's "Auto-position" option.
inline constexpr int32_t COMMAND_SPELL_AUTO_POSITION = 12915;

// The window's size in pixels beside the word: the stored client size, or 70 x 10 control-font sizes
// (em_width: one character's width, em_height: the font's height) when the stored width is 50 or less or
// the height 40 or less.
Size spell_check_window_size(int32_t stored_width, int32_t stored_height, double em_width, int32_t em_height);

class SpellCheckWindow : public Window {
public:
    // engine_folder: the spelling engine's folder, where "vorlex.ini" is kept; empty: no settings file.
    explicit SpellCheckWindow(const String& engine_folder);
    ~SpellCheckWindow() override;

    // The word to show and the suggestions for it; call before modal_run.
    void word_set(const String& word);
    void suggestions_set(const std::vector<String>& suggestions);
    // Beside the word: the word's rectangle on the screen; the window is placed next to it when
    // auto-positioned.
    void word_rect_set(const Rect& rect);

    // Opens the window (modal to the owner when given) and runs it until an answer; the answer's command,
    // or 0 when the window was closed otherwise. Afterwards "AutoPos" and, when not auto-positioned, the
    // "Position" are written to the settings file.
    int32_t modal_run(WindowBase* owner);

    // The word as it is in the word field now.
    String word_get() const { return m_word.text_get(); }
    const String& settings_path_get() const { return m_settings_path; }
    bool auto_position_get() const { return m_auto_position; }
    void auto_position_set(bool on) { m_auto_position = on; }
    EditboxControl& word_field() { return m_word; }
    ButtonControl& change_button() { return m_change; }
    ListboxControl& suggestions_list() { return m_suggestions; }

    // ---- Overrides ----
    bool command(int32_t id, os::LParam argument) override;
    void peer_sync(bool saving, char kind) override;
    void position_restore() override;
    bool close_blocked() override;
    void controls_enable_update() override;
    void after_layout() override;
    void build() override;
    void window_menu_extend(Menu& menu) override;
    bool list_notification(Control* control, int32_t code) override;
    void editbox_changed(Control* control) override;

private:
    void settings_exchange(bool saving);

    String m_settings_path;
    String m_section = "Window";
    String m_width_key = "Width";
    String m_height_key = "Height";
    String m_position_key = "Position";
    bool m_auto_position = false; // "AutoPos"
    EditboxControl m_word;
    ButtonControl m_change;
    ListboxControl m_suggestions;
    ButtonControl m_add;
    ButtonControl m_ignore_all;
    ButtonControl m_ignore;
    ButtonControl m_stop;
    String m_word_first;
    String m_position_at_close;
    std::vector<String> m_suggestion_texts;
};
