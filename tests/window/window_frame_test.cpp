// The frame a window draws itself: its sizes from the settings, the zone of every part of it, the
// answers to the system's hit test, the caption buttons pressed and released, hover, double clicks,
// the size limits while sizing, and the caption's pixels.

#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_measures.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/window/system_metrics.h"
#include "framework/os/window/window_placement.h"
#include "framework/window/window_frame.h"
#include "tests/drawing/drawing_test_support.h"
#include "tests/window/window_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace window_frame_test {

namespace {

    // A caption with close, maximise and minimise buttons plus a border that can be dragged; most
    // tests below count their pixel positions for this style.
    constexpr uint32_t FRAMED
        = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MAXIMIZE_BOX | OPEN_MINIMIZE_BOX | OPEN_SIZABLE;
    // Right and bottom are exclusive. With the corner at 100, 100, a point of the window turns
    // into a screen point by adding 100 to each part.
    constexpr os::Rect PLACE { 100, 100, 500, 400 }; // 400 x 300

    // These numbers index TestSettings::numbers. They have to agree with the ones the frame code
    // reads, or a test would change a value that has no effect on the frame.
    enum : int32_t {
        SETTING_BALLOON_HELP_CAPTIONS = 21,
        SETTING_SHOW_SIZE_BUTTONS = 23,
        SETTING_CAPTION_BUTTON_WIDTH = 57,
        SETTING_BA_CLOSE = 64,
        SETTING_BA_MINIMIZE = 65,
        SETTING_BA_MAXIMIZE = 66,
        SETTING_BA_UNMAXIMIZE = 67,
        SETTING_NC_APPEARANCE = 108,
        SETTING_CAPTION_BUTTON_TRANSPARENT = 119,
    };

    // Leaves hit testing, painting and the choice of frame to WindowBase, so the real frame code
    // runs, and logs just the calls that the frame makes outwards. Set menu_bar before opening, as
    // the client area is worked out from it.
    class FrameWindow : public WindowBase {
    public:
        std::vector<std::string> log;
        bool menu_bar = false;

        bool has_menu_bar() const override { return menu_bar; }
        // Scroll arrows at both ends of the menu bar.
        int32_t menu_bar_hit_test(os::Point p) override
        {
            // The point is relative to the window, so the width is enough to find the ends: at 400
            // pixels the left arrow covers x below 30 and the right one x from 370 on.
            os::Rect r = os::window_rect_get(handle_get());
            return p.x < 30             ? FRAME_ZONE_MENU_BAR_LEFT
                : p.x >= r.width() - 30 ? FRAME_ZONE_MENU_BAR_RIGHT
                                        : FRAME_ZONE_MENU_BAR;
        }
        void menu_bar_scroll_zone(int32_t zone) override { note("scroll " + std::to_string(zone)); }
        void caption_tip_show(const String& text, const os::Rect& at) override
        {
            note("tip " + std::string(text.data()) + " " + std::to_string(at.left) + ","
                + std::to_string(at.top));
        }
        bool menu_bar_press(os::Point) override { return note("menu bar click"); }
        void menu_bar_paint(Canvas&, const Rect&) override { note("menu bar paint"); }
        // Returning true lets the close go ahead, so a test sees the question in the log and then
        // a window without a handle.
        bool close_query(uint32_t) override { return note("close query"); }
        void window_menu_show(os::Point, bool) override { note("window menu"); }
        void maximize_changed(bool on, uint32_t flags) override
        {
            // Other flags of the call are masked out, so the log shows the maximise mode alone.
            note(std::string(on ? "maximized " : "unmaximized ") + std::to_string(flags & SHOW_FLAG_MODES));
        }

        bool open_at(uint32_t style, os::Rect place = PLACE)
        {
            // Opening may choose another position, so the window is moved to the exact rectangle
            // afterwards. OPEN_ACTIVATE makes it the active window, on which the caption colours
            // depend.
            if (!open(style | OPEN_ACTIVATE))
                return false;
            return os::window_move(handle_get(), place);
        }
        os::Point screen(os::Point p) const
        {
            // Reads the present rectangle on each call, so the result is still right after the
            // window was maximised or moved.
            os::Rect r = os::window_rect_get(handle_get());
            return { r.left + p.x, r.top + p.y };
        }
        os::Point center_of(const os::Rect& r) const
        {
            return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
        }

    private:
        bool note(std::string text)
        {
            log.push_back(std::move(text));
            return true;
        }
    };

    // Answers one zone for every point, so the message handler's two rows can be read off.
    class ZoneWindow : public RecordingWindow {
    public:
        int32_t zone = 0;
        // The point is ignored; a test sets zone, sends WM_NCHITTEST and reads how that zone is
        // translated.
        int32_t hit_test(os::Point) override { return zone; }
    };

    class FrameTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            // Appearance 2 selects the frame drawn by the window itself, and a width setting of
            // 0.25 makes the caption buttons square. The settings are written after the base
            // SetUp() so that they hold for the windows opened later.
            m_settings.numbers[SETTING_NC_APPEARANCE] = 2;
            m_settings.numbers[SETTING_CAPTION_BUTTON_WIDTH] = 0.25;
            m_settings.numbers[SETTING_CAPTION_BUTTON_TRANSPARENT] = 1;
            m_settings.numbers[SETTING_BA_CLOSE] = 1;
            m_settings.numbers[SETTING_BA_MINIMIZE] = 20;
            m_settings.numbers[SETTING_BA_MAXIMIZE] = 18;
            m_settings.numbers[SETTING_BA_UNMAXIMIZE] = 19;
            // The caption and menu bar heights are computed here once and then kept, so this has
            // to be called again whenever a height setting changes.
            frame_heights_compute();
        }

        // With up false the left button goes down at p, with up true it is released there. The
        // pointer is moved first because a button event carries no position of its own.
        void press(FrameWindow& window, os::Point p, bool up)
        {
            os::input_mouse_move_send(window.screen(p));
            os::input_mouse_button_send(0, up);
            messages_pump();
        }
        void click(FrameWindow& window, os::Point p)
        {
            press(window, p, false);
            // The press may already have closed or freed the window. is_valid() takes the address
            // alone and so has to come before has_handle(), which reads the object.
            if (WindowBase::is_valid(&window) && window.has_handle())
                press(window, p, true);
        }
        void hover(FrameWindow& window, os::Point p)
        {
            os::input_mouse_move_send(window.screen(p));
            messages_pump();
        }

        // A member of the fixture is built before SetUp() and destroyed after TearDown(), so the
        // settings are still there while the framework shuts down.
        drawing_test::TestSettings m_settings;
    };

    // A pixel of the window's surface as a colour word (0x00BBGGRR).
    Color pixel_at(os::WindowHandle window, int32_t x, int32_t y)
    {
        os::WindowSurface surface = os::window_surface_get(window);
        // The stride is the length of a row in bytes, and a pixel takes four of them. The mask
        // removes the top byte, which holds no colour, so that comparisons do not depend on it.
        // The point has to lie inside the surface.
        uint32_t rgb
            = *reinterpret_cast<const uint32_t*>(surface.pixels + y * surface.stride + x * 4) & 0xFFFFFF;
        // The surface keeps red in the high byte of the three and blue in the low one, the reverse
        // of a colour word, so the parts are handed over one by one.
        return Color(int32_t(rgb >> 16), int32_t((rgb >> 8) & 0xFF), int32_t(rgb & 0xFF));
    }

    // Counts over a half-open rectangle: the right column and the bottom row are left out, as in
    // the button rectangles the tests pass in.
    int32_t pixels_of_color(os::WindowHandle window, const os::Rect& r, Color color)
    {
        int32_t count = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                count += pixel_at(window, x, y) == color ? 1 : 0;
        return count;
    }

} // namespace

