#pragma once
// The Skin Browser: a small modal window in which the user picks one of the installed skins and the
// interface font, and enlarges or shrinks the interface, each choice applied at once. Cancel (or
// closing) puts back the skin, the four interface font faces and the control font size that were in
// force when the window was made. The same window, captioned "First-Run" with a line of explanation, is
// the appearance choice offered when the framework runs for the first time.

#include "framework/dialogs/builder/dialog_window.h"
#include "framework/interface_editor/interface_openers.h"

#include <functional>
#include <vector>

class ComboboxControl;
class FontField;
class ListboxControl;
class StaticEditbox;

class SkinBrowser : public DialogWindow {
public:
    // Captures the skin, faces and size in force (the state Cancel returns to).
    explicit SkinBrowser(const String& caption = String("Skin Browser"), const String& message = String());
    ~SkinBrowser() override;

    // Fills the skin names from the installed skins; true when there is at least one.
    bool prepare();
    // Runs modally, owned by the window (none: unowned), with the focus on the skin list. True after OK.
    bool run(WindowBase* owner);

    // ---- Queries (for tests) ----
    const std::vector<String>& skin_names_get() const { return m_names; }
    ListboxControl* skin_list_get() const { return m_list; }
    FontField* font_field_get() const { return m_font; }
    StaticEditbox* message_get() const { return m_message; }
    // The state captured at construction.
    const String& saved_skin_get() const { return m_saved_skin; }
    const std::vector<String>& saved_faces_get() const { return m_saved_faces; }
    double saved_size_get() const { return m_saved_size; }

    // ---- The choices (what the controls' notifications do) ----
    void skin_choose(int32_t row);
    void font_choose(const String& face);
    // Puts back what was captured.
    void restore();

    // Called as the modal run starts (tests drive the window from here).
    std::function<void(SkinBrowser&)> on_start;

    void before_modal() override;
    bool cancel_pressed() override;
    // Enlarge and shrink send their commands to the window instead of ending it.
    bool button_pressed(Control* control) override;
    bool list_notification(Control* control, int32_t reason) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    void editbox_changed(Control* control) override;

private:
    void controls_build();

    String m_caption;
    String m_message_text;
    std::vector<String> m_names;
    String m_saved_skin;
    std::vector<String> m_saved_faces;
    double m_saved_size = 0;
    bool m_busy = false;
    bool m_built = false;
    ListboxControl* m_list = nullptr; // the controls are owned by the builder
    FontField* m_font = nullptr;
    StaticEditbox* m_message = nullptr;
    Control* m_enlarge = nullptr;
    Control* m_shrink = nullptr;
};

// The settings of the four interface font faces: control, caption, menu and menu bar.
inline constexpr int32_t SKIN_BROWSER_FACE_SETTINGS[4] = { 0, 8, 56, 13 };

// A hook tests use to drive every Skin Browser: called as its modal run starts (null: none).
void skin_browser_start_hook_set(void (*hook)(SkinBrowser&));
