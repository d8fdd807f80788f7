// Descriptions turned into builder controls: what each element creates, its element and common
// properties, the error text, and the dependencies the window evaluates.

#include "framework/controls/check_box.h"
#include "framework/controls/divider.h"
#include "framework/controls/editbox/charset_combobox.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/core/memory_stream.h"
#include "framework/core/var.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/bars/drawer.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/builder/small_controls.h"
#include "framework/dialogs/pickers/color_control.h"
#include "framework/dialogs/pickers/drop_boxes.h"
#include "framework/dialogs/pickers/font_field.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/drawing/font_resource.h"
#include "tests/controls/controls_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace dialog_description_build_test {

namespace {

    // Fixture for tests that feed description text to a DialogBuilder and then inspect the
    // controls it made. parse() runs one description, at<T>() fetches a created control as its
    // expected class, and arranged_flags() reads the layout flags stored with it. The window is a
    // plain Window that takes part only where a test hands it to the builder, as the dependency
    // test does; the other tests look at the builder's controls without attaching them.
    class DescriptionBuildTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            // The base fixture comes up before the first window is created, and TearDown undoes
            // the two in the opposite order.
            FrameworkTest::SetUp();
            window = std::make_unique<Window>();
        }
        void TearDown() override
        {
            // The builder's controls go before the window that they may be attached to. Leaving
            // this to the members' destructors would reverse it: builder is declared before
            // window, so it would be destroyed after it.
            builder.clear();
            window.reset();
            FrameworkTest::TearDown();
        }

        // Returns the builder's own verdict and leaves the position and message in error_position
        // and error_text. It does not clear the builder, so a test that parses in a loop calls
        // builder.clear() first and can then expect the new control at index 0.
        bool parse(const char* description)
        {
            MemoryStream stream;
            stream.write(description, int32_t(std::strlen(description)));
            // Writing leaves the stream at its end, so it has to be rewound before the parser
            // reads from it.
            stream.seek(0);
            // Both results are reset on each call, so a message or position from an earlier
            // failing description can't be mistaken for one from this call.
            error_position = -1;
            error_text.clear();
            return builder.description_parse(nullptr, stream, &error_position, &error_text);
        }
        // The index counts controls in order of creation, including those inside groups and bars.
        // A control of another class comes back as null, so the ASSERT_NE checks against nullptr
        // also test which class an element produced.
        template <typename T> T* at(int32_t index) { return dynamic_cast<T*>(builder.control_at(index)); }
        // This index is into the arrange list, not the list of controls. The two agree only while
        // no container is used: controls held by a group, check box or bar are missing from the
        // arrange list, so later indexes shift.
        uint32_t arranged_flags(int32_t index) const
        {
            return builder.arrange_list_get().data()[index].flags;
        }

        DialogBuilder builder;
        std::unique_ptr<Window> window;
        int32_t error_position = -1;
        String error_text;
    };

} // namespace

TEST_F(DescriptionBuildTest, TextAndDividerMakeTwoControls)
{
    ASSERT_TRUE(parse("'Hello'; divider"));
    ASSERT_EQ(builder.control_count(), 2);
    StaticEditbox* text = at<StaticEditbox>(0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->text_get().data(), "Hello");
    EXPECT_NE(at<DividerControl>(1), nullptr);
    ASSERT_EQ(builder.arrange_count(), 2);
    // The value is two bits: 0x1000000 for fixed width and 0x400000, which an element has unless
    // it gives samerow. The divider below has just the second.
    EXPECT_EQ(arranged_flags(0), 0x1400000u); // a text is always fixed width
    EXPECT_EQ(arranged_flags(1), 0x400000u);
}

