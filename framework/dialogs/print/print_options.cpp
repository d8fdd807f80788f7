/*
 * Builds the option windows shown before printing, the printer dialog that follows, and the save
 * chooser used where there is no print system. A job window sets its show_ flags, then run_group
 * builds the chosen fields, loads their values from the settings group, runs the window modally
 * and stores the values again. A field whose flag is off stays a null pointer, and the loading,
 * storing and reading code tests for that and uses a default instead. Pressing OK opens the
 * printer dialog while the options are still up, so backing out of it returns to them. After a
 * successful run the text or image window copies the results into the job it borrowed from its
 * caller.
 */
#include "framework/dialogs/print/print_options.h"

#include "framework/controls/check_box.h"
#include "framework/controls/divider.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/core/code_page.h"
#include "framework/core/settings_archive.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/pickers/file_prompts.h"
#include "framework/dialogs/pickers/font_field.h"
#include "framework/drawing/font_spec.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/printer_choice.h"
#include "framework/drawing/printing.h"
#include "framework/drawing/stock_images.h"
#include "framework/os/drawing/printer.h"
#include "framework/persistence/ini_archive.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/directory.h"
#include "framework/platform/folders.h"
#include "framework/platform/path.h"
#include "framework/window/window_class.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t ROW_PAIR_FIRST = 0x410000;
constexpr uint32_t ROW_PAIR_SECOND = 0x20000;
constexpr uint32_t ROW_FIELD = 0x40;
constexpr uint32_t ROW_BOX_FIRST = 0x1400000;
constexpr uint32_t ROW_BOX_NEXT = 0x1000000;
constexpr uint32_t ROW_LABEL_3 = 0x430000;
constexpr uint32_t ROW_BUTTONS = 0x80400000;
constexpr int32_t SETTING_FIXED_FONT_FACE = 5;

// The initial value is text, not a number, because it is both put into an empty field and parsed
// by field_number when the field has no text. The name is the key the margin is stored under, so
// changing it loses users' saved margins.
struct MarginInfo {
    const char* label;
    const char* name;
    const char* initial;
    const char* help_title;
    const char* help;
};
// In the order of margin_get: left, top, right, bottom.
constexpr MarginInfo MARGINS[4] = {
    { "Left margin:", "MarginX1", "0.25", "Left Margin",
        "The distance, in inches, from the left paper edge to the printed text." },
    { "Top margin:", "MarginY1", "0.50", "Top Margin",
        "The distance, in inches, from the top paper edge to the printed text." },
    { "Right margin:", "MarginX2", "0.25", "Right Margin",
        "The distance, in inches, from the right paper edge to the printed text." },
    { "Bottom margin:", "MarginY2", "0.50", "Bottom Margin",
        "The distance, in inches, from the bottom paper edge to the printed text." },
};
// Defaults are kept as text for the same reason as the margins: they fill empty fields and serve
// as the parse fallback.
constexpr const char* FONT_SIZE_DEFAULT = "10.0";
constexpr const char* LINE_SPACING_DEFAULT = "1.0";
constexpr const char* NUMBER_FORMAT_DEFAULT = "-?-";
constexpr int32_t NUMBER_POSITION_DEFAULT = 3;
constexpr int32_t TITLE_POSITION_DEFAULT = 1;
constexpr const char16_t* TITLE_TEXT_DEFAULT = u"{filename}";

// While this is null, the printer dialog lists the system's printers through printers_from_system.
PrinterListSource g_printer_source = nullptr;

// A null or empty field yields the fallback. Other text goes straight to atof, which reads a
// leading number and gives 0 when there is none; no range is applied here.
double field_number(const EditboxControl* field, const char* fallback)
{
    const String text = field ? field->text_get() : String();
    return std::atof(text.is_empty() ? fallback : text.data());
}

std::vector<std::string> printers_from_system()
{
    std::vector<std::string> names;
    for (const os::PrinterInfo& printer : os::printers_get())
        names.push_back(printer.name);
    return names;
}

} // namespace

