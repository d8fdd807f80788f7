// Where windows go and what they keep on the headless screen: the stored position text read back onto
// the monitors there are now, the default placement, setting, pinning, scaling and sizing the
// rectangle, and the options stored beside the position.

#include "framework/core/var.h"
#include "framework/core/var_list.h"
#include "framework/drawing/command_image.h"
#include "tests/window/placement_fixture.h"

namespace window_placement_test {

using namespace placement_test;

namespace {

    // ---- The position text ----

    TEST_F(Placement, PositionTextsRoundTripOntoTheMonitorsThereAre)
    {
        struct Case {
            const char* stored;
            const char* read_back; // null: refused, the window stays
            bool maximized;
        };
        const Case cases[] = {
            { "10,20,809,619", "10,20,809,619", false },
            { "  left 10,20,809,619 ", "left 10,20,809,619", true },
            { "max 0,0,799,599", "max 0,0,799,599", true },
            { "right 100,100,499,399", "right 100,100,499,399", true },
            { "horizontal 5,6,505,306", "horizontal 5,6,505,306", true },
            { "vertical 5,6,505,306", "vertical 5,6,505,306", true },
            { "2000,100,2399,399", "2000,100,2399,399", false }, // on the second monitor
            { "Max 1,2,300,400", "1,2,300,400", false }, // mode words are case-sensitive
            { "-50,-60,349,239", "0,0,399,299", false }, // pulled inside the work area
            { "0,0,3999,2999", "0,0,1919,1039", false }, // shrunk to it
            { "10,20,5,30", nullptr, false }, // right < left
            { "10,20,30", nullptr, false },
            { "max", nullptr, false },
            { "", nullptr, false },
        };
        open();
        for (const Case& c : cases) {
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
        // A text that does not read leaves the maximised window as it is.
        EXPECT_FALSE(window.position_text_apply(String("left 10,20,5,30")));
        EXPECT_TRUE(window.is_maximized());
        EXPECT_EQ(rect(), window.maximize_rect_current_get());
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
        const String section("\\HKCU\\Software\\Corvane\\ClosingTest");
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
        ASSERT_TRUE(
            os::virtual_screen_set({ monitor({ 0, 0, 1024, 808 }, true) }, 96)); // work area 1024 x 768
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
        const Case cases[] = {
            { 0, Rect { 100, 100, 199, 119 }, "100,120,499,419" }, // below, left-aligned
            { WindowBase::ANCHOR_CENTRED, Rect { 300, 100, 399, 119 }, "150,120,549,419" }, // centred below
            { WindowBase::ANCHOR_RIGHT_ALIGNED, Rect { 500, 100, 599, 119 }, "200,120,599,419" },
            { 0, Rect { 100, 900, 199, 919 }, "100,600,499,899" }, // no room below: above
            { WindowBase::ANCHOR_RIGHT_OF, Rect { 100, 100, 199, 119 }, "200,100,599,399" },
            { WindowBase::ANCHOR_RIGHT_OF, Rect { 1700, 100, 1799, 119 },
                "1300,100,1699,399" }, // no room right: left
        };
        window.placement_default_get().pixel_size = Size { 400, 300 };
        for (const Case& c : cases) {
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

    // A window with a shown owner is centred on the owner (kept inside the work area); without one, or
    // with the owner hidden, in the work area.
    TEST_F(Placement, CentredOnTheOwnerWhileTheOwnerIsShown)
    {
        open();
        window.rect_set(Rect { 100, 100, 899, 699 }, 0);
        PlacedWindow tool;
        tool.parent_set(&window);
        ASSERT_TRUE(tool.open(SIZABLE | OPEN_SHOW));
        messages_pump();
        tool.center(400, 300);
        EXPECT_EQ(os::window_rect_get(tool.handle_get()), (os::Rect { 300, 250, 700, 550 }));
        window.rect_set(Rect { 0, 0, 199, 99 }, 0); // centred on it, the tool would stand above the screen
        tool.center(400, 300);
        EXPECT_EQ(os::window_rect_get(tool.handle_get()), (os::Rect { 0, 0, 400, 300 }));
        window.show(false);
        tool.center(400, 300);
        EXPECT_EQ(os::window_rect_get(tool.handle_get()), (os::Rect { 760, 370, 1160, 670 }));
        tool.close(CLOSE_FORCED | CLOSE_NO_FADE);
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
        const Case cases[] = {
            { 2, { 100, 100, 150, 400 }, { 100, 100, 400, 400 } }, // right edge: the left one stays
            { 1, { 350, 100, 400, 400 }, { 100, 100, 400, 400 } }, // left edge: the right one stays
            { 4, { 350, 350, 400, 400 }, { 100, 200, 400, 400 } }, // top-left corner
            { 8, { 100, 100, 500, 450 }, { 100, 100, 500, 450 } }, // large enough: unchanged
        };
        open();
        window.minimum_size_set(300, 200);
        for (const Case& c : cases) {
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

} // namespace

} // namespace window_placement_test
