#pragma once
// The print options window: page margins and, as the caller chooses, the font, line spacing, page
// numbers, a title line, table of contents, index, reverse order and a preview; every value is kept in
// a settings group named by the caller. Its "Print" button chooses the printer (the printer dialog over
// the print system's queues, printer_choice.h). PrintImageWindow and PrintTextWindow carry an image or
// text print job of the drawing layer and copy the chosen values into it.
//
// Also here: the printer dialog itself, which lists the print system's queues (CUPS) and, when the
// caller offers one, a page range; printer_dialog_window_install puts it behind printer_choose.

#include "framework/dialogs/builder/dialog_window.h"
#include "framework/drawing/printing.h"

#include <cstdint>
#include <string>
#include <vector>

class CheckboxControl;
class ComboboxControl;
class DividerControl;
class EditboxControl;
class FontField;
class StaticEditbox;

inline constexpr int32_t COMMAND_PRINT = 11021;
inline constexpr int32_t COMMAND_PRINT_CANCEL = 11022;
inline constexpr double MARGIN_MAX_INCHES = 5.0;
inline constexpr double MARGIN_STEP_INCHES = 0.25;

// Job flags of the print windows' printer-dialog hook.
inline constexpr uint32_t PRINT_JOB_DEFAULT_PRINTER = 0x1;
inline constexpr uint32_t PRINT_JOB_NO_OPTIONS = 0x2;
inline constexpr uint32_t PRINT_JOB_LANDSCAPE = 0x4;

// The page-number and title positions' list ("Nowhere" 0 .. "Bottom Right" 6).
class PositionCombobox;

class PrintOptionsWindow : public DialogWindow {
public:
    PrintOptionsWindow();
    ~PrintOptionsWindow() override;

    // What is shown (all off at construction; set before running).
    bool show_font_face = false;
    bool show_font_size = false;
    bool show_line_spacing = false;
    bool show_number_format = false;
    bool show_number_position = false;
    bool show_title_position = false;
    bool show_title_text = false;
    bool show_contents = false;
    bool show_index = false;
    bool show_reverse = false;
    bool no_printer_dialog = false;
    bool show_preview = false;
    bool fixed_font = false;
    // An optional page range for the printer dialog, used when 0 < first <= last.
    int32_t page_first = 0;
    int32_t page_last = 0;
    // The queue the printer step chose (UTF-8); empty for the print system's default.
    String printer_name;

    // ---- Values (after loading, or as the user left them) ----
    double margin_get(int32_t side) const; // 0 left, 1 top, 2 right, 3 bottom
    String font_face_get() const;
    double font_size_get() const;
    double line_spacing_get() const;
    String number_format_get() const;
    String title_text_get() const; // UTF-16
    bool contents_get() const;
    bool index_get() const;
    bool reverse_get() const;
    bool preview_get() const;
    int32_t number_position_get() const;
    int32_t title_position_get() const;

    // The controls, for the owner and for tests.
    EditboxControl* margin_field_get(int32_t side) const { return m_margins[side]; }
    EditboxControl* font_size_field_get() const { return m_font_size; }
    EditboxControl* line_spacing_field_get() const { return m_line_spacing; }
    ComboboxControl* number_format_field_get() const { return m_number_format; }
    ComboboxControl* number_position_field_get() const;
    ComboboxControl* title_position_field_get() const;
    EditboxControl* title_text_field_get() const { return m_title_text; }

    // Builds the controls that are shown, loads the group's values and runs the window; true when
    // "Print" closed it. The values are stored again however it closes.
    bool run_group(WindowBase* owner, const char* group, const String& caption);
    // Builds the shown controls and loads the group's values (run_group does it too).
    void prepare(const char* group);
    // The printer step: asks the hook for the flags (-1 refuses printing) and runs the printer dialog.
    bool printer_choose();
    // The printer dialog's flags (PRINT_JOB_ bits); 0 for an ordinary dialog, -1 refuses printing.
    virtual int32_t printer_dialog_flags() { return 0; }
    // Lets a derived window add its own controls to the rows.
    virtual void controls_add(DialogBuilder& builder) { (void)builder; }
    void controls_enable_update() override;

    void dropdown_choice_changed(Control* control, int32_t choice) override;

protected:
    bool ok_pressed() override;

private:
    void interface_build();
    void values_exchange(const char* group, bool store);

    bool m_built = false;
    EditboxControl* m_margins[4] = {};
    FontField* m_font_face = nullptr;
    EditboxControl* m_font_size = nullptr;
    EditboxControl* m_line_spacing = nullptr;
    ComboboxControl* m_number_format = nullptr;
    PositionCombobox* m_number_position = nullptr;
    PositionCombobox* m_title_position = nullptr;
    EditboxControl* m_title_text = nullptr;
    CheckboxControl* m_contents = nullptr;
    CheckboxControl* m_index = nullptr;
    CheckboxControl* m_reverse = nullptr;
    CheckboxControl* m_preview = nullptr;
};

// The title's position when only the title text is shown: opposite the page number.
int32_t title_position_opposite(int32_t number_position);

class PrintImageWindow : public PrintOptionsWindow {
public:
    explicit PrintImageWindow(ImagePrintJob& job);
    uint32_t job_flags = 0;
    bool run(WindowBase* owner);
    int32_t printer_dialog_flags() override { return int32_t(job_flags); }

private:
    ImagePrintJob& m_job;
};

class PrintTextWindow : public PrintOptionsWindow {
public:
    explicit PrintTextWindow(TextPrintJob& job);
    uint32_t job_flags = 0;
    // The window's caption and the settings group its values are kept in.
    String caption { "Print" };
    const char* group = "PrintText";
    bool run(WindowBase* owner);
    // Copies the chosen values into the job.
    void job_fill();
    int32_t printer_dialog_flags() override { return int32_t(job_flags); }

private:
    TextPrintJob& m_job;
};

// The tree's "Print tree" (the dialogs' side of TreeControl::print_run): the text print options titled
// "Print Tree" without a line spacing, for a tree that can collapse whether its collapsed branches print
// too, the preview when asked for, and then the printing. True when pages were printed.
class TreeControl;
bool tree_print_dialog_run(TreeControl& tree, TextPrintJob& job);

// ---- The printer dialog ----

// The queues the dialog offers, "Default printer" first; the print system's list (CUPS) by default.
using PrinterListSource = std::vector<std::string> (*)();
void printer_list_source_set(PrinterListSource source);
// Installs the printer dialog behind printer_choose, and the file chooser that asks where the pages
// go where there is no print system (print_file_chooser_set, titled "Print To PDF File").
void printer_dialog_window_install();
