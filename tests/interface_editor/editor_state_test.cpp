// What the Interface Editor remembers and changes apart from its window: the snapshot taken when it
// opens (change detection and Undo All), the element changes with their one-step undo, clipboard texts,
// colour matching and the presets.

#include "framework/drawing/interface_colors.h"
#include "framework/interface_editor/editor_state.h"
#include "framework/persistence/ini_profile.h"
#include "framework/skins/skin_files.h"
#include "tests/interface_editor/editor_test_home.h"

#include <gtest/gtest.h>
#include <string>

namespace editor_state_test {

namespace {

    // Two separate number spaces share this enum. WINDOW_BACKGROUND, WINDOW_TEXT and
    // BUTTON_BACKGROUND index interface colours (colour_surface_get), while CAPTION_FONT_SIZE
    // numbers a setting (setting_write). The same number can mean both: 23 is the button
    // background here and a boolean setting in the preset tables below.
    enum : int32_t {
        WINDOW_BACKGROUND = 0,
        WINDOW_TEXT = 1,
        BUTTON_BACKGROUND = 23,
        CAPTION_FONT_SIZE = 9,
        SEPARATE_HOT = 24
    };

    // Copies by length instead of up to the first zero byte, so a zero inside the text stays
    // visible to a comparison.
    std::string text(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }
    // The element's whole surface in its text form, so one string comparison covers everything
    // surface_text writes. The pointer is used unchecked: the index has to be one that has a
    // surface.
    std::string colour_text(int32_t index)
    {
        return text(surface_text(*colour_surface_get(index)));
    }

    // The type is set after solid_set, so whatever type the solid colour leaves behind does not
    // stand.
    Surface gradient(Color a, Color b)
    {
        Surface surface;
        surface.solid_set(a);
        surface.ctype = 2;
        surface.color2 = b;
        return surface;
    }

    class EditorState : public EditorHome { };

    // There is a single undo step, and undo swaps it with the current surface: original, edited,
    // original, edited. With no step stored, undo returns false.
    TEST_F(EditorState, UndoAfterUndoRedoes)
    {
        SkinElementChanges changes;
        int32_t changed = 0;
        changes.on_changed = [&](int32_t) { ++changed; };
        EXPECT_FALSE(changes.undo()) << "nothing to undo yet";
        const std::string original = colour_text(WINDOW_BACKGROUND);
        ASSERT_TRUE(changes.apply(WINDOW_BACKGROUND, gradient(Color(10, 20, 30), Color(40, 50, 60))));
        const std::string edited = colour_text(WINDOW_BACKGROUND);
        ASSERT_NE(edited, original);
        ASSERT_TRUE(changes.undo());
        EXPECT_EQ(colour_text(WINDOW_BACKGROUND), original);
        ASSERT_TRUE(changes.undo());
        EXPECT_EQ(colour_text(WINDOW_BACKGROUND), edited) << "a second undo redoes";
        // The step still belongs to the same element after being undone; the next test that needs
        // "no step" expects -1 instead.
        EXPECT_EQ(changes.undo_index_get(), WINDOW_BACKGROUND);
        // One apply and two successful undos make 3; the refused undo at the start did not call
        // on_changed.
        EXPECT_EQ(changed, 3);
    }

    // A text element takes a gradient but cuts it to its first colour, here (200, 0, 0). Pasting
    // goes through the same reduction, so the type ends as 0 whatever the copied surface was.
    TEST_F(EditorState, PlainElementsKeepOnlyTheFirstColour)
    {
        SkinElementChanges changes;
        ASSERT_TRUE(changes.apply(WINDOW_TEXT, gradient(Color(200, 0, 0), Color(0, 0, 200))));
        EXPECT_TRUE(colour_surface_get(WINDOW_TEXT)->is_solid(Color(200, 0, 0)));
        ASSERT_TRUE(changes.paste(WINDOW_TEXT, SkinElementChanges::copy_text(BUTTON_BACKGROUND)));
        EXPECT_EQ(colour_surface_get(WINDOW_TEXT)->ctype, 0);
    }

