// The file picker: folder tree, file table, the current choice, and its folder and clipboard tools.

#include "framework/dialogs/pickers/file_picker.h"

#include "framework/controls/message_window.h"
#include "framework/core/number_text.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/windows/text_input_window.h"
#include "framework/drawing/stock_images.h"
#include "framework/persistence/ini_archive.h"
#include "framework/platform/directory.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/registry_key.h"
#include "framework/window/framework_worker.h"

#include <algorithm>

namespace {

using folder_text::join;
using folder_text::units_of;
using folder_text::wide_of;

// Shows a dialog in which a folder tree feeds a file table and the caller's string receives the
// choice. A selection in the tree calls folder_list, which reads the folder into m_entries and
// posts COMMAND_FILE_TABLE_FILL; table_fill then turns the entries into rows. Changes of folder or
// choice lead to path_field_update, whose text is what accept returns for a single file, while a
// choice of several files comes from the marked rows. open has to come before run, as it stores
// the result pointer and the mode. m_mode mixes the caller's flags with running state:
// FILL_PENDING and NETWORK_DONE change while the window is up.
constexpr double FILE_PICKER_BUTTON_SCALE = 1.175;
constexpr double SPLITTER_DEFAULT = 0.4; // the tree's share of the row
constexpr double TREE_FRACTION_LEAST = 0.25; // the least share the table's columns leave the tree
constexpr int32_t FOLDER_NAME_MAX = 32767;
// Given to directory_tree_delete_wide unless the user ticks "Delete permanently"; 0 is passed in
// that case.
constexpr uint32_t DELETE_TO_TRASH = 128;

// Read in before_modal, so a hook set while a picker is open reaches only pickers whose modal loop
// starts later.
FilePickerStartHook g_file_picker_start_hook = nullptr;

// The order of the calls is the order in the list. Fields other than the control and the flags
// keep their defaults.
void file_picker_position_add(ControlPositionList& list, Control* control, uint32_t flags)
{
    ControlPosition entry;
    entry.control = control;
    entry.flags = flags;
    list.add(entry);
}

String wide_of_ascii(const char* text)
{
    String out;
    out.assign_widened_cstr(text);
    return out;
}

// Cuts only these four characters, and only at the ends: " a b\n" gives "a b". For a text of
// blanks alone the first loop runs up to `end`, the second does not start, and the result is
// empty.
std::u16string trimmed(const std::u16string& text)
{
    auto blank
        = [](char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The type text of a file name: the registered description of its extension, else the extension in
// capitals and " File"; empty without an extension.
String file_type_text(const std::u16string& name)
{
    // Only the last dot counts, so "a.tar.gz" has the extension "gz". A leading dot (".profile")
    // or a closing one ("name.") makes no extension, and the type stays empty.
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || dot == 0 || dot + 1 == name.size())
        return String();
    std::u16string extension = name.substr(dot + 1);
    String described = file_type_description_get(wide_of(u"." + extension));
    std::u16string lower = extension;
    std::u16string upper = extension;
    for (char16_t& unit : lower)
        if (unit >= u'A' && unit <= u'Z')
            unit = char16_t(unit - u'A' + u'a');
    for (char16_t& unit : upper)
        if (unit >= u'a' && unit <= u'z')
            unit = char16_t(unit - u'a' + u'A');
    // A description that merely repeats the extension in small letters counts as none. For
    // "Report.Txt" both "txt File" and an empty description become "TXT File"; other descriptions
    // are returned unchanged. Only ASCII letters change case here.
    if (units_of(described) == lower + u" File" || described.is_empty())
        return wide_of(upper + u" File");
    return described;
}

// A UTF-16 text as the caller wants it: UTF-16, or the narrow path form.
String caller_text(const std::u16string& units, bool wide)
{
    String text = wide_of(units);
    if (wide)
        return text;
    String narrow;
    wide_to_path(text, narrow, 0);
    return narrow;
}

} // namespace

void file_picker_start_hook_set(FilePickerStartHook hook)
{
    g_file_picker_start_hook = hook;
}

// ---- FilePickerTable ----

FilePickerTable::FilePickerTable()
{
    // The order of these calls must match FilePickerColumn, since table_fill and chosen_names_get
    // address the cells by those indexes.
    column_text_add(String("Filename"), 0x2000100, 0, 2.75);
    column_text_add(String("Type"), 0x2000100, 0, 2.75);
    column_text_add(String("Size"), 0x20101, 0, 1.4);
    column_text_add(String("Date"), 0x100, 0, 2.5);
    focus_column_highlight_set(false);
    table_flags_set(0x40100, true);
}

// ---- FilePicker ----

FilePicker::FilePicker()
{
    m_path_label.text_set("Current filepath:");
    m_path_field.name_set("CurrentFilepath");
    m_ok.setup("Accept", stock_image_named("Accept"), COMMAND_DIALOG_OK, nullptr);
    m_ok.name_set("AcceptButton");
    m_ok.font_scale_set(FILE_PICKER_BUTTON_SCALE);
    m_cancel.setup("Cancel", stock_image_named("Cancel"), COMMAND_CANCEL, nullptr);
    m_cancel.name_set("CancelButton");
    m_cancel.font_scale_set(FILE_PICKER_BUTTON_SCALE);
    m_tree.name_set("Tree");
    m_tree.collapsable_set(true);
    m_table.name_set("FileTable");
    m_status.name_set("Status");
    m_splitter.name_set("Splitter");
    // Upright between the tree and the table, so that it divides the row's width between them.
    m_splitter.vertical_set(true);
    // Holds until settings_exchange loads a stored fraction. Equality with this default is also
    // how the loading code tells that the user has not placed the splitter.
    m_splitter.fraction_set(SPLITTER_DEFAULT);
    size_default_fraction_set(0.8);
    help_topic_set(String("corvane.yrfc"), String("file picker"));
    icon_set(stock_image_named("Browse"));
    builder_get().focus_control_set(&m_tree);
}

FilePicker::~FilePicker()
{
    // The controls are members and so are destroyed before the DialogWindow base. They are let go
    // here, while they and the window both still exist.
    controls_release_and_close();
}

// `result` is kept as a pointer and written on acceptance, so the string must outlive the picker;
// with null, accept writes nothing. The mode is stored first because several() reads it for the
// default title. A null icon keeps the one set in the constructor.
bool FilePicker::open(
    WindowBase* owner, String* result, const String& title, uint32_t mode, CommandImage* icon)
{
    m_mode = mode;
    m_result = result;
    if (icon)
        icon_set(icon);
    String caption = title;
    if (caption.is_empty())
        caption = String(several() ? "Choose Files" : "Choose File");
    // Fills m_row_list, which build walks to give the controls their window.
    layout_prepare();
    show_mode_set(DIALOG_SHOW_RESTORE);
    keep_values_set(true);
    return DialogWindow::open(owner, caption);
}

void FilePicker::layout_prepare()
{
    m_row_list.clear();
    ControlPositionList list;
    file_picker_position_add(list, &m_path_label, 0x1000000);
    file_picker_position_add(list, &m_path_field, 0);
    file_picker_position_add(list, &m_ok, 0x1000000);
    file_picker_position_add(list, &m_cancel, 0x1000000);
    file_picker_position_add(list, &m_tree, 0x40400004);
    file_picker_position_add(list, &m_splitter, 0);
    file_picker_position_add(list, &m_table, 16);
    file_picker_position_add(list, &m_status, ROW_NEW);
    // The closing entry names no control; build tests each control for null before using it.
    ControlPosition end;
    list.add(end);
    m_row_list = list;
}

// The order counts: the settings are loaded before the start folder is selected, so a listing set
// off by that selection already uses the stored choice of universal time. The controls get their
// window before either step.
void FilePicker::build()
{
    DialogWindow::build();
    const char* tip_suffix = several() ? "(s)" : "";
    if (several()) {
        // With several files the field shows the names joined by semicolons, a form accept does
        // not take apart: it builds the list from the marked rows. So the field is not for typing.
        m_path_field.edit_flags |= editbox_flags::READ_ONLY | editbox_flags::VIEWER;
        m_path_field.balloon_help_set(
            "Current Filepath", "This is the current directory that is selected.", nullptr, 0);
        m_table.selection_mode_rows_set();
    } else {
        m_path_field.balloon_help_set("Current Filepath",
            "The file listed here is used when the 'Accept' button is clicked.", nullptr, 0);
        m_table.selection_mode_row_set();
        // A double click sends the same command as the Accept button. With several files there is
        // no such shortcut, as clicks there serve to mark rows.
        m_table.double_click_command_set(COMMAND_DIALOG_OK);
    }
    String tip;
    tip.assign_format("Accept the chosen file%s.", tip_suffix);
    m_ok.balloon_help_set(nullptr, tip.data(), nullptr, 0);
    tip.assign_format("Close this window.  No file%s will be chosen.", tip_suffix);
    m_cancel.balloon_help_set(nullptr, tip.data(), nullptr, 0);
    // A caller that passes NETWORK_DONE gets no button. m_network_button then stays null, which
    // the search command allows for.
    if (!(m_mode & file_picker_mode::NETWORK_DONE))
        m_network_button = m_tree.feature_button_add(String("Network"), COMMAND_NETWORK_SEARCH,
            String("Search for all network drives."), 0, stock_image_named("Network"));
    for (int32_t i = 0; i < m_row_list.count(); ++i) {
        Control* control = m_row_list.data()[i].control;
        // Controls that already belong to this window are left alone.
        if (control && control->window_get() != this)
            control->window_set(this);
    }
    settings_exchange(false);

    if (m_result && !m_result->is_empty()) {
        String start = *m_result;
        if (!(m_mode & file_picker_mode::WIDE))
            path_to_wide(*m_result, start, 0);
        std::u16string units = units_of(start);
        // A start text that begins with a backslash selects no folder; path_field_update can still
        // show it while the tree has no selection.
        if (!units.empty() && units[0] != u'\\') {
            // A file names its folder; a folder is selected as it is.
            if (!directory_exists_wide(start)) {
                // For "/docs/a.txt", when no such folder exists, the slash at 5 leaves the folder
                // "/docs" and the name "a.txt", which table_fill focuses later. For "/a.txt" the
                // slash is at 0 and one unit is kept, so the folder is "/" and not empty. With
                // several files no name is remembered.
                const size_t slash = units.rfind(u'/');
                if (slash != std::u16string::npos) {
                    if (!several())
                        m_preselect_name = units.substr(slash + 1);
                    units.resize(slash == 0 ? 1 : slash);
                }
            }
            m_tree.folder_select(wide_of(units));
        }
    }
    // Without a selection in the tree this shows the caller's start text.
    path_field_update();
    controls_enable_update();
}

void FilePicker::before_modal()
{
    DialogWindow::before_modal();
    if (g_file_picker_start_hook)
        g_file_picker_start_hook(*this);
}

// One routine for both directions: storing_set decides whether the exchange calls read or write.
// Without a settings file or its section nothing is exchanged, but loading still sets the date
// title, which depends on the time mode.
void FilePicker::settings_exchange(bool saving)
{
    INI_Archive archive;
    if (!archive.file().is_empty() && archive.enter_path("FilePicker")) {
        archive.storing_set(saving);
        // The splitter where the picker put it is not the user's: what is stored is its default.
        const bool fitted
            = saving && m_splitter_fitted >= 0 && m_splitter.fraction_get() == m_splitter_fitted;
        // If the picker narrowed the tree to 0.3, the splitter is set to 0.4 for the exchange and
        // then back to 0.3. The next picker loads 0.4, takes it for the default and fits the
        // splitter to its own table again.
        if (fitted)
            (void)m_splitter.fraction_set(SPLITTER_DEFAULT);
        state_exchange(archive, 0);
        if (fitted)
            (void)m_splitter.fraction_set(m_splitter_fitted);
        // A loaded fraction equal to the default leaves table_room_make free to move the splitter.
        // Any other value is the user's, and -1 keeps it where it is.
        if (!saving)
            m_splitter_fitted = m_splitter.fraction_get() == SPLITTER_DEFAULT ? SPLITTER_DEFAULT : -1;
        // With ALWAYS_UTC the user has no such choice in the menu, so the stored one is neither
        // read nor overwritten.
        if (!(m_mode & file_picker_mode::ALWAYS_UTC))
            archive.bool_exchange("UTC", m_universal_time);
    }
    if (!saving)
        date_title_update();
}

void FilePicker::table_room_make()
{
    // While the splitter stands where the picker put it, the table takes from the tree the room its
    // columns lack (the tree keeps a quarter of the row).
    if (m_splitter_fitted < 0 || m_splitter.fraction_get() != m_splitter_fitted) {
        // Lasts until settings are loaded again: once the user has dragged the splitter, later
        // fills no longer move it.
        m_splitter_fitted = -1;
        return;
    }
    const Rect area = m_table.rows_area_get();
    // Both edges belong to the area, hence the + 1: left 0 and right 299 make a width of 300, and
    // a scroll range of 360 then lacks 60.
    const int32_t lacking = m_table.scroll_range_get() - (area.right - area.left + 1);
    const int32_t span = m_splitter.drag_span_get();
    if (lacking <= 0 || span <= 0)
        return;
    // With a fraction of 0.4 and a span of 600, lacking 60 gives 0.3. Lacking 150 would give 0.15,
    // which is raised to 0.25.
    const double fraction = std::max(TREE_FRACTION_LEAST, m_splitter.fraction_get() - double(lacking) / span);
    // The tree only gives up room here; if it already has a quarter or less, nothing moves. The
    // fraction is read back from the splitter instead of being copied from `fraction`, because the
    // test at the top compares exactly and has to match what the splitter really holds.
    if (fraction < m_splitter.fraction_get() && m_splitter.fraction_set(fraction))
        m_splitter_fitted = m_splitter.fraction_get();
}

void FilePicker::closing_done()
{
    settings_exchange(true);
    DialogWindow::closing_done();
}

std::u16string FilePicker::folder_get() const
{
    return m_tree.current_get() ? m_tree.branch_folder(m_tree.current_get()) : std::u16string();
}

// Names are read from the cells and not from m_entries, because sorting the table breaks the match
// between row numbers and entries. An empty table or a focus outside the rows gives an empty list,
// so callers must not assume a first name.
std::vector<std::u16string> FilePicker::chosen_names_get() const
{
    std::vector<std::u16string> names;
    if (several()) {
        for (int32_t row = 0; row < m_table.row_count_get(); ++row)
            if (m_table.row_selected_get(row))
                names.push_back(units_of(m_table.cell_text_get_wide(row, FILE_COLUMN_NAME)));
    } else {
        const int32_t row = m_table.focus_row_get();
        if (row >= 0 && row < m_table.row_count_get())
            names.push_back(units_of(m_table.cell_text_get_wide(row, FILE_COLUMN_NAME)));
    }
    return names;
}

void FilePicker::path_field_update()
{
    std::u16string text;
    if (m_tree.current_get()) {
        const std::u16string folder = folder_get();
        const std::vector<std::u16string> names = chosen_names_get();
        if (several()) {
            // Folder "/docs" with a.txt and b.txt marked shows "/docs/a.txt;b.txt"; with nothing
            // marked it shows "/docs/".
            text = folder;
            if (!text.empty() && text.back() != u'/')
                text += u'/';
            for (size_t i = 0; i < names.size(); ++i) {
                if (i > 0)
                    text += u';';
                text += names[i];
            }
        } else {
            text = folder;
            if (!names.empty())
                join(text, names[0]);
        }
    } else if (m_result) {
        // No selection in the tree yet: the caller's start text is shown, widened first if it came
        // in the narrow form.
        String start = *m_result;
        if (!(m_mode & file_picker_mode::WIDE))
            path_to_wide(*m_result, start, 0);
        text = units_of(start);
    }
    m_path_field.text_set_wide_reset(wide_of(text));
    controls_enable_update();
}

void FilePicker::controls_enable_update()
{
    DialogWindow::controls_enable_update();
    const int32_t focus = m_table.focus_row_get();
    // With several files a row in the table is enough, marked or not. For one file the focus must
    // stand on an existing row, which cannot be so between folder_list, which empties the table,
    // and the fill.
    const bool chosen
        = several() ? m_table.row_count_get() > 0 : focus >= 0 && focus < m_table.row_count_get();
    m_ok.enabled_set(chosen);
}

void FilePicker::folder_list()
{
    wnd::WaitCursor wait;
    wait.start();
    // The old rows must go before path_field_update runs below. Otherwise names from the previous
    // folder would be joined to the path of the new one.
    m_table.rows_delete_all();
    m_entries.clear();
    m_status.text_set("");
    if (m_tree.current_get()) {
        // The selected folder's own subfolders are listed with it (this also settles its furler).
        m_tree.branch_opening(m_tree.current_get());
        std::u16string pattern = folder_get();
        // With no folder text m_entries stays empty, and the posted fill leaves the table without
        // rows.
        if (!pattern.empty()) {
            join(pattern, u"*.*");
            FileFinder finder;
            // Set before the search starts, as the entries carry their times with them and
            // table_fill only formats these. That is why a switch of the time mode lists the
            // folder again.
            finder.utc = utc();
            FileInfoW entry;
            for (bool found = finder.find_first_wide(wide_of(pattern), &entry); found;
                 found = finder.find_next_wide(&entry))
                if (!entry.is_directory())
                    m_entries.push_back(entry);
            // By name without regard to ASCII case, as a reader looks for a name.
            std::sort(m_entries.begin(), m_entries.end(), [](const FileInfoW& a, const FileInfoW& b) {
                const std::u16string x = units_of(a.name);
                const std::u16string y = units_of(b.name);
                // Folding puts "readme" before "ZEBRA", although a capital Z has the lower code.
                // Names that differ only in ASCII case count as equal, and std::sort promises no
                // order between them.
                return std::lexicographical_compare(
                    x.begin(), x.end(), y.begin(), y.end(), [](char16_t p, char16_t q) {
                        auto fold = [](char16_t c) {
                            return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
                        };
                        return fold(p) < fold(q);
                    });
            });
        }
    }
    path_field_update();
    wait.stop();
    // One posted fill serves several listings. If two folders are selected before the command
    // arrives, m_entries holds the second one's files and a single fill shows them.
    if (!(m_mode & file_picker_mode::FILL_PENDING)) {
        m_mode |= file_picker_mode::FILL_PENDING;
        command_post(COMMAND_FILE_TABLE_FILL, 0);
    }
}

// Turns m_entries into rows, then sorts, fits the columns and restores the start file's focus, in
// that order, since each step relies on the one before it.
void FilePicker::table_fill()
{
    wnd::WaitCursor wait;
    wait.start();
    const int32_t count = int32_t(m_entries.size());
    m_table.row_count_set(count);
    int64_t total = 0;
    for (int32_t row = 0; row < count; ++row) {
        const FileInfoW& entry = m_entries[size_t(row)];
        m_table.cell_text_set_wide(row, FILE_COLUMN_NAME, entry.name);
        m_table.cell_text_set_wide(row, FILE_COLUMN_TYPE, file_type_text(units_of(entry.name)));
        m_table.cell_text_set_wide(row, FILE_COLUMN_SIZE, string_from_int64_grouped_wide(entry.size));
        String date;
        const FileStamp& t = entry.modified;
        // Padding with zeros makes the order of the texts the order of the times for years of
        // equal length. An hour below 0 is printed as 00.
        date.assign_format(
            "%d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, std::max(0, t.hour), t.minute, t.second);
        m_table.cell_text_set(row, FILE_COLUMN_DATE, date);
        total += entry.size;
    }
    // From here on a row number no longer leads to the entry of the same index.
    if (m_table.sort_column_get() >= 0)
        m_table.rows_sort();
    // Every column as wide as its widest text (no date or type cut off), the room left shared out;
    // widths the user chose stay.
    m_table.columns_fit_view();
    // Must follow the fitting of the columns, as it measures the scroll range that their widths
    // produce.
    table_room_make();
    if (!m_preselect_name.empty()) {
        // Searched by name after the sort, since only now are the row numbers final. The
        // comparison is exact, case included.
        for (int32_t row = 0; row < count; ++row)
            if (units_of(m_table.cell_text_get_wide(row, FILE_COLUMN_NAME)) == m_preselect_name) {
                m_table.focus_row_set(row);
                break;
            }
        // Cleared even when no row matched, so that a file of the same name in a folder opened
        // later does not take the focus.
        m_preselect_name.clear();
    }
    String status;
    if (count > 0) {
        status = string_from_int64_grouped_wide(count);
        // The numbers after the literals are their lengths in units and must change with the text.
        status.append_wide(u" files containing ", 18);
        status.append(string_from_int64_grouped_wide(total));
        status.append_wide(u" bytes", 6);
        // Exactly 1024 bytes still shows the plain count alone. An empty folder leaves the whole
        // status blank.
        if (total > 1024) {
            status.append_wide(u" (", 2);
            status.append(string_from_byte_size_wide(total));
            status.append_wide(u")", 1);
        }
    }
    m_status.text_set_wide(status.is_empty() ? u"" : status.data_wide());
    // From now on folder_list may post a fill again; left set, the flag would keep later folders
    // from being shown. The path field follows because the focus row may now name a file.
    m_mode &= ~file_picker_mode::FILL_PENDING;
    path_field_update();
    wait.stop();
}

void FilePicker::date_title_update()
{
    m_table.column_title_set(FILE_COLUMN_DATE, String(utc() ? "Date (UTC)" : "Date"));
}

bool FilePicker::ok_pressed()
{
    // accept has no other caller, so a picker left without OK keeps the caller's string as it was.
    accept();
    return false;
}

// Enter on a file in the table accepts it, as a double click on it does.
bool FilePicker::key_unhandled(int32_t key, uint32_t modifiers)
{
    // Going through the table's dispatch gives Enter the same route as the double click. The test
    // of m_ok keeps Enter from accepting while the button is disabled, and with any of the low
    // three modifier bits set the key goes to the base class.
    if (key == KEY_ENTER && (modifiers & 0x7) == 0 && focus_control_get() == &m_table
        && !chosen_names_get().empty() && m_ok.usable_get())
        return m_table.command_dispatch(COMMAND_DIALOG_OK, COMMAND_TO_WINDOW, &m_table);
    return DialogWindow::key_unhandled(key, modifiers);
}

void FilePicker::accept()
{
    if (!m_result)
        return;
    const bool wide = m_mode & file_picker_mode::WIDE;
    const std::vector<std::u16string> names = chosen_names_get();
    if (several() && !names.empty()) {
        // The list replaces the start text the caller gave (appending to it would make its first path wrong).
        const std::u16string folder = folder_get();
        String list;
        for (const std::u16string& name : names) {
            std::u16string path = folder;
            join(path, name);
            const String one = caller_text(path, wide);
            list.append(one);
            if (wide)
                list.append_wide(u"\r\n", 2);
            else
                list.append_bytes("\r\n", 2);
        }
        *m_result = list;
        return;
    }
    // For one file the field counts and not the table, so a path typed over the shown one is
    // returned, without blanks at its ends. Several files with no row marked also end here and
    // return the field's folder text.
    String field;
    m_path_field.text_wide_get(field);
    *m_result = caller_text(trimmed(units_of(field)), wide);
}

// The result is UTF-16 whatever the WIDE flag says, as the clipboard is given Unicode text.
String FilePicker::file_list_text(bool full_paths) const
{
    std::u16string text;
    const std::u16string folder = folder_get();
    for (const std::u16string& name : chosen_names_get()) {
        std::u16string line = name;
        if (full_paths) {
            line = folder;
            join(line, name);
        }
        text += line + u"\r\n";
    }
    return wide_of(text);
}

void FilePicker::file_list_copy()
{
    // Both answers copy: the question only decides between full paths and bare names.
    const bool full = ::message_box_yes_no(String("Copy File List To Clipboard"),
        String("This tool will copy the names of all selected files to the clipboard (one filename per "
               "line).\r\n\r\n"
               "Do you want to include the full path to each file?"),
        0x2000000, this, 0);
    wnd::clipboard_set(file_list_text(full), wnd::CLIPBOARD_UNICODETEXT, 0);
}

void FilePicker::folder_create()
{
    TreeControlBranch* branch = m_tree.current_get();
    if (!branch) {
        sound_system_hand_play();
        return;
    }
    String name;
    // A cancelled input and an empty name both end here without a message.
    if (!text_input_ask(this, String("Create Folder"), String("Please enter the name of the new folder:"),
            FOLDER_NAME_MAX, name)
        || name.is_empty())
        return;
    String name_wide;
    path_to_wide(name, name_wide, 0);
    const std::u16string bare = units_of(name_wide);
    // "a/b" would name a folder below another one, and ".." would lead out of the selected folder.
    // The refusal sets the last error itself, so that the message below has a reason to show, as
    // after a failed create.
    if (bare.find(u'/') != std::u16string::npos || bare == u"." || bare == u"..") {
        // A name, not a path: the new folder goes into the selected one.
        last_error_set(ERROR_INVALID_NAME);
    } else {
        std::u16string path = folder_get();
        join(path, bare);
        if (directory_create_wide(wide_of(path))) {
            m_tree.branch_add(name_wide, branch, tree_add::UNIQUE);
            return;
        }
    }
    std::u16string path = folder_get();
    join(path, bare);
    String message;
    // The texts behind these pointers are temporaries that live until the end of this statement;
    // the pointers must not be kept beyond it.
    message.assign_format_wide(u"Failed to create directory:\r\n%s\r\n\r\n%s", wide_of(path).data_wide(),
        last_error_text_get_wide().data_wide());
    message_box_show_wide(wide_of_ascii("Error"), message, 0, this, message_flags::ICON_ERROR);
}

// An empty folder is removed at once. One with contents needs a Yes first and goes to the Recycle
// Bin unless the box is ticked.
void FilePicker::folder_delete()
{
    TreeControlBranch* branch = m_tree.current_get();
    const std::u16string folder = folder_get();
    if (!branch || folder.empty()) {
        sound_system_hand_play();
        return;
    }
    const String path = wide_of(folder);
    bool done = false;
    if (directory_is_empty_wide(path)) {
        done = directory_remove_wide(path, 0);
    } else {
        // The check box writes its state here through the pointer, so the variable is declared
        // ahead of the window that uses it.
        bool permanent = false;
        MessageWindow question;
        question.answer_yes_no_add();
        question.check_box_add(String("Delete permanently"), &permanent,
            String("Check this box to delete the files and folders permanently.  They are not "
                   "moved to the Recycle Bin."));
        String message;
        message.assign_format_wide(
            u"Are you sure that you want to delete the directory \"%s\" and all of its contents?",
            path.data_wide());
        // Only the answer 0 goes on to delete; any other way out of the question leaves the folder
        // untouched.
        if (question.run_wide(this, wide_of_ascii("Delete Folder"), message, 0x3000000) != 0)
            return;
        done = directory_tree_delete_wide(path, permanent ? 0 : DELETE_TO_TRASH);
    }
    if (done) {
        // `branch` must not be used after this call. The listing that follows makes table and path
        // field match whatever the tree has selected once the branch is gone.
        m_tree.branch_delete(branch);
        folder_list();
        return;
    }
    String message;
    message.assign_format_wide(
        u"Failed to complete operation.\r\n\r\n%s", last_error_text_get_wide().data_wide());
    message_box_show_wide(wide_of_ascii("Delete Folder"), message, 0, this, message_flags::ICON_ERROR);
}

bool FilePicker::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case COMMAND_FILE_TABLE_FILL:
        // A fill that was already done (or a stray request) has nothing to do.
        if (m_mode & file_picker_mode::FILL_PENDING)
            table_fill();
        return true;
    case COMMAND_UNIVERSAL_TIME:
        // The flag is not changed here: the menu option was given its address. The title and the
        // listed times both depend on it, so both are renewed.
        date_title_update();
        folder_list();
        return true;
    case COMMAND_FILES_SELECT_ALL:
    case COMMAND_FILES_DESELECT_ALL:
        if (several()) {
            // The path field is refreshed right after the marks change, since it lists the marked
            // names. With a single file the command is taken but does nothing.
            m_table.rows_select_all(id == COMMAND_FILES_SELECT_ALL, false);
            path_field_update();
        }
        return true;
    case COMMAND_FILE_LIST_COPY:
        file_list_copy();
        return true;
    case COMMAND_FOLDER_CREATE:
        folder_create();
        return true;
    case COMMAND_FOLDER_DELETE:
        folder_delete();
        return true;
    case COMMAND_NETWORK_SEARCH:
        if (!(m_mode & file_picker_mode::NETWORK_DONE)) {
            const bool found = m_tree.network_search(true);
            // Set whether or not a drive was found, so a picker searches once at most and a
            // repeated command does nothing.
            m_mode |= file_picker_mode::NETWORK_DONE;
            if (m_network_button)
                m_network_button->hidden_set(true);
            if (found)
                m_tree.all_expand_set(false);
        }
        return true;
    default:
        return DialogWindow::command(id, argument);
    }
}