// Each case gives the offset where parsing stopped and the whole description with the marker
// inserted at that offset. Elements completed before the error stay in the builder, so a failed
// parse can still leave controls behind.
TEST_F(DescriptionBuildTest, FailureReportsTextAndPositionAndKeepsEarlierControls)
{
    struct Case {
        const char* description;
        int32_t position;
        const char* report;
        int32_t created;
    };
    const Case cases[] = {
        { "'Hello' { bold }", 8, "Expected a semi-colon.\r\n\r\n'Hello'  <!ERROR!> { bold }", 1 },
        { "foo { bold }", 3, "Invalid type: foo\r\n\r\nfoo <!ERROR!>  { bold }", 0 },
        { "divider; texture { format=2 }", 16,
            "Element not available: texture\r\n\r\ndivider; texture <!ERROR!>  { format=2 }", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        builder.clear();
        EXPECT_FALSE(parse(c.description));
        EXPECT_EQ(error_position, c.position);
        EXPECT_STREQ(error_text.data(), c.report);
        EXPECT_EQ(builder.control_count(), c.created);
    }
    // Either out-parameter may be left out.
    MemoryStream stream;
    // The length is given by hand and leaves out the terminating zero. The description has to
    // fail, since a failure is when the parser has a position and a message to report and must
    // cope with null pointers for both.
    stream.write("text;;", 6);
    stream.seek(0);
    EXPECT_FALSE(builder.description_parse(nullptr, stream, nullptr, nullptr));
}

TEST_F(DescriptionBuildTest, FancyTextAndBarDrawerElements)
{
    ASSERT_TRUE(parse(
        "text { fancy; text='Party'; center }; bar-start; folder-start { text='One' }; checkbox { text='A' };"
        "folder-start { text='Two' }; checkbox { text='B' }; bar-stop"));
    // Folders are not controls. The four are the fancy text, the bar and the two check boxes, so
    // check box B has index 3 and sits in the second folder, number 1.
    ASSERT_EQ(builder.control_count(), 4);
    FancyTextControl* fancy = at<FancyTextControl>(0);
    ASSERT_NE(fancy, nullptr);
    EXPECT_STREQ(fancy->text_get().data(), "Party");
    EXPECT_EQ(fancy->alignment_get(), FancyTextControl::ALIGN_CENTER);
    BarDrawerControl* bar = at<BarDrawerControl>(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->folder_count(), 2);
    EXPECT_EQ(bar->folder_of_control(builder.control_at(3)), 1);
    // A depth of zero shows that bar-stop closed the bar together with its last folder, which has
    // no stop element of its own.
    EXPECT_EQ(builder.container_depth(), 0);
}

// The colour text is read in the field's own format, which is hexadecimal when none is given. Text
// that can't be read as a colour gives black and does not fail the parse.
TEST_F(DescriptionBuildTest, ColorElementMakesAColorFieldInItsFormat)
{
    ASSERT_TRUE(parse("color; color { format=2; color='1,2,3' }; color { format=0; color='255'; samerow };"
                      "color { color='F80' }; color { color='not a colour' }"));
    ASSERT_EQ(builder.control_count(), 5);
    struct Case {
        int32_t format;
        uint32_t color;
        const char* value; // null: the value is the number
    };
    const Case cases[] = {
        { COLOR_VALUE_HEX, 0, "000000" },
        { COLOR_VALUE_DECIMAL, 0x030201, "1,2,3" },
        { COLOR_VALUE_NUMBER, 255, nullptr },
        { COLOR_VALUE_HEX, 0x0088FF, "FF8800" },
        { COLOR_VALUE_HEX, 0, "000000" },
    };
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ColorControl* field = at<ColorControl>(i);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->type_get(), CONTROL_TYPE_COLOR);
        EXPECT_EQ(field->value_format_get(), cases[i].format);
        EXPECT_EQ(field->color_get().value(), cases[i].color);
        // The first colour is not a change: nothing to undo.
        EXPECT_TRUE(field->undo_list_get().empty());
        Var value;
        field->value_get(value);
        if (cases[i].value)
            EXPECT_STREQ(value.to_string().data(), cases[i].value);
        else
            EXPECT_EQ(value.to_int(), int32_t(cases[i].color));
    }
    EXPECT_EQ(arranged_flags(2) & 0x400000u, 0u); // samerow
}

// Groups 1 to 7 are stored from bit 16 up, so group 2 shows as 0x20000. Both 0 and 8 fall outside
// the range and set the fixed width bit 0x1000000 instead of a group. The third edit also lacks
// 0x400000 because of samerow.
TEST_F(DescriptionBuildTest, WidthGroupOutsideOneToSevenGivesFixedWidth)
{
    ASSERT_TRUE(parse("edit { widthgroup=8 }; edit { widthgroup=0 }; edit { samerow; widthgroup=2 }"));
    EXPECT_EQ(arranged_flags(0), 0x1400000u);
    EXPECT_EQ(arranged_flags(1), 0x1400000u);
    EXPECT_EQ(arranged_flags(2), 0x20000u);
}