// ---- The layout and the border as computations ----

TEST(CaptionLayout, ButtonsThatDoNotFitAreNarrowedAlikeFromTheRight)
{
    CaptionLayoutInput in;
    // The layout is a pure computation on this input, so no window and no settings are needed.
    in.window = { 120, 60 };
    in.frame_width = 4;
    in.caption_height = 20;
    in.has_icon = true;
    in.button_width_setting = 0.25; // square buttons
    in.show_close = in.show_maximize = in.show_enlarge = in.show_shrink = in.show_minimize = true;
    CaptionLayout layout = caption_layout_compute(in);
    // 112 pixels of caption less the 20-pixel icon leave 92 for five 20-pixel buttons: 8 too few, so
    // each loses ceil(8 / 5) = 2.
    EXPECT_EQ(layout.button_width, 18);
    // Buttons are laid from the right edge of the caption, 120 - 4 = 116, each 18 wide: 98, 80,
    // 62, 44 and 26. They touch, since each one's left edge is the next one's right.
    EXPECT_EQ(layout.close, (os::Rect { 98, 4, 116, 24 }));
    EXPECT_EQ(layout.maximize, (os::Rect { 80, 4, 98, 24 }));
    EXPECT_EQ(layout.enlarge, (os::Rect { 62, 4, 80, 24 }));
    EXPECT_EQ(layout.shrink, (os::Rect { 44, 4, 62, 24 }));
    EXPECT_EQ(layout.minimize, (os::Rect { 26, 4, 44, 24 }));
    EXPECT_EQ(layout.icon, (os::Rect { 4, 4, 24, 24 }));
    // Five buttons of 18 take 90 of the 92 pixels, and the 2 left over go to the title, between
    // the icon's end at 24 and the minimise button at 26.
    EXPECT_EQ(layout.title, (os::Rect { 24, 4, 26, 24 }));

    // Wide enough: full width, hidden buttons take no room, the title fills the rest.
    in.window = { 400, 60 };
    in.show_enlarge = in.show_shrink = false;
    in.has_icon = false;
    in.button_width_setting = 0.5; // 20 x 1.75
    layout = caption_layout_compute(in);
    EXPECT_EQ(layout.button_width, 35);
    // Without the frame the caption ends at 400 - 4 = 396, and 396 - 35 = 361. The minimise button
    // then follows the maximise button directly, as the two hidden ones between them take no
    // width.
    EXPECT_EQ(layout.close, (os::Rect { 361, 4, 396, 24 }));
    EXPECT_EQ(layout.maximize, (os::Rect { 326, 4, 361, 24 }));
    EXPECT_EQ(layout.minimize, (os::Rect { 291, 4, 326, 24 }));
    // A hidden button has an empty rectangle, so no point can fall into it. Without an icon the
    // title begins at the frame, x = 4.
    EXPECT_TRUE(layout.enlarge.is_empty());
    EXPECT_EQ(layout.title, (os::Rect { 4, 4, 291, 24 }));
}

TEST(FrameBorderZone, EdgesAndCornersOfASizableWindow)
{
    // The calls below use a border of 5 and corners of 24 pixels. Row 4 is the last one of the top
    // border and row 5 is inside; x = 23 is still the corner and 24 is not, and on the right the
    // corner begins at 400 - 24 = 376.
    os::Size const size { 400, 300 };
    struct Row {
        os::Point p;
        int32_t zone;
    } const rows[] = {
        { { 200, 0 }, FRAME_ZONE_TOP },
        { { 200, 4 }, FRAME_ZONE_TOP },
        { { 200, 5 }, FRAME_ZONE_NONE },
        { { 0, 0 }, FRAME_ZONE_TOP_LEFT },
        { { 23, 2 }, FRAME_ZONE_TOP_LEFT },
        { { 24, 2 }, FRAME_ZONE_TOP },
        { { 376, 2 }, FRAME_ZONE_TOP_RIGHT },
        { { 375, 2 }, FRAME_ZONE_TOP },
        { { 200, 299 }, FRAME_ZONE_BOTTOM },
        { { 10, 298 }, FRAME_ZONE_BOTTOM_LEFT },
        { { 399, 299 }, FRAME_ZONE_BOTTOM_RIGHT },
        { { 0, 150 }, FRAME_ZONE_LEFT },
        { { 2, 20 }, FRAME_ZONE_TOP_LEFT },
        { { 2, 280 }, FRAME_ZONE_BOTTOM_LEFT },
        { { 399, 150 }, FRAME_ZONE_RIGHT },
        { { 397, 10 }, FRAME_ZONE_TOP_RIGHT },
        { { 397, 290 }, FRAME_ZONE_BOTTOM_RIGHT },
        { { -1, 150 }, FRAME_ZONE_NONE },
        { { 400, 150 }, FRAME_ZONE_NONE },
        { { 200, 150 }, FRAME_ZONE_NONE },
    };
    // A corner reaches 24 pixels along both edges while staying 5 deep, so 2, 20 on the left
    // border belongs to the top left corner and 2, 150 would be plain left. Points outside the
    // window, such as x = -1 or x = 400, have no zone.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.p.x << "," << row.p.y);
        EXPECT_EQ(frame_border_zone(size, 5, 24, row.p), row.zone);
    }
    // With a border of 0 even the corner point gives no zone, so the corner size alone does not
    // create one.
    EXPECT_EQ(frame_border_zone(size, 0, 24, { 0, 0 }), FRAME_ZONE_NONE);
}

