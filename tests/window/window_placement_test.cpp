// Where windows go and what they keep on the headless screen: the stored position text read back onto
// the monitors there are now, the default placement, the options stored beside the position, drops
// of files and text onto a window, the window icon and the icons in the notification area.

#include "framework/core/var.h"
#include "framework/core/var_list.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/drop_info.h"
#include "framework/os/utf16_bytes.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/notify_icon.h"
#include "framework/os/window/screen.h"
#include "framework/persistence/framework_folders.h"
#include "framework/window/framework_worker.h"
#include "framework/window/window_drop_target.h"
#include "framework/window/window_tray.h"
#include "tests/window/window_fixture.h"

#include <mutex>
#include <string>

namespace {

constexpr uint32_t SIZABLE = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MAXIMIZE_BOX | OPEN_MINIMIZE_BOX | OPEN_SIZABLE;

std::string narrow(String const& s) { return std::string(s.data(), size_t(s.length())); }
std::u16string units(String const& s) { return std::u16string(s.data_wide(), size_t(s.length_wide())); }

// Two monitors side by side; the second may be unplugged.
os::Monitor monitor(os::Rect area, bool primary)
{
    os::Monitor m;
    m.area = area;
    m.work_area = { area.left, area.top, area.right, area.bottom - 40 };
    m.primary = primary;
    return m;
}
os::Monitor const LEFT = monitor({ 0, 0, 1920, 1080 }, true);
os::Monitor const RIGHT = monitor({ 1920, 0, 3200, 1024 }, false);

class PlacedWindow : public WindowBase {
public:
    std::vector<std::string> log;
    bool accept_drag = true;
    bool take_wide_files = true;
    bool take_files = true;
    bool take_text = true;

    bool drag_over(DropInfo&) override { return accept_drag; }
    bool files_drop_wide(DropInfo&, std::vector<String> const& paths) override
    {
        std::string line = "wide files";
        for (String const& p : paths)
            line += " [" + std::to_string(p.length_wide()) + "]";
        wide_paths.clear();
        for (String const& p : paths)
            wide_paths.push_back(units(p));
        log.push_back(line);
        return take_wide_files;
    }
    bool files_drop(DropInfo& info, std::vector<String> const& paths) override
    {
        std::string line = "files";
        for (String const& p : paths)
            line += " " + narrow(p);
        log.push_back(line);
        if (take_files)
            info.effect_set(os::DROPEFFECT_COPY);
        return take_files;
    }
    bool text_drop(DropInfo& info, String const& text, String const& wide) override
    {
        log.push_back("text " + narrow(text) + " / " + std::to_string(wide.length_wide()));
        text_wide = units(wide);
        if (take_text)
            info.effect_set(os::DROPEFFECT_COPY);
        return take_text;
    }
    void window_menu_show(os::Point, bool) override { log.push_back("window menu"); }
    std::vector<std::u16string> wide_paths;
    std::u16string text_wide;
};

class Placement : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_TRUE(os::virtual_screen_set({ LEFT, RIGHT }, 96));
    }
    void TearDown() override
    {
        window.close(CLOSE_FORCED | CLOSE_NO_FADE);
        FrameworkTest::TearDown();
    }
    void open(uint32_t extra = 0)
    {
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW | extra));
        messages_pump();
    }
    os::Rect rect() { return os::window_rect_get(window.handle_get()); }

    PlacedWindow window;
};

// ---- The position text ----

