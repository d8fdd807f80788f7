#pragma once
// The window icons of stock tools that have no framework image of their own: pictures drawn from
// shapes once, on first use, and kept for the run.

#include <cstdint>

class CommandImage;

enum class ToolIcon : int32_t {
    UnitConverter, // a ruler under a two-headed arrow
    Speech, // a loudspeaker with sound waves
};

inline constexpr int32_t TOOL_ICON_SIZE = 32;

CommandImage& tool_icon_get(ToolIcon icon);