TEST(SizingClamp, TheDraggedEdgesMoveToTheLimits)
{
    // A maximum of 0 means no limit in that direction, which is why the row with a height of 500
    // keeps it while its width shrinks to 300.
    os::Size const minimum { 100, 80 }, maximum { 300, 0 };
    struct Row {
        const char* name;
        int32_t edge;
        os::Rect in;
        os::Rect out;
        bool changed;
    } const rows[] = {
        { "right, too narrow", 2, { 10, 10, 50, 200 }, { 10, 10, 110, 200 }, true },
        { "left, too narrow", 1, { 10, 10, 50, 200 }, { -50, 10, 50, 200 }, true },
        { "top left, too small", 4, { 10, 10, 50, 50 }, { -50, -30, 50, 50 }, true },
        { "bottom right, too wide", 8, { 0, 0, 500, 500 }, { 0, 0, 300, 500 }, true },
        { "top right, too short", 5, { 0, 100, 200, 150 }, { 0, 70, 200, 150 }, true },
        { "within the limits", 6, { 0, 0, 200, 200 }, { 0, 0, 200, 200 }, false },
    };
    // The edge numbers are those of WM_SIZING, for example 1 left, 2 right, 4 top left and 8
    // bottom right. The dragged edge gives way and the opposite one stays: dragging left with
    // right at 50 and a minimum of 100 puts left at -50.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        os::Rect rect = row.in;
        // The rectangle is corrected in place, and the return value tells whether anything had to
        // change.
        EXPECT_EQ(sizing_rect_clamp(rect, row.edge, minimum, maximum), row.changed);
        EXPECT_EQ(rect, row.out);
    }
}

// ---- Windows ----

