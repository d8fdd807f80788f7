#pragma once

#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

// The windows of the imports and the library tools: "Import iTunes" (the rating map), "Find All Songs"
// (folders and file types) and the pair dialog of Find Duplicate Songs.

// Settings texts in the narrow path form ('|' and UTF-8 when not plain ASCII) and back.
String setting_wide(const String& stored);
String setting_narrow(const String& wide);

// Tests drive these windows: called with each one as its modal loop is about to start (null: none).
using LibraryDialogHook = void (*)(DialogWindow& dialog);
void library_dialog_hook_set(LibraryDialogHook hook);
// Calls the hook (when one is set) on a dialog of the library tools whose modal loop is about to start.
void library_dialog_hook_run(DialogWindow& dialog);

// A dialog made from a description, with the hook called before its modal loop and an OK check.
class LibraryDialog : public DialogWindow {
public:
    // Builds the description; false when it does not read.
    bool build_from(const char* description);
    EditboxControl* field(const char* name);
    void before_modal() override;
    bool ok_pressed() override;
    // The first problem of the fields for OK ("" when none); the named field is focused for it.
    const char* (*ok_check)(LibraryDialog& dialog) = nullptr;
};

// "Import iTunes": the five star ratings (-1 empty). False unless OK.
bool itunes_ratings_ask(WindowBase* owner, int32_t track_count, const char* product_name, int32_t ratings[5]);

// "Find All Songs": the folder list and the file types. False unless OK.
bool find_all_ask(WindowBase* owner, String& folders_wide, String& types_wide);

// "Print Song List": what the printed list holds. False unless OK.
struct SongListOptions;
bool song_list_options_ask(WindowBase* owner, SongListOptions& options);

// The pair dialog; the results of its buttons.
enum DuplicateDialogResult : int32_t {
    DUPLICATE_DELETE_1 = 1158,
    DUPLICATE_EXPLORE_1 = 1159,
    DUPLICATE_DELETE_2 = 1160,
    DUPLICATE_EXPLORE_2 = 1161,
    DUPLICATE_SKIP = 1162,
    DUPLICATE_STOP = 1163,
    DUPLICATE_CLOSED = 0,
};
int32_t duplicate_pair_ask(WindowBase* owner, const String& path1, const String& rating1, const String& path2,
    const String& rating2);
