#pragma once
// The Discard Paragraphs Containing dialog of the editbox: which paragraphs to discard, by a search
// text and a test, or by length. Its choices are kept in the "Editbox" section of the global INI file.

#include "framework/controls/editbox/editbox_text_tools.h"
#include "framework/core/string.h"

#include <cstdint>

class EditboxControl;

// What the dialog's controls hold: the choice (0 by text, 1 longer than, 2 shorter than, -1 none),
// the test id (-1 none), the search text (UTF-16), the two check boxes and the two length fields.
struct DiscardChoices {
    int32_t mode = 0;
    int32_t test = 0;
    String search; // UTF-16
    bool case_sensitive = false;
    bool whole_word = false;
    String longer_than; // digits
    String shorter_than; // digits
};

// The first complaint about the choices (null when they are complete), and the request they make.
const char* discard_choices_check(const DiscardChoices& choices);
bool discard_choices_request(const DiscardChoices& choices, editbox_tools::DiscardRequest& request);

// Reads and writes the stored choices (the search text is kept only for the program's run).
void discard_choices_load(DiscardChoices& choices);
void discard_choices_store(const DiscardChoices& choices);

// Runs the dialog for an editbox; true with the request on OK, false when cancelled.
bool discard_paragraphs_dialog_run(EditboxControl& box, editbox_tools::DiscardRequest& request);
