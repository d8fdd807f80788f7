#pragma once
// The Interface Editor's live preview: two sample windows, hosted inside the editor, whose controls show
// the skin elements; a click on a sample asks the editor to select the element it shows. The windows
// are children of one hosting window that InterfacePreviewControl places over its rectangle, and they
// are shown and hidden with that control. The preview refreshes through command 1936 posted to the
// second window, so any number of requests before it arrives make one refresh.

#include "framework/controls/scrollbar.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/interface_editor/interface_preview_link.h"
#include "framework/interface_editor/interface_preview_windows.h"
#include "framework/interface_editor/texture_browser.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

class GroupboxControl;
class TableControl;
class InterfaceEditor;

inline constexpr int32_t CONTROL_TYPE_INTERFACE_PREVIEW = 14;
inline constexpr const char* PREVIEW_WINDOW_CLASS_1 = "Corvane Interface Preview Window 1";
inline constexpr const char* PREVIEW_WINDOW_CLASS_2 = "Corvane Interface Preview Window 2";

// One of the two sample windows: 1 "Active Window, Sizable" (drawn active), 2 "Inactive Window,
// Unsizable" (drawn inactive, fixed border).
class InterfacePreviewWindow : public DialogWindow {
public:
    InterfacePreviewWindow(InterfaceEditor* editor, int32_t number);
    ~InterfacePreviewWindow() override;

    int32_t number_get() const { return m_number; }
    // Opens the window as a child of the parent (not shown).
    bool open_in(WindowBase& parent);
    // What a click on the control (null: on no control) selects: colour indices of the skin's table,
    // one, a pair that alternates or three in a cycle; empty for nothing.
    std::vector<int32_t> candidates_for(Control* control, int32_t x, int32_t y) const;
    // The focus brightness the first window draws with: 1.0 with "SeparateFocus" on, else the
    // "FocusBrightness" setting.
    static double focus_brightness_get();
    // The refresh the editor requests (served on command 1936 by the second window).
    PreviewRefresh refresh;
    // How many refreshes ran (tests).
    int32_t refreshes_get() const { return m_refreshes; }
    // The outer size the open window needs to show its rows whole at an outer width (widened to the
    // least width its rows need); 0 x 0 while it is not open.
    os::Size size_needed(int32_t outer_width);

    // Asks the editor to select one of the candidates, as every click on a sample does.
    bool select(const std::vector<int32_t>& candidates);
    // The second window's toolbar and balloon help samples (null in the first window).
    PreviewToolbarWindow* toolbar_get() const { return m_toolbar.get(); }
    PreviewBalloonWindow* balloon_get() const { return m_balloon.get(); }

    bool left_down_filter(Control* control, int32_t x, int32_t y, uint32_t event) override;
    bool left_up_filter(Control* control, int32_t x, int32_t y, uint32_t event) override;
    bool left_click_filter(Control* control, int32_t x, int32_t y, uint32_t event) override;
    void left_down(int32_t x, int32_t y, uint32_t flags) override;
    void layout() override;
    bool command(int32_t id, os::LParam argument) override;
    // Presses on the frame select the frame's colours; the frame stays put (no moving, sizing or
    // caption button actions) except where the press goes on to the frame's own handling.
    bool nc_left_down(os::Point point) override;
    void nc_double_click(os::Point screen) override;

private:
    // The parts of a sample that select elements of their own; elsewhere the sample's candidates hold.
    enum class SampleParts {
        WHOLE,
        DRAWER_BAR, // the folder bar of a bar drawer
        TREE, // the tree's caption and its furlers
        LISTBOX_CAPTION, // the listbox's caption
        TABLE, // the focused cell and the column dividers
        EDITBOX_CAPTION, // the editbox's caption
    };
    struct Sample {
        std::vector<int32_t> candidates;
        bool passes_click = false;
        SampleParts parts = SampleParts::WHOLE;
    };

    void samples_first_build();
    void samples_second_build();
    // The second window's toolbar and balloon help samples, each a window of its own in a row.
    void toolbar_sample_add();
    void balloon_sample_add();
    void sample_set(Control* control, std::vector<int32_t> candidates, bool passes_click = false,
        SampleParts parts = SampleParts::WHOLE);
    // The sample that is or holds the control (and, when asked, that sample's control); null for none.
    const Sample* sample_of(Control* control, Control** sample) const;
    std::vector<int32_t> part_candidates(Control& control, const Sample& sample, int32_t x, int32_t y) const;
    // Disables the samples; `selecting`: a click on one selects the disabled colours.
    void disabled_samples_set(std::initializer_list<Control*> controls, bool selecting);
    // Whether the click stays with the window (a sample keeps it; the groupbox's inside does not).
    bool keeps_click(Control* control, int32_t x, int32_t y) const;

    InterfaceEditor* m_editor;
    int32_t m_number;
    int32_t m_refreshes = 0;
    std::map<const Control*, Sample> m_samples;
    GroupboxControl* m_group = nullptr;
    MenuBar m_menu_bar; // the first window's sample menu bar
    TableControl* m_table = nullptr; // the first window's table sample
    std::unique_ptr<PreviewToolbarWindow> m_toolbar;
    std::unique_ptr<PreviewBalloonWindow> m_balloon;
};

// Control type 14: hosts one window of class "Corvane Windowed Control", made when the control is first
// shown as a child of the control's window, placed over the control's rectangle at every layout, and
// shown and hidden with the control; the two sample windows are its children. Where the part of the
// rectangle that shows (its holders may end above it) is lower than the sample windows need, they keep
// their height and scroll: a scroll bar at the right edge and the wheel over the preview move them.
class InterfacePreviewControl : public Control {
public:
    InterfacePreviewControl();
    ~InterfacePreviewControl() override;

    InterfacePreviewWindow* preview_get(int32_t number) const;
    // Makes the sample windows (before the control is first shown).
    void previews_make(InterfaceEditor* editor);

    // The size the sample windows need to show their rows whole, once the control's window is open.
    int32_t width_minimum_get() override;
    int32_t width_preferred_get() override;
    int32_t height_preferred_get(int32_t width) override;
    void layout() override;
    void shown_changed(bool shown) override;
    void child_scrolled(ScrollbarControl* bar, int32_t value) override;
    // How far the sample windows are scrolled up, in pixels.
    int32_t scroll_get() const { return m_scroll; }

private:
    bool previews_open();
    // The height the sample windows need side by side in a width, and the outer width of the first.
    int32_t samples_height(int32_t width);
    int32_t first_width_get(int32_t width);
    void previews_place();
    void previews_show(bool show);

    ScrollbarControl m_scrollbar;
    int32_t m_scroll = 0;

    // Declared before the sample windows, so it outlives them.
    PreviewHostWindow m_host;
    std::unique_ptr<InterfacePreviewWindow> m_first, m_second;
};

// The preview maker the editor uses (installed with the editor's links).
std::unique_ptr<InterfacePreview> interface_preview_make(InterfaceEditor& editor);
