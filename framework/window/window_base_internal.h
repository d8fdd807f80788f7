#pragma once
// For the window layer's own files: the list behind top_level_windows_get and the frame-change flags.

#include <cstdint>
#include <vector>

class WindowBase;

std::vector<WindowBase*>& top_level_windows_list();

// The position flags that only make the window recompute its frame: no size, move, order or
// activation change.
inline constexpr uint32_t FRAME_CHANGE_FLAGS = 0x337;
