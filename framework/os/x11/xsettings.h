#pragma once
// The XSETTINGS wire format: the settings manager's property holds every setting by name, as an
// integer, a string or a colour. The parser checks every length against what is left and keeps
// nothing of a property it cannot read whole.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace os::detail {

struct XSettingColor {
    std::uint16_t red = 0, green = 0, blue = 0, alpha = 0;
};
using XSettingValue = std::variant<std::int32_t, std::string, XSettingColor>;
using XSettings = std::map<std::string, XSettingValue, std::less<>>;

// Settings beyond this many make the property unreadable.
inline constexpr std::uint32_t XSETTINGS_COUNT_MAX = 4096;
// A larger property is not read.
inline constexpr std::size_t XSETTINGS_SIZE_MAX = std::size_t(1) << 20;

std::optional<XSettings> xsettings_parse(std::string_view bytes);
std::optional<std::int32_t> xsetting_integer(const XSettings& settings, std::string_view name);
std::optional<std::string> xsetting_string(const XSettings& settings, std::string_view name);

} // namespace os::detail
