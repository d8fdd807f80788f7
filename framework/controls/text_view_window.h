#pragma once
// TextViewWindow: a text (a report, a log, a result) in a read-only multi-line editbox that fills the
// window (with a scroll bar while the text is longer than the window shows), with an optional row of buttons
// under it (Copy, Print, Save As, Exit). text_view_show makes one, runs it modally or leaves it open, and
// destroys it; text_report_show fills and runs one that the caller made.

#include "framework/controls/editbox/scrolled_editbox.h"
#include "framework/controls/window.h"

#include <deque>
#include <memory>

class ButtonControl;

// View flags.
namespace text_view_flags {
inline constexpr uint32_t LEAVE_OPEN = 0x2; // text_view_show returns the window open; the caller owns it
inline constexpr uint32_t BACKSLASH_BREAKS = 0x4;
inline constexpr uint32_t CENTERED = 0x8;
inline constexpr uint32_t PANE_FLAG_1000 = 0x10; // no vertical scroll bar on the pane
inline constexpr uint32_t NO_WORD_WRAP = 0x20;
inline constexpr uint32_t NEVER_FOCUS_PANE = 0x40;
inline constexpr uint32_t PRINT_BUTTON = 0x80;
inline constexpr uint32_t SAVE_AS_BUTTON = 0x100;
inline constexpr uint32_t COPY_BUTTON = 0x400;
inline constexpr uint32_t EXIT_BUTTON = 0x800;
inline constexpr uint32_t WIDE_TEXT = 0x2000;
inline constexpr uint32_t ACTIVATE_CHAIN = 0x4000;
inline constexpr uint32_t EDITABLE = 0x8000;
} // namespace text_view_flags

inline constexpr int32_t COMMAND_TEXT_PRINT = 11467;
inline constexpr int32_t COMMAND_TEXT_SAVE_AS = 11394;
inline constexpr int32_t COMMAND_TEXT_EXIT = 11140;
inline constexpr int32_t COMMAND_TEXT_HELP = 11377;
inline constexpr int32_t COMMAND_TEXT_SELECT_ALL = 11184;
inline constexpr int32_t COMMAND_TEXT_READ_ALOUD = 11407;
inline constexpr int32_t COMMAND_TEXT_EXTERNAL_EDITOR = 11420;
inline constexpr int32_t TEXT_VIEW_BUTTON_INDEX = int32_t(0x80000000); // the button's index as its command

// The file dialog behind Save As: the path chosen (UTF-8) for a suggested name; false when cancelled.
// Without one, Save As tells the user that saving is not available.
using TextSaveDialog = bool (*)(WindowBase* owner, const String& suggested_name, String& path);
void text_view_save_dialog_set(TextSaveDialog dialog);

// The text pane: an editbox with a vertical scroll bar while the text is longer than the view, whose
// context menu starts with "Open in external editor".
class TextViewPane : public ScrolledEditbox {
public:
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
};

class TextViewWindow : public Window {
public:
    TextViewWindow();
    ~TextViewWindow() override;

    void setup(WindowBase* owner, const String& title, const String& text, uint32_t flags);
    ButtonControl* button_add(
        const char* text, int32_t command, const char* balloon, CommandImage* image, const char* third);
    ButtonControl* copy_button_add();
    ButtonControl* print_button_add();
    ButtonControl* save_as_button_add();
    ButtonControl* exit_button_add();
    ButtonControl* help_button_add(const String& topic);
    void buttons_per_row_set(int32_t count) { m_buttons_per_row = count; }
    // Opens at this fraction of the work area each way instead of the size its text measures (0: measured).
    void size_fraction_set(double fraction) { m_size_fraction = fraction; }
    int32_t button_count() const { return int32_t(m_buttons.size()); }
    ButtonControl* button_get(int32_t index) const;

    TextViewPane& pane() { return m_pane; }
    uint32_t view_flags_get() const { return m_view_flags; }
    // Where Print writes its PDF; empty: the print system's default queue.
    String print_output_path;
    // Saves the pane's text to a file (UTF-8 for UTF-16 text, the bytes as they are otherwise);
    // false, reported to the user, when it cannot be written.
    bool text_save(const String& path);
    // The pane's text as the bytes of a file: UTF-8 for UTF-16 text, the narrow bytes as they are.
    String text_bytes_get() const;
    // Writes the text to a temporary file and opens it with the desktop's editor; false when that fails.
    bool external_editor_open();

    // ---- Added operations ----
    virtual void layout_begin(ControlPositionList&) { }
    virtual void layout_after_pane(ControlPositionList&) { }
    virtual void size_adjust(Size&) { }

    // ---- Operations of WindowBase and Window ----
    void build() override;
    void after_layout() override;
    bool command(int32_t id, os::LParam argument) override;
    bool key_unhandled(int32_t key, uint32_t modifiers) override;

private:
    void size_default_apply();
    bool text_print_run();
    void save_as_run();

    TextViewPane m_pane;
    uint32_t m_view_flags = 0;
    std::deque<std::unique_ptr<ButtonControl>> m_buttons;
    int32_t m_buttons_per_row = 0;
    double m_size_fraction = 0;
    bool m_sized = false;
};

// Shows a text: null and nothing for an empty text; with LEAVE_OPEN the open window (the caller
// deletes it); otherwise it runs modally and is gone when the call returns (null).
TextViewWindow* text_view_show(
    WindowBase* owner, const String& title, const String& text, CommandImage* icon, uint32_t flags);
// Sets up a window the caller made and runs it modally; its result (0 unless a command set one).
int32_t text_report_show(
    TextViewWindow& window, WindowBase* owner, const String& title, const String& text, uint32_t flags);

// A hook tests use to watch every modal text view window: called once the window is shown, before its
// modal loop starts (null: none).
using TextViewShownHook = void (*)(TextViewWindow& window);
void text_view_shown_hook_set(TextViewShownHook hook);