TEST_F(DescriptionBuildTest, ComboStorageAndEditability)
{
    // In the third combo the doubled comma stands for a literal comma and the space after a
    // separator is dropped, so the string yields two entries, "x,y" and "z".
    ASSERT_TRUE(parse("combo { storage='ID'; entries='A[1],B[2]'; text='2' };"
                      "combo { storage='text'; editable=0 };"
                      "combo { entries='x,,y, z'; sorted };"
                      "combo { storage='bogus'; sorted='yes'; label='Pick:' }"));
    ComboboxControl* by_id = at<ComboboxControl>(0);
    ASSERT_NE(by_id, nullptr);
    EXPECT_EQ(by_id->storage_get(), COMBO_STORE_ID);
    // ID storage alone makes the combo non-editable; the description gives no editable property
    // here.
    EXPECT_FALSE(by_id->editable_is());
    ASSERT_EQ(by_id->list_get().count_get(), 2);
    EXPECT_STREQ(by_id->list_get().entry_get(1)->text.data(), "B");
    EXPECT_EQ(by_id->list_get().entry_get(1)->id, 2);
    // With ID storage the text property is matched against the entry IDs: '2' selects B, and the
    // control then shows the entry's text, not the number.
    EXPECT_STREQ(by_id->text_get().data(), "B");

    ComboboxControl* text_only = at<ComboboxControl>(1);
    EXPECT_EQ(text_only->storage_get(), COMBO_STORE_TEXT);
    EXPECT_FALSE(text_only->editable_is());

    ComboboxControl* plain = at<ComboboxControl>(2);
    EXPECT_TRUE(plain->editable_is());
    EXPECT_FALSE(plain->list_get().options_get() & listbox_option::SORTED); // a bare sorted is false
    ASSERT_EQ(plain->list_get().count_get(), 2);
    EXPECT_STREQ(plain->list_get().entry_get(0)->text.data(), "x,y");
    EXPECT_STREQ(plain->list_get().entry_get(1)->text.data(), "z");

    ComboboxControl* other = at<ComboboxControl>(3);
    // An unknown storage name falls back to text storage without an error.
    EXPECT_EQ(other->storage_get(), COMBO_STORE_TEXT);
    EXPECT_TRUE(other->editable_is());
    EXPECT_TRUE(other->list_get().options_get() & listbox_option::SORTED);
}

TEST_F(DescriptionBuildTest, FontAndCharsetCombos)
{
    ASSERT_TRUE(parse("combo { fontspec='fixed truetype' }; combo { fontspec }; combo { charsetspec }"));
    FontField* fixed = at<FontField>(0);
    ASSERT_NE(fixed, nullptr);
    // The two words are combined into one filter value, while a bare fontspec leaves the filter at
    // 0.
    EXPECT_EQ(fixed->font_filter_get(), 9u);
    EXPECT_TRUE(fixed->editable_is());
    FontField* all = at<FontField>(1);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->font_filter_get(), 0u);
    // The field lists what the drawing layer enumerates.
    all->families_fill_if_needed();
    Deque<String> families;
    font_families_list(families, 0);
    EXPECT_EQ(all->list_get().count_get(), families.count());

    CharsetCombobox* charsets = at<CharsetCombobox>(2);
    ASSERT_NE(charsets, nullptr);
    EXPECT_EQ(charsets->storage_get(), COMBO_STORE_ID);
    EXPECT_FALSE(charsets->editable_is());
    Var value;
    charsets->value_get(value);
    // With no text given, the value is already 1, the ID of the first entry.
    EXPECT_EQ(value.to_int(), 1);
    ASSERT_GT(charsets->list_get().count_get(), 0);
    EXPECT_EQ(charsets->list_get().entry_get(0)->id, 1);
}