TEST_F(FrameTest, TheFrameMetricsFollowTheSettings)
{
    // 10-point control font at 96 dpi: s = 13.33; caption int(83 x s x 0.0175), menu bar int(83 x s x 0.016).
    EXPECT_EQ(frame_caption_height_get(), 19);
    EXPECT_EQ(frame_menubar_height_get(), 17);
    // The results fit 33 plus the setting where the formula above has 83, for a setting of 50:
    // with 100 that is int(133 x 13.33 x 0.0175) = 31. At -33 the product is 0, and the lower
    // limit of 8 applies.
    m_settings.numbers[SETTING_CAPTION_HEIGHT] = 100;
    frame_heights_compute();
    EXPECT_EQ(frame_caption_height_get(), 31);
    m_settings.numbers[SETTING_CAPTION_HEIGHT] = -33;
    frame_heights_compute();
    EXPECT_EQ(frame_caption_height_get(), 8); // never below 8
    // Put back to 50 and computed again, because the rows below count on a caption of 19.
    m_settings.numbers[SETTING_CAPTION_HEIGHT] = 50;
    frame_heights_compute();

    // The two kinds of border have separate settings and separate upper limits, 100 and 80. A
    // setting of 0 still leaves a sizable border one pixel to be dragged by, while a popup has no
    // border whatever the setting says.
    struct Row {
        const char* name;
        uint32_t style;
        int32_t setting;
        double thickness;
        int32_t border;
    } const rows[] = {
        { "sizable", FRAMED, SETTING_SIZABLE_BORDER_THICKNESS, 0.25, 3 },
        { "sizable, at most 100", FRAMED, SETTING_SIZABLE_BORDER_THICKNESS, 100, 100 },
        { "sizable, at least 1", FRAMED, SETTING_SIZABLE_BORDER_THICKNESS, 0, 1 },
        { "static", OPEN_CAPTION | OPEN_BORDER, SETTING_STATIC_BORDER_THICKNESS, 0.25, 3 },
        { "static, at most 80", OPEN_CAPTION | OPEN_BORDER, SETTING_STATIC_BORDER_THICKNESS, 100, 80 },
        { "no border", OPEN_POPUP, SETTING_STATIC_BORDER_THICKNESS, 0.25, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Written before the window is opened, so that its first layout uses the value.
        m_settings.numbers[row.setting] = row.thickness;
        FrameWindow window;
        // The place is larger than usual because the thickest row takes 2 x 100 pixels of border
        // in each direction.
        ASSERT_TRUE(window.open_at(row.style, { 0, 0, 600, 500 }));
        EXPECT_EQ(window.border_width_get(), row.border);
        const int32_t caption = (row.style & OPEN_CAPTION) ? 19 : 0;
        EXPECT_EQ(window.caption_height_get(), caption);
        // The client area is what the frame leaves.
        os::Rect client = os::window_client_screen_rect_get(window.handle_get());
        EXPECT_EQ(
            client, (os::Rect { row.border, row.border + caption, 600 - row.border, 500 - row.border }));
        // Border on both sides and the caption once: 6 x 25 for a border of 3 with a caption of
        // 19. The client area of that row is 3, 22, 597, 497.
        EXPECT_EQ(window.frame_size_get(), (os::Size { 2 * row.border, 2 * row.border + caption }));
        // Back to the thickness that gives 3, since the next rows and the window after the loop
        // share these settings.
        m_settings.numbers[row.setting] = 0.25;
    }

    // A menu bar adds its height below the caption.
    FrameWindow window;
    window.menu_bar = true;
    ASSERT_TRUE(window.open_at(FRAMED));
    // 100 + 3 of border + 19 of caption + 17 of menu bar = 139.
    EXPECT_EQ(os::window_client_screen_rect_get(window.handle_get()).top, PLACE.top + 3 + 19 + 17);
}

// From the top a window has border in rows 0 to 2, caption in 3 to 21 and, if it has one, the menu
// bar in 22 to 38; the client area begins after them. A border that cannot be sized has the same 3
// pixels but no zones to drag, so points on it count as client area.
TEST_F(FrameTest, EveryPointAroundAWindowHasItsZone)
{
    // 400 x 300 windows; sizable border 3, caption 19, menu bar 17, buttons 19 wide (close 378..396,
    // maximise 359..377, minimise 340..358), corners 24.
    struct Row {
        const char* name;
        uint32_t style;
        bool menu_bar;
        os::Point p;
        int32_t zone;
    } const rows[] = {
        { "client", FRAMED, false, { 200, 150 }, FRAME_ZONE_CLIENT },
        { "caption", FRAMED, false, { 200, 10 }, FRAME_ZONE_CAPTION },
        { "one border width inside the top edge", FRAMED, false, { 200, 3 }, FRAME_ZONE_CAPTION },
        { "close", FRAMED, false, { 386, 12 }, FRAME_ZONE_CLOSE },
        { "maximise", FRAMED, false, { 367, 12 }, FRAME_ZONE_MAXIMIZE },
        { "minimise", FRAMED, false, { 348, 12 }, FRAME_ZONE_MINIMIZE },
        { "left of the buttons", FRAMED, false, { 338, 12 }, FRAME_ZONE_CAPTION },
        { "top", FRAMED, false, { 200, 2 }, FRAME_ZONE_TOP },
        { "top left", FRAMED, false, { 0, 0 }, FRAME_ZONE_TOP_LEFT },
        { "top right", FRAMED, false, { 399, 1 }, FRAME_ZONE_TOP_RIGHT },
        { "left near the top", FRAMED, false, { 1, 20 }, FRAME_ZONE_TOP_LEFT },
        { "bottom", FRAMED, false, { 200, 299 }, FRAME_ZONE_BOTTOM },
        { "bottom left", FRAMED, false, { 0, 299 }, FRAME_ZONE_BOTTOM_LEFT },
        { "bottom right", FRAMED, false, { 399, 298 }, FRAME_ZONE_BOTTOM_RIGHT },
        { "left", FRAMED, false, { 2, 150 }, FRAME_ZONE_LEFT },
        { "right", FRAMED, false, { 397, 150 }, FRAME_ZONE_RIGHT },
        { "outside", FRAMED, false, { 400, 150 }, FRAME_ZONE_NONE },
        { "above", FRAMED, false, { 200, -1 }, FRAME_ZONE_NONE },
        { "menu bar", FRAMED, true, { 200, 30 }, FRAME_ZONE_MENU_BAR },
        { "client below the menu bar", FRAMED, true, { 200, 41 }, FRAME_ZONE_CLIENT },
        { "caption above the menu bar", FRAMED, true, { 200, 21 }, FRAME_ZONE_CAPTION },
        { "no caption: client at the top", OPEN_POPUP | OPEN_SIZABLE, false, { 200, 5 }, FRAME_ZONE_CLIENT },
        { "no caption: still a border", OPEN_POPUP | OPEN_SIZABLE, false, { 200, 2 }, FRAME_ZONE_TOP },
        { "no sizing border: no border zone", OPEN_CAPTION | OPEN_BORDER, false, { 1, 150 },
            FRAME_ZONE_CLIENT },
        { "no sizing border: caption", OPEN_CAPTION | OPEN_BORDER, false, { 200, 3 }, FRAME_ZONE_CAPTION },
        { "no sizing border: its corner", OPEN_CAPTION | OPEN_BORDER, false, { 0, 0 }, FRAME_ZONE_CLIENT },
        { "no buttons without the boxes", OPEN_CAPTION | OPEN_BORDER, false, { 367, 12 },
            FRAME_ZONE_CAPTION },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new window for each row, so no hover or pressed state is carried from one point to the
        // next.
        FrameWindow window;
        window.menu_bar = row.menu_bar;
        ASSERT_TRUE(window.open_at(row.style));
        EXPECT_EQ(window.hit_test(row.p), row.zone);
    }
}

TEST_F(FrameTest, TransparentMaximisedAndSystemFramedWindows)
{
    FrameWindow window;
    ASSERT_TRUE(window.open_at(FRAMED));
    // This state is tested before all geometry: the close button, a corner and even a point
    // outside the window give the same zone.
    window.state_set(WINDOW_STATE_MOUSE_TRANSPARENT, true);
    for (os::Point p :
        { os::Point { 200, 150 }, os::Point { 386, 12 }, os::Point { 0, 0 }, os::Point { -50, -50 } })
        EXPECT_EQ(window.hit_test(p), FRAME_ZONE_TRANSPARENT);
    window.state_set(WINDOW_STATE_MOUSE_TRANSPARENT, false);

    ASSERT_TRUE(window.maximize_set(true, SHOW_FLAG_QUIET));
    os::Rect rect = os::window_rect_get(window.handle_get());
    EXPECT_EQ(window.hit_test({ rect.width() / 2, 0 }),
        FRAME_ZONE_CLIENT); // a maximised window has no border zones
    EXPECT_EQ(window.hit_test({ 0, rect.height() / 2 }), FRAME_ZONE_CLIENT);
    // Returned to its normal size first, because the checks below compare against PLACE.
    ASSERT_TRUE(window.maximize_set(false, SHOW_FLAG_QUIET));

    // The system's frame: the platform gives the window none, so all of it is client area.
    EXPECT_FALSE(os::window_decorations_get(window.handle_get()));
    window.custom_frame_set(false);
    EXPECT_TRUE(os::window_decorations_get(window.handle_get())); // the window manager frames it
    // With the own frame gone the client area fills the whole rectangle, while the window itself
    // keeps its place.
    EXPECT_EQ(os::window_client_screen_rect_get(window.handle_get()), PLACE);
    EXPECT_EQ(window.hit_test({ 200, 10 }), FRAME_ZONE_CLIENT);
    // The parameter packs screen x in the low and y in the high 16 bits. 110, 110 is 10, 10 in the
    // window, a point that would be caption with the own frame.
    EXPECT_EQ(os::message_send(window.handle_get(), os::WM_NCHITTEST, 0, os::LParam(110 | (110 << 16))),
        os::HTCLIENT);
    window.custom_frame_set(true);
    EXPECT_FALSE(os::window_decorations_get(window.handle_get()));
    EXPECT_EQ(os::window_client_screen_rect_get(window.handle_get()).top, PLACE.top + 3 + 19);
    EXPECT_EQ(window.hit_test({ 200, 10 }), FRAME_ZONE_CAPTION);

    // "NCAppearance" chooses the frame of new windows, unless a window fixed its own.
    m_settings.numbers[SETTING_NC_APPEARANCE] = 1;
    FrameWindow system_framed;
    ASSERT_TRUE(system_framed.open_at(FRAMED));
    EXPECT_FALSE(system_framed.has_own_frame());
    EXPECT_TRUE(os::window_decorations_get(system_framed.handle_get()));
    FrameWindow fixed;
    fixed.frame_kind_fix(1);
    ASSERT_TRUE(fixed.open_at(FRAMED));
    EXPECT_TRUE(fixed.has_own_frame());
    FrameWindow popup;
    ASSERT_TRUE(popup.open_at(OPEN_POPUP));
    EXPECT_FALSE(os::window_decorations_get(popup.handle_get())); // nothing to frame
}

TEST_F(FrameTest, TheHitTestAnswerComesFromTheRowOfTheWindowsFrame)
{
    using namespace os;
    // The two answers differ for zones 4 to 6. With its own frame the window calls its buttons
    // caption, because a window that answers HTCLOSE has the default procedure run the button for
    // it; with the system's frame that is just what is wanted.
    struct Row {
        int32_t zone;
        int32_t own;
        int32_t system;
    } const rows[] = {
        { 0, HTNOWHERE, HTNOWHERE },
        { 1, HTCLIENT, HTCLIENT },
        { 2, HTCAPTION, HTCAPTION },
        { 3, HTCAPTION, HTCAPTION },
        { 4, HTCAPTION, HTCLOSE },
        { 5, HTCAPTION, HTMAXBUTTON },
        { 6, HTCAPTION, HTMINBUTTON },
        { 7, HTCAPTION, HTCAPTION },
        { 8, HTCAPTION, HTCAPTION },
        { 9, HTMENU, HTMENU },
        { 10, HTMENU, HTMENU },
        { 11, HTMENU, HTMENU },
        { 12, HTTOP, HTTOP },
        { 13, HTTOPLEFT, HTTOPLEFT },
        { 14, HTTOPRIGHT, HTTOPRIGHT },
        { 15, HTBOTTOM, HTBOTTOM },
        { 16, HTBOTTOMLEFT, HTBOTTOMLEFT },
        { 17, HTBOTTOMRIGHT, HTBOTTOMRIGHT },
        { 18, HTLEFT, HTLEFT },
        { 19, HTRIGHT, HTRIGHT },
        { 20, HTTRANSPARENT, HTTRANSPARENT },
        { 21, HTNOWHERE, HTNOWHERE },
        { -1, HTNOWHERE, HTNOWHERE },
    };
    ZoneWindow window;
    ASSERT_TRUE(window.open());
    // The loop also sends 21 and -1, one past each end of the table, which have to give HTNOWHERE
    // without reading beyond it. own_frame changes while the window is open, so has_own_frame()
    // has to be asked for each message.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        window.zone = row.zone;
        window.own_frame = true;
        EXPECT_EQ(message_send(window.handle_get(), WM_NCHITTEST, 0, 0), row.own);
        window.own_frame = false;
        EXPECT_EQ(message_send(window.handle_get(), WM_NCHITTEST, 0, 0), row.system);
    }

    // A real frame: the screen point of the close button and of the top border.
    FrameWindow framed;
    ASSERT_TRUE(framed.open_at(FRAMED));
    // Packs a screen point for the message. This simple form needs coordinates that are not
    // negative, since a negative x would spill into the half of y.
    auto at = [](int32_t x, int32_t y) { return LParam(x | (y << 16)); };
    // 486, 112 less the window's corner at 100, 100 is 386, 12, the middle of the close button;
    // 300, 101 is row 1 and so top border.
    EXPECT_EQ(message_send(framed.handle_get(), WM_NCHITTEST, 0, at(486, 112)), HTCAPTION);
    EXPECT_EQ(message_send(framed.handle_get(), WM_NCHITTEST, 0, at(300, 101)), HTTOP);
    EXPECT_EQ(message_send(framed.handle_get(), WM_NCHITTEST, 0, at(300, 250)), HTCLIENT);
}

