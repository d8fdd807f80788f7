#pragma once
// The dialog that edits a table of named texts: the names in a list on the left, the selected name's
// text in an editbox on the right (a ListSplitterPanel), and the list's own commands to add, insert,
// rename and delete names. Confirming rewrites the table from the list; cancelling leaves it as it was.
// Two entries never share a name: a rename to a name in use is refused.

#include "framework/dialogs/bars/splitter_panels.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

class CommandImage;

// Run flags.
namespace named_texts {
inline constexpr uint32_t WIDE_TEXTS = 0x1; // the texts are UTF-16 (else narrow)
inline constexpr uint32_t WIDE_NAMES = 0x2; // the names are UTF-16 (else narrow)
inline constexpr uint32_t FIXED_NAMES = 0x4; // the list cannot add, delete, insert or rename
inline constexpr uint32_t NO_LIST_LAYOUT = 0x8; // (kept for callers; the panel lays its list out alone)
inline constexpr uint32_t OWN_LAYOUT = 0x10; // the arrangement flags and the button row stay plain
inline constexpr uint32_t KEEP_ORDER = 0x20; // the list keeps the table's order (else it is sorted)
} // namespace named_texts

// The help command of the text editbox's feature button.
inline constexpr int32_t COMMAND_NAMED_TEXTS_HELP = 11214;

class NamedTextsDialog : public DialogWindow {
public:
    NamedTextsDialog();
    ~NamedTextsDialog() override;

    // Edits the table; true when the user confirmed (the table then holds the edited entries), false
    // with the table unchanged. Icon, title and hint may be null; the name to select is UTF-16.
    bool run(WindowBase* owner, CommandImage* icon, const char16_t* title, const char16_t* hint,
        NamedTextTable& table, uint32_t flags, const String& name_to_select);
    // Makes the panel (the hint above it) and the button row; run calls it the first time.
    void panel_create(const char16_t* hint);
    // The modal loop; true when it ended with the confirm button.
    virtual bool run_modal_confirmed(WindowBase* owner);
    // The layout: the window's position and options under "Window", the editbox's and the splitter's
    // under "Controls".
    void settings_exchange(SettingsArchive& archive);
    // Loads or saves the layout in layout_file (nothing when it is empty); true.
    virtual bool settings_file(bool loading);
    // The list's current name (empty without a panel or without a current entry).
    String selected_name_get();

    ListSplitterPanel* panel_get() const { return m_panel; }
    ButtonControl* confirm_button_get() const { return m_confirm; }

    uint32_t flags = 0;
    double split_ratio = 0.5;
    String layout_file; // the INI file of the layout; empty: not kept

    // Window hooks.
    bool list_rename_ending(
        Control* control, int32_t index, const String& text, bool wide, bool& cancel) override;
    bool list_notification(Control* control, int32_t code) override;
    void controls_enable_update() override;
    bool command(int32_t id, os::LParam argument) override;

private:
    ListSplitterPanel* m_panel = nullptr;
    ButtonControl* m_confirm = nullptr;
};
