// XSETTINGS properties come from whichever program owns the settings selection: the reader takes any
// bytes and never reads past their end.

#include "framework/os/x11/xsettings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace os::detail;
    if (auto settings = xsettings_parse(std::string_view(reinterpret_cast<const char*>(data), size))) {
        (void)xsetting_integer(*settings, "Net/DoubleClickTime");
        (void)xsetting_string(*settings, "Xft/RGBA");
    }
    return 0;
}
