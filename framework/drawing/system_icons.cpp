/*
 * Answers requests for the standard system icons with the program's own: the application and logo
 * names load the program icon resource, while the four message names are converted from stock
 * images on first use and then served from a shared table.
 */
#include "framework/drawing/system_icons.h"

#include "framework/drawing/command_image.h"
#include "framework/drawing/stock_images.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/platform/shell.h"

#include <array>

os::IconHandle stock_system_icon_load(int32_t name)
{
    StockImage kind = StockImage::Count;
    switch (name) {
    case IDI_APPLICATION:
    case IDI_WINLOGO:
        return wnd::icon_load(PROGRAM_ICON_RESOURCE);
    case IDI_HAND:
        kind = StockImage::MessageError;
        break;
    case IDI_QUESTION:
        kind = StockImage::MessageQuestion;
        break;
    case IDI_EXCLAMATION:
        kind = StockImage::MessageWarning;
        break;
    case IDI_ASTERISK:
        kind = StockImage::MessageInformation;
        break;
    default:
        return os::IconHandle {};
    }
    // Shared like the system's own icons: made once, never destroyed.
    static std::array<os::IconHandle, size_t(StockImage::Count)> icons {};
    // Unknown names have already returned, so kind is a real image here and not Count, which would
    // index past the table.
    os::IconHandle& icon = icons[size_t(kind)];
    if (os::is_null(icon)) {
        CommandImage& image = stock_image_get(kind);
        // An empty image leaves the slot null, so the caller gets a null icon and the next request
        // tries again.
        if (!image.is_empty())
            icon = icon_from_argb(image.bitmap);
    }
    return icon;
}