// The fb words are matched exactly, and words that don't match are skipped without an error. The
// captions are compared in order as well as by content.
TEST_F(DescriptionBuildTest, ListFeatureButtonsCaptionAndStorage)
{
    struct Case {
        const char* description;
        std::vector<std::string> buttons;
        int32_t storage;
    };
    const Case cases[] = {
        { "list { fb='add, delete' }", { "Add" }, 2 },
        { "list { fb='add,delete,move,rename'; storage='alias' }",
            { "Add", "Delete", "Move Up", "Move Down", "Rename" }, 3 },
        { "list { fb='Add'; storage='id' }", {}, 1 },
        { "list { storage='all' }", {}, 4 },
        { "list { storage='nonsense' }", {}, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        builder.clear();
        ASSERT_TRUE(parse(c.description));
        ListboxControl* list = at<ListboxControl>(0);
        ASSERT_NE(list, nullptr);
        std::vector<std::string> captions;
        for (int32_t i = 0; i < list->feature_buttons_get().count(); ++i)
            captions.emplace_back(list->feature_buttons_get().at(i)->button.text_get().data());
        EXPECT_EQ(captions, c.buttons);
        EXPECT_EQ(list->storage_mode_get(), c.storage);
    }
}

// Check box B would itself be a candidate for depending on A, but depend_cb='0' means no
// dependency. For the edits, 2 inverts the condition and a bare depend_cb is the plain form. The
// named form refers to a control by its name property, with a leading ~ for inversion that is not
// kept in the stored name.
TEST_F(DescriptionBuildTest, DependenciesFollowTheNearestPrecedingSource)
{
    ASSERT_TRUE(parse("checkbox { text='A'; name='a' };"
                      "checkbox { text='B'; depend_cb='0' };"
                      "edit { depend_cb=2 };"
                      "edit { depend_cb };"
                      "edit { depend='~a'; depend_ignore }"));
    CheckboxControl* a = at<CheckboxControl>(0);
    CheckboxControl* b = at<CheckboxControl>(1);
    EXPECT_EQ(b->dependency_kind_get(), DEPEND_NONE);
    EXPECT_EQ(at<Control>(2)->dependency_kind_get(), DEPEND_CHECKBOX);
    EXPECT_EQ(at<Control>(4)->dependency_kind_get(), DEPEND_NAMED);
    EXPECT_STREQ(at<Control>(4)->dependency_name_get().data(), "a");
    EXPECT_TRUE(at<Control>(4)->state_has(control_state::NOT_DEPENDENCY_SOURCE));

    // The enabled states are worked out by the window, so the controls must belong to it before
    // controls_enable_update() can have an effect on them.
    builder.controls_window_set(window.get());
    struct Case {
        bool b_checked;
        bool inverted_enabled;
        bool plain_enabled;
    };
    // A stays unticked through both rounds while B changes. If the edits followed A instead, their
    // states would not alternate and one round would fail.
    for (const Case& c : { Case { false, true, false }, Case { true, false, true } }) {
        SCOPED_TRACE(c.b_checked);
        b->checked_set(c.b_checked, CHECK_QUIET);
        window->controls_enable_update();
        // The nearest preceding check box is B, not A.
        EXPECT_EQ(at<Control>(2)->enabled_get(), c.inverted_enabled);
        EXPECT_EQ(at<Control>(3)->enabled_get(), c.plain_enabled);
    }
    a->checked_set(true, CHECK_QUIET);
    window->controls_enable_update();
    EXPECT_FALSE(at<Control>(4)->enabled_get()); // '~a': enabled while a is not ticked
    // Detaches the controls while the window still exists.
    builder.controls_window_set(nullptr);
}

TEST_F(DescriptionBuildTest, DependencyOnComboValue)
{
    ASSERT_TRUE(parse("combo { depend_combo=-3 }; edit { depend_combo=-3 }; edit { depend_combo=2 }"));
    EXPECT_EQ(at<Control>(1)->dependency_kind_get(), DEPEND_COMBOBOX);
    // The sign is split off from the number: -3 is stored as value 3 plus the inverted flag, while
    // 2 is stored as it is with the flag clear.
    EXPECT_EQ(at<Control>(1)->dependency_value_get(), 3);
    EXPECT_TRUE(at<Control>(1)->state_has(control_state::DEPENDENCY_INVERTED));
    EXPECT_EQ(at<Control>(2)->dependency_value_get(), 2);
    EXPECT_FALSE(at<Control>(2)->state_has(control_state::DEPENDENCY_INVERTED));
}

TEST_F(DescriptionBuildTest, GroupStartTakesCaptionButNoBalloonAndHoldsFollowingElements)
{
    ASSERT_TRUE(parse("group-start { text='Options'; tips='x' }; checkbox { text='One' }; cb-start;"
                      "edit { limit=5 }; cb-stop; group-stop; divider"));
    GroupboxControl* group = at<GroupboxControl>(0);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->text_get().data(), "Options");
    EXPECT_TRUE(group->tips_get().is_empty());
    // The group holds one item although two controls were described inside it: cb-start makes the
    // preceding check box a container, so the edit becomes a child of the check box and not of the
    // group.
    ASSERT_EQ(group->items_get().count(), 1);
    CheckboxControl* box = at<CheckboxControl>(1);
    EXPECT_EQ(group->items_get().data()[0].control, box);
    ASSERT_EQ(box->children_get().size(), 1u);
    EXPECT_EQ(box->children_get()[0].first, builder.control_at(2));
    // Only the group and the divider after it are in the window's own arrange list.
    ASSERT_EQ(builder.arrange_count(), 2);
    // The divider is control 3 but entry 1 of the arrange list, because the check box and the edit
    // are arranged by their containers.
    EXPECT_EQ(builder.arrange_list_get().data()[1].control, builder.control_at(3));
}

