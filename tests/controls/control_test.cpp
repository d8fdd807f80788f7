// The control root: its life and live tag, values exchanged with an archive both ways, options saved
// under the name and key word, colour pairs by state, the colour factor, padding and font steps.

#include "framework/core/var_list.h"
#include "framework/drawing/interface_settings.h"
#include "tests/controls/controls_fixture.h"

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace control_test {

namespace {

    using namespace control_state;

    // Numbers of the settings that the host tests write directly. The fixture's TearDown puts them
    // back to 0 and 1.
    constexpr int32_t SETTING_SEPARATE_FOCUS = 58;
    constexpr int32_t SETTING_FOCUS_BRIGHTNESS = 121;

    TEST(ControlLife, FreshControlAndSerials)
    {
        Journal journal;
        TestControl first(journal, "first");
        TestControl second(journal, "second");
        EXPECT_EQ(first.type_get(), CONTROL_TYPE_PLAIN);
        EXPECT_EQ(first.window_get(), nullptr);
        EXPECT_FALSE(first.state_has(SHOWN | HIDDEN));
        EXPECT_TRUE(first.value_is_default()); // empty text against the null default
        // Serials are handed out in order of construction, so no other control may be created
        // between these two for the difference to be 1.
        EXPECT_EQ(second.serial_get(), first.serial_get() + 1);
        // The cast assigns the Control part alone and leaves the members of TestControl out of it.
        static_cast<Control&>(first) = second;
        EXPECT_EQ(first.serial_get(), second.serial_get() - 1); // assignment keeps its own serial
        TestControl copy(second);
        // Unlike assignment, copy construction makes a new control, which takes the next serial.
        EXPECT_EQ(copy.serial_get(), second.serial_get() + 1);
        EXPECT_EQ(first.width_maximum_get(), 2147483647);
        first.rect_set(Rect(1, 2, 30, 40));
        const Rect extent = first.extent_rect_get();
        EXPECT_EQ(extent.left, 1);
        EXPECT_EQ(extent.bottom, 40);
        // The extent is not merely widened: it shrinks with the new rectangle, its right edge
        // going from 30 to 7.
        first.rect_set(Rect(5, 6, 7, 8));
        EXPECT_EQ(first.extent_rect_get().right, 7);
    }

    TEST(ControlLife, DestroyedControlIsNotValid)
    {
        Journal journal;
        auto control = std::make_unique<TestControl>(journal, "x");
        Control* raw = control.get();
        // Read while the control is alive, because the pointer may not be dereferenced after the
        // reset.
        const int32_t serial = raw->serial_get();
        EXPECT_TRUE(Control::is_valid(raw));
        EXPECT_TRUE(Control::is_same(raw, serial));
        control.reset();
        EXPECT_FALSE(Control::is_valid(raw));
        // Takes the serial as well as the address. A later control that happened to get the same
        // memory would have another serial and would not pass for this one.
        EXPECT_FALSE(Control::is_same(raw, serial));
        EXPECT_FALSE(Control::is_valid(nullptr));
    }

    TEST(ControlLife, DestroyingAParentUnlinksItsSubcontrols)
    {
        Journal journal;
        // Declared outside the block so that it outlives the parent. The parent must unlink it
        // without deleting it, since it is a local.
        TestControl child(journal, "child");
        {
            TestControl parent(journal, "parent");
            parent.subcontrol_add(&child);
            EXPECT_EQ(child.parent_control_get(), &parent);
            EXPECT_TRUE(parent.descendant_is(&child));
            EXPECT_TRUE(child.ancestor_is(&parent));
        }
        EXPECT_EQ(child.parent_control_get(), nullptr);
    }

    TEST(ControlValues, ContentsExchangeBothWaysUnderTheName)
    {
        Journal journal;
        TestControl control(journal, "x");
        VarList archive;
        // Without a name nothing is exchanged.
        archive.storing_set(true);
        // A control without a key reports false and leaves the archive untouched.
        EXPECT_FALSE(control.contents_exchange(archive));
        EXPECT_EQ(archive.table().count(), 0);

        // Binding gives the key used in the archive and the default value to fall back on.
        control.setting_bind("Artist", Var(String("nobody")));
        control.text_set("Hana");
        EXPECT_TRUE(control.contents_exchange(archive));
        String stored;
        ASSERT_TRUE(archive.get_text("Artist", stored));
        EXPECT_EQ(stored, String("Hana"));

        // The direction is kept in the archive, not in the call: the same contents_exchange now
        // reads "Hana" back over "changed".
        archive.storing_set(false);
        control.text_set("changed");
        EXPECT_TRUE(control.contents_exchange(archive));
        EXPECT_EQ(control.text_get(), String("Hana"));

        // A missing key leaves the default value.
        TestControl other(journal, "y");
        other.setting_bind("Album", Var(String("unknown")));
        other.text_set("typed");
        // The archive holds "Artist" but no "Album", so loading replaces the typed text by the
        // bound default instead of keeping it.
        other.contents_exchange(archive);
        EXPECT_EQ(other.text_get(), String("unknown"));
        // Named for one exchange only.
        archive.storing_set(true);
        EXPECT_TRUE(other.contents_exchange_named(archive, "Title"));
        EXPECT_TRUE(other.name_get().is_empty());
        EXPECT_NE(archive.find("Title"), nullptr);
    }

    TEST(ControlValues, FontStepIsSavedUnderNamePlusKeyWordOnlyWhenAdjustable)
    {
        Journal journal;
        TestControl control(journal, "x");
        control.name_set("Songs");
        VarList archive;
        archive.storing_set(true);
        // The control has a name, yet nothing is written until FONT_STEP_ADJUSTABLE is set.
        control.options_exchange(archive);
        EXPECT_EQ(archive.table().count(), 0); // not adjustable: neither written
        control.state_set(FONT_STEP_ADJUSTABLE, true);
        control.font_step_set(2, false);
        EXPECT_TRUE(control.options_exchange(archive));
        // The key is the control's name followed by "_FS", so controls with different names keep
        // separate steps in one archive.
        const Var* stored = archive.find("Songs_FS");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->to_int(), 2);

        TestControl restored(journal, "y");
        // The same name leads to the same key, which is how a new control finds the step saved by
        // another one.
        restored.name_set("Songs");
        restored.state_set(FONT_STEP_ADJUSTABLE, true);
        archive.storing_set(false);
        EXPECT_TRUE(restored.options_exchange(archive));
        EXPECT_EQ(restored.font_step_get(), 2);
        // An out-of-range stored step is clamped.
        archive.set("Songs_FS", Var(int32_t(9)));
        restored.options_exchange(archive);
        EXPECT_EQ(restored.font_step_get(), 3);
    }

    // Gives each test an open window and resets the two settings that tests here change, so the
    // order of the tests does not matter.
    class ControlHostTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(window->open_visible());
        }
        void TearDown() override
        {
            window.reset();
            // Settings outlive the window and the test, so they are put back here. The flags are
            // the ones the tests use for their own writes, so the reset is no more visible than
            // those.
            setting_write(
                SETTING_SEPARATE_FOCUS, Var(int32_t(0)), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
            setting_write(SETTING_FOCUS_BRIGHTNESS, Var(int32_t(1)),
                SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
            FrameworkTest::TearDown();
        }
        Journal journal;
        std::unique_ptr<HostWindow> window;
    };

    TEST_F(ControlHostTest, WindowStateSavedAndRestoredAndMissingStatesGiveDefaults)
    {
        TestControl artist(journal, "artist");
        TestControl album(journal, "album");
        artist.setting_bind("Artist", Var(String("-")));
        album.setting_bind("Album", Var(String("none")));
        artist.window_set(window.get());
        album.window_set(window.get());
        artist.text_set("Oda");
        album.text_set("Blue");
        VarList archive;
        archive.storing_set(true);
        // Options and positions are skipped, so this exchange is limited to the texts of the two
        // controls.
        window->state_exchange(
            archive, STATE_POSITIONED | STATE_CONTENTS | STATE_SKIP_OPTIONS | STATE_SKIP_POSITION);
        artist.text_set("x");
        album.text_set("y");
        archive.storing_set(false);
        window->state_exchange(
            archive, STATE_POSITIONED | STATE_CONTENTS | STATE_SKIP_OPTIONS | STATE_SKIP_POSITION);
        EXPECT_EQ(artist.text_get(), String("Oda"));
        EXPECT_EQ(album.text_get(), String("Blue"));
        // A group's exchange leaves out controls of other groups and those with bit 61.
        artist.group_add(7);
        album.state_set(NO_GROUP_EXCHANGE, true);
        artist.text_set("x");
        album.text_set("y");
        // The artist is in group 7 and is loaded again. The album is in no such group and also has
        // the bit set, so it keeps "y".
        window->contents_exchange(archive, 7);
        EXPECT_EQ(artist.text_get(), String("Oda"));
        EXPECT_EQ(album.text_get(), String("y"));
        // The archive has no "States" section: every control takes its default contents.
        album.state_set(NO_GROUP_EXCHANGE, false);
        // STATE_POSITIONED is missing this time. The two calls above used the archive where it
        // stood, while this one has to find the section itself. Failing that, it does not leave
        // the texts alone: they become "-" and "none".
        window->state_exchange(archive, STATE_CONTENTS | STATE_SKIP_OPTIONS | STATE_SKIP_POSITION);
        EXPECT_EQ(artist.text_get(), String("-"));
        EXPECT_EQ(album.text_get(), String("none"));
    }

    TEST_F(ControlHostTest, WindowStateFileRoundTrip)
    {
        // The process id in the folder name keeps test runs at the same time from sharing a state
        // file.
        const std::string folder
            = (std::filesystem::temp_directory_path() / ("cv_state_" + std::to_string(::getpid()))).string();
        // The file lies two new folders deep, so saving has to create the missing folders as well.
        const String path = String((folder + "/nested/state.xml").c_str());
        TestControl artist(journal, "artist");
        artist.setting_bind("Artist", Var(String("-")));
        artist.state_set(FONT_STEP_ADJUSTABLE, true);
        artist.window_set(window.get());
        artist.text_set("Oda");
        artist.font_step_set(-1, false);
        // Here false saves and true loads, the opposite sense of storing_set on an archive.
        // Options are not skipped, so the font step travels with the text.
        window->state_file_exchange(path, false, STATE_CONTENTS);
        artist.text_set("x");
        artist.font_step_set(2, false);
        window->state_file_exchange(path, true, STATE_CONTENTS);
        EXPECT_EQ(artist.text_get(), String("Oda"));
        // A negative step survives the way through the file, and so replaces the 2 set in between.
        EXPECT_EQ(artist.font_step_get(), -1);
        // A missing file changes nothing; an empty path does nothing.
        artist.text_set("kept");
        // A missing file differs from a missing section: it leaves the contents as they are and
        // does not load the defaults.
        window->state_file_exchange(String((folder + "/missing.xml").c_str()), true, STATE_CONTENTS);
        window->state_file_exchange(String(), true, STATE_CONTENTS);
        EXPECT_EQ(artist.text_get(), String("kept"));
        std::filesystem::remove_all(folder);
    }

    TEST_F(ControlHostTest, HeaderPictureNeedsAReadableResource)
    {
        // Creating a picture does not install it: header_picture_get still gives null two lines
        // on.
        EXPECT_NE(window->header_picture_create(), nullptr);
        EXPECT_EQ(window->header_picture_load(0), nullptr);
        EXPECT_EQ(window->header_picture_get(), nullptr);
        EXPECT_EQ(window->header_picture_load(987654), nullptr);
    }

    TEST_F(ControlHostTest, ColourPairByState)
    {
        TestControl control(journal, "x");
        control.window_set(window.get());
        control.shown_set(true);
        // One combination of states with the colour ids expected for it, background and text.
        struct Case {
            const char* name;
            bool separate_focus;
            bool disabled;
            bool highlighted;
            bool focused;
            bool hot;
            int32_t background;
            int32_t text;
        };
        // The rows fix the order of precedence. Highlight wins over disabled, disabled over hot,
        // and focus over hot, but focus counts only with SeparateFocus on. Otherwise a focused
        // control gets the normal pair 54 and 55.
        const Case cases[] = {
            { "normal", false, false, false, false, false, 54, 55 },
            { "hot", false, false, false, false, true, 21, 22 },
            { "disabled", false, true, false, false, true, 8, 9 },
            { "highlight over disabled", false, true, true, false, false, 10, 11 },
            { "focus without SeparateFocus", false, false, false, true, false, 54, 55 },
            { "focus with SeparateFocus", true, false, false, true, false, 13, 14 },
            { "focus over hot", true, false, false, true, true, 13, 14 },
        };
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            setting_write(SETTING_SEPARATE_FOCUS, Var(int32_t(test.separate_focus)),
                SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
            // Every case starts enabled and without focus, so nothing carries over from the case
            // before.
            control.enabled_set(true);
            window->focus_clear(false);
            if (test.focused) {
                // Focus is given before the control is disabled further down, since this assertion
                // needs it to be able to take the focus.
                ASSERT_TRUE(window->focus_set(&control, false));
            }
            control.hot_set(test.hot);
            control.highlight_set(test.highlighted);
            // Comes last so that a case can combine disabled with a state that was set while the
            // control was enabled.
            control.enabled_set(!test.disabled);
            EXPECT_EQ(control.state_background_id_get(), test.background);
            EXPECT_EQ(control.state_text_id_get(), test.text);
            // Highlight and hot are cleared here, while the enabled state is restored at the top
            // of the next pass.
            control.highlight_set(false);
            control.hot_set(false);
        }
    }

    TEST_F(ControlHostTest, ColourFactorFollowsFocusBrightness)
    {
        TestControl control(journal, "x");
        control.window_set(window.get());
        control.shown_set(true);
        ASSERT_TRUE(window->focus_set(&control, false));
        struct Case {
            double brightness;
            bool separate_focus;
            double factor;
        };
        // The brightness is a rational factor, clamped to 0.2 .. 2.
        for (const Case& test : { Case { 2, false, 2.0 }, Case { 5, false, 2.0 }, Case { 0, false, 0.2 },
                 Case { 1.5, false, 1.5 }, Case { 2, true, 1.0 } }) {
            // Written as a double so that 1.5 keeps its fraction. The value 5 comes back as 2.0
            // and 0 as 0.2.
            setting_write(SETTING_FOCUS_BRIGHTNESS, Var(test.brightness),
                SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
            setting_write(SETTING_SEPARATE_FOCUS, Var(int32_t(test.separate_focus)),
                SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
            // In the last case SeparateFocus is on and brightness 2 still gives 1.0: the focus
            // then has its own colour pair and the factor is not applied.
            EXPECT_DOUBLE_EQ(control.color_factor_get(), test.factor) << test.brightness;
        }
        // The brightness is still 2 from the last case and SeparateFocus is turned off again, so
        // the factor of 1.0 can come from the lost focus alone.
        window->focus_clear(false);
        setting_write(
            SETTING_SEPARATE_FOCUS, Var(int32_t(0)), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        EXPECT_DOUBLE_EQ(control.color_factor_get(), 1.0); // outside the focus chain
    }

    TEST_F(ControlHostTest, PaddingResolution)
    {
        // A value that none of the other cases expects, so a control that wrongly took the
        // window's padding would show.
        window->control_padding_set(6);
        struct Case {
            const char* name;
            bool attached;
            // 64 bits wide, because control state bits go beyond bit 31.
            uint64_t bits;
            int32_t padding;
        };
        const Case cases[] = {
            { "window padding", true, 0, 6 },
            { "padding fixed", true, PADDING_FIXED, 0 },
            { "unclipped padding", true, UNCLIPPED, 1 },
            { "no window", false, 0, 0 },
        };
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            // A new control for each case, so state bits and padding do not carry over.
            TestControl control(journal, "x");
            control.state_set(test.bits, true);
            if (test.attached)
                control.window_set(window.get());
            // Resolves the padding from the state bits and the window. Without a window there is
            // none to inherit, so it is 0.
            EXPECT_EQ(control.padding_update(), test.padding);
            control.rect_set(Rect(10, 10, 60, 30));
            // The content rectangle is the bounds moved inwards by the padding. With 6, left is 10
            // + 6 = 16 and bottom is 30 - 6 = 24.
            EXPECT_EQ(control.content_rect_get().left, 10 + test.padding);
            EXPECT_EQ(control.content_rect_get().bottom, 30 - test.padding);
        }
    }

    TEST_F(ControlHostTest, FontStepsAndGroups)
    {
        TestControl leader(journal, "leader");
        TestControl member(journal, "member");
        TestControl child(journal, "child");
        leader.subcontrol_add(&child);
        leader.font_scale_set(1.05);
        FontSpec standard;
        // The standard font is read before any step is set, as the base for the size expected
        // below.
        leader.font_standard_get(standard);
        // Joining a group makes the member's step adjustable without the caller setting the bit.
        Control::group_make(&leader, { &member });
        EXPECT_TRUE(member.state_has(FONT_STEP_ADJUSTABLE));
        // Reaches three controls: the leader, the member, and the child, which is a subcontrol of
        // the leader and not in the group.
        member.font_step_set(3, false); // goes to the leader
        EXPECT_EQ(leader.font_step_get(), 3);
        EXPECT_EQ(member.font_step_get(), 3);
        EXPECT_EQ(child.font_step_get(), 3);
        FontSpec spec;
        leader.font_spec_get(spec);
        // The factor 1.785 is the scale 1.05 set above times 1.7 for step 3. The expected value
        // passes through the same clamp, so the test also holds if the standard size lies near a
        // limit.
        EXPECT_NEAR(spec.size, font_size_clamp(standard.size * 1.785), 1e-9);
        // Bit 53 keeps the subcontrols' own steps.
        leader.state_set(FONT_STEP_OWN, true);
        leader.font_step_set(-1, false);
        EXPECT_EQ(child.font_step_get(), 3);
        // The bit holds back the leader's subcontrols and not its group: the member follows to -1
        // while the child stays at 3.
        EXPECT_EQ(member.font_step_get(), -1);
    }

} // namespace

} // namespace control_test