TEST_F(FrameTest, AButtonReleasedOnItsZoneInTimeRunsItsOperation)
{
    // Points in the middle of the three 19-pixel buttons, relative to a window 400 wide.
    os::Point const close { 386, 12 }, maximize { 367, 12 }, minimize { 348, 12 };
    {
        FrameWindow window;
        ASSERT_TRUE(window.open_at(FRAMED));
        // The press just remembers its zone. The operation waits for the release, which has to
        // come on the same zone and in time.
        press(window, close, false);
        EXPECT_EQ(window.pressed_zone_get(), FRAME_ZONE_CLOSE);
        EXPECT_TRUE(window.log.empty()); // the press alone does nothing
        press(window, close, true);
        EXPECT_EQ(window.log, (std::vector<std::string> { "close query" }));
        EXPECT_FALSE(window.has_handle());
    }
    {
        FrameWindow window;
        ASSERT_TRUE(window.open_at(FRAMED));
        click(window, maximize);
        EXPECT_TRUE(window.is_maximized());
        // The button is still the maximise/unmaximise button at the right end of the wider caption.
        os::Rect rect = os::window_rect_get(window.handle_get());
        // Counted from the right edge, as the buttons are: 4 for the border, 19 for the close
        // button and 10 to the middle of the next one. At a width of 400 the sum gives 367, the
        // point used before.
        click(window, { rect.width() - 4 - 19 - 10, 12 });
        EXPECT_FALSE(window.is_maximized());
        // The rectangle from before maximising comes back exactly, so the fixed point of the
        // minimise button is valid again.
        EXPECT_EQ(os::window_rect_get(window.handle_get()), PLACE);
        click(window, minimize);
        EXPECT_TRUE(window.is_minimized());
    }
    {
        FrameWindow window;
        ASSERT_TRUE(window.open_at(FRAMED));
        // Released 500 ms after the press: nothing.
        press(window, close, false);
        // The virtual clock moves by exactly this much, so both sides of the limit can be tested:
        // 500 ms is too late and 499 ms is still in time.
        clock().advance(500);
        press(window, close, true);
        EXPECT_TRUE(window.log.empty());
        // A release that comes too late still clears the pressed zone, or the next press would
        // start from a stale one.
        EXPECT_EQ(window.pressed_zone_get(), 0);
        // 499 ms still counts.
        press(window, close, false);
        clock().advance(499);
        press(window, close, true);
        EXPECT_EQ(window.log, (std::vector<std::string> { "close query" }));
    }
    {
        FrameWindow window;
        ASSERT_TRUE(window.open_at(FRAMED));
        // Pressed on one button and released on another: nothing.
        press(window, minimize, false);
        // The zone of the release differs from the remembered one, so neither button acts, and the
        // memory is cleared all the same.
        press(window, close, true);
        EXPECT_TRUE(window.log.empty());
        EXPECT_FALSE(window.is_minimized());
        EXPECT_TRUE(window.has_handle());
        EXPECT_EQ(window.pressed_zone_get(), 0);
    }
}