// Each folder-start ends the previous folder, so the check box and the edit go to folder 0 and the
// button to folder 1. The bar is control 0, which makes the divider control 4.
TEST_F(DescriptionBuildTest, BarFoldersHoldTheFollowingElements)
{
    ASSERT_TRUE(parse("bar-start; folder-start { text='Songs' }; checkbox { text='One' }; edit;"
                      "folder-start { text='Details' }; button { text='Two' }; bar-stop; divider"));
    DrawerControl* drawer = at<DrawerControl>(0);
    ASSERT_NE(drawer, nullptr);
    ASSERT_EQ(drawer->folder_count(), 2);
    EXPECT_STREQ(drawer->folder_get(0)->name.data(), "Songs");
    EXPECT_EQ(drawer->folder_of_control(builder.control_at(1)), 0);
    EXPECT_EQ(drawer->folder_of_control(builder.control_at(2)), 0);
    EXPECT_EQ(drawer->folder_of_control(builder.control_at(3)), 1);
    // The bar and the divider after it are in the window's own arrange list.
    ASSERT_EQ(builder.arrange_count(), 2);
    EXPECT_EQ(builder.arrange_list_get().data()[1].control, builder.control_at(4));
}

TEST_F(DescriptionBuildTest, BarStopLeavesAGroupOpenAndFoldersNeedABar)
{
    // A bar-stop with no bar open is accepted and must not close the group instead. The check box
    // after it shows this by still landing in the group.
    ASSERT_TRUE(parse("group-start { text='G' }; bar-stop; checkbox { text='In' }; group-stop"));
    GroupboxControl* group = at<GroupboxControl>(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->items_get().count(), 1);
    // Outside a bar, folder-start is an error, unlike the stray bar-stop above.
    EXPECT_FALSE(parse("folder-start { text='Lost' }"));
}

TEST_F(DescriptionBuildTest, IncdecSetsTheNumberModeTheRangeAndTheStep)
{
    ASSERT_TRUE(
        parse("edit { incdec=1 }; edit { incdec='2.6' }; edit { incdec='-5, 20' }; edit { incdec='0,2,.01' };"
              "edit { incdec='' }; edit"));
    struct Expected {
        int32_t spin_kind;
        double minimum, maximum, step;
        int32_t buttons;
    };
    const Expected expected[] = {
        { EDITBOX_SPIN_NUMBER, -1.7e308, 1.7e308, 1, 2 }, // one number: the number mode, rounded
        { EDITBOX_SPIN_DATE, -1.7e308, 1.7e308, 1, 2 },
        { EDITBOX_SPIN_NUMBER, -5, 20, 1, 2 }, // two: the range
        { EDITBOX_SPIN_NUMBER, 0, 2, 0.01, 2 }, // three: the range and the step
        { EDITBOX_SPIN_NONE, -1.7e308, 1.7e308, 1, 0 }, // no numbers: nothing
        { EDITBOX_SPIN_NONE, -1.7e308, 1.7e308, 1, 0 },
    };
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EditboxControl* edit = at<EditboxControl>(i);
        EXPECT_EQ(edit->spin_kind, expected[i].spin_kind);
        EXPECT_DOUBLE_EQ(edit->minimum, expected[i].minimum);
        EXPECT_DOUBLE_EQ(edit->maximum, expected[i].maximum);
        EXPECT_DOUBLE_EQ(edit->step, expected[i].step);
        EXPECT_EQ(edit->feature_button_count(), expected[i].buttons);
    }
}