bool FilePicker::tree_event_notify(Control* control, int32_t event, void* branch, uint32_t flags)
{
    const bool result = DialogWindow::tree_event_notify(control, event, branch, flags);
    // TREE_REASON_PROGRAM is among these so that a folder selected by code is listed like one the
    // user picks. Events with other reasons leave the table as it is.
    const bool selection = event == TREE_REASON_PROGRAM || event == TREE_REASON_KEY
        || event == TREE_REASON_MOUSE || event == TREE_REASON_NEW || event == TREE_REASON_PARENT;
    if (control == &m_tree && selection)
        folder_list();
    return result;
}

void FilePicker::table_cell_changed(Control* control, int32_t row, int32_t column, int32_t entering)
{
    DialogWindow::table_cell_changed(control, row, column, entering);
    // For one file the focus row is the choice, for several the marked rows are. So this event
    // matters only in the first case, and table_selection_changed only in the second.
    if (control == &m_table && !several())
        path_field_update();
}

bool FilePicker::table_selection_changed(Control* control, int32_t row, int32_t column, bool selected)
{
    const bool result = DialogWindow::table_selection_changed(control, row, column, selected);
    if (control == &m_table && several())
        path_field_update();
    return result;
}

void FilePicker::tree_menu_begin(Control* control, void* branch, Menu& menu)
{
    DialogWindow::tree_menu_begin(control, branch, menu);
    if (control != &m_tree || !branch)
        return;
    menu.option_add(String("Create folder"), COMMAND_FOLDER_CREATE, nullptr, 0);
    menu.option_add(String("Delete folder"), COMMAND_FOLDER_DELETE, nullptr, 0);
    menu.separator_add();
}

