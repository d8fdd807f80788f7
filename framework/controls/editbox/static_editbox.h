#pragma once
// StaticEditbox: the framework's static text. A read-only, multi-line editbox without caret, frame,
// scroll bars or margins that sizes itself to its text: its preferred width is the widest line laid out
// without a limit, its preferred height the text wrapped at the width it is given. Because it is an
// editbox its text can still be copied and scrolled with the keyboard. Message windows use it for their
// text panes.

#include "framework/controls/editbox/editbox.h"

#include <cstdint>

// Bits of StaticEditbox::static_flags.
namespace static_flags {
inline constexpr uint32_t ONE_LINE = 0x1; // the preferred height is one line, whatever the text
inline constexpr uint32_t TEXT_HIT_ONLY = 0x2; // only the text itself answers hit tests
} // namespace static_flags

class StaticEditbox : public EditboxControl {
public:
    StaticEditbox();
    StaticEditbox(const StaticEditbox& other) = default;
    ~StaticEditbox() override;

    // A description paragraph: larger (1.12), centred, with room above and below.
    void description_style_set();

    // ---- Control operations ----
    bool value_is_default() override { return true; }
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool mouse_left_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool hit_test(int32_t x, int32_t y) override;
    int32_t editbox_kind_get() const override { return 1; }
    void line_spacing_update() override { text_box.line_spacing_set(1.0); }

    // ---- Hooks of the preferred height ----
    // Asked first: true makes `result` the preferred height.
    virtual bool preferred_height_pre(int32_t, int32_t&) { return false; }
    // May adjust the computed preferred height.
    virtual void preferred_height_post(int32_t, int32_t&) { }

    uint32_t static_flags = 0;

private:
    // The text laid out without a width limit: its widest line in pixels (the wrap width is restored).
    int32_t natural_text_width();
    // The height limit the layout gives the text (its text rectangle's height).
    void height_limit_restore();
};