// The entry ids are what the settings and the print jobs hold, and title_position_opposite
// switches on them: 0 is nowhere, 1 to 3 run left to right along the top, 4 to 6 along the bottom.
// Reordering the names would change the meaning of stored values.
class PositionCombobox : public ComboboxControl {
public:
    PositionCombobox()
        : ComboboxControl(true)
    {
        static const char* const names[] = { "Nowhere", "Top Left", "Top Center", "Top Right", "Bottom Left",
            "Bottom Center", "Bottom Right" };
        for (int32_t id = 0; id < 7; ++id)
            entry_add(String(names[id]), id, String(), 0);
    }
    int32_t position_get() const
    {
        const int32_t index = current_index_get();
        // -1 means that nothing is selected, which callers must tell apart from 0, "Nowhere".
        return index < 0 ? -1 : const_cast<PositionCombobox*>(this)->list_get().entry_id_get(index);
    }
};

// Picks a title place that never coincides with the page number. A corner moves to the other
// corner of the same edge, so 3 (top right) gives 1 (top left), while a centre moves to the
// opposite edge, so 5 (bottom center) gives 2 (top center).
int32_t title_position_opposite(int32_t number_position)
{
    switch (number_position) {
    case 1:
        return 3;
    case 3:
        return 1;
    case 4:
        return 6;
    case 6:
        return 4;
    case 5:
        return 2;
    default:
        return 5; // 0 and 2
    }
}

// No controls are made here, since derived constructors have yet to set the show_ flags;
// interface_build does that later.
PrintOptionsWindow::PrintOptionsWindow()
{
    size_default_set(85, 19);
}

PrintOptionsWindow::~PrintOptionsWindow() = default;

// Defined here because turning a PositionCombobox pointer into its base needs the full class,
// which only this source has.
ComboboxControl* PrintOptionsWindow::number_position_field_get() const
{
    return m_number_position;
}
ComboboxControl* PrintOptionsWindow::title_position_field_get() const
{
    return m_title_position;
}

