#pragma once
// The Interface Editor: the one window in which the settings every framework window shares and the
// interface colours of the current skin ("skin elements") are changed. A tree of setting pages on the
// left, the selected page on the right; the "Skin" page lists the elements with a preview. Every change
// takes effect at once (and is announced to every window); closing keeps or discards the changes made
// since the editor opened.
//
// Each setting's control carries the id setting + SETTING_CONTROL_ID_BASE, so a change notification
// maps back to its setting by subtraction. The conversions between a setting's value and what its
// control shows are those of settings_pages.h.
//
// At most one editor exists in the process; interface_editor_run opens it modally over an owner.

#include "framework/core/string.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/interface_editor/editor_state.h"
#include "framework/interface_editor/interface_preview_link.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ColorControl;
class GroupboxControl;
class ListboxControl;
class RadioControl;
class SurfaceSwatch;
class TreeSplitterPanel;
class ButtonControl;

inline constexpr int32_t SETTING_CONTROL_ID_BASE = 0x2E6F7489;
inline constexpr int32_t EDITOR_SETTING_COUNT = 125;
inline constexpr int32_t EDITOR_SAMPLE_CLICK_GAP_MS = 500;

// Commands of the editor's menus.
namespace editor_command {
inline constexpr int32_t EXPORT_SKIN = 1001;
inline constexpr int32_t SAVE_SKIN = 1920;
inline constexpr int32_t IMPORT_SKIN = 1921;
inline constexpr int32_t SAVE_SKIN_AS = 1922;
inline constexpr int32_t EXPLORE_USER = 1923;
inline constexpr int32_t EXPLORE_GLOBAL = 1930;
inline constexpr int32_t LOAD_FAMILIAR = 1803;
inline constexpr int32_t LOAD_ALL_DEFAULTS = 1905;
inline constexpr int32_t LOAD_SYSTEM_COLORS = 1603;
inline constexpr int32_t FONT_DEFAULTS = 1927;
inline constexpr int32_t SET_ALL_FONTS = 11451;
inline constexpr int32_t UNDO_ELEMENT = 11222;
inline constexpr int32_t UNDO_ALL = 11454;
inline constexpr int32_t FONT_LARGER = 1914;
inline constexpr int32_t FONT_SMALLER = 1915;
inline constexpr int32_t DEFAULT_SKIN = 1938;
inline constexpr int32_t BUILTIN_COLORS = 1939;
inline constexpr int32_t NOTHING = 1929;
inline constexpr int32_t HELP = 11377;
inline constexpr int32_t ABOUT = 11378;
inline constexpr int32_t WEBSITE = 11349;
inline constexpr int32_t REVISION_HISTORY = 11276;
inline constexpr int32_t HELP_TOPICS_CHECK = 1937;
} // namespace editor_command

// The control id of a setting, and the setting of a control id.
constexpr int32_t setting_control_id(int32_t setting)
{
    return setting + SETTING_CONTROL_ID_BASE;
}
constexpr int32_t setting_of_control_id(int32_t id)
{
    return id - SETTING_CONTROL_ID_BASE;
}

// The window title: "Corvane Configuration", with " - " and the current skin's file title when a skin
// is current.
String interface_editor_title_get();

class InterfaceEditor : public DialogWindow {
public:
    InterfaceEditor();
    ~InterfaceEditor() override;

    // Takes the snapshot and builds the tree, the pages, the element list and the menus (once).
    void editor_build();
    // Selects a page by its path ("Skin" when empty or unknown) and focuses the setting's control.
    bool page_select(const String& path, int32_t setting = -1);
    String page_current_get() const;

    // ---- Settings ----
    Control* setting_control_get(int32_t number) const;
    // The help topics of the setting controls, in setting order, one a line ("\r\n"), up to the first
    // control without one: the list the help viewer checks against the framework's document.
    String setting_help_topics_get() const;
    // The control's id: its setting + SETTING_CONTROL_ID_BASE, or 0 for a control that edits none.
    int32_t control_id_get(const Control* control) const;
    // Gives every setting control its setting's value and default.
    void setting_controls_load();
    // A setting control changed: its value goes to the setting. False when it was not taken.
    bool setting_control_apply(Control* control);

