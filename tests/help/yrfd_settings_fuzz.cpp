// Any bytes as the side file (".yrfd") the help viewer keeps beside a document's settings, in a home
// folder of the target's own, loaded into a fresh viewer on the headless window system. What is loaded
// must be what the viewer can hold (a selection mode of 0..2, a font step of -2..3) and what printing can
// use: the print area computed from the loaded margins, font size and numbering, on a Letter page at
// 300 and at 1200 dpi, must lie on the page, and the page-number formats must make texts a printf-style
// formatter takes as they are.
#include "framework/core/format.h"
#include "framework/help/yrf_print.h"
#include "framework/help/yrf_viewer.h"
#include "framework/os/window/window_system.h"
#include "framework/window/framework_gui.h"
#include "tests/support/fuzz_home.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

String path_wide(const std::string& path)
{
    String out;
    out.assign_widened_cstr(path.c_str());
    return out;
}

std::string narrow_path(const String& wide)
{
    std::string out;
    for (int32_t i = 0; i < wide.length_wide(); ++i)
        out.push_back(char(wide.wide_at(i)));
    return out;
}

void format_check(const String& format)
{
    const String made = yrf_print_format(format, "%d");
    if (made.is_empty())
        return;
    // "%d" once, every other '%' doubled: formatting the number puts it in the '?''s place and changes
    // nothing else.
    const String text = string_format(made.data(), 12);
    const std::string given(format.data(), size_t(format.length()));
    const size_t question = given.find('?');
    std::string expected = given.substr(0, question) + "12" + given.substr(question + 1);
    expected = expected.substr(0, std::strlen(expected.c_str()));
    if (std::string(text.data(), size_t(text.length())) != expected)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static const bool started = [] {
        fuzz_home();
        if (!os::window_system_start(os::BackendKind::Headless))
            std::abort();
        framework_gui_init();
        return true;
    }();
    (void)started;
    static const String document = path_wide(fuzz_home_at("help/guide.yrfc"));
    static const std::string side = narrow_path(YRFViewer::side_file_path_for(document));

    YRFViewer viewer;
    if (!viewer.side_file_set(document))
        std::abort();
    std::ofstream(side, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!viewer.settings_exchange(true))
        std::abort();
    if (viewer.selection_mode_get() < 0 || viewer.selection_mode_get() > 2 || viewer.document_font_step() < -2
        || viewer.document_font_step() > 3)
        std::abort();

    const YRFPrintSettings& settings = viewer.print_settings();
    for (const int32_t dpi : { 300, 1200 }) {
        const Size paper { int32_t(8.5 * dpi), 11 * dpi };
        const Rect printable(dpi / 4, dpi / 4, paper.width - dpi / 4 - 1, paper.height - dpi / 4 - 1);
        YRFPrintArea placed;
        if (!yrf_print_area_get(settings, printable, paper, dpi, dpi, placed))
            continue;
        const Rect& area = placed.area;
        if (area.left < printable.left || area.top < printable.top || area.right > printable.right
            || area.bottom > printable.bottom || area.right < area.left || area.bottom < area.top)
            std::abort();
        if (placed.numbered
            && (placed.number_rect.top < printable.top || placed.number_rect.bottom > printable.bottom))
            std::abort();
    }
    format_check(settings.numbering_format);
    format_check(settings.hardlink_format);
    return 0;
}
