// The context menu entries of the editbox's text tools: the further case changes, the encodings, the
// tools of the "Editbox tools" menu and of "More tools". The context menu calls these while it builds
// its groups; each adds only what can act on the editbox as it is.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_macros.h"
#include "framework/core/format.h"
#include "framework/window/menu.h"

using namespace editbox_flags;

namespace {

// Adds the text tools to the editbox's context menu, testing state, flags and text length before
// offering them. menu_text_tools_add builds the main group and calls menu_case_options_add and
// menu_encoding_add for its submenus, while menu_more_text_tools_add fills a second group. No tool
// runs here: an option carries a label and a command id. Several tests rely on
// tool_characters_concerned, which tells how much text a tool would work on.
constexpr uint32_t NO_CONVERT_CASE = 0x80000;
constexpr uint32_t NO_ENCODINGS = 0x80000000;
// This bit and the next are tested in edit_flags2, the two above in edit_flags, so a constant must
// be used with its own flag word.
constexpr uint32_t NO_SPEAK = 0x100000;
constexpr uint32_t NO_REVERSE_CHARACTERS = 0x1;
constexpr int32_t CONVERT_ENCODING_MENU = 11073;

struct Entry {
    const char* text;
    int32_t id;
};

// The ids follow no common step between decoding and encoding: BASE64 has 11481 and 11482, HTML
// has 11490 and 11489, MIME header has 11103 and 11555. An id therefore cannot be worked out from
// its counterpart in the other table.
constexpr Entry DECODINGS[] = {
    { "Decode from BASE64", 11481 },
    { "Decode from hex", 11105 },
    { "Decode from HTML", 11490 },
    { "Decode from MIME header", 11103 },
    { "Decode from Quoted-Printable", 11483 },
    { "Decode from URL", 11492 },
    { "Decode from UTF-7", 11485 },
    { "Decode from UTF-8", 11493 },
    { "Decode from UUENCODE", 11487 },
};
// The menu shows the entries in the order of the table, so moving a row moves the option.
constexpr Entry ENCODINGS[] = {
    { "Encode to BASE64", 11482 },
    { "Encode to hex", 11106 },
    { "Encode to MIME header", 11555 },
    { "Encode to HTML", 11489 },
    { "Encode to Quoted-Printable", 11484 },
    { "Encode to URL", 11491 },
    { "Encode to UTF-7", 11486 },
    { "Encode to UTF-8", 11496 },
    { "Encode to UUENCODE", 11488 },
};

} // namespace

int64_t EditboxControl::tool_characters_concerned() const
{
    // A block selection is not measured; the largest value makes it pass every minimum that the
    // menus ask for.
    if (selection_mode == EDITBOX_SELECT_BLOCK)
        return INT64_MAX;
    if (stream_selection_exists())
        return selection_end_get() - selection_start_get();
    // Without a selection the tools work on the whole text.
    return length_get();
}

void EditboxControl::menu_case_options_add(Menu& cases)
{
    // The label is fixed while the menu is built: with a selection it reads "Convert selection to
    // title case", without one "Convert all to title case".
    const char* target = selection_exists() ? "selection" : "all";
    cases.option_add(string_format("Convert %s to sentence case", target), 11474, nullptr, 0);
    cases.option_add(string_format("Convert %s to title case", target), 11477, nullptr, 0);
    cases.option_add(string_format("Toggle %s case", target), 11476, nullptr, 0);
}

void EditboxControl::menu_encoding_add(Menu& tools)
{
    // Encodings rewrite the text, so they need an enabled, writable editbox with something in it.
    // Leaving before the submenu is made avoids an empty "Convert encoding" entry.
    if (!enabled_get() || length_get() == 0 || read_only_is() || (edit_flags & NO_ENCODINGS))
        return;
    Menu* menu = tools.submenu_add(String("Convert encoding"), nullptr, CONVERT_ENCODING_MENU);
    for (const Entry& e : DECODINGS)
        menu->option_add(String(e.text), e.id, nullptr, 0);
    menu->separator_add();
    for (const Entry& e : ENCODINGS)
        menu->option_add(String(e.text), e.id, nullptr, 0);
}

