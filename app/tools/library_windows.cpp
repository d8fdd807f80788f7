/*
 * Asks the user for the settings of the library tools and hands the answers back through reference
 * parameters or a result code. Two dialogs are built from description strings through
 * LibraryDialog::build_from, one is built control by control, and the song list options use a
 * ready-made check list window. A LibraryDialog calls the shared hook before its modal loop and
 * runs ok_check, when set, before it closes on OK. The functions that fill caller values write
 * them only after OK, so a cancelled dialog leaves them as they were.
 */
#include "app/tools/library_windows.h"

#include "app/library/song_text.h"
#include "app/library_tools/reports.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/core/memory_stream.h"
#include "framework/dialogs/pickers/drop_boxes.h"
#include "framework/dialogs/windows/choice_windows.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One hook shared by the dialogs here that derive from LibraryDialog; the check list window of
// song_list_options_ask does not call it by itself.
LibraryDialogHook g_hook = nullptr;

std::string narrow_number(int32_t value)
{
    // Negative means no rating and becomes an empty field, which rating_field_read turns back into
    // -1: 60 gives "60", -1 gives "".
    return value < 0 ? std::string() : std::to_string(value);
}

// The nth push button of the dialog (0 first).
int32_t button_index(DialogWindow& dialog, int32_t nth)
{
    DialogBuilder& builder = dialog.builder_get();
    // nth is counted down only at push buttons, because the cast is tested first. With buttons at
    // controls 3 and 5 and nth 1, control 3 lowers nth to 0 and control 5 is returned. The result
    // is a control index, not a button number, and -1 when there are too few buttons.
    for (int32_t i = 0; i < builder.control_count(); ++i)
        if (dynamic_cast<ButtonControl*>(builder.control_at(i)) && nth-- == 0)
            return i;
    return -1;
}

void first_text_set_wide(DialogWindow& dialog, const String& text_wide)
{
    DialogBuilder& builder = dialog.builder_get();
    // Takes the first static text in builder order, so the text to replace must come before other
    // static texts in the description. Without one, nothing happens.
    for (int32_t i = 0; i < builder.control_count(); ++i)
        if (auto* text = dynamic_cast<StaticEditbox*>(builder.control_at(i))) {
            text->text_set_wide(text_wide.data_wide());
            return;
        }
}

// A rating field: empty gives -1; false for a text that is no number from 0 to 100.
bool rating_field_read(LibraryDialog& dialog, int32_t index, int32_t& value)
{
    EditboxControl* edit = dialog.field(("r" + std::to_string(index)).c_str());
    const std::string text = edit ? std::string(edit->text_get().data()) : std::string();
    // Set before the tests, so value is -1 for a refused text too. A missing field reads as empty
    // and is accepted.
    value = -1;
    if (text.find_first_not_of(" ") == std::string::npos)
        return true;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // The whole text must be used up by the number: "85" gives 85, while "8x" stops at the x and
    // "101" is out of range. Leading spaces are skipped by strtol, but a trailing space is
    // refused.
    if (*end != '\0' || number < 0 || number > 100)
        return false;
    value = int32_t(number);
    return true;
}

} // namespace

void library_dialog_hook_set(LibraryDialogHook hook)
{
    g_hook = hook;
}

void library_dialog_hook_run(DialogWindow& dialog)
{
    if (g_hook)
        g_hook(dialog);
}

bool LibraryDialog::build_from(const char* description)
{
    MemoryStream text;
    text.write(description, int32_t(std::strlen(description)));
    // Back to the start, so that description_build reads the text just written. The terminating
    // zero is not part of it.
    text.seek(0);
    return description_build(text, nullptr, nullptr);
}

EditboxControl* LibraryDialog::field(const char* name)
{
    // Null when no control has the name, and also when the control found is not an edit box.
    return dynamic_cast<EditboxControl*>(builder_get().control_find(String(name)));
}

void LibraryDialog::before_modal()
{
    library_dialog_hook_run(*this);
}

bool LibraryDialog::ok_pressed()
{
    if (!ok_check)
        return false;
    const char* problem = ok_check(*this);
    // Null and "" both mean that the fields are in order. Returning false lets the dialog close,
    // true keeps it open after the message.
    if (!problem || !*problem)
        return false;
    message_show(String("Tembrola"), String(problem), 0, 0);
    return true;
}

// ---- Import iTunes ----