void PrintOptionsWindow::interface_build()
{
    // The controls are made once. The show_ flags must be set before the first call, and changing
    // them afterwards adds or removes nothing.
    if (m_built)
        return;
    m_built = true;
    DialogBuilder& b = builder_get();
    auto help = [](Control* control, const char* title, const char* text) {
        control->balloon_help_set(title, text, nullptr, 0);
    };
    if (show_preview) {
        m_preview = b.checkbox_add(ROW_NEW, String("Print Preview"));
        help(m_preview, "Print Preview",
            "If checked, a preview of the printed document will first be displayed in a window.");
    }
    // Rows: top and bottom, then left and right.
    const int32_t order[4] = { 1, 3, 0, 2 };
    for (int32_t k = 0; k < 4; ++k) {
        // k counts places in the window and side indexes MARGINS. For k = 2 the side is 0, so
        // "Left margin:" opens the second row and "Right margin:" (k = 3) completes it.
        const int32_t side = order[k];
        b.label_add(k % 2 == 0 ? ROW_PAIR_FIRST : ROW_PAIR_SECOND, String(MARGINS[side].label));
        EditboxControl* field = b.editbox_add(ROW_FIELD);
        field->number_range_set(0, MARGIN_MAX_INCHES);
        field->step = MARGIN_STEP_INCHES;
        field->spin_buttons_add(EDITBOX_SPIN_NUMBER);
        help(field, MARGINS[side].help_title, MARGINS[side].help);
        // Stored by side, not by k, so that margin_get(0) is the left margin whatever the order on
        // screen.
        m_margins[side] = field;
    }
    if (show_contents) {
        m_contents = b.checkbox_add(ROW_BOX_FIRST, String("Print Table of Contents"));
        help(m_contents, "Print Table of Contents", "If checked, the Table of Contents will be printed.");
    }
    if (show_index) {
        // Whichever of the two boxes comes first takes the opening row flag; the index box follows
        // on only when the contents box exists.
        m_index = b.checkbox_add(m_contents ? ROW_BOX_NEXT : ROW_BOX_FIRST, String("Print Index"));
        help(m_index, "Print Index", "If checked, the Index will be printed.");
    }
    if (show_reverse) {
        // Continues the row of boxes if there is one, otherwise starts its own row.
        m_reverse = b.checkbox_add(m_contents || m_index ? ROW_BOX_NEXT : ROW_NEW, String("Reverse order"));
        help(m_reverse, "Reverse Order", "If checked, the pages will be printed in reverse order.");
    }
    if (show_font_face) {
        b.label_add(ROW_LABEL_3, String("Font face:"));
        m_font_face = new FontField();
        b.control_add(m_font_face, 0);
        help(m_font_face, "Font Face", "Choose the face for the default font.");
    }
    if (show_font_size) {
        b.label_add(ROW_LABEL_3, String(show_font_face ? "Font size:" : "Base font size:"));
        m_font_size = b.editbox_add(0);
        m_font_size->number_range_set(FONT_SIZE_MIN, FONT_SIZE_MAX);
        m_font_size->spin_buttons_add(EDITBOX_SPIN_NUMBER);
        help(m_font_size, "Font Size", "The base font size for the document, in points.  The default is 10.");
    }
    if (show_line_spacing) {
        b.label_add(ROW_LABEL_3, String("Line spacing:"));
        m_line_spacing = b.editbox_add(0);
        m_line_spacing->number_range_set(0.1, 25);
        m_line_spacing->step = 0.1;
        m_line_spacing->spin_buttons_add(EDITBOX_SPIN_NUMBER);
        help(m_line_spacing, "Line Spacing",
            "The distance between lines, expressed as a factor of the line height.  The default is 1.0");
    }
    if (show_number_position) {
        b.label_add(ROW_LABEL_3, String("Page number position:"));
        m_number_position = new PositionCombobox();
        b.control_add(m_number_position, 0);
        help(m_number_position, "Page Number Position",
            "This determines where the page number is printed on each page.");
    }
    if (show_number_format) {
        b.label_add(ROW_LABEL_3, String("Page number format:"));
        // The format is read and stored as the combobox's text, not as the index of an entry, so
        // the four entries are only suggestions as far as the settings are concerned.
        m_number_format = b.combobox_add(0);
        m_number_format->entries_set({ String("?"), String("-?-"), String("- ? -"), String("Page ?") }, 0);
        help(m_number_format, "Page Number Format",
            "Enter the format for the page number as it is printed on each page.  The '?' character will be "
            "replaced with the actual page number.");
    }
    if (show_title_position) {
        b.label_add(ROW_LABEL_3, String("Title position:"));
        m_title_position = new PositionCombobox();
        b.control_add(m_title_position, 0);
        help(m_title_position, "Title Position", "This determines where the title is printed on each page.");
    }
    if (show_title_text) {
        b.label_add(ROW_LABEL_3, String("Title text:"));
        m_title_text = b.editbox_wide_add(0);
        help(m_title_text, "Title Text", "The document title that is printed on each page.");
    }
    // Called at this point so that whatever it adds to the builder comes after the standard fields
    // and before the divider and buttons.
    controls_add(b);
    b.divider_add(ROW_NEW);
    ButtonControl* print = b.button_image_add(ROW_BUTTONS, String("Print"), stock_image_named("Accept"));
    print->command_set(BUTTON_CLICK, COMMAND_PRINT);
    print->flags_set(button_flags::DEFAULT, true);
    print->font_scale_set(1.175);
    print->balloon_help_set("Print", "Choose a printer and begin printing.", nullptr, 0);
    ButtonControl* cancel = b.button_image_add(0, String("Cancel"), stock_image_named("Cancel"));
    cancel->command_set(BUTTON_CLICK, COMMAND_PRINT_CANCEL);
    cancel->font_scale_set(1.175);
    cancel->balloon_help_set("Cancel", "Cancel the printing operation.", nullptr, 0);
    // Without a font size field the focus goes to the top margin, which is the first margin field
    // on screen.
    b.focus_control_set(m_font_size ? static_cast<Control*>(m_font_size) : m_margins[1]);
}