TEST_F(Placement, PositionTextsRoundTripOntoTheMonitorsThereAre)
{
    struct Case {
        const char* stored;
        const char* read_back; // null: refused, the window stays
        bool maximized;
    };
    Case const cases[] = {
        { "10,20,809,619", "10,20,809,619", false },
        { "  left 10,20,809,619 ", "left 10,20,809,619", true },
        { "max 0,0,799,599", "max 0,0,799,599", true },
        { "right 100,100,499,399", "right 100,100,499,399", true },
        { "horizontal 5,6,505,306", "horizontal 5,6,505,306", true },
        { "vertical 5,6,505,306", "vertical 5,6,505,306", true },
        { "2000,100,2399,399", "2000,100,2399,399", false }, // on the second monitor
        { "Max 1,2,300,400", "1,2,300,400", false },         // mode words are case-sensitive
        { "-50,-60,349,239", "0,0,399,299", false },         // pulled inside the work area
        { "0,0,3999,2999", "0,0,1919,1039", false },         // shrunk to it
        { "10,20,5,30", nullptr, false },                    // right < left
        { "10,20,30", nullptr, false },
        { "max", nullptr, false },
        { "", nullptr, false },
    };
    open();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.stored);
        window.maximize_set(false, SHOW_FLAG_QUIET);
        ASSERT_TRUE(window.position_text_apply(String("300,300,699,599")));
        EXPECT_EQ(window.position_text_apply(String(c.stored)), c.read_back != nullptr);
        EXPECT_EQ(narrow(window.position_text_get()), c.read_back ? c.read_back : "300,300,699,599");
        EXPECT_EQ(window.is_maximized(), c.maximized);
    }
}

TEST_F(Placement, MaximisedTextKeepsItsNormalRectangleForUnmaximising)
{
    open();
    ASSERT_TRUE(window.position_text_apply(String("max 0,0,799,599")));
    EXPECT_TRUE(window.is_maximized());
    EXPECT_EQ(rect(), LEFT.work_area.right > 0 ? window.maximize_rect_current_get() : rect());
    ASSERT_TRUE(window.maximize_set(false, SHOW_FLAG_QUIET));
    EXPECT_EQ(rect(), (os::Rect { 0, 0, 800, 600 }));
}

TEST_F(Placement, APositionOnAMonitorThatIsGoneComesBackOntoTheOneThatIsThere)
{
    open();
    ASSERT_TRUE(window.position_text_apply(String("2000,100,2399,399")));
    VarList stored;
    stored.storing_set(true);
    ASSERT_TRUE(window.position_save(stored, String()));
    ASSERT_TRUE(os::virtual_screen_set({ LEFT }, 96));
    window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    open();
    stored.storing_set(false);
    ASSERT_TRUE(window.position_load(stored, String()));
    EXPECT_TRUE(window.position_restored_get());
    EXPECT_EQ(narrow(window.position_text_get()), "1520,100,1919,399");
}

TEST_F(Placement, SavedAndLoadedUnderItsNameThroughAnArchiveAndARegistryPath)
{
    open();
    ASSERT_TRUE(window.position_text_apply(String("left 10,20,809,619")));
    VarList archive;
    archive.storing_set(true);
    ASSERT_TRUE(window.position_exchange(archive, String()));
    ASSERT_TRUE(window.position_exchange(archive, String("Other")));
    String text;
    ASSERT_TRUE(archive.get_text(String("WindowPosition"), text));
    EXPECT_EQ(narrow(text), "left 10,20,809,619");
    ASSERT_TRUE(archive.get_text(String("Other"), text));
    EXPECT_EQ(narrow(text), "left 10,20,809,619");

    ASSERT_TRUE(window.position_save_path(String("\\HKCU\\Software\\Corvane\\PlacementTest"), String()));
    ASSERT_TRUE(window.position_text_apply(String("300,300,699,599")));
    ASSERT_TRUE(window.position_load_path(String("\\HKCU\\Software\\Corvane\\PlacementTest"), String()));
    EXPECT_EQ(narrow(window.position_text_get()), "left 10,20,809,619");
    // An unknown root key is neither read nor written.
    EXPECT_FALSE(window.position_save_path(String("\\HKNOWHERE\\Software"), String()));
    EXPECT_FALSE(window.position_load_path(String("\\HKNOWHERE\\Software"), String()));
}

