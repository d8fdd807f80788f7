#pragma once
// The About box: a dialog whose content (the product's name, picture, version and whatever lines the
// program wants to show) the caller puts into its builder. One line, added with text_add, can be
// selected and copied with Ctrl+C. about_box_run adds the button row, runs the box and turns the chosen
// button into a command posted to the owner: the update check or the feedback form.

#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

class StaticEditbox;

// Commands the box's buttons post to its owner.
inline constexpr int32_t ABOUT_COMMAND_UPDATE = 11123;
inline constexpr int32_t ABOUT_COMMAND_CONTACT = 11348;

class AboutWindow : public DialogWindow {
public:
    AboutWindow();

    // A centred line of its own, in the fixed black of the interface colours, that can be selected; it
    // becomes the line Ctrl+C copies from.
    StaticEditbox* text_add(const String& text);
    StaticEditbox* copy_text_get() const { return m_copy_text; }

    // Ctrl+C (no Shift, no Alt) copies the selected part of the copyable line; other keys are the
    // dialog's.
    bool key_unhandled(int32_t key, uint32_t modifiers) override;

private:
    StaticEditbox* m_copy_text = nullptr;
};

// The buttons of a filled box, then its modal run with the caption "About"; the chosen button's command
// is posted to the owner ("OK", Escape and closing post nothing). "Update" shows when the product's
// information file address is set, "Contact Us" when its feedback form address is set. Answers the
// command posted, 0 for none.
int32_t about_box_run(WindowBase* owner, AboutWindow& box);