// One routine serves both directions so that loading and storing cannot drift apart in their key
// names. With store false it fills the fields, with store true it writes them out; fields that
// were not built are skipped.
void PrintOptionsWindow::values_exchange(const char* group, bool store)
{
    INI_Archive archive;
    // Without a settings file or group the exchanges are skipped, but loading still runs to the
    // end so that the fields get their defaults.
    const bool usable = !archive.file().is_empty() && archive.enter_path(group);
    archive.storing_set(store);
    auto text = [&](EditboxControl* field, const char* name, const char* initial) {
        if (!field)
            return;
        // The value starts as the field's current text, so when nothing can be read, text already
        // in the field survives and only an empty field gets the default. An empty top margin, for
        // example, becomes "0.50".
        String value = field->text_get();
        if (usable)
            (void)archive.string_exchange(name, value);
        // A field left empty shows its default.
        if (!store)
            field->text_set(value.is_empty() ? initial : value.data());
    };
    for (int32_t side = 0; side < 4; ++side)
        text(m_margins[side], MARGINS[side].name, MARGINS[side].initial);
    if (m_font_face) {
        FontSpec control_font;
        control_font_spec_fill(control_font);
        // The fixed and the proportional face have separate keys and separate defaults, so
        // choosing one does not overwrite the other. The String must be a named local because the
        // call below uses a pointer into it.
        const String initial = fixed_font ? setting_text_get(SETTING_FIXED_FONT_FACE) : control_font.face;
        text(m_font_face, fixed_font ? "FontFaceFixed" : "FontFace", initial.data());
    }
    text(m_font_size, "FontSize", FONT_SIZE_DEFAULT);
    text(m_line_spacing, "LineSpacing", LINE_SPACING_DEFAULT);
    if (m_number_format) {
        String value = m_number_format->text_get();
        if (usable)
            (void)archive.string_exchange("NumberFormat", value);
        if (!store)
            m_number_format->text_set(value.is_empty() ? NUMBER_FORMAT_DEFAULT : value.data());
    }
    auto position = [&](PositionCombobox* box, const char* name, int32_t initial) {
        if (!box)
            return;
        // On loading, the default is put in first and remains the value if there is no group to
        // read.
        int32_t value = store ? box->position_get() : initial;
        if (usable)
            (void)archive.int_exchange(name, value);
        // A stored id that cannot be selected falls back to the default. A NumberPos of 9, for
        // instance, matches none of the ids 0 to 6, so 3 (top right) is chosen.
        if (!store && !box->entry_select_by_id(value))
            (void)box->entry_select_by_id(initial);
    };
    position(m_number_position, "NumberPos", NUMBER_POSITION_DEFAULT);
    position(m_title_position, "TitlePos", TITLE_POSITION_DEFAULT);
    if (m_title_text) {
        String value;
        // The title goes through the wide text calls in both directions, so characters outside the
        // narrow code page are kept.
        m_title_text->text_wide_get(value);
        if (usable)
            (void)archive.exchange_wide_text("TitleText", value);
        if (!store)
            m_title_text->text_set_wide(value.length_wide() ? value.data_wide() : TITLE_TEXT_DEFAULT);
    }
    auto box = [&](CheckboxControl* check, const char* name, bool initial) {
        if (!check)
            return;
        // As with the positions, the initial state stands in when there is no group to read.
        bool value = store ? check->checked_get() : initial;
        if (usable)
            (void)archive.bool_exchange(name, value);
        if (!store)
            check->checked_set(value, 0);
    };
    box(m_index, "PrintIndex", false);
    box(m_contents, "PrintTOC", false);
    box(m_reverse, "Reverse", false);
    // The preview is the only box that starts out checked.
    box(m_preview, "Preview", true);
}

// Gives inches for side 0 to 3 in the order left, top, right, bottom, and 0 for any other side. An
// empty or unbuilt field counts as its default, so margin_get(1) is then 0.5.
double PrintOptionsWindow::margin_get(int32_t side) const
{
    return side >= 0 && side < 4 ? field_number(m_margins[side], MARGINS[side].initial) : 0;
}