TEST_F(Placement, ClosingSavesUnderTheSectionAndOpeningRestoresIt)
{
    String const section("\\HKCU\\Software\\Corvane\\ClosingTest");
    window.position_place_set(section, String("Main"));
    open();
    ASSERT_TRUE(window.position_text_apply(String("2000,100,2399,399")));
    window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    EXPECT_EQ(narrow(window.last_position_get()), "2000,100,2399,399");
    open();
    EXPECT_TRUE(window.position_restored_get());
    EXPECT_EQ(narrow(window.position_text_get()), "2000,100,2399,399");

    // A window that never had a handle writes nothing without a captured position.
    PlacedWindow never;
    VarList archive;
    archive.storing_set(true);
    EXPECT_FALSE(never.position_save(archive, String()));
    EXPECT_EQ(archive.find(String("WindowPosition")), nullptr);
}

// ---- The default placement ----

TEST_F(Placement, DefaultPlacementByFractionAndItsEmptyStoredValue)
{
    ASSERT_TRUE(os::virtual_screen_set({ monitor({ 0, 0, 1024, 808 }, true) }, 96)); // work area 1024 x 768
    open();
    // Half of the work area raised to 1280 x 1024, centred and fitted.
    EXPECT_EQ(narrow(window.position_text_get()), "192,128,831,639");
    EXPECT_TRUE(window.is_at_default_position());
    VarList archive;
    archive.storing_set(true);
    ASSERT_TRUE(window.position_save(archive, String()));
    String text("not written");
    ASSERT_TRUE(archive.get_text(String("WindowPosition"), text));
    EXPECT_EQ(narrow(text), "");
    ASSERT_TRUE(window.position_text_apply(String("10,10,409,309")));
    EXPECT_FALSE(window.is_at_default_position());
}

TEST_F(Placement, DefaultPlacementNextToAnAnchorAndByPositionText)
{
    struct Case {
        uint32_t flags;
        Rect anchor;
        const char* expected;
    };
    Case const cases[] = {
        { 0, Rect { 100, 100, 199, 119 }, "100,120,499,419" },                             // below, left-aligned
        { WindowBase::ANCHOR_CENTRED, Rect { 300, 100, 399, 119 }, "150,120,549,419" },   // centred below
        { WindowBase::ANCHOR_RIGHT_ALIGNED, Rect { 500, 100, 599, 119 }, "200,120,599,419" },
        { 0, Rect { 100, 900, 199, 919 }, "100,600,499,899" },                             // no room below: above
        { WindowBase::ANCHOR_RIGHT_OF, Rect { 100, 100, 199, 119 }, "200,100,599,399" },
        { WindowBase::ANCHOR_RIGHT_OF, Rect { 1700, 100, 1799, 119 }, "1300,100,1699,399" }, // no room right: left
    };
    window.placement_default_get().pixel_size = Size { 400, 300 };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expected);
        window.placement_anchor_set(c.anchor, c.flags);
        open();
        EXPECT_EQ(narrow(window.position_text_get()), c.expected);
        window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }
    window.placement_default_get().kind = WindowBase::PLACEMENT_TEXT;
    window.placement_default_get().position_text = String("max 10,10,409,309");
    open();
    EXPECT_EQ(narrow(window.position_text_get()), "max 10,10,409,309");
    window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    // A text that does not read becomes 104 x 24 em.
    window.placement_default_get().position_text = String("nowhere");
    open();
    EXPECT_EQ(window.placement_default_get().kind, WindowBase::PLACEMENT_EM);
}

TEST_F(Placement, FittingOnScreenAfterAMonitorWentAway)
{
    open();
    ASSERT_TRUE(window.position_text_apply(String("2000,100,2399,399")));
    ASSERT_TRUE(os::virtual_screen_set({ LEFT }, 96));
    window.fit_on_screen();
    EXPECT_EQ(narrow(window.position_text_get()), "1520,100,1919,399");
    // Maximised on the left half of the second monitor: on the first one's left half after.
    ASSERT_TRUE(os::virtual_screen_set({ LEFT, RIGHT }, 96));
    ASSERT_TRUE(window.position_text_apply(String("left 2000,100,2399,399")));
    EXPECT_EQ(rect(), (os::Rect { 1920, 0, 2560, 984 }));
    ASSERT_TRUE(os::virtual_screen_set({ LEFT }, 96));
    window.fit_on_screen();
    EXPECT_TRUE(window.is_maximized());
    EXPECT_EQ(rect(), (os::Rect { 0, 0, 960, 1040 }));
}

