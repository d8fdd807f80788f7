#pragma once
// For the window layer's own files: the list behind top_level_windows_get.

#include <vector>

class WindowBase;

std::vector<WindowBase*>& top_level_windows_list();