void EditboxControl::menu_text_tools_add(Menu& tools)
{
    const bool enabled = enabled_get();
    const bool empty = length_get() == 0;
    const bool multi = multi_line_is();
    // The search for 11072 keeps a second "Convert case" submenu from appearing when the menu
    // already has one.
    if (enabled && !empty && !read_only_is() && !(edit_flags & NO_CONVERT_CASE)
        && !tools.submenu_find(11072)) {
        Menu* cases = tools.submenu_add(String("Convert case"), nullptr, 11072);
        const char* target = selection_exists() ? "selection" : "all";
        cases->option_add(string_format("Convert %s to lower case\tCtrl+Shift+L", target), 11473, nullptr, 0);
        cases->option_add(string_format("Convert %s to upper case\tCtrl+Shift+U", target), 11475, nullptr, 0);
        menu_case_options_add(*cases);
    }
    // Called without a condition, as menu_encoding_add makes its own tests.
    menu_encoding_add(tools);
    if (enabled && tool_characters_concerned() > 1 && multi && !read_only_is())
        tools.option_add(string_format("Indent %s with space", selection_exists() ? "selection" : "all"),
            11256, nullptr, 0);
    // The macro entries do not ask for text, since a macro can also be recorded or played in an
    // empty editbox.
    if (enabled && !read_only_is() && !(edit_flags2 & editbox_flags2::NO_MACROS)) {
        if (editbox_macro_manager_available())
            tools.option_add(
                String("Macro manager\tCtrl+Shift+M"), editbox_command::MACRO_MANAGER, nullptr, 0);
        if (macro_recorded())
            tools.option_add(String("Macro-play\tCtrl+Shift+P"), editbox_command::MACRO_PLAY, nullptr, 0);
        // Starting and stopping share one command, because recording works as a toggle; the label
        // alone tells which of the two will happen.
        tools.option_add(
            string_format("&Macro-%s\tCtrl+Shift+R", macro_recording() ? "stop recording" : "record"),
            editbox_command::MACRO_RECORD, nullptr, 0);
    }
    if (enabled && multi && !read_only_is() && !(edit_flags2 & editbox_flags2::OPEN_FROM_FILE_IN_EDIT))
        tools.option_add(String("&Open from file"), 11160, nullptr, 0);
    // Printing leaves the text unchanged, so a read-only editbox offers it too.
    if (enabled && !empty && multi && !(edit_flags & editbox_flags::NO_PRINT))
        tools.option_add(String("&Print"), editbox_command::PRINT_MENU, nullptr, 0);
    // Save mode 1 offers saving whenever there is text, 0 in an enabled multi-line box, 2 never (3 offers
    // "Save as" among the edit entries instead).
    if ((!empty && save_mode == 1) || (save_mode == 0 && enabled && multi))
        tools.option_add(String("Save to file"), editbox_command::SAVE_AS, nullptr, 0);
    // A password is kept from being read aloud. Either of the two flags is enough to remove the
    // entry.
    if (enabled && !empty && !password_is && !(edit_flags2 & (NO_SPEAK | editbox_flags2::NO_SPEAK_VIEWER)))
        tools.option_add(String("Speak\tAlt+Shift+S"), 11407, nullptr, 0);
    if (enabled && !empty && !read_only_is() && !password_is
        && !(edit_flags2 & editbox_flags2::NO_SPELL_CHECK))
        tools.option_add(String("Sp&ell check\tCtrl+E"), editbox_command::SPELL_CHECK, nullptr, 0);
    // The statistics key is shown where Ctrl+S reaches the editbox: a tab stop that keeps the key.
    if (!empty && !(edit_flags & editbox_flags::NO_STATISTICS) && editbox_statistics_window_available())
        tools.option_add(
            string_format("Statistics%s",
                state_has(control_state::NOT_TAB_STOP) || (edit_flags2 & editbox_flags2::NO_STATISTICS_KEY)
                    ? ""
                    : "\tCtrl+S"),
            editbox_command::STATISTICS, nullptr, 0);
}

void EditboxControl::menu_more_text_tools_add(Menu& more)
{
    // These tests hold for the whole group, so the conditions below do not repeat them.
    if (read_only_is() || !enabled_get())
        return;
    const bool empty = length_get() == 0;
    const bool multi = multi_line_is();
    const bool block = selection_mode == EDITBOX_SELECT_BLOCK;
    const int64_t concerned = tool_characters_concerned();
    const char* target = selection_exists() ? "selected" : "all";
    if (!empty && multi) {
        more.option_add(string_format("Alphabetize %s paragraphs", target), 11245, nullptr, 0);
        more.option_add(String("Discard duplicate paragraphs"), 11470, nullptr, 0);
        // Not offered for a block selection, unlike the two paragraph tools above.
        if (!block)
            more.option_add(String("Discard paragraphs containing..."), 11411, nullptr, 0);
    }
    // This flag has to be set for the entry to appear, whereas the flags named NO_ take entries
    // away. Inserting needs no existing text, so an empty editbox gets it as well.
    if ((edit_flags2 & editbox_flags2::DATE_TIME_OFFER) && !block)
        more.option_add(String("Insert date/time\tCtrl+Shift+D"), 11448, nullptr, 0);
    if (!empty && multi && !(edit_flags & VIEWER)) {
        more.option_add(String("&Jump to line\tCtrl+J"), 11281, nullptr, 0);
        more.option_add(String("Jump to offset\tCtrl+Shift+J"), 11283, nullptr, 0);
    }
    if (!empty && multi)
        more.option_add(String("&Normalize spaces"), 11250, nullptr, 0);
    // Changing the order takes at least two paragraphs. Two of one character each, parted by a
    // single line feed, make three units, so smaller counts are left out.
    if (!empty && multi && concerned > 2) {
        more.option_add(string_format("Randomize %s paragraphs", target), 11478, nullptr, 0);
        more.option_add(string_format("Reverse %s paragraphs", target), 11265, nullptr, 0);
    }
    // This works inside a line too, so a single-line editbox offers it, provided that more than
    // one character is concerned.
    if (!empty && concerned > 1 && !(edit_flags2 & NO_REVERSE_CHARACTERS))
        more.option_add(string_format("Reverse %s characters", target), 11480, nullptr, 0);
    if (!empty && multi)
        more.option_add(String("&Trim trailing spaces"), 11479, nullptr, 0);
}