TEST_F(Placement, CentringAndMovingToAnotherMonitor)
{
    open();
    window.center(10, 5); // raised to 20 x 10
    EXPECT_EQ(rect(), (os::Rect { 950, 515, 970, 525 }));
    window.center(5000, 300); // the work area's width at most
    EXPECT_EQ(rect(), (os::Rect { 0, 370, 1920, 670 }));
    window.center(400, 300);
    EXPECT_EQ(window.monitor_index_get(), 0);
    window.monitor_move(1);
    EXPECT_EQ(window.monitor_index_get(), 1);
    EXPECT_EQ(rect(), (os::Rect { 1920, 370, 2320, 670 }));
}

TEST_F(Placement, RectanglesSetPinnedScaledAndKeptAtTheirMinimum)
{
    open();
    window.rect_set(Rect { 100, 100, 499, 399 }, 0);
    EXPECT_EQ(rect(), (os::Rect { 100, 100, 500, 400 }));
    EXPECT_TRUE(window.state_has(WINDOW_STATE_LAYOUT_PENDING));

    // Maximised by the framework: the rectangle becomes the normal one unless flag 1 is given.
    ASSERT_TRUE(window.maximize_set(true, SHOW_FLAG_QUIET));
    os::Rect const maximized = rect();
    window.rect_set(Rect { 10, 10, 209, 109 }, 0);
    EXPECT_EQ(rect(), maximized);
    EXPECT_EQ(window.normal_rect_get(), (os::Rect { 10, 10, 210, 110 }));
    ASSERT_TRUE(window.maximize_set(false, SHOW_FLAG_QUIET));
    EXPECT_EQ(rect(), (os::Rect { 10, 10, 210, 110 }));

    // Enlarged by 5 % of the size on every side, then shrunk, inside the work area.
    window.rect_set(Rect { 100, 100, 499, 299 }, 0);
    window.scale_by(0.05);
    EXPECT_EQ(rect(), (os::Rect { 80, 90, 520, 310 }));
    window.scale_by(-0.05);
    EXPECT_EQ(rect(), (os::Rect { 102, 101, 498, 299 }));

    // A smaller window grows to the minimum from its top-left corner; 0x80000000 keeps a dimension.
    window.minimum_size_set(600, INT32_MIN);
    EXPECT_EQ(rect(), (os::Rect { 102, 101, 702, 299 }));
    window.minimum_size_set(INT32_MIN, 5000); // at most the work area's height
    EXPECT_EQ(window.minimum_size_get(), (os::Size { 600, 1040 }));

    // Pinned: nothing moves it, the stored position does not apply.
    window.minimum_size_set(0, 0);
    window.pin(Rect { 50, 60, 349, 259 });
    EXPECT_EQ(rect(), (os::Rect { 50, 60, 350, 260 }));
    EXPECT_TRUE(window.state_has(WINDOW_STATE_PINNED));
    EXPECT_FALSE(window.position_text_apply(String("10,10,409,309")));
    window.center(400, 300);
    window.scale_by(0.05);
    EXPECT_FALSE(window.maximize_set(true, SHOW_FLAG_QUIET));
    EXPECT_EQ(rect(), (os::Rect { 50, 60, 350, 260 }));
}

TEST_F(Placement, SizingKeepsTheMinimumFromTheDraggedEdge)
{
    struct Case {
        int32_t edge;
        os::Rect dragged;
        os::Rect kept;
    };
    Case const cases[] = {
        { 2, { 100, 100, 150, 400 }, { 100, 100, 400, 400 } },  // right edge: the left one stays
        { 1, { 350, 100, 400, 400 }, { 100, 100, 400, 400 } },  // left edge: the right one stays
        { 4, { 350, 350, 400, 400 }, { 100, 200, 400, 400 } },  // top-left corner
        { 8, { 100, 100, 500, 450 }, { 100, 100, 500, 450 } },  // large enough: unchanged
    };
    open();
    window.minimum_size_set(300, 200);
    for (Case const& c : cases) {
        os::Rect rect = c.dragged;
        os::message_send(window.handle_get(), os::WM_SIZING, os::WParam(c.edge), os::LParam(&rect));
        EXPECT_EQ(rect, c.kept) << c.edge;
    }
    window.pin(Rect { 50, 60, 349, 259 });
    os::Rect rect { 0, 0, 900, 900 };
    os::message_send(window.handle_get(), os::WM_SIZING, 8, os::LParam(&rect));
    EXPECT_EQ(rect, (os::Rect { 50, 60, 350, 260 }));
}

