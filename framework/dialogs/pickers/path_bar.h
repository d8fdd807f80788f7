#pragma once
// PathBarControl: a path shown as a row of buttons, one per element, each preceded by a small drop-down
// button. Pressing an element chooses the path up to it; pressing a drop-down button opens a list of the
// choices for that level, and picking one chooses the elements before it plus the picked choice.
// Paths are built with '/' before each element ("/A/B").
//
// The owner builds the row by calling dropdown_add and element_add alternately (drop-down buttons take
// the even positions, elements the odd ones) and fills `levels` with one choice list per element. The
// bar owns its buttons and its list.

#include "framework/controls/control.h"
#include "framework/controls/list/listbox.h"
#include "framework/core/string.h"

#include <cstdint>
#include <memory>
#include <vector>

class ButtonControl;
class EditboxControl;

inline constexpr int32_t PATH_BAR_GLYPH_CLOSED = 23;
inline constexpr int32_t PATH_BAR_GLYPH_OPEN = 25;
inline constexpr int32_t PATH_BAR_LIST_ROWS = 10;

class PathBarControl : public Control {
public:
    PathBarControl();
    ~PathBarControl() override;
    PathBarControl(const PathBarControl&) = delete;
    PathBarControl& operator=(const PathBarControl&) = delete;

    // Receives the chosen path through the default path-chosen hook (may be null; borrowed).
    EditboxControl* associated_editbox = nullptr;
    // One list of choices per path level, filled by the owner.
    std::vector<std::vector<String>> levels;

    int32_t open_child_get() const { return m_open_child; }
    int32_t open_level_get() const { return m_open_level; }
    int32_t button_count() const { return int32_t(m_buttons.size()); }
    ButtonControl* button_get(int32_t index) const;
    ListboxControl& choice_list_get() { return m_list; }
    bool list_is_open() const { return m_open_child >= 0; }

    ButtonControl* button_add();
    ButtonControl* dropdown_add();
    ButtonControl* element_add(const String& text);
    // Empties the levels and the buttons.
    void clear();
    void list_close();
    // What pressing button `index` does: an element chooses its path, a drop-down button opens its level.
    void button_press(int32_t index);
    // The path of the elements at odd positions up to and including `index`.
    String path_up_to(int32_t index) const;

    // ---- Hooks (defaults as described) ----
    // A choice was picked in the open list: choice_apply.
    virtual void choice_made(const String& choice) { choice_apply(choice); }
    // A drop-down button was pressed: level_open.
    virtual void level_open_request(int32_t index, const String& path_so_far)
    {
        (void)path_so_far;
        level_open(index);
    }
    // A path was chosen: the associated editbox takes the focus and the path.
    virtual void path_chosen(const String& path);

    void level_open(int32_t index);
    void choice_apply(const String& choice);

    // ---- Control ----
    void layout() override;
    int32_t height_preferred_get(int32_t width) override;
    bool child_button_clicked(Control* child) override;
    bool child_selection_changed(Control* child, int32_t reason) override;
    void child_focus_changed(Control* child, bool gained) override;
    void hidden_changed(bool hide) override;
    void enabled_changed(bool enable) override;
    void window_attached() override;
    void window_detached() override;

private:
    std::vector<std::unique_ptr<ButtonControl>> m_buttons;
    ListboxControl m_list;
    Rect m_list_rect;
    int32_t m_open_child = -1;
    int32_t m_open_level = -1;
    bool m_busy = false;
};
