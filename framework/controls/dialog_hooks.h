#pragma once
// What the controls ask of the dialogs above them. The controls are built before the dialog window and
// its builder exist, so the few places where a control opens a dialog (a wait window over a long text
// tool, the list's search question, the editbox's Discard Paragraphs dialog, the debug window's size
// question, the table's tool dialogs, the tree's print options) call through these hooks, which
// dialogs_install fills at start-up. Until then each asks nothing: the tool runs without a wait window and a
// question counts as cancelled.

#include "framework/core/string.h"

#include <cstdint>
#include <memory>

class Decoration;
class EditboxControl;
class TableControl;
class TableToolDialog;
class TreeControl;
struct TextPrintJob;
class WindowBase;
class Window;
namespace editbox_tools {
struct DiscardRequest;
}

// A window shown while a long operation runs; it closes when the object goes.
class WaitScope {
public:
    virtual ~WaitScope() = default;
};

struct ControlDialogHooks {
    // Opens a wait window over owner with a caption and a text.
    std::unique_ptr<WaitScope> (*wait_open)(WindowBase* owner, const String& caption, const String& text)
        = nullptr;
    // The stock text question: true with the entered text, false when cancelled.
    bool (*text_ask)(
        WindowBase* owner, const String& caption, const String& prompt, int32_t max_length, String& text)
        = nullptr;
    // The editbox's Discard Paragraphs Containing dialog: true with the request on OK.
    bool (*discard_paragraphs_ask)(EditboxControl& box, editbox_tools::DiscardRequest& request) = nullptr;
    // The debug window's Resize question: true with a new width and height in pixels.
    bool (*window_size_ask)(Window& window, int32_t& width, int32_t& height) = nullptr;
    // The table's tools that ask before they act (the dialogs' side of table_tools.cpp).
    void (*table_row_jump)(TableControl& table) = nullptr;
    int32_t (*table_search)(TableControl& table, bool new_search) = nullptr;
    int32_t (*table_column_search)(TableControl& table, int32_t column, bool continue_search) = nullptr;
    void (*table_column_trim_dialog)(TableControl& table, int32_t column) = nullptr;
    void (*table_column_fill)(TableControl& table, int32_t column) = nullptr;
    void (*table_tool_dialog_delete)(TableToolDialog* dialog) = nullptr;
    // The table's file transfers (import from CSV, export to CSV or HTML): the file chosen, then the
    // transfer; true when the command was handled.
    bool (*table_file_command)(TableControl& table, int32_t command) = nullptr;
    // The editbox's search commands: the Search (and Replace) window, and continue-search (F3), which
    // repeats the last request; false when nothing ran.
    bool (*editbox_search_show)(EditboxControl& box, bool replace) = nullptr;
    bool (*editbox_search_continue)(EditboxControl& box, bool backward) = nullptr;
    // Whether there is a search request for continue-search to repeat.
    bool (*editbox_search_pending)() = nullptr;
    // The editbox's insert-date/time format question: true with the chosen pattern, false when cancelled.
    bool (*date_format_choose)(EditboxControl& box, String& pattern) = nullptr;
    // Reads a text (UTF-16 when `wide`, else ANSI) aloud with the speech window open; false when the
    // system cannot speak (the user has been told).
    bool (*text_speak)(WindowBase* owner, const String& text, bool wide) = nullptr;
    // Starts the busy animation over a window while a long operation runs on the main thread (the
    // table's HTML export); it stops when the object goes.
    std::unique_ptr<Decoration> (*busy_animation_start)(WindowBase& window) = nullptr;
    // The tree's "Print tree": the print options and, when asked for, the preview; then the tree prints
    // the job (TreeControl::print). True when pages were printed.
    bool (*tree_print)(TreeControl& tree, TextPrintJob& job) = nullptr;
};

// Installs the hooks (dialogs_install does, once); a test may install its own.
void control_dialog_hooks_set(const ControlDialogHooks& hooks);
const ControlDialogHooks& control_dialog_hooks();

// Opens a wait window through the hook; null when no dialogs are installed.
std::unique_ptr<WaitScope> wait_scope_open(WindowBase* owner, const String& caption, const String& text);

// Starts the busy animation through the hook; null without a window or without the dialogs.
std::unique_ptr<Decoration> busy_animation_start(WindowBase* window);