TEST_F(Placement, RectSetDuringSizingReplacesTheDraggedRectangle)
{
    struct SizingWindow : PlacedWindow {
        bool sizing(int32_t, os::Rect&) override
        {
            rect_set(Rect { 10, 20, 509, 419 }, 0);
            return true;
        }
    } sized;
    ASSERT_TRUE(sized.open(SIZABLE | OPEN_SHOW));
    os::Rect rect { 0, 0, 100, 100 };
    EXPECT_EQ(os::message_send(sized.handle_get(), os::WM_SIZING, 8, os::LParam(&rect)), 1);
    EXPECT_EQ(rect, (os::Rect { 10, 20, 510, 420 }));
    sized.close(CLOSE_FORCED | CLOSE_NO_FADE);
}

// ---- Options ----

TEST_F(Placement, OptionsExchangeStoresWhatTheWindowOffers)
{
    open();
    CommandImage tray;
    VarList archive;
    archive.storing_set(true);
    window.options_exchange(archive);
    EXPECT_NE(archive.find(String("AboveAll")), nullptr);
    EXPECT_NE(archive.find(String("BalloonDisabled")), nullptr);
    EXPECT_EQ(archive.find(String("MinimizeToTray")), nullptr); // no tray image
    EXPECT_EQ(archive.find(String("EdgeGapDisabled")), nullptr);

    window.state2_set(WINDOW_STATE2_NO_ABOVE_ALL_OFFER | WINDOW_STATE2_NO_BALLOON_OFFER, true);
    window.tray_image_set(&tray);
    window.edge_gap_offered_set(true);
    window.edge_gap_disabled_set(true);
    window.minimize_to_tray_set(true);
    VarList second;
    second.storing_set(true);
    window.options_exchange(second);
    EXPECT_EQ(second.find(String("AboveAll")), nullptr);
    EXPECT_EQ(second.find(String("BalloonDisabled")), nullptr);
    ASSERT_NE(second.find(String("MinimizeToTray")), nullptr);
    ASSERT_NE(second.find(String("EdgeGapDisabled")), nullptr);

    // Loading reads "MinimizeToTray" always and applies above-all.
    window.state2_set(WINDOW_STATE2_NO_ABOVE_ALL_OFFER, false);
    window.tray_image_set(nullptr, nullptr);
    VarList loaded;
    loaded.set(String("AboveAll"), Var(true));
    loaded.set(String("MinimizeToTray"), Var(false));
    loaded.set(String("Transparency"), Var(int32_t(150)));
    window.options_exchange(loaded);
    EXPECT_TRUE(window.above_all_get());
    EXPECT_TRUE(uint32_t(os::window_long_get(window.handle_get(), os::GWL_EXSTYLE)) & os::WS_EX_TOPMOST);
    EXPECT_FALSE(window.minimize_to_tray_get());
    EXPECT_EQ(window.transparency_get(), 0);
}

// ---- Drops ----

class Drops : public Placement {
protected:
    void SetUp() override
    {
        Placement::SetUp();
        open();
        middle = { (rect().left + rect().right) / 2, (rect().top + rect().bottom) / 2 };
    }
    uint32_t drag(std::vector<os::ClipboardItem> const& items)
    {
        uint32_t effect = os::drop_simulate({ { 5, 5 }, middle }, items, os::MK_LBUTTON, os::DROPEFFECT_COPY | os::DROPEFFECT_MOVE);
        messages_pump();
        return effect;
    }
    os::Point middle;
};