TEST_F(FrameTest, TheHoverFollowsThePointerOverTheFrame)
{
    FrameWindow window;
    ASSERT_TRUE(window.open_at(FRAMED));
    hover(window, { 201, 151 });
    // The client area counts as no hover: the answer is 0, although hit_test() gives
    // FRAME_ZONE_CLIENT there.
    EXPECT_EQ(window.hover_zone_get(), 0);
    hover(window, { 386, 12 });
    EXPECT_EQ(window.hover_zone_get(), FRAME_ZONE_CLOSE);
    EXPECT_TRUE(window.state_has(WINDOW_STATE_HOVER));
    hover(window, { 200, 10 });
    EXPECT_EQ(window.hover_zone_get(), FRAME_ZONE_CAPTION);
    hover(window, { 200, 150 });
    EXPECT_EQ(window.hover_zone_get(), 0);
    hover(window, { 367, 12 });
    EXPECT_EQ(window.hover_zone_get(), FRAME_ZONE_MAXIMIZE);
    // Hidden and shown again: nothing is hot any more.
    window.show(false);
    // Hiding clears the hot zone by itself, as no mouse message tells the window that the pointer
    // has gone.
    EXPECT_EQ(window.hover_zone_get(), 0);
    window.show(true);
    // One pixel away from the last position, so the pointer really moves and the window gets to
    // hear of it.
    hover(window, { 367, 13 });
    EXPECT_EQ(window.hover_zone_get(), FRAME_ZONE_MAXIMIZE);
    // Out of the window: the hover timer's next tick ends it.
    os::input_mouse_move_send({ 900, 900 });
    messages_pump();
    // The pointer lies outside the window, which hears nothing of it, so the zone stays until the
    // timer looks again. 300 ms are enough for a tick, and the pump delivers it.
    clock().advance(300);
    messages_pump();
    EXPECT_EQ(window.hover_zone_get(), 0);
    EXPECT_FALSE(window.state_has(WINDOW_STATE_HOVER));
}

TEST_F(FrameTest, DoubleClicksOnTheCaptionAndTheBorders)
{
    FrameWindow window;
    ASSERT_TRUE(window.open_at(FRAMED));
    // HTCAPTION is sent in each case, even for the border and the client area. The results still
    // differ, so the handler has to work out the zone from the point and not from this value.
    auto double_click = [&](os::Point p) {
        os::Point s = window.screen(p);
        os::message_send(
            window.handle_get(), os::WM_NCLBUTTONDBLCLK, os::HTCAPTION, os::LParam(s.x | (s.y << 16)));
    };
    double_click({ 200, 10 });
    EXPECT_TRUE(window.is_maximized());
    // screen() reads the rectangle again, so the same window point now lies on the caption of the
    // maximised window, and the second double click undoes the first.
    double_click({ 200, 10 });
    EXPECT_FALSE(window.is_maximized());
    double_click({ 200, 1 }); // the top border: full height
    EXPECT_TRUE(window.is_maximized());
    // Full height and full width count as maximised too; the mode tells them apart once the other
    // flags are masked out.
    EXPECT_EQ(window.maximize_mode_get() & SHOW_FLAG_MODES, uint32_t(SHOW_FLAG_FULL_HEIGHT));
    // Back to normal, as the next double click has to start from a window that is not maximised
    // and has its borders.
    window.maximize_set(false, SHOW_FLAG_QUIET);
    double_click({ 398, 150 }); // the right border: full width
    EXPECT_EQ(window.maximize_mode_get() & SHOW_FLAG_MODES, uint32_t(SHOW_FLAG_FULL_WIDTH));
    window.maximize_set(false, SHOW_FLAG_QUIET);
    window.log.clear();
    double_click({ 200, 150 }); // the client area: nothing
    EXPECT_FALSE(window.is_maximized());
}

TEST_F(FrameTest, SizingStopsAtTheMinimumAndMaximumSize)
{
    FrameWindow window;
    ASSERT_TRUE(window.open_at(FRAMED));
    window.minimum_size_set({ 200, 150 });
    // A height of 0 sets no upper limit, so below a height of 900 is kept while the width drops to
    // 600.
    window.maximum_size_set({ 600, 0 });
    os::Rect rect { 100, 100, 150, 120 };
    // Edge 4 is the top left corner, so right and bottom stay: 150 - 200 = -50 and 120 - 150 =
    // -30. The message answers 1 when the rectangle was changed and 0 when it was left alone.
    EXPECT_EQ(os::message_send(window.handle_get(), os::WM_SIZING, 4, os::LParam(&rect)), 1);
    EXPECT_EQ(rect, (os::Rect { -50, -30, 150, 120 }));
    rect = { 0, 0, 900, 900 };
    EXPECT_EQ(os::message_send(window.handle_get(), os::WM_SIZING, 8, os::LParam(&rect)), 1);
    EXPECT_EQ(rect, (os::Rect { 0, 0, 600, 900 }));
    rect = { 0, 0, 300, 300 };
    EXPECT_EQ(os::message_send(window.handle_get(), os::WM_SIZING, 8, os::LParam(&rect)), 0);
    // Without a minimum of its own the window keeps at least its frame.
    window.minimum_size_set({});
    rect = { 0, 0, 1, 1 };
    os::message_send(window.handle_get(), os::WM_SIZING, 8, os::LParam(&rect));
    EXPECT_EQ(rect, (os::Rect { 0, 0, 7, 26 }));
}

