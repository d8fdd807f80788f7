#pragma once
// ToolButtonControl: the small picture button of tool rows: its picture is always shown beside the
// caption, and a click does not take the keyboard focus.

#include "framework/controls/push_button.h"

class ToolButtonControl : public ButtonControl {
public:
    ToolButtonControl();
};