TEST_F(Drops, FilesArriveAsUtf16PathsThenInThePathForm)
{
    std::vector<os::ClipboardItem> items { { os::CF_HDROP, os::file_list_to_drop_files({ u"/music/a b.flac", u"/music/\u65e5.mp3" }) } };
    EXPECT_EQ(drag(items), os::DROPEFFECT_COPY | os::DROPEFFECT_MOVE); // taken as the source offered it
    EXPECT_EQ(window.log, (std::vector<std::string> { "wide files [15] [12]" }));
    EXPECT_EQ(window.wide_paths, (std::vector<std::u16string> { u"/music/a b.flac", u"/music/\u65e5.mp3" }));

    window.log.clear();
    window.take_wide_files = false;
    EXPECT_EQ(drag(items), os::DROPEFFECT_COPY);
    EXPECT_EQ(window.log, (std::vector<std::string> { "wide files [15] [12]", "files /music/a b.flac |/music/\xe6\x97\xa5.mp3" }));
}

TEST_F(Drops, TextArrivesNarrowAndWideAndAShortFileListFallsThrough)
{
    window.take_wide_files = false;
    window.take_files = false;
    // Only UTF-16 text: the narrow text is made from it ('?' for what the code page lacks).
    EXPECT_EQ(drag({ { os::CF_UNICODETEXT, os::utf16_to_le_bytes(u"Gr\u00fc\u00dfe \u65e5") + std::string(2, '\0') } }), os::DROPEFFECT_COPY);
    EXPECT_EQ(window.log, (std::vector<std::string> { "text Gr\xfc\xdf" "e ? / 7" }));
    EXPECT_EQ(window.text_wide, u"Gr\u00fc\u00dfe \u65e5");

    window.log.clear();
    std::string block = os::file_list_to_drop_files({ u"/x" }).substr(0, 20);
    EXPECT_EQ(drag({ { os::CF_HDROP, block }, { os::CF_UNICODETEXT, os::utf16_to_le_bytes(u"hi") } }), os::DROPEFFECT_COPY);
    EXPECT_EQ(window.log, (std::vector<std::string> { "text hi / 2" }));
}

std::mutex g_sounds_lock;
std::vector<std::string> g_sounds;

bool sound_record(String const& name)
{
    std::lock_guard<std::mutex> hold(g_sounds_lock);
    g_sounds.emplace_back(name.data(), size_t(name.length()));
    return true;
}

TEST_F(Drops, ADropNobodyTakesIsRefused)
{
    window.take_wide_files = window.take_files = window.take_text = false;
    interface_sound_output_set({ sound_record, nullptr });
    EXPECT_EQ(drag({ { os::CF_UNICODETEXT, os::utf16_to_le_bytes(u"hi") } }), os::DROPEFFECT_NONE);
    framework_worker_stop_and_wait(); // the queued sound has played
    interface_sound_output_set({});
    {
        std::lock_guard<std::mutex> hold(g_sounds_lock);
        EXPECT_EQ(g_sounds, (std::vector<std::string> { "SystemHand" }));
    }
    // While the drag moves, a window that does not want it answers no drop.
    os::DropData data({ { os::CF_UNICODETEXT, os::utf16_to_le_bytes(u"x") } });
    for (bool accept : { true, false }) {
        window.accept_drag = accept;
        uint32_t effect = os::DROPEFFECT_COPY;
        window.drop_target_get().enter(data, 0, middle, effect);
        window.drop_target_get().over(0, middle, effect);
        EXPECT_EQ(effect, accept ? os::DROPEFFECT_COPY : os::DROPEFFECT_NONE);
        window.drop_target_get().leave();
    }
}