// One description covers many properties at once. No container is used, so control indexes and
// arrange indexes are the same throughout.
TEST_F(DescriptionBuildTest, ElementAndCommonProperties)
{
    ASSERT_TRUE(
        parse("text { text='Caption height: '; widthgroup=1; right; help='~*~' };"
              "scroll { samerow; min=-5; max=20; bsize=99; value=7; leaptoclick=1; tips='The height.'; "
              "title='T'; name='height'; focus };"
              "checkbox { text='C'; checked='0'; advance; bold; underline; large };"
              "button { text='Go'; brab; center; default; icon=-3 };"
              "text { text='a'; text='b'; tips='only'; huge; small };"
              "edit { multiline=3; password; limit=4; label='Name:'; text='ab' }"));
    StaticEditbox* label = at<StaticEditbox>(0);
    // The ~*~ in help is replaced by the element's own text, with the trailing colon and space
    // removed.
    EXPECT_STREQ(label->help_topic_get().data(), "Caption height");
    // Fixed width and 0x400000 as for other texts, plus 0x10000 for width group 1.
    EXPECT_EQ(arranged_flags(0), 0x1410000u);

    ScrollbarControl* bar = at<ScrollbarControl>(1);
    EXPECT_EQ(arranged_flags(1), 0u);
    EXPECT_EQ(bar->minimum_get(), -5);
    EXPECT_EQ(bar->maximum_get(), 20);
    // The range -5 to 20 holds 20 + 5 + 1 = 26 values, so the requested 99 is cut to 26.
    EXPECT_EQ(bar->button_size_get(), 26); // clamped to the number of values
    EXPECT_TRUE(bar->bar_flags_get() & SCROLLBAR_TRACK_JUMPS);
    EXPECT_FALSE(bar->state_has(control_state::NOT_TAB_STOP));
    EXPECT_STREQ(bar->tips_get().data(), "The height.");
    EXPECT_STREQ(bar->balloon_title_get().data(), "T");
    EXPECT_STREQ(bar->name_get().data(), "height");
    EXPECT_EQ(builder.focus_control_get(), bar);

    CheckboxControl* box = at<CheckboxControl>(2);
    EXPECT_TRUE(box->checked_get()); // presence alone ticks it
    EXPECT_TRUE(box->check_flags_get() & check_flags::FOCUS_NEXT_ON_CHECK);

    EXPECT_EQ(arranged_flags(3), 0x81500080u);
    EXPECT_TRUE(at<ButtonControl>(3)->is_default_button());

    StaticEditbox* twice = at<StaticEditbox>(4);
    // When a property is given twice, the last one counts.
    EXPECT_STREQ(twice->text_get().data(), "b");
    EXPECT_STREQ(twice->tips_get().data(), "only");
    EXPECT_DOUBLE_EQ(twice->font_scale_get(), 0.85); // small comes first, whatever else is given
    EXPECT_DOUBLE_EQ(box->font_scale_get(), 1.4);

    EditboxControl* edit = at<EditboxControl>(5);
    EXPECT_TRUE(edit->multi_line_is());
    EXPECT_EQ(edit->rows, 3);
    EXPECT_FALSE(edit->state_has(control_state::VERTICAL));
    EXPECT_STREQ(edit->text_get().data(), "ab");
    EXPECT_STREQ(edit->label.data(), "Name:");
}

// The second list has no properties and shows the default, so the flag on the first can be put
// down to dclick.
TEST_F(DescriptionBuildTest, ListDoubleClickEndsTheDialogOnlyWithDclick)
{
    ASSERT_TRUE(parse("list { dclick; caption='Items'; entries='a,b'; selection='b' }; list"));
    ListboxControl* ending = at<ListboxControl>(0);
    EXPECT_TRUE(ending->double_click_chooses_get());
    EXPECT_STREQ(ending->heading_get().text_get().data(), "Items");
    EXPECT_STREQ(ending->text_get().data(), "b");
    EXPECT_FALSE(at<ListboxControl>(1)->double_click_chooses_get());
}

