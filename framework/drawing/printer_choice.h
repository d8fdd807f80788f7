#pragma once
// Choosing a printer: the print system's default, or the one a user picks in the printer dialog, as a
// device context that prints on it. The context is the PDF printer device of printing.h on the
// locale's paper; it sends each document it finishes to the chosen queue of the print system itself
// (lp), so whoever runs the job needs to know nothing of the queue. Where there is no print system,
// the user names a PDF file when the context is made, and the context writes its documents there.
//
// The dialog belongs to the dialog layer, which installs it; until one is installed only the
// default printer can be chosen, and asking for the dialog fails.

#include "framework/core/string.h"
#include "framework/os/drawing/gdi_handles.h"
#include "framework/os/types.h"

#include <cstdint>
#include <functional>

class Canvas;

// printer_choose flags.
inline constexpr uint32_t PRINTER_CHOOSE_DEFAULT = 0x1; // the default printer, without a dialog
inline constexpr uint32_t PRINTER_CHOOSE_LANDSCAPE = 0x4; // the returned context prints across

// What the dialog is asked to offer, as bits of PrinterDialogRequest::flags.
inline constexpr uint32_t PRINT_DIALOG_RETURN_DEFAULT = 0x400;
inline constexpr uint32_t PRINT_DIALOG_NO_SELECTION = 0x4;
inline constexpr uint32_t PRINT_DIALOG_NO_PAGE_NUMBERS = 0x8;
inline constexpr uint32_t PRINT_DIALOG_NO_WARNING = 0x80;
inline constexpr uint32_t PRINT_DIALOG_RETURN_DC = 0x100;
inline constexpr uint32_t PRINT_DIALOG_HIDE_PRINT_TO_FILE = 0x100000;
inline constexpr uint32_t PRINT_DIALOG_COPIES_AND_COLLATE = 0x40000;

struct PrinterDialogRequest {
    os::WindowHandle owner {};
    uint32_t flags = 0;
    // The page range offered (unless PRINT_DIALOG_NO_PAGE_NUMBERS) and chosen.
    int32_t page_from = 0;
    int32_t page_to = 0;
    // The queue chosen (UTF-8); empty for the print system's default.
    String printer_name;
};
// Shows the dialog; false when the user cancels or it cannot be shown.
using PrinterDialog = std::function<bool(PrinterDialogRequest& request)>;
void printer_dialog_install(PrinterDialog dialog);

// Chooses a printer (flags PRINTER_CHOOSE_). The page range, when given, is offered and written back;
// `dc` (may be null) gets a device context on the chosen printer, owned by the caller; `settings`
// (may be null) gets the chosen queue's name, empty for the default. False when the dialog is
// cancelled or missing, or no context can be made.
bool printer_choose(os::WindowHandle owner, uint32_t flags, int32_t* page_from, int32_t* page_to,
    os::DeviceContextHandle* dc, String* settings);
// printer_choose with a context, which the canvas takes over and deletes when it lets it go.
bool printer_canvas_open(
    Canvas& canvas, os::WindowHandle owner, uint32_t flags, int32_t* page_from, int32_t* page_to);