TEST_F(FrameTest, TheCaptionShowsTheGlyphsOfTheButtonSettings)
{
    FrameWindow window;
    window.title_set_wide(String(u"Frame"));
    ASSERT_TRUE(window.open_at(FRAMED));
    os::WindowHandle h = window.handle_get();
    // The glyph colour below is that of an active window, so a window that did not become active
    // has to stop the test here.
    ASSERT_EQ(os::window_active_get(), h);
    const Color caption = interface_color_get(4);
    const Color glyph = interface_color_get(86); // transparent buttons of an active window
    // The border is 3 and the buttons are 19 wide: 400 - 3 - 19 = 378 for the close button, and
    // two buttons further left 340 for the minimise button.
    os::Rect const close { 378, 3, 397, 22 };
    os::Rect const minimize { 340, 3, 359, 22 };

    window.frame_paint(true);
    EXPECT_EQ(pixel_at(h, close.left, close.top), caption); // transparent: no face
    // That some pixels have the glyph's colour is enough; the count is not fixed, so the test does
    // not depend on how the glyph is drawn.
    EXPECT_GT(pixels_of_color(h, close, glyph), 0);
    EXPECT_GT(pixels_of_color(h, minimize, glyph), 0);
    EXPECT_EQ(pixels_of_color(h, { 100, 3, 200, 22 }, glyph), 0); // no glyph in the title's space

    // No glyph for the close button: its rectangle is caption only.
    m_settings.numbers[SETTING_BA_CLOSE] = 0;
    // Painted again because changing a setting leaves the pixels of the surface as they were.
    window.frame_paint(true);
    EXPECT_EQ(pixels_of_color(h, close, glyph), 0);
    EXPECT_GT(pixels_of_color(h, minimize, glyph), 0);

    // Opaque buttons: a face of the button's colour with the glyph on it.
    m_settings.numbers[SETTING_BA_CLOSE] = 1;
    m_settings.numbers[SETTING_CAPTION_BUTTON_TRANSPARENT] = 0;
    window.frame_paint(true);
    // The corner pixel of a button is free of the glyph, so it shows the face: the close button
    // has a colour of its own, different in number from that of the minimise button.
    EXPECT_EQ(pixel_at(h, close.left, close.top), interface_color_get(66));
    EXPECT_EQ(pixel_at(h, minimize.left, minimize.top), interface_color_get(50));
    EXPECT_GT(pixels_of_color(h, close, interface_color_get(67)), 0);
    // Row 2 is the last row of the 3-pixel border and has to look like row 1, so the caption does
    // not paint over its upper edge.
    EXPECT_EQ(pixel_at(h, 200, 2), pixel_at(h, 200, 1)); // the border is no caption
    EXPECT_NE(pixel_at(h, 200, 2), caption);
}

TEST_F(FrameTest, TheMenuBarPartsGoToTheMenuBar)
{
    FrameWindow window;
    window.menu_bar = true;
    ASSERT_TRUE(window.open_at(FRAMED));
    // Opening may have painted and logged already; the cleared log shows what this one call to
    // frame_paint() does.
    window.log.clear();
    window.frame_paint(true);
    EXPECT_EQ(window.log, (std::vector<std::string> { "menu bar paint" }));
    window.log.clear();
    press(window, { 200, 30 }, false);
    // Stops the test on an empty log, where back() would not be allowed. Just the last entry is
    // compared, as the press may cause other calls before it.
    ASSERT_FALSE(window.log.empty());
    EXPECT_EQ(window.log.back(), "menu bar click");
    // Without a menu bar the same point is client area, and a right click on the caption shows the
    // window menu.
    FrameWindow plain;
    ASSERT_TRUE(plain.open_at(FRAMED));
    EXPECT_EQ(plain.hit_test({ 200, 30 }), FRAME_ZONE_CLIENT);
    // Button 1 is the right one. Press and release together have to bring up the window menu
    // exactly once, so neither of them may log an entry of its own.
    os::input_mouse_move_send(plain.screen({ 200, 10 }));
    os::input_mouse_button_send(1, false);
    os::input_mouse_button_send(1, true);
    messages_pump();
    EXPECT_EQ(plain.log, (std::vector<std::string> { "window menu" }));
}

TEST_F(FrameTest, TheOwnFrameRoundsTheWindowsCornersUnlessMaximised)
{
    FrameWindow window;
    ASSERT_TRUE(window.open_at(FRAMED));
    os::Region region;
    ASSERT_TRUE(os::window_region_get(window.handle_get(), region));
    // Kind 3 goes with the rounded corners here, kind 2 further down with the plain rectangle of a
    // window without a border.
    EXPECT_EQ(window.region_kind_get(), 3);
    EXPECT_FALSE(region.contains({ 0, 0 })); // the rounded corner
    EXPECT_TRUE(region.contains({ 200, 0 })); // the top edge
    EXPECT_TRUE(region.contains({ 399, 150 })); // the right edge
    EXPECT_FALSE(region.contains({ 399, 299 }));

    ASSERT_TRUE(window.maximize_set(true, SHOW_FLAG_QUIET));
    ASSERT_TRUE(os::window_region_get(window.handle_get(), region));
    // The region of a maximised window begins one system frame width in, at the left as at the
    // top. Its first corner point belongs to it, so that corner is no longer rounded.
    const int32_t frame = os::system_metric_get(os::SM_CXFRAME);
    EXPECT_FALSE(region.contains({ frame - 1, 200 }));
    EXPECT_TRUE(region.contains({ frame, frame }));
    ASSERT_TRUE(window.maximize_set(false, SHOW_FLAG_QUIET));

    // The system's frame has no region; a window without a border keeps its plain rectangle.
    window.custom_frame_set(false);
    // False says that no region is set, so the contents of the variable are not looked at until
    // the next successful call.
    EXPECT_FALSE(os::window_region_get(window.handle_get(), region));
    FrameWindow plain;
    // A popup has no border to round, so even the point 0, 0 belongs to its region.
    ASSERT_TRUE(plain.open_at(OPEN_POPUP));
    EXPECT_EQ(plain.region_kind_get(), 2);
    ASSERT_TRUE(os::window_region_get(plain.handle_get(), region));
    EXPECT_TRUE(region.contains({ 0, 0 }));
}

TEST_F(FrameTest, TheCaptionPulseRisesFallsAndStopsAfterTheStateEnds)
{
    FrameWindow window;
    ASSERT_TRUE(window.open_at(FRAMED));
    window.caption_pulse_start();
    // Each step moves the phase by 0.1, up to 0.8 and down to 0 again, so a full pulse takes 16
    // steps; the 17th value shows that it starts over.
    const double expected[]
        = { 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.0, 0.1 };
    for (double phase : expected) {
        window.caption_pulse_step();
        // Repeated adding of 0.1 is not exact in binary, so a small tolerance is needed.
        EXPECT_NEAR(window.caption_pulse_phase_get(), phase, 1e-9);
    }
    window.frame_paint(true); // a pulsing caption paints like any other
    window.state_set(WINDOW_STATE_CAPTION_PULSE, false);
    // The phase was 0.1 and rising, so a normal step would give 0.2. The 0.0 therefore shows that
    // the step after the end of the state resets the pulse.
    window.caption_pulse_step();
    EXPECT_EQ(window.caption_pulse_phase_get(), 0.0);
}