// Unlike the size and spacing getters this has no fallback: without the field the face is empty.
String PrintOptionsWindow::font_face_get() const
{
    return m_font_face ? m_font_face->text_get() : String();
}
double PrintOptionsWindow::font_size_get() const
{
    return field_number(m_font_size, FONT_SIZE_DEFAULT);
}
double PrintOptionsWindow::line_spacing_get() const
{
    return field_number(m_line_spacing, LINE_SPACING_DEFAULT);
}
// The default applies only when there is no field; a field that has been cleared returns its empty
// text.
String PrintOptionsWindow::number_format_get() const
{
    return m_number_format ? m_number_format->text_get() : String(NUMBER_FORMAT_DEFAULT);
}
String PrintOptionsWindow::title_text_get() const
{
    String value;
    if (m_title_text)
        m_title_text->text_wide_get(value);
    return value;
}
bool PrintOptionsWindow::contents_get() const
{
    return m_contents && m_contents->checked_get();
}
bool PrintOptionsWindow::index_get() const
{
    return m_index && m_index->checked_get();
}
bool PrintOptionsWindow::reverse_get() const
{
    return m_reverse && m_reverse->checked_get();
}
bool PrintOptionsWindow::preview_get() const
{
    return m_preview && m_preview->checked_get();
}

// With a position box, no selection counts as 0, nowhere. Without one, a window that offers a
// number format still prints the number, at the top right, and a window with neither field prints
// none.
int32_t PrintOptionsWindow::number_position_get() const
{
    if (m_number_position)
        return std::max(0, m_number_position->position_get());
    return m_number_format ? NUMBER_POSITION_DEFAULT : 0;
}

// Without a position box, a window with a title field places the title away from the page number.
// If the number falls to its default 3, the title gets 1, top left.
int32_t PrintOptionsWindow::title_position_get() const
{
    if (m_title_position)
        return std::max(0, m_title_position->position_get());
    if (m_title_text)
        return title_position_opposite(number_position_get());
    return 0;
}

// A format or title that will not be printed cannot be edited. Only an explicit "Nowhere" disables
// the field: a box with no selection returns -1, and a missing box is not consulted, so both leave
// it enabled.
void PrintOptionsWindow::controls_enable_update()
{
    DialogWindow::controls_enable_update();
    if (m_number_format)
        m_number_format->enabled_set(!(m_number_position && m_number_position->position_get() == 0));
    if (m_title_text)
        m_title_text->enabled_set(!(m_title_position && m_title_position->position_get() == 0));
}

// Choosing or leaving "Nowhere" in a position box must take effect on the dependent fields at
// once.
void PrintOptionsWindow::dropdown_choice_changed(Control* control, int32_t choice)
{
    DialogWindow::dropdown_choice_changed(control, choice);
    controls_enable_update();
}

bool PrintOptionsWindow::printer_choose()
{
    const int32_t flags = printer_dialog_flags();
    // Negative flags mean that printing should not go on, and no dialog is opened.
    if (flags < 0)
        return false;
    uint32_t choose = 0;
    if (flags & PRINT_JOB_DEFAULT_PRINTER)
        choose |= PRINTER_CHOOSE_DEFAULT;
    if (flags & PRINT_JOB_LANDSCAPE)
        choose |= PRINTER_CHOOSE_LANDSCAPE;
    // A range is passed only when it is usable: 1 to 12 is, while a first page of 0, or 5 to 3,
    // makes both pointers null.
    const bool range = page_first > 0 && page_first <= page_last;
    // The leading :: is needed, as the member of the same name would otherwise hide the free
    // function.
    return ::printer_choose(handle_get(), choose, range ? &page_first : nullptr, range ? &page_last : nullptr,
        nullptr, &printer_name);
}

// The return value is inverted from what one might expect: true keeps the window open, false lets
// it close.
bool PrintOptionsWindow::ok_pressed()
{
    wnd::messages_pump_noninput();
    if (!no_printer_dialog && !printer_choose())
        return true; // stays open
    return false;
}

// The order matters. Values can only be loaded into fields that exist, and the enabled states
// depend on the positions just loaded.
void PrintOptionsWindow::prepare(const char* group)
{
    interface_build();
    values_exchange(group, false);
    controls_enable_update();
}

