// The window capture's options dialog and its installation behind the window menu.

#include "framework/dialogs/tools/capture_dialog.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/image_control.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/core/format.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// Lets the user edit a CaptureChoice in a modal dialog and hands the answer back through the same
// object. The constructor creates the controls and fills them from the choice; choice_read goes
// the other way and builds a new choice from what the controls show. ok_pressed passes that new
// choice to capture_choice_check and stores it only when no problem is reported. The window menu
// reaches the dialog through capture_dialog_run, once capture_dialog_install has registered it as
// a hook.
const char* const CAPTURE_CAPTION = "Capture Window Image";
constexpr double PROMPT_FONT_SCALE = 1.175;
constexpr double DIALOG_WIDTH_EM = 85;
constexpr double DIALOG_HEIGHT_EM = 19;

const char* const PATH_BALLOON
    = "The filepath of the file where the window's image will be saved.  The extension "
      "determines the image's type.  The following types are supported:  ";

CaptureDialogShownHook g_capture_dialog_shown_hook = nullptr;

String path_field_text(const String& path)
{
    String wide;
    // A path that cannot be converted leaves the field empty rather than showing whatever the
    // failed call left in the buffer.
    if (!path_to_wide(path, wide))
        wide = String(u"");
    return wide;
}

// The factor text as a number; 0 for text that is not one.
double factor_parse(const String& text)
{
    std::string digits(text.data(), size_t(text.length()));
    // from_chars skips no leading blanks, so both ends are trimmed first; text of blanks alone
    // gives 0.
    const size_t first = digits.find_first_not_of(" \t");
    if (first == std::string::npos)
        return 0;
    digits.erase(0, first);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t'))
        digits.pop_back();
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must use up the whole text: "2.5" gives 2.5, while "2.5x" and "2,5" stop early
    // and give 0. A value out of range for a double gives 0 through the error code.
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return value;
}

} // namespace

void capture_dialog_shown_hook_set(CaptureDialogShownHook hook)
{
    g_capture_dialog_shown_hook = hook;
}

// Holds the choice by reference, so the caller's object must outlive the dialog.
CaptureDialog::CaptureDialog(CaptureChoice& choice)
    : m_choice(choice)
{
    size_default_set(DIALOG_WIDTH_EM, DIALOG_HEIGHT_EM);
    keep_values_set(true);
    escape_closes_set(true);
    DialogBuilder& builder = builder_get();

    StaticEditbox* prompt = builder.text_add(ROW_NEW, String("What should be done with the window's image?"));
    prompt->font_scale_set(PROMPT_FONT_SCALE);

    builder.group_begin(ROW_NEW, String("Image Destination"));
    static const char* const DESTINATIONS[3] = { "Copy to clipboard", "Print", "Save to file" };
    for (int32_t i = 0; i < 3; ++i) {
        RadioControl* radio = builder.radio_add(ROW_NEW, String(DESTINATIONS[i]));
        // Item value and array index are both the CaptureDestination number, which choice_read
        // casts back, so the labels must stay in the order of that enum.
        radio->item_value_set(i);
        m_destinations[i] = radio;
    }
    m_path = builder.editbox_wide_add(ROW_NEW);
    m_path->label_set(String("Filepath: "));
    m_path->text_set_wide(path_field_text(choice.path).data_wide());
    m_path->balloon_help_set(
        "Filepath", (String(PATH_BALLOON) + String(IMAGE_SAVE_TYPES)).data(), nullptr, 0);
    m_browse = builder.button_add(ROW_FIXED_WIDTH, String("Browse..."));
    // Both usable only while "Save to file" is chosen.
    m_path->dependency_set(DEPEND_RADIO);
    m_browse->dependency_set(DEPEND_RADIO);
    builder.container_end();

    builder.group_begin(ROW_NEW, String("Options"));
    m_no_cleartype = builder.checkbox_add(ROW_NEW, String("Disable ClearType anti-aliasing"));
    m_client_only = builder.checkbox_add(ROW_NEW, String("Client area only"));
    m_resize = builder.checkbox_add(ROW_NEW, String("Resize by factor:"));
    m_factor = builder.editbox_add(ROW_NO_WRAP);
    m_factor->dependency_set(DEPEND_CHECKBOX); // usable only while "Resize by factor:" is checked
    builder.container_end();

    builder.buttons_standard_add(standard_buttons::OK_DEFAULT);

    // The clamp keeps an unknown destination from indexing past the radios: 7 selects "Save to
    // file", -1 "Copy to clipboard".
    const int32_t chosen = std::clamp(int32_t(choice.destination), 0, 2);
    m_destinations[chosen]->checked_set(true, 0);
    m_no_cleartype->checked_set(choice.no_cleartype, 0);
    m_client_only->checked_set(choice.client_only, 0);
    m_resize->checked_set(choice.resize, 0);
    m_factor->text_set(
        choice.resize && choice.factor != 1.0 ? string_format("%g", choice.factor).data() : "1.0");
}