TEST_F(FrameTest, FrameQueriesForPopupsAndControls)
{
    FrameWindow window;
    window.title_set_wide(String(u"A title of some length"));
    ASSERT_TRUE(window.open_at(FRAMED));
    // Own frame: no system shadow, so popups keep 0.01 inch from the edge.
    EXPECT_FALSE(window.system_shadow_has());
    // 0.01 inch at 96 dpi is 0.96 pixels, which becomes 1.
    EXPECT_EQ(window.edge_gap_get(), 1);
    // The title plus three buttons shown and one more (19 each) plus two window gaps.
    const int32_t narrow = window.caption_width_min_get();
    // The width of the text depends on the font, so the test checks a lower bound of 4 x 19 + 2 =
    // 78 and, with a shorter title, that the width goes down.
    EXPECT_GT(narrow, 4 * 19 + 2);
    window.title_set_wide(String(u"A"));
    EXPECT_LT(window.caption_width_min_get(), narrow);
    // Control borders: floor(13.33 px x 0.35 x 0.41) = 1 for the 10-point control font.
    EXPECT_EQ(window.border_thickness_get(), 1);
    // The setting takes the place of the 0.35: 13.33 x 1 x 0.41 = 5.47, cut to 5. The window keeps
    // the computed thickness, so border_thickness_update() has to follow the change.
    m_settings.numbers[SETTING_BORDER_THICKNESS] = 1;
    window.border_thickness_update();
    EXPECT_EQ(window.border_thickness_get(), 5);
}

// A press on a scroll arrow of the menu bar goes to the menu bar, which scrolls and repeats while the
// button is held (the menu bar's own tests follow the repeat).
TEST_F(FrameTest, APressOnAMenuBarArrowGoesToTheMenuBar)
{
    FrameWindow window;
    window.menu_bar = true;
    ASSERT_TRUE(window.open_at(FRAMED));
    // x = 10 is inside the 30 pixels of the left arrow, and y = 30 is a row of the menu bar, which
    // covers 22 to 38.
    press(window, { 10, 30 }, false);
    EXPECT_EQ(std::count(window.log.begin(), window.log.end(), std::string("menu bar click")), 1);
    // Released again so that the button is not still held down when the window goes away.
    press(window, { 10, 30 }, true);
}

TEST_F(FrameTest, CaptionButtonsShowTheirTipsWhenTheSettingAsks)
{
    FrameWindow window;
    ASSERT_TRUE(window.open_at(FRAMED));
    // Starts in the client area, so that the next move enters the button from outside, the moment
    // at which a tip would be shown.
    hover(window, { 205, 155 });
    window.log.clear();
    hover(window, { 386, 12 });
    EXPECT_TRUE(window.log.empty());
    // The setting is changed while the window is open and already counts for the next move.
    m_settings.numbers[SETTING_BALLOON_HELP_CAPTIONS] = 1;
    hover(window, { 367, 12 });
    hover(window, { 386, 13 });
    hover(window, { 385, 13 }); // the same button: no second tip
    // The position is the upper left corner of the button on the screen: 100 + 359 and 100 + 378
    // across, 100 + 3 down.
    EXPECT_EQ(window.log, (std::vector<std::string> { "tip Maximize 459,103", "tip Exit 478,103" }));
}

TEST_F(FrameTest, OpenWindowsFollowTheFrameSettingUnlessTheirFrameIsFixed)
{
    FrameWindow follows, fixed;
    // Fixed before opening, so the window keeps its own frame through both changes of the setting.
    fixed.frame_kind_fix(1);
    ASSERT_TRUE(follows.open_at(FRAMED));
    ASSERT_TRUE(fixed.open_at(FRAMED));
    m_settings.numbers[SETTING_NC_APPEARANCE] = 1;
    // An open window does not change by the setting alone; it takes the new value when this is
    // called.
    follows.frame_setting_follow();
    fixed.frame_setting_follow();
    EXPECT_FALSE(follows.has_own_frame());
    // The outer rectangle stays as it was, and the client area grows to fill it once the own frame
    // is gone.
    EXPECT_EQ(os::window_client_screen_rect_get(follows.handle_get()), PLACE);
    EXPECT_TRUE(fixed.has_own_frame());
    m_settings.numbers[SETTING_NC_APPEARANCE] = 2;
    follows.frame_setting_follow();
    EXPECT_TRUE(follows.has_own_frame());
}

TEST_F(FrameTest, EachZoneShowsItsCursor)
{
    FrameWindow window;
    ASSERT_TRUE(window.open_at(FRAMED));
    // A result of 0 means that the window has set the cursor itself, 2 that the default is to do
    // it. Opposite corners share a diagonal cursor, so top right and bottom left expect the same
    // one.
    struct Row {
        const char* name;
        os::Point p;
        int32_t result;
        int cursor; // 0: not set
    } const rows[] = {
        { "client: the default sets it", { 200, 150 }, 2, 0 },
        { "caption", { 200, 10 }, 0, os::IDC_SIZEALL },
        { "close", { 386, 12 }, 0, os::IDC_HAND },
        { "maximise", { 367, 12 }, 0, os::IDC_HAND },
        { "top", { 200, 1 }, 0, os::IDC_SIZENS },
        { "top left", { 1, 1 }, 0, os::IDC_SIZENWSE },
        { "top right", { 398, 1 }, 0, os::IDC_SIZENESW },
        { "bottom left", { 1, 298 }, 0, os::IDC_SIZENESW },
        { "right", { 398, 150 }, 0, os::IDC_SIZEWE },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared before each row, or a cursor left from the row before could make the check
        // succeed.
        os::cursor_set({});
        EXPECT_EQ(window.cursor_update(window.screen(row.p)), row.result);
        if (row.cursor) {
            EXPECT_EQ(os::cursor_get(), os::cursor_load(row.cursor));
        }
    }
    // A window that cannot maximise shows "no" over its maximise button; a pinned caption the arrow.
    window.state_set(WINDOW_STATE_NO_MAXIMIZE, true);
    // A pinned window cannot be dragged by its caption, so the same point that gave the four-way
    // cursor above now gives the arrow.
    window.state_set(WINDOW_STATE_PINNED, true);
    EXPECT_EQ(window.cursor_update(window.screen({ 200, 10 })), 0);
    EXPECT_EQ(os::cursor_get(), os::cursor_load(os::IDC_ARROW));
}

} // namespace window_frame_test