bool PrintOptionsWindow::run_group(WindowBase* owner, const char* group, const String& caption)
{
    prepare(group);
    const int32_t result = run_modal(owner, caption);
    // Storing comes before the result is looked at, so the entries are remembered for next time
    // after a cancel too.
    values_exchange(group, true);
    // The window may end with the standard OK result or with the Print button's own command; both
    // mean print.
    return result == DIALOG_RESULT_OK || result == COMMAND_PRINT;
}

// ---- The two job windows ----

PrintImageWindow::PrintImageWindow(ImagePrintJob& job)
    : m_job(job)
{
    show_preview = true;
}

bool PrintImageWindow::run(WindowBase* owner)
{
    // With this flag only the printer is asked for: the options are neither shown nor loaded, and
    // no field of the job is written here.
    if (job_flags & PRINT_JOB_NO_OPTIONS)
        return printer_choose();
    if (!run_group(owner, "PrintImage", String("Print")))
        return false;
    m_job.margin_left = margin_get(0);
    m_job.margin_top = margin_get(1);
    m_job.margin_right = margin_get(2);
    m_job.margin_bottom = margin_get(3);
    m_job.printer_name = printer_name;
    return true;
}

// The job is held by reference, so the caller must keep it alive as long as the window. The flags
// are set here because interface_build reads them at the start of the run.
PrintTextWindow::PrintTextWindow(TextPrintJob& job)
    : m_job(job)
{
    show_font_face = true;
    show_font_size = true;
    show_line_spacing = true;
    show_preview = true;
}

bool PrintTextWindow::run(WindowBase* owner)
{
    if (job_flags & PRINT_JOB_NO_OPTIONS) {
        // Any false from printer_choose brings up the message here, whereas the image window just
        // returns it.
        if (printer_choose())
            return true;
        message_box_show(String("Unable To Print"), String("Unable To Print"), 0, owner, 0);
        return false;
    }
    if (!run_group(owner, group, caption))
        return false;
    job_fill();
    return true;
}

// The page number goes into the header fields and the title into the footer fields, whatever edge
// their positions name. Face, size, spacing and title text are written only when shown, so the
// caller's values survive otherwise. The positions and the number format are always overwritten:
// with neither number field present the job gets position 0 and "-?-".
void PrintTextWindow::job_fill()
{
    m_job.margin_left = margin_get(0);
    m_job.margin_top = margin_get(1);
    m_job.margin_right = margin_get(2);
    m_job.margin_bottom = margin_get(3);
    if (show_font_face)
        m_job.font_face = font_face_get();
    if (show_font_size)
        m_job.font_size = font_size_get();
    if (show_line_spacing)
        m_job.line_spacing = line_spacing_get();
    m_job.header_position = number_position_get();
    m_job.header_template = number_format_get();
    m_job.footer_position = title_position_get();
    if (show_title_text)
        m_job.footer_template = title_text_get();
    m_job.printer_name = printer_name;
}

// ---- The printer dialog ----

void printer_list_source_set(PrinterListSource source)
{
    // Takes effect for the next printer dialog, as the list is read when the dialog is
    // constructed. Null goes back to the system's printers.
    g_printer_source = source;
}