// Building starts at the stream's current position, yet the reported position and the error text
// refer to the whole stream from its beginning.
TEST_F(DescriptionBuildTest, DialogWindowBuildsFromACopyOfTheStream)
{
    DialogWindow dialog;
    MemoryStream stream;
    const char text[] = "ignored; 'Name:'; edit; foo";
    stream.write(text, int32_t(sizeof text - 1));
    // Offset 9 is just past "ignored; ", so that word is not parsed. Had it been, it would count
    // as an element and the two controls expected below would not match.
    stream.seek(9);
    int32_t position = -1;
    String report;
    EXPECT_FALSE(dialog.description_build(stream, &position, &report));
    EXPECT_EQ(stream.position(), 9); // the caller's stream stays where it was
    // The full text is 27 characters long and the bad name is at its end. Counted from the
    // starting offset the position would have been 18.
    EXPECT_EQ(position, 27);
    EXPECT_STREQ(report.data(), "Invalid type: foo\r\n\r\nignored; 'Name:'; edit; foo <!ERROR!> ");
    ASSERT_EQ(dialog.builder_get().control_count(), 2);
    EXPECT_NE(dynamic_cast<StaticEditbox*>(dialog.builder_get().control_at(0)), nullptr);
    EXPECT_NE(dynamic_cast<EditboxControl*>(dialog.builder_get().control_at(1)), nullptr);
}

// The number after filespec picks a ready-made filter. A bare filespec and a number without a
// filter, such as 9, both leave the filter pointer null, so code reading it must check for null
// first.
TEST_F(DescriptionBuildTest, PathSpecsMakeFolderAndFileFieldsWithTheNumberedFilters)
{
    ASSERT_TRUE(
        parse("edit { dirspec; text='/tmp' }; edit { filespec }; edit { filespec=1 }; edit { filespec=2 };"
              "edit { filespec=3 }; edit { filespec=4 }; edit { filespec=9 }"));
    ASSERT_EQ(builder.control_count(), 7);
    FolderField* folder = at<FolderField>(0);
    ASSERT_NE(folder, nullptr);
    EXPECT_STREQ(folder->path_get().data(), "/tmp");
    EXPECT_EQ(folder->editbox_kind_get(), 8);
    struct Case {
        int32_t index;
        const char* filter; // null: the field's own default
        const char* extension;
        int32_t dialog_flags;
    };
    const Case cases[] = {
        { 1, nullptr, "", 64 },
        { 2, "Text Files (*.txt)|*.txt", "", 64 },
        { 3, "Text Log Files (*.log;*.txt)|*.log;*.txt", "", 64 },
        { 4, "Image Files (*.jpg;*.gif;*.png)|*.jpg;*.gif;*.png", "", 64 },
        { 5, "HTML Files (*.htm;*.html)|*.htm;*.html", "htm", 72 },
        { 6, nullptr, "", 64 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        FileField* field = at<FileField>(c.index);
        ASSERT_NE(field, nullptr);
        if (c.filter) {
            ASSERT_NE(field->filter, nullptr);
            EXPECT_STREQ(field->filter->data(), c.filter);
        } else {
            EXPECT_EQ(field->filter, nullptr);
        }
        EXPECT_STREQ(field->extension.data(), c.extension);
        EXPECT_EQ(field->dialog_flags, c.dialog_flags);
        EXPECT_EQ(field->editbox_kind_get(), 2);
    }
}

// Adding multiline turns the file field into a list of files with its own class, and the number
// given becomes its row count. The button must be visible as well as present, hence the check of
// the hidden state.
TEST_F(DescriptionBuildTest, MultilineFileSpecMakesAFileListWithItsBrowseButton)
{
    ASSERT_TRUE(parse("edit { filespec=3; multiline=4 }"));
    ASSERT_EQ(builder.control_count(), 1);
    FileListDropBox* list = at<FileListDropBox>(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rows, 4);
    ASSERT_EQ(list->feature_button_count(), 1);
    EXPECT_FALSE(list->feature_button_get(0)->state_has(control_state::HIDDEN));
    EXPECT_STREQ(list->feature_button_get(0)->text_get().data(), "Browse");
}

} // namespace dialog_description_build_test