void FilePicker::context_menu_filled(Control* control, Menu& menu)
{
    DialogWindow::context_menu_filled(control, menu);
    // The tree's own options come from tree_menu_begin; the file options below go to the menus of
    // the other controls.
    if (control == &m_tree)
        return;
    menu.separator_add();
    if (!chosen_names_get().empty())
        menu.option_add(String("Copy file list to clipboard"), COMMAND_FILE_LIST_COPY, nullptr, 0);
    if (several()) {
        if (m_table.selected_rows_count() > 0)
            menu.option_add(String("Deselect all files"), COMMAND_FILES_DESELECT_ALL, nullptr, 0);
        // Offered only while at least one row is still unmarked.
        if (m_table.row_count_get() > 0 && !m_table.rows_all_in_state(true))
            menu.option_add(String("Select all files"), COMMAND_FILES_SELECT_ALL, nullptr, 0);
    }
    // The option works on the member itself through its address, so no command has to carry the
    // new state.
    if (!(m_mode & file_picker_mode::ALWAYS_UTC))
        menu.check_option_add(String("Universal time"), COMMAND_UNIVERSAL_TIME, &m_universal_time, 0);
}

// ---- Running ----

namespace {

// The picker points at `text` for the whole run and is destroyed on return. False covers both a
// window that did not open and one left without OK.
bool picker_run(WindowBase* owner, String& text, const String& title, uint32_t mode, CommandImage* icon)
{
    auto picker = std::make_unique<FilePicker>();
    if (!picker->open(owner, &text, title, mode, icon))
        return false;
    return picker->run() == DIALOG_RESULT_OK;
}

} // namespace

bool file_picker_run(WindowBase* owner, String& text, const String& title, bool several, CommandImage* icon)
{
    return picker_run(owner, text, title, several ? file_picker_mode::SEVERAL : 0, icon);
}

// Differs from file_picker_run only by WIDE, which makes the picker read and write the string as
// UTF-16 without going through the narrow path form.
bool file_picker_run_wide(
    WindowBase* owner, String& text_wide, const String& title, bool several, CommandImage* icon)
{
    return picker_run(
        owner, text_wide, title, (several ? file_picker_mode::SEVERAL : 0) | file_picker_mode::WIDE, icon);
}
