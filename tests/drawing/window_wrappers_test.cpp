// The window wrappers over the headless window system: neutral answers without a window, inclusive
// rectangles, restored rectangles of minimised windows, enabling, centring and loose finding.

#include "framework/drawing/display_monitors.h"
#include "framework/drawing/font_resource.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/gdi_constants.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/last_error.h"

#include <gtest/gtest.h>

namespace window_wrappers_test {

namespace {

    // Passes each message on unchanged, so what the tests see, such as a font set with WM_SETFONT
    // and read back with WM_GETFONT, comes from the default handling.
    os::LResult procedure(
        os::WindowHandle window, std::uint32_t message, os::WParam wparam, os::LParam lparam)
    {
        return os::default_window_procedure(window, message, wparam, lparam);
    }

    // Gives each test a headless window system of its own, with one registered class that the
    // windows from make and the child controls share.
    class WindowWrappersTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
            // Comes after the start so that the monitor data matches the system now running; the
            // centring test counts on its 1920 by 1080 screen.
            monitors_refresh();
            os::WindowClass c;
            c.name = u"Wrapper Window";
            c.procedure = procedure;
            ASSERT_TRUE(os::window_class_register(c));
        }
        void TearDown() override { os::window_system_stop(); }

        // Creates a visible top-level window with a caption at (50, 60). With the default size its
        // inclusive rectangle is (50, 60, 349, 259), which the rectangle test relies on.
        os::WindowHandle make(const char16_t* title, os::Size size = { 300, 200 })
        {
            os::WindowCreate create;
            create.class_name = u"Wrapper Window";
            create.title = title;
            create.style = os::WS_CAPTION | os::WS_VISIBLE;
            create.position = { 50, 60 };
            create.size = size;
            return os::window_create(create);
        }
    };

    TEST_F(WindowWrappersTest, MissingWindowsGiveNeutralAnswers)
    {
        const os::WindowHandle none {};
        Rect rect;
        EXPECT_FALSE(wnd::window_rect_get(none, rect));
        // The rectangle is written even when the call fails, so a caller that ignores the result
        // reads unset values instead of leftovers.
        EXPECT_EQ(rect, Rect(MONITOR_UNSET, MONITOR_UNSET, MONITOR_UNSET, MONITOR_UNSET));
        EXPECT_EQ(wnd::window_style_get(none), 0u);
        EXPECT_EQ(wnd::window_id_get(none), 0);
        EXPECT_FALSE(wnd::window_disable(none, true));
        EXPECT_FALSE(wnd::window_destroy(none));
        EXPECT_EQ(wnd::dialog_item_get(none, 5), none);
        // Starts out non-empty, so the check below shows that the call clears the string.
        String text("x");
        wnd::window_text_get(text, none);
        EXPECT_TRUE(text.is_empty());
    }

    TEST_F(WindowWrappersTest, RectanglesAreInclusiveAndMinimisedWindowsAnswerTheirRestoredOne)
    {
        const os::WindowHandle w = make(u"Rects");
        Rect rect;
        ASSERT_TRUE(wnd::window_rect_get(w, rect));
        // Right and bottom name the last pixel inside: 50 + 300 - 1 = 349 and 60 + 200 - 1 = 259.
        EXPECT_EQ(rect, Rect(50, 60, 349, 259));
        wnd::window_minimize(w, true);
        ASSERT_TRUE(wnd::window_is_minimized(w));
        ASSERT_TRUE(wnd::window_rect_get(w, rect));
        EXPECT_EQ(rect, Rect(50, 60, 349, 259));
        // Moving a minimised window changes where it comes back.
        ASSERT_TRUE(wnd::window_move(w, Rect(10, 20, 109, 119)));
        wnd::window_minimize(w, false);
        ASSERT_TRUE(wnd::window_rect_get(w, rect));
        EXPECT_EQ(rect, Rect(10, 20, 109, 119));
    }

    TEST_F(WindowWrappersTest, DisablingAnswersWhetherTheWindowWasEnabled)
    {
        const os::WindowHandle w = make(u"Enable");
        // The answer is the state before the call, not success. Disabling an enabled window gives
        // true, disabling it again gives false, and enabling a disabled one gives false as well.
        EXPECT_TRUE(wnd::window_disable(w, true));
        EXPECT_TRUE(wnd::window_is_disabled(w));
        EXPECT_FALSE(wnd::window_disable(w, true));
        EXPECT_FALSE(wnd::window_disable(w, false));
        EXPECT_FALSE(wnd::window_is_disabled(w));
    }

    TEST_F(WindowWrappersTest, AWindowLargerThanTheScreenIsCentredAtTheCorner)
    {
        const os::WindowHandle w = make(u"Huge", { 2500, 1500 });
        wnd::window_center_on_screen(w);
        Rect rect;
        ASSERT_TRUE(wnd::window_rect_get(w, rect));
        // At 2500 by 1500 the window exceeds the screen both ways, so it is cut to the screen's
        // size as well as moved to the corner.
        EXPECT_EQ(rect, Rect(0, 0, 1919, 1079));
        const os::WindowHandle small = make(u"Small", { 200, 100 });
        wnd::window_center_on_screen(small);
        ASSERT_TRUE(wnd::window_rect_get(small, rect));
        // The spare room is halved: (1920 - 200) / 2 = 860 and (1080 - 100) / 2 = 490. The far
        // edges are inclusive, hence 1059 and 589.
        EXPECT_EQ(rect, Rect(860, 490, 1059, 589));
    }

    TEST_F(WindowWrappersTest, LooseFindingMatchesPartsOfTitlesInAnyCase)
    {
        // A second candidate whose title holds neither search word, so a search that took the
        // first window of the class would fail here.
        make(u"Music Library - Main");
        const os::WindowHandle second = make(u"Song Editor");
        // An empty class name matches any class. A given one must fit, whatever its case, so
        // "Other Class" finds nothing below although the title would match.
        EXPECT_EQ(wnd::window_find_loose(String(""), String("EDITOR")), second);
        EXPECT_EQ(wnd::window_find_loose(String("wrapper window"), String("song")), second);
        EXPECT_EQ(wnd::window_find_loose(String("Other Class"), String("song")), os::WindowHandle {});
        EXPECT_EQ(wnd::window_find(String("Wrapper Window"), String("Song Editor")), second);
    }

    TEST_F(WindowWrappersTest, StylesChangeOnlyUnderTheirMask)
    {
        const os::WindowHandle w = make(u"Styles");
        EXPECT_TRUE(wnd::window_has_caption(w));
        // The second argument holds the new bits and the third says which bits may change. Zero
        // under WS_CAPTION therefore clears the caption, and WS_VISIBLE, outside the mask, stays.
        wnd::window_style_change(w, 0, os::WS_CAPTION);
        EXPECT_FALSE(wnd::window_style_has(w, os::WS_CAPTION));
        EXPECT_TRUE(wnd::window_style_has(w, os::WS_VISIBLE));
        String text;
        // Window titles are 16-bit text, so a byte above 127 has to survive the conversion both
        // ways.
        ASSERT_TRUE(wnd::window_text_set(w, String("Caf\xE9")));
        wnd::window_text_get(text, w);
        EXPECT_STREQ(text.data(), "Caf\xE9");
    }

    TEST_F(WindowWrappersTest, DialogItemsAreChildrenById)
    {
        const os::WindowHandle dialog = make(u"Dialog");
        os::WindowCreate create;
        create.class_name = u"Wrapper Window";
        create.style = os::WS_CHILD | os::WS_VISIBLE;
        create.parent = dialog;
        // For a child window this number takes the role of the dialog item id, and the dialog_item
        // calls find the control by it.
        create.child_id = 14146;
        create.size = { 50, 20 };
        const os::WindowHandle item = os::window_create(create);
        EXPECT_EQ(wnd::dialog_item_get(dialog, 14146), item);
        ASSERT_TRUE(wnd::dialog_item_text_set(dialog, 14146, String("Choose a folder")));
        String text;
        wnd::dialog_item_text_get(text, dialog, 14146);
        EXPECT_STREQ(text.data(), "Choose a folder");
        EXPECT_TRUE(wnd::dialog_item_enable(dialog, 14146, false));
        EXPECT_TRUE(wnd::window_is_disabled(item));
        EXPECT_TRUE(wnd::window_is_child(item));
        Rect rect;
        ASSERT_TRUE(wnd::window_rect_in_parent_get(item, rect));
        // Measured from the parent: the dialog itself stands at 50 on the screen, yet the child's
        // left is 0.
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.width(), 50);
    }

    // Dialog units follow the font the dialog was given; a control gets the one fixed-pitch font, made
    // once at the dialog's vertical base unit and shared from then on.
    TEST_F(WindowWrappersTest, DialogUnitsFollowTheDialogsFontAndItemsShareOneFixedFont)
    {
        const os::WindowHandle dialog = make(u"Dialog");
        // Measured before any font is set, as the base that the larger font's width is compared
        // with.
        Size plain;
        ASSERT_TRUE(wnd::dialog_base_units_get(dialog, plain));
        EXPECT_GT(plain.width, 0);
        EXPECT_GT(plain.height, 0);

        const os::FontHandle large = font_create("Liberation Sans", 40, 0, os::DEFAULT_CHARSET, os::FW_NORMAL,
            0, 0, os::ANTIALIASED_QUALITY, 0, 0, 0);
        ASSERT_FALSE(os::is_null(large));
        os::message_send(dialog, os::WM_SETFONT, os::WParam(large), 0);
        EXPECT_EQ(os::FontHandle(os::message_send(dialog, os::WM_GETFONT, 0, 0)), large);
        Size units;
        ASSERT_TRUE(wnd::dialog_base_units_get(dialog, units));
        // The vertical unit is the font's height, so a font of height 40 gives exactly 40. The
        // horizontal unit depends on the glyphs, so it is only required to grow.
        EXPECT_EQ(units.height, 40);
        EXPECT_GT(units.width, plain.width);
        // Four horizontal units are one base unit, eight vertical ones are one; negatives round alike.
        Rect rect { 4, 8, 8, -16 };
        // Horizontal values become value * units.width / 4 and vertical ones value * units.height
        // / 8, so the bottom of -16 turns into -16 * 40 / 8 = -80.
        ASSERT_TRUE(wnd::dialog_rect_map(dialog, rect));
        EXPECT_EQ(rect.left, units.width);
        EXPECT_EQ(rect.top, units.height);
        EXPECT_EQ(rect.right, 2 * units.width);
        EXPECT_EQ(rect.bottom, -2 * units.height);
        Rect untouched { 1, 2, 3, 4 };
        // With no dialog there are no units to scale by; the call fails and leaves the rectangle
        // as it was.
        EXPECT_FALSE(wnd::dialog_rect_map(os::WindowHandle {}, untouched));
        EXPECT_EQ(untouched.right, 3);

        os::WindowCreate create;
        create.class_name = u"Wrapper Window";
        create.style = os::WS_CHILD | os::WS_VISIBLE;
        create.parent = dialog;
        create.child_id = 1001;
        create.size = { 50, 20 };
        const os::WindowHandle item = os::window_create(create);
        // The same description is used again with a new id, which gives two controls that differ
        // in nothing else.
        create.child_id = 1002;
        const os::WindowHandle other = os::window_create(create);
        EXPECT_FALSE(dialog_item_fixed_font_set(dialog, 999, 0)); // no such control
        // A size of 0 asks for the dialog's own vertical unit, so the font comes out 40 high, as
        // checked below.
        ASSERT_TRUE(dialog_item_fixed_font_set(dialog, 1001, 0));
        const os::FontHandle fixed = os::FontHandle(os::message_send(item, os::WM_GETFONT, 0, 0));
        os::LogFont description;
        ASSERT_TRUE(os::font_get(fixed, description));
        EXPECT_EQ(std::u16string(description.face), u"Courier New");
        EXPECT_EQ(description.height, units.height);
        // The low two bits hold the pitch and the higher ones the font family, so the family is
        // masked off.
        EXPECT_EQ(description.pitch_and_family & 0x3, os::FIXED_PITCH);
        EXPECT_EQ(description.quality, os::ANTIALIASED_QUALITY);
        // A later call with a size of its own still gets the font made first.
        ASSERT_TRUE(dialog_item_fixed_font_set(dialog, 1002, 12));
        EXPECT_EQ(os::FontHandle(os::message_send(other, os::WM_GETFONT, 0, 0)), fixed);
        // The test created this font and deletes it. The fixed-pitch font is shared and does not
        // belong to the test, so it is left alone.
        os::object_delete(os::object_of(large));
    }

    TEST_F(WindowWrappersTest, DropTargetsRegisterOnce)
    {
        // The handlers are empty because registration alone is tested. The object lives on the
        // stack, so it has to be revoked before the test returns.
        struct Target : os::DropTarget {
            void drag_enter(const os::DropData&, uint32_t, os::Point, uint32_t&) override { }
            void drag_over(uint32_t, os::Point, uint32_t&) override { }
            void drag_leave() override { }
            void drop(const os::DropData&, uint32_t, os::Point, uint32_t&) override { }
        } target;
        const os::WindowHandle w = make(u"Drop");
        EXPECT_TRUE(wnd::drop_target_register(w, &target));
        EXPECT_TRUE(wnd::drop_target_register(w, &target)); // already registered counts
        EXPECT_TRUE(wnd::drop_target_revoke(w));
        // Registering twice does not add up: one revoke removes the target, and the next finds
        // nothing to remove.
        EXPECT_FALSE(wnd::drop_target_revoke(w));
        EXPECT_FALSE(wnd::drop_target_register(os::WindowHandle {}, &target));
    }

    TEST_F(WindowWrappersTest, MissingDesktopFacilitiesFailWithCallNotImplemented)
    {
        last_error_clear();
        EXPECT_FALSE(wnd::dwm_flush());
        EXPECT_EQ(last_error_get(), ERROR_CALL_NOT_IMPLEMENTED);
        // Cleared again so that the second check cannot pass on the error left by dwm_flush.
        last_error_clear();
        EXPECT_FALSE(wnd::input_block(true));
        EXPECT_EQ(last_error_get(), ERROR_CALL_NOT_IMPLEMENTED);
    }

} // namespace

} // namespace window_wrappers_test