CaptureDialog::~CaptureDialog() = default;

RadioControl* CaptureDialog::destination_get(CaptureDestination destination) const
{
    const int32_t index = int32_t(destination);
    return index >= 0 && index < 3 ? m_destinations[index] : nullptr;
}

CaptureChoice CaptureDialog::choice_read() const
{
    CaptureChoice choice;
    // With no radio checked, the destination stays at the default of CaptureChoice.
    for (int32_t i = 0; i < 3; ++i)
        if (m_destinations[i]->checked_get())
            choice.destination = CaptureDestination(i);
    wide_to_path(m_path->text_get(), choice.path, PATH_CODE_PAGE_MARKED);
    choice.path.trim_end();
    choice.no_cleartype = m_no_cleartype->checked_get();
    choice.client_only = m_client_only->checked_get();
    choice.resize = m_resize->checked_get();
    // With resizing off the field's text is ignored. With it on, "8" is capped to 5 and "abc"
    // gives 0; no lower limit applies here, that is left to capture_choice_check.
    choice.factor = choice.resize ? std::min(factor_parse(m_factor->text_get()), CAPTURE_FACTOR_MAX) : 1.0;
    return choice;
}

bool CaptureDialog::path_browse()
{
    // `path` goes both ways: the chooser starts from it and leaves the chosen file in it. When the
    // chooser answers false, field and radios stay as they were.
    String path = m_path->text_get();
    if (!file_dialog_run(handle_get(), FILE_DIALOG_SAVE, path, String(IMAGE_SAVE_FILTER), String(u"bmp"),
            String(u"Capture Window Image")))
        return false;
    m_path->text_set_wide(path.data_wide());
    // Choosing a file implies saving to it, which matters when path_browse is called while another
    // destination is checked.
    m_destinations[int32_t(CaptureDestination::File)]->checked_set(true, 0);
    return true;
}

bool CaptureDialog::ok_pressed()
{
    const CaptureChoice choice = choice_read();
    if (const char* problem = capture_choice_check(choice)) {
        message_box_show(String(CAPTURE_CAPTION), String(problem), 0, this, message_flags::ICON_ERROR);
        return true; // the dialog stays
    }
    // Assigned only after the check passed, so a dialog that is refused and then cancelled leaves
    // the caller's choice untouched.
    m_choice = choice;
    return false;
}

bool CaptureDialog::button_pressed(Control* control)
{
    if (control == m_browse) {
        (void)path_browse();
        return true;
    }
    return DialogWindow::button_pressed(control);
}

void CaptureDialog::before_modal()
{
    DialogWindow::before_modal();
    if (g_capture_dialog_shown_hook)
        g_capture_dialog_shown_hook(*this);
}

bool capture_dialog_run(WindowBase& window, CaptureChoice& choice)
{
    CaptureDialog dialog(choice);
    return dialog.run_modal(&window, String(CAPTURE_CAPTION)) == DIALOG_RESULT_OK;
}

void capture_dialog_install()
{
    // The hooks are set as one whole, so the current ones are read first and a single entry is
    // replaced.
    WindowMenuHooks hooks = window_menu_hooks_get();
    hooks.capture_dialog_run = capture_dialog_run;
    window_menu_hooks_set(hooks);
}