    // ---- Skin elements ----
    ListboxControl* element_list_get() const { return m_elements; }
    void element_list_fill();
    // The colour index of the selected row, -1 without one.
    int32_t element_selected_get() const;
    bool element_select(int32_t colour);
    // A click on a sample of the preview: one element, a pair that alternates, or three in a cycle.
    // Clicks within EDITOR_SAMPLE_CLICK_GAP_MS of the last selection made this way do nothing. True
    // when the click was taken.
    bool sample_select(const std::vector<int32_t>& candidates, uint32_t now_ms);
    SkinElementChanges& element_changes_get() { return m_changes; }
    const EditorSnapshot& snapshot_get() const { return m_snapshot; }

    // ---- Spell checker position (0 remember, 1 adjacent) ----
    int32_t spell_position_get() const;
    void spell_position_set(int32_t position);

    // Whether anything changed since the editor opened.
    bool is_changed() const;
    // Everything repainted and relisted after a skin or colour change.
    void everything_refresh();

    InterfacePreview* preview_get() const { return m_preview.get(); }

    // The last path of the settings export and import (kept in globals.ini [ConfigEditor]).
    const String& export_path_get() const { return m_export_path; }
    void export_path_set(const String& path) { m_export_path = path; }

    // The editor's commands (editor_command, the element and matching commands, the presets); others go
    // to the window.
    bool command(int32_t id, os::LParam argument) override;

protected:
    bool close_query(uint32_t flags) override;
    void on_close() override;
    void checkbox_changed(Control* control, bool checked) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    void editbox_changed(Control* control) override;
    void scrollbar_changed(class ScrollbarControl* bar, int32_t value) override;
    void radio_changed(Control* control, int32_t value) override;
    bool list_notification(Control* control, int32_t reason) override;
    bool context_menu_opening(Control* control, Menu& menu, Point point) override;
    bool button_pressed(Control* control) override;
    void broadcast(os::WParam code, os::LParam argument) override;
    bool control_key(Control* control, int32_t key, uint32_t modifiers) override;
    void before_modal() override;
    // Lays the window out, and the preview anew: the panel that holds the Skin page may have changed
    // where the page stands still, and the preview shows as far down as the panel.
    void layout() override;

private:
    // Grows the shown window, within the work area, until the Skin page shows its content whole: the
    // default size is a share of the screen, too small for the preview at a larger control font. A
    // size restored from a stored position stays.
    void size_fit_content();
    struct Page;
    void menus_build();
    void skin_page_build();
    void setting_add(int32_t number);
    Page& page_for(const String& path);
    void element_changed(int32_t index);
    void element_edit();
    void element_copy();
    void element_paste();
    void match_items_add(Menu& menu);
    void preset_apply(int32_t command);
    void all_fonts_set(const String& face);
    void settings_reset_all_to_defaults();
    void skin_save();
    void skin_save_as(bool export_only);
    void skin_import();
    void state_exchange_file(bool store);
    void error_beep();

    EditorSnapshot m_snapshot;
    SkinElementChanges m_changes;
    TreeSplitterPanel* m_panel = nullptr;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::vector<Control*> m_setting_controls = std::vector<Control*>(EDITOR_SETTING_COUNT, nullptr);
    ListboxControl* m_elements = nullptr;
    SurfaceSwatch* m_swatch = nullptr;
    std::vector<RadioControl*> m_spell_radios;
    std::unique_ptr<InterfacePreview> m_preview;
    MenuBar m_menu_bar;
    String m_export_path;
    String m_skin_export_path;
    uint32_t m_last_sample_tick = 0;
    bool m_sample_clicked = false;
    bool m_building = false;
    bool m_built = false;
};

// Opens the editor over the owner at a page and setting (-1 for none) and runs it until it closes.
// Nothing when an editor is already open or there is no owner; the missing per-user folder is
// reported to the owner. False when nothing was opened.
bool interface_editor_run(WindowBase* owner, const String& page, int32_t setting);
// The editor that runs, or null.
InterfaceEditor* interface_editor_current();