namespace {

// Works directly on the caller's request, which must outlive the dialog. The constructor reads the
// flags and page range from it, and pressing OK writes the answers back.
class PrinterDialogWindow : public DialogWindow {
public:
    explicit PrinterDialogWindow(PrinterDialogRequest& request)
        : m_request(request)
    {
        DialogBuilder& b = builder_get();
        b.label_add(ROW_LABEL_3, String("Printer:"));
        m_printers = new ComboboxControl(true);
        b.control_add(m_printers, 0);
        m_printers->entry_add(String("Default printer"), 0, String(), 0);
        const std::vector<std::string> names = g_printer_source ? g_printer_source() : printers_from_system();
        // Ids start at 1 because 0 belongs to "Default printer". The real name is also kept as the
        // alias, which is what ok_pressed returns.
        for (size_t i = 0; i < names.size(); ++i)
            m_printers->entry_add(String(names[i].c_str()), int32_t(i + 1), String(names[i].c_str()), 0);
        (void)m_printers->entry_select(0);
        // The page fields appear only if the caller allows them and supplies a sensible range.
        // Otherwise m_from and m_to stay null, and m_ranged guards every later use of them.
        m_ranged = !(request.flags & PRINT_DIALOG_NO_PAGE_NUMBERS) && request.page_from > 0
            && request.page_from <= request.page_to;
        if (m_ranged) {
            // The last page first offered is the upper limit for both fields, and it stays so
            // whatever is typed.
            m_count = request.page_to;
            b.label_add(ROW_LABEL_3, String("First page:"));
            m_from = b.editbox_add(0);
            m_from->number_range_set(1, m_count);
            m_from->text_set(std::to_string(request.page_from).c_str());
            b.label_add(ROW_LABEL_3, String("Last page:"));
            m_to = b.editbox_add(0);
            m_to->number_range_set(1, m_count);
            m_to->text_set(std::to_string(request.page_to).c_str());
        }
        b.buttons_standard_add(standard_buttons::OK_DEFAULT);
    }

protected:
    bool ok_pressed() override
    {
        const int32_t index = m_printers->current_index_get();
        // The first entry, or no selection, returns an empty name, standing for the default
        // printer.
        m_request.printer_name = index > 0 ? m_printers->list_get().entry_alias_get(index) : String();
        if (m_ranged) {
            const int32_t from = std::atoi(m_from->text_get().data());
            const int32_t to = std::atoi(m_to->text_get().data());
            // Typed text is checked again here. With 12 pages, 4 to 4 passes, while 3 to 15 and 5
            // to 3 are refused. An empty field reads as 0 and fails too.
            if (from < 1 || to < from || to > m_count) {
                message_box_show(String("Print"), String("The page range is not valid."), 0, this, 0);
                return true;
            }
            m_request.page_from = from;
            m_request.page_to = to;
        }
        return false;
    }

private:
    PrinterDialogRequest& m_request;
    ComboboxControl* m_printers = nullptr;
    EditboxControl* m_from = nullptr;
    EditboxControl* m_to = nullptr;
    bool m_ranged = false;
    int32_t m_count = 0;
};

} // namespace

namespace {

// Where there is no print system: the save chooser for the PDF file, starting in the user's documents
// folder (the home folder without one) with the document's name offered.
bool print_file_choose(os::WindowHandle owner, const String& document_name_wide, String& path)
{
    String start = documents_directory_get_wide();
    if (!directory_exists_wide(start))
        start = profile_directory_get_wide();
    // A title such as "Top 25 Artists/Albums" names one file, not a folder and a file.
    String name;
    for (int32_t i = 0; i < document_name_wide.length_wide(); ++i) {
        const char16_t unit = document_name_wide.data_wide()[i];
        // Only the slash is replaced; the other units are copied one by one, which leaves
        // surrogate pairs intact.
        name.append_wide_char(unit == u'/' ? u'-' : unit);
    }
    // Must be tested before the extension is added, since after that the name is never empty.
    if (name.length_wide() == 0)
        name = String(u"Document");
    name.append_wide(u".pdf", 4);
    // This one string carries the proposal into the chooser and the user's choice back out.
    String chosen = path_join_wide(start, name);
    if (!file_dialog_show(window_from_handle(owner), FILE_DIALOG_SHOW_SAVE, chosen,
            String(u"PDF Files (*.pdf)|*.pdf"), String(u"pdf"), String(u"Print To PDF File")))
        return false;
    // The path is handed back in UTF-8. A failed conversion or an empty result counts as no
    // choice, like a cancelled chooser.
    return string_wide_to_multibyte(chosen, path, CODE_PAGE_UTF8, nullptr, 0) && !path.is_empty();
}

} // namespace

// PrinterDialogWindow and print_file_choose are private to this source, so they can be reached
// only through these two hooks; call this before the first print request.
void printer_dialog_window_install()
{
    printer_dialog_install([](PrinterDialogRequest& request) {
        WindowBase* owner = window_from_handle(request.owner);
        PrinterDialogWindow dialog(request);
        return dialog.run_modal(owner, String("Print")) == DIALOG_RESULT_OK;
    });
    print_file_chooser_set(print_file_choose);
}