TEST_F(Drops, ADragStepWithoutEnteringIsUnexpected)
{
    uint32_t effect = os::DROPEFFECT_COPY;
    EXPECT_EQ(window.drop_target_get().over(0, middle, effect), DROP_E_UNEXPECTED);
    EXPECT_EQ(effect, os::DROPEFFECT_NONE);
    os::DropData data({ { os::CF_UNICODETEXT, os::utf16_to_le_bytes(u"x") } });
    effect = os::DROPEFFECT_COPY;
    EXPECT_EQ(window.drop_target_get().enter(data, os::MK_RBUTTON, middle, effect), os::DROP_S_OK);
    EXPECT_EQ(window.drop_target_get().button_get(), 1);
    EXPECT_EQ(window.drop_target_get().over(0, middle, effect), os::DROP_S_OK);
    window.drop_target_get().leave();
    EXPECT_EQ(window.drop_target_get().over(0, middle, effect), DROP_E_UNEXPECTED);
}

TEST_F(Drops, AWindowOpenedWithoutPositionRestoreTakesNoDrops)
{
    window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    open(OPEN_NO_POSITION_RESTORE);
    EXPECT_EQ(drag({ { os::CF_UNICODETEXT, os::utf16_to_le_bytes(u"hi") } }), os::DROPEFFECT_NONE);
    EXPECT_TRUE(window.log.empty());
}

// ---- Icons ----

DibBitmap opaque_bitmap(int32_t side, uint32_t rgb)
{
    DibBitmap b;
    EXPECT_TRUE(b.create(side, side, 24));
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            b.pixel_set(x, y, rgb);
    return b;
}

class Icons : public Placement {
protected:
    void SetUp() override
    {
        Placement::SetUp();
        red.bitmap_set(opaque_bitmap(48, 0x0000FF));
        green.bitmap_set(opaque_bitmap(48, 0x00FF00));
        blue.bitmap_set(opaque_bitmap(48, 0xFF0000));
    }
    std::vector<os::NotifyIconData> icons() { return os::notify_icons_get(); }

    CommandImage red, green, blue;
};

TEST_F(Icons, TheWindowIconIsSetAtBothSizes)
{
    // Set before the window exists: given to it as it is made.
    window.icon_set(&green);
    open();
    EXPECT_EQ(os::window_icon_get(window.handle_get(), true).pixels.at(0) & 0xFFFFFF, 0x00FF00u);
    window.icon_set(&red);
    EXPECT_EQ(window.icon_kind_get(), 3);
    os::IconImage small = os::window_icon_get(window.handle_get(), false);
    os::IconImage large = os::window_icon_get(window.handle_get(), true);
    EXPECT_EQ(small.width, 16);
    EXPECT_EQ(large.width, 32);
    ASSERT_FALSE(large.is_empty());
    EXPECT_EQ(large.pixels[0] >> 24, 0xFFu);
    CommandImage empty;
    window.icon_set(&empty);
    EXPECT_EQ(window.icon_kind_get(), 0);
}

TEST_F(Icons, MinimisingToTheTrayAndTheMouseOnTheIcon)
{
    open();
    window.tray_image_set(&red);
    window.minimize_to_tray_set(true);
    ASSERT_TRUE(window.minimize_set(true, SHOW_FLAG_QUIET));
    messages_pump();
    ASSERT_EQ(icons().size(), 1u);
    EXPECT_EQ(int32_t(icons()[0].id), -1);
    EXPECT_EQ(icons()[0].callback_message, tray_message_get());
    EXPECT_FALSE(icons()[0].icon.is_empty());
    EXPECT_FALSE(os::window_is_visible(window.handle_get()));

    // A new tray image shows at once.
    window.tray_image_set(&green);
    ASSERT_EQ(icons().size(), 1u);
    EXPECT_EQ(icons()[0].icon.pixels[0] & 0xFFFFFF, 0x00FF00u);

    // Right button with Ctrl held: nothing; without: the window menu.
    ASSERT_TRUE(os::input_key_send(os::VK_CONTROL, false));
    messages_pump();
    ASSERT_TRUE(os::notify_icon_mouse_simulate(window.handle_get(), uint32_t(-1), os::WM_RBUTTONUP));
    messages_pump();
    EXPECT_TRUE(window.log.empty());
    ASSERT_TRUE(os::input_key_send(os::VK_CONTROL, true));
    messages_pump();
    ASSERT_TRUE(os::notify_icon_mouse_simulate(window.handle_get(), uint32_t(-1), os::WM_RBUTTONUP));
    messages_pump();
    EXPECT_EQ(window.log, (std::vector<std::string> { "window menu" }));

    // The notification area restarts: the icon comes back.
    messages_pump();
    os::NotifyIconData gone;
    gone.window = window.handle_get();
    gone.id = uint32_t(-1);
    ASSERT_TRUE(os::notify_icon(os::NIM_DELETE, gone));
    os::message_send(window.handle_get(), os::message_register("TaskbarCreated"), 0, 0);
    EXPECT_EQ(icons().size(), 1u);

    // Left button up restores the window and removes the icon.
    ASSERT_TRUE(os::notify_icon_mouse_simulate(window.handle_get(), uint32_t(-1), os::WM_LBUTTONUP));
    messages_pump();
    EXPECT_FALSE(window.is_minimized());
    EXPECT_TRUE(os::window_is_visible(window.handle_get()));
    EXPECT_TRUE(icons().empty());
    EXPECT_EQ(window.tray_icon_id_get(), 0);
}