    // An element's clipboard text is a heading line followed by its surface text. Paste takes that
    // form or a bare "#RRGGBB" colour, and a refused paste leaves the element as it was.
    TEST_F(EditorState, CopyAndPasteTexts)
    {
        SkinElementChanges changes;
        const String copied = SkinElementChanges::copy_text(WINDOW_BACKGROUND);
        EXPECT_EQ(text(copied), "Corvane Surface\r\n" + colour_text(WINDOW_BACKGROUND));
        EXPECT_TRUE(text(SkinElementChanges::copy_text(58)).empty()) << "a fixed entry is not an element";

        // Gives the button a gradient of this test's own, so that equal texts afterwards come from
        // the paste and not from similar defaults.
        ASSERT_TRUE(changes.apply(BUTTON_BACKGROUND, gradient(Color(1, 2, 3), Color(4, 5, 6))));
        ASSERT_TRUE(changes.paste(WINDOW_BACKGROUND, SkinElementChanges::copy_text(BUTTON_BACKGROUND)));
        EXPECT_EQ(colour_text(WINDOW_BACKGROUND), colour_text(BUTTON_BACKGROUND));

        ASSERT_TRUE(changes.paste(WINDOW_BACKGROUND, String("#FF0000")));
        EXPECT_TRUE(colour_surface_get(WINDOW_BACKGROUND)->is_solid(Color(255, 0, 0)));

        const std::string before = colour_text(WINDOW_BACKGROUND);
        // Empty text, text without a colour, and the right heading with nothing after it.
        for (const char* bad : { "", "no colour here", "Corvane Surface\r\n" }) {
            SCOPED_TRACE(bad);
            EXPECT_FALSE(changes.paste(WINDOW_BACKGROUND, String(bad)));
            EXPECT_EQ(colour_text(WINDOW_BACKGROUND), before);
        }
    }

    // A refused colour must not use up the undo step: after both refusals the undo index is still
    // -1.
    TEST_F(EditorState, ColourSetIgnoresNoColourAndTheSameColour)
    {
        SkinElementChanges changes;
        // 0x1000000 is one more than 0xFFFFFF, the largest 24-bit colour, so it stands for no
        // colour.
        EXPECT_FALSE(changes.colour_set(WINDOW_TEXT, 0x1000000));
        EXPECT_FALSE(changes.colour_set(WINDOW_TEXT, uint32_t(colour_rgb_get(WINDOW_TEXT))));
        EXPECT_EQ(changes.undo_index_get(), -1);
        EXPECT_TRUE(changes.colour_set(WINDOW_TEXT, 0x123456));
        EXPECT_EQ(colour_rgb_get(WINDOW_TEXT), 0x123456);
    }

    // The commands offered depend on the element's kind and its present colour, and reloading
    // comes last. Matching the default is missing for the button, which is at its default, and
    // comes first for the window text once that has been changed.
    TEST_F(EditorState, MatchingItemsAndTheirSources)
    {
        // Button background: a background with a window counterpart, at its default.
        EXPECT_EQ(colour_match_commands(BUTTON_BACKGROUND),
            (std::vector<int32_t> { EDITOR_COMMAND_MATCH_WINDOW_BACKGROUND, EDITOR_COMMAND_RELOAD_ELEMENT }));
        // Inactive caption text: a text colour with a disabled counterpart.
        const std::vector<int32_t> inactive = colour_match_commands(7);
        // Checked before size() - 2 is used as an index, which would wrap around on a shorter
        // list.
        ASSERT_GE(inactive.size(), 2u);
        EXPECT_EQ(inactive[inactive.size() - 2], EDITOR_COMMAND_MATCH_DISABLED_TEXT);
        EXPECT_EQ(inactive.back(), EDITOR_COMMAND_RELOAD_ELEMENT);
        SkinElementChanges changes;
        ASSERT_TRUE(changes.colour_set(WINDOW_TEXT, 0x00FF00));
        const std::vector<int32_t> text_items = colour_match_commands(WINDOW_TEXT);
        EXPECT_EQ(text_items.front(), EDITOR_COMMAND_MATCH_DEFAULT);
        EXPECT_EQ(text_items.back(), EDITOR_COMMAND_RELOAD_ELEMENT);
        EXPECT_TRUE(colour_match_commands(58).empty());

        ASSERT_TRUE(changes.match(WINDOW_TEXT, EDITOR_COMMAND_MATCH_DEFAULT));
        EXPECT_EQ(colour_rgb_get(WINDOW_TEXT), colour_default_get(WINDOW_TEXT));
        // A gradient shows that matching copies the whole surface and not just its first colour.
        ASSERT_TRUE(changes.apply(WINDOW_BACKGROUND, gradient(Color(9, 9, 9), Color(99, 99, 99))));
        ASSERT_TRUE(changes.match(BUTTON_BACKGROUND, EDITOR_COMMAND_MATCH_WINDOW_BACKGROUND));
        EXPECT_EQ(colour_text(BUTTON_BACKGROUND), colour_text(WINDOW_BACKGROUND));
    }