bool itunes_ratings_ask(WindowBase* owner, int32_t track_count, const char* product_name, int32_t ratings[5])
{
    // The names r0 to r4 tie each field to the same index in ratings, so r0 holds the value for
    // one star. The loops below and rating_field_read build these names from the index.
    static const char description[]
        = "'x';"
          "edit { label='1-star rating:'; name='r0'; limit=3; widthgroup=1; focus };"
          "edit { label='2-star rating:'; name='r1'; limit=3; widthgroup=1 };"
          "edit { label='3-star rating:'; name='r2'; limit=3; widthgroup=1 };"
          "edit { label='4-star rating:'; name='r3'; limit=3; widthgroup=1 };"
          "edit { label='5-star rating:'; name='r4'; limit=3; widthgroup=1 };";
    LibraryDialog dialog;
    if (!dialog.build_from(description))
        return false;
    dialog.buttons_standard_add(standard_buttons::OK_DEFAULT);
    // Set after the build because the count and the product name are known only at run time.
    // product_name must not be null, since it is appended to a std::string.
    const std::string text = "There are " + std::to_string(track_count)
        + " songs that can be imported from iTunes.\r\nThese will be added to the project's Song Table.\r\n"
          "Choose how the iTunes rating maps to a "
        + product_name + " rating.";
    first_text_set_wide(dialog, wide_from_utf8(text));
    for (int32_t i = 0; i < 5; ++i)
        if (EditboxControl* edit = dialog.field(("r" + std::to_string(i)).c_str()))
            edit->text_set(narrow_number(ratings[i]).c_str());
    // ok_check is a plain function pointer, so this lambda can capture nothing and reaches the
    // fields through self. It only validates; the values are read again after the dialog closes.
    dialog.ok_check = [](LibraryDialog& self) -> const char* {
        for (int32_t i = 0; i < 5; ++i) {
            int32_t value = -1;
            if (!rating_field_read(self, i, value)) {
                // The field exists here, since rating_field_read accepts a missing one. Focus
                // moves to the first refused field.
                self.builder_get().focus_control_set(self.field(("r" + std::to_string(i)).c_str()));
                return "Please enter a rating from 0 to 100, or leave the field empty.";
            }
        }
        return "";
    };
    if (dialog.run_modal(owner, String("Import iTunes")) != DIALOG_RESULT_OK)
        return false;
    // The check has already passed on OK, so -1 here normally stands for a field left empty.
    for (int32_t i = 0; i < 5; ++i)
        if (!rating_field_read(dialog, i, ratings[i]))
            ratings[i] = -1;
    return true;
}

// ---- Find All Songs ----

bool find_all_ask(WindowBase* owner, String& folders_wide, String& types_wide)
{
    // ok_check is left unset, so OK accepts whatever the fields hold, empty texts included; the
    // caller has to cope with that.
    LibraryDialog dialog;
    DialogBuilder& builder = dialog.builder_get();
    builder.description_wide_add(
        String(u"This tool will search the drives/folders specified below for all music "
               u"files, and add them to the Song Table.\r\nIt is recommended that you change "
               u"this to the folder that contains your music."));
    // Folders come one a line: typed, pasted, dropped from the file manager or added with Browse.
    auto* folders = new FolderDropBox;
    builder.control_add(folders, ROW_NEW | ROW_STRETCH_VERTICAL);
    folders->label_set("Folders");
    folders->edit_flags |= editbox_flags::LABEL_ABOVE;
    folders->name_set("folders");
    folders->wide_storage_set();
    folders->limit_set(4000);
    folders->balloon_help_set("Folders",
        "The folders specified here will be searched for songs.  There should be one folder per "
        "line.  Click the Browse button to locate a folder and add it to the list.  A drive "
        "letter, followed by a colon, can be specified if the entire drive should be searched.",
        nullptr, 0);
    EditboxControl* types = builder.editbox_wide_add(ROW_NEW);
    types->label_set("File types: ");
    types->name_set("types");
    types->limit_set(1000);
    types->balloon_help_set("File Types",
        "A comma-separated list of filename extensions that are considered songs.  Only files with "
        "one of these extensions will be added to the Song Table.",
        nullptr, 0);
    builder.focus_control_set(folders);
    dialog.buttons_standard_add(standard_buttons::OK_DEFAULT);
    dialog.help_topic_set(String(), String("find all songs"));
    // The caller's strings serve as the starting texts and, after OK, as the results.
    folders->text_set_wide(folders_wide.data_wide());
    types->text_set_wide(types_wide.data_wide());
    if (dialog.run_modal(owner, String("Find All Songs")) != DIALOG_RESULT_OK)
        return false;
    folders->text_wide_get(folders_wide);
    types->text_wide_get(types_wide);
    return true;
}