TEST_F(Icons, TipsAreCutAndIdsReplaced)
{
    open();
    String tip(std::u16string(200, u'x').c_str());
    ASSERT_TRUE(window.tray_icon_set(7, &red, tip));
    ASSERT_TRUE(window.tray_icon_set(7, &blue, String(u"short")));
    ASSERT_EQ(icons().size(), 1u);
    EXPECT_EQ(icons()[0].tip, u"short");
    ASSERT_TRUE(window.tray_icon_set(8, &red, tip));
    EXPECT_EQ(icons()[1].tip.size(), 127u);
    EXPECT_TRUE(window.tray_icon_delete(7));
    EXPECT_EQ(icons().size(), 1u);
}

TEST_F(Icons, AnAnimationStepsThroughItsFramesOnItsTimer)
{
    open();
    for (int32_t default_ms : { 250, 3000 }) {
        SCOPED_TRACE(default_ms);
        TrayImageList list;
        list.default_duration_ms = default_ms;
        list.frames = { { &red, -1, nullptr }, { &green, -1, &blue } };
        ASSERT_TRUE(window.tray_animation_start(5, &list, String(u"busy")));
        ASSERT_TRUE(window.tray_animation_start(5, &list, String(u"busy"))); // the same id: replaced
        EXPECT_EQ(window.tray_animations_get().size(), 1u);
        ASSERT_EQ(icons().size(), 1u);
        int32_t const interval = std::min(default_ms, TRAY_ANIMATION_INTERVAL_MAX);
        clock().advance(uint64_t(interval - 1));
        messages_pump();
        EXPECT_EQ(list.current, 0);
        clock().advance(1);
        messages_pump();
        // The timer runs at most every second; a frame of three seconds waits for its time.
        EXPECT_EQ(list.current, default_ms <= TRAY_ANIMATION_INTERVAL_MAX ? 1 : 0);
        if (list.current == 1) {
            EXPECT_EQ(icons()[0].icon.pixels[0] & 0xFFFFFF, 0x00FF00u);
            EXPECT_EQ(window.icon_get(), &blue);
        }
        window.tray_animation_stop(5);
        EXPECT_TRUE(icons().empty());
        EXPECT_TRUE(window.tray_animations_get().empty());
    }
}

TEST(PlacementTray, WithoutANotificationAreaMinimisingToTheTrayMinimisesNormally)
{
    os::StartOptions options;
    options.notification_area = false;
    ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless, options));
    framework_gui_init();
    {
        CommandImage image;
        image.bitmap_set(opaque_bitmap(16, 0x0000FF));
        PlacedWindow window;
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        window.tray_image_set(&image);
        window.minimize_to_tray_set(true);
        window.minimize_set(true, SHOW_FLAG_QUIET);
        messages_pump();
        EXPECT_TRUE(window.is_minimized());
        EXPECT_EQ(window.tray_icon_id_get(), 0);
        EXPECT_TRUE(os::notify_icons_get().empty());
        EXPECT_FALSE(os::taskbar_progress_available());
        window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }
    framework_gui_shutdown();
    os::window_system_stop();
}

} // namespace
