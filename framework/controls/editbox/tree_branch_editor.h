#pragma once
// The tree control's in-place editor of a branch's name: a drop-down (its list stays empty, so its drop
// button stays hidden) without the editbox's tools, which have no place in a name: no calculator,
// calendar, character map, hyperlinks, macros or statistics, no spell check, search, speech or dragging
// of its text away. When it loses the focus the tree's rename ends, keeping the typed name.

#include "framework/controls/editbox/combobox.h"

class TreeBranchEditor : public ComboboxControl {
public:
    TreeBranchEditor();

    bool calculator_show() override { return false; }
    bool calendar_show() override { return false; }
    bool character_map_show() override { return false; }
    bool statistics_menu_show() override { return false; }
    bool hyperlink_starts_at(const String&, int32_t, uint32_t) override { return false; }
    bool hyperlink_at(const String&, int32_t, String*, uint32_t) override { return false; }
    bool hyperlink_open(const String&, uint32_t) override { return false; }
    bool macro_key(int32_t, uint32_t) override { return false; }
    void focus_changed(bool gained) override;
};