// ---- Print Song List ----

bool song_list_options_ask(WindowBase* owner, SongListOptions& options)
{
    std::vector<String> entries
        = { String("Print albums"), String("Print songs"), String("Line-break after each album") };
    CheckListWindow window;
    window.help_set(String(), String("print song list"));
    if (!window.check_list_run(owner, String("Print Song List"),
            String("This tool will print a list of artists, and optionally their albums and each "
                   "song on the albums."),
            entries, choice_flags::ALL_SELECTED | choice_flags::KEEP_CHECKED))
        return false;
    // The run leaves only the checked entries in the vector, so an option is on when its text is
    // still there. These texts must match the ones put into entries above: a caption changed in
    // one place only would leave its option false.
    auto kept = [&](const char* text) {
        for (const String& entry : entries)
            if (entry.compare(String(text)) == 0)
                return true;
        return false;
    };
    options.albums = kept("Print albums");
    options.songs = kept("Print songs");
    options.album_line_break = kept("Line-break after each album");
    return true;
}

// ---- Find Duplicate Songs ----

int32_t duplicate_pair_ask(
    WindowBase* owner, const String& path1, const String& rating1, const String& path2, const String& rating2)
{
    // The order of the buttons matters: Delete, Explore, Delete, Explore, Skip, Stop must match
    // the results table below. A button added here needs an entry there and a higher loop bound.
    static const char description[]
        = "'These files are identical, byte for byte.';"
          "group-start { text='File 1' };"
          "edit { label='Filepath:'; name='path1'; wide };"
          "text { text='Rating:' };text { name='rating1'; samerow };"
          "button { text='Delete'; tips='Permanently delete this file and remove it from the Song Table.' };"
          "button { text='Explore'; samerow; tips='Browse the folder that contains the file.' };"
          "group-stop;"
          "group-start { text='File 2' };"
          "edit { label='Filepath:'; name='path2'; wide };"
          "text { text='Rating:' };text { name='rating2'; samerow };"
          "button { text='Delete'; tips='Permanently delete this file and remove it from the Song Table.' };"
          "button { text='Explore'; samerow; tips='Browse the folder that contains the file.' };"
          "group-stop;"
          "button { text='Skip'; default; tips='Ignore this duplication, and move on to the next.' };"
          "button { text='Stop'; samerow; tips='Stop searching for duplicates.' };";
    LibraryDialog dialog;
    if (!dialog.build_from(description))
        return DUPLICATE_CLOSED;
    dialog.help_topic_set(String(), String("find duplicate songs"));
    for (const auto& [name, text] : { std::pair { "path1", &path1 }, std::pair { "path2", &path2 } })
        if (EditboxControl* edit = dialog.field(name)) {
            edit->text_set_wide(text->data_wide());
            // The paths are shown in edit boxes but cannot be changed, so they still name the
            // files the caller passed.
            edit->edit_flags |= editbox_flags::READ_ONLY;
        }
    for (const auto& [name, text] : { std::pair { "rating1", &rating1 }, std::pair { "rating2", &rating2 } })
        if (EditboxControl* edit = dialog.field(name))
            edit->text_set_wide(text->data_wide());
    const int32_t result = dialog.run_modal(owner, String("Find Duplicate Songs"));
    static const int32_t results[] = { DUPLICATE_DELETE_1, DUPLICATE_EXPLORE_1, DUPLICATE_DELETE_2,
        DUPLICATE_EXPLORE_2, DUPLICATE_SKIP, DUPLICATE_STOP };
    // A button's result is its control index plus 1, and labels and groups shift those indexes, so
    // each button is looked up. If the third button were control 12, result 13 would give
    // DUPLICATE_DELETE_2. The test for a positive result keeps 0 from matching a button that was
    // not found, as -1 + 1 is 0 too.
    for (int32_t nth = 0; nth < 6; ++nth)
        if (result > 0 && result == button_index(dialog, nth) + 1)
            return results[nth];
    return DUPLICATE_CLOSED;
}