    // The snapshot reports settings and colours separately and together through changed().
    // Restoring has to bring back both, write the colours to the settings file and announce the
    // new skin.
    TEST_F(EditorState, SnapshotSeesChangesAndUndoAllRestoresThem)
    {
        EditorSnapshot snapshot;
        snapshot.take();
        EXPECT_FALSE(snapshot.changed(0)) << "nothing changed right after opening";
        const std::string background = colour_text(WINDOW_BACKGROUND);
        const Var size = setting_value_get(CAPTION_FONT_SIZE);

        setting_write(CAPTION_FONT_SIZE, Var(0.8), 0);
        EXPECT_TRUE(snapshot.settings_changed());
        EXPECT_TRUE(snapshot.changed(0));
        SkinElementChanges changes;
        ASSERT_TRUE(changes.paste(WINDOW_BACKGROUND, String("#0000FF")));
        EXPECT_TRUE(snapshot.colours_changed());

        // Drops what the edits broadcast, so the check at the end sees what restore sent.
        sent.clear();
        snapshot.restore();
        EXPECT_FALSE(snapshot.changed(0));
        EXPECT_TRUE(setting_value_get(CAPTION_FONT_SIZE) == size);
        EXPECT_EQ(colour_text(WINDOW_BACKGROUND), background);
        String saved;
        // Read from the file itself: matching colours in memory would not show that they were
        // saved.
        ASSERT_TRUE(ini_read_string_if_present(&saved, "Colors", "WindowBackground", settings_ini_path()));
        EXPECT_EQ(text(saved), background) << "the colours are saved";
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().code, SKIN_CHANGED_BROADCAST);
    }

    // changed() compares its argument with the stored position at the time of the call, not at
    // take(). With nothing stored, 0 counts as unchanged and 1 as changed; after 1 is stored the
    // answers swap, without a new snapshot.
    TEST_F(EditorState, SpellCheckerPositionCountsAsAChange)
    {
        EditorSnapshot snapshot;
        snapshot.take();
        EXPECT_EQ(spell_position_stored_get(), 0) << "0 when missing";
        EXPECT_TRUE(snapshot.changed(1));
        spell_position_stored_set(1);
        EXPECT_FALSE(snapshot.changed(1));
        EXPECT_TRUE(snapshot.changed(0));
    }

    // Reload takes the surface from the snapshot and is itself a change that can be undone. As
    // there is one step, undo leads back to the pasted green.
    TEST_F(EditorState, ReloadReturnsToTheSnapshot)
    {
        EditorSnapshot snapshot;
        snapshot.take();
        const std::string original = colour_text(WINDOW_BACKGROUND);
        SkinElementChanges changes;
        ASSERT_TRUE(changes.paste(WINDOW_BACKGROUND, String("#00FF00")));
        ASSERT_TRUE(changes.reload(WINDOW_BACKGROUND, snapshot));
        EXPECT_EQ(colour_text(WINDOW_BACKGROUND), original);
        ASSERT_TRUE(changes.undo());
        EXPECT_TRUE(colour_surface_get(WINDOW_BACKGROUND)->is_solid(Color(0, 255, 0)));
    }

    // Each preset command gives a list of setting number, kind and value. The sizes are asserted
    // first because the entries are then read by index, and a number without a preset, such as
    // 1001, gives an empty list.
    TEST(EditorPresets, Tables)
    {
        const std::vector<PresetValue> classic = editor_preset_get(1003);
        ASSERT_EQ(classic.size(), 7u);
        EXPECT_EQ(classic[0].setting, 23);
        EXPECT_EQ(classic[0].kind, PresetKind::Boolean);
        EXPECT_EQ(classic[0].value, 1);
        EXPECT_EQ(classic[2].setting, 65);
        EXPECT_EQ(classic[2].value, 31);
        const std::vector<PresetValue> vees = editor_preset_get(1919);
        ASSERT_EQ(vees.size(), 4u);
        EXPECT_EQ(vees[0].setting, 70);
        EXPECT_EQ(vees[0].value, 59);
        EXPECT_EQ(vees[3].value, 57);
        const std::vector<PresetValue> low = editor_preset_get(1926);
        ASSERT_EQ(low.size(), 6u);
        EXPECT_EQ(low[5].setting, 100);
        EXPECT_EQ(low[5].kind, PresetKind::Choice);
        EXPECT_EQ(low[5].value, 4);
        EXPECT_TRUE(editor_preset_get(1001).empty());
    }

} // namespace

} // namespace editor_state_test
