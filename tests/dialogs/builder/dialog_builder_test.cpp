// The dialog builder: what enters the arrange list and what stays in containers, the large buttons, the
// standard button row, the bounds of the index operations, the integer and text values of controls.

#include "framework/controls/check_box.h"
#include "framework/controls/divider.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/panel.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/pickers/drop_boxes.h"
#include "framework/dialogs/pickers/font_field.h"
#include "framework/dialogs/pickers/path_field.h"
#include "tests/window/window_fixture.h"

#include <string>
#include <vector>

namespace dialog_builder_test {

namespace {

    // A builder that records the controls its hook hears of.
    class WatchedBuilder : public DialogBuilder {
    public:
        // Keeps the calls in the order the builder makes them. The pointers are plain copies, so
        // they must not be followed once clear() has deleted the controls.
        void control_added(Control* control, uint32_t flags) override { added.push_back({ control, flags }); }
        std::vector<ControlPosition> added;
    };

    // The arranged entries, terminator excluded; the terminator is checked on the way.
    std::vector<ControlPosition> arranged(const DialogBuilder& builder)
    {
        // The list's count takes in a closing entry whose control is null. A builder with nothing
        // arranged therefore has count 1, and the copy below stops one short and comes out empty.
        const ControlPositionList& list = builder.arrange_list_get();
        EXPECT_GE(list.count(), 1);
        EXPECT_EQ(list.data()[list.count() - 1].control, nullptr);
        return std::vector<ControlPosition>(list.data(), list.data() + list.count() - 1);
    }

    class DialogBuilderTest : public WindowLayerTest { };

    // Compares the builder's two records: the list of created controls, which takes both fields,
    // and the arrange list, which takes only the one added without BUILDER_NOT_ARRANGED.
    TEST_F(DialogBuilderTest, HiddenFlagRecordsWithoutArranging)
    {
        WatchedBuilder builder;
        Control* edit = builder.editbox_add(BUILDER_NOT_ARRANGED | ROW_NEW);
        EXPECT_EQ(builder.control_count(), 1);
        EXPECT_EQ(builder.control_at(0), edit);
        EXPECT_TRUE(arranged(builder).empty());
        // The hook follows the arrange list and not the creation, so a control kept out of the
        // layout is not announced either.
        EXPECT_TRUE(builder.added.empty());

        Control* shown = builder.editbox_add(ROW_NEW);
        const std::vector<ControlPosition> list = arranged(builder);
        // Stops the test here on a wrong size, since the lines below index the vector.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].control, shown);
        EXPECT_EQ(list[0].flags, ROW_NEW);
        ASSERT_EQ(builder.added.size(), 1u);
        EXPECT_EQ(builder.added[0].control, shown);

        builder.clear();
        EXPECT_EQ(builder.control_count(), 0);
        // Clearing must leave the closing entry in place; arranged() checks for it as well as for
        // the missing controls.
        EXPECT_TRUE(arranged(builder).empty());
    }

    // While a container is open, new controls go to it in place of the arrange list;
    // container_end() sends the following ones back to the list.
    TEST_F(DialogBuilderTest, ControlsOfAnOpenContainerStayInIt)
    {
        WatchedBuilder builder;
        GroupboxControl* group = builder.group_begin(ROW_NEW, String("Options"));
        EXPECT_EQ(group->text_get(), String("Options"));
        EXPECT_FALSE(group->state_has(control_state::VERTICAL));
        CheckboxControl* inner = builder.checkbox_add(ROW_NEW, String("Inner"));
        // A control the group box refuses is still recorded (and deleted by clear).
        Control* skipped = builder.text_add(ROW_SKIP, String("skipped"));
        builder.container_end();
        Control* after = builder.button_add(ROW_NEW, String("After"));

        // The four are the group box, the inner check box, the refused text and the button after
        // the group, so the refused text has index 2.
        EXPECT_EQ(builder.control_count(), 4);
        EXPECT_EQ(builder.control_index(skipped), 2);
        const std::vector<ControlPosition> list = arranged(builder);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].control, group);
        EXPECT_EQ(list[1].control, after);
        // The hook hears of the group box and the later button only; what went into the container,
        // or was refused by it, is not announced.
        ASSERT_EQ(builder.added.size(), 2u);
        EXPECT_EQ(builder.added[0].control, group);
        EXPECT_EQ(builder.added[1].control, after);
        // One item and not two: the text added with ROW_SKIP never entered the group box.
        ASSERT_EQ(group->items_get().count(), 1);
        EXPECT_EQ(group->items_get().data()[0].control, inner);
        EXPECT_EQ(group->items_get().data()[0].flags, ROW_NEW);

        // A check box with dependent controls.
        CheckboxControl* box = builder.checkbox_group_begin(ROW_NEW, String("Limit"));
        Control* limit = builder.editbox_add(ROW_INDENT);
        builder.container_end();
        // A check box holds its dependants as pairs of control and flags, unlike the group box
        // with its list of positions.
        ASSERT_EQ(box->children_get().size(), 1u);
        EXPECT_EQ(box->children_get()[0].first, limit);
        EXPECT_EQ(box->children_get()[0].second, ROW_INDENT);
        // The third entry is the check box itself; its dependent field stays out of the list.
        EXPECT_EQ(arranged(builder).size(), 3u);
    }

    // The call looks at the control created last and opens a container only if that is a check
    // box. A radio button does not count as one, and a refused call leaves the depth at 0.
    TEST_F(DialogBuilderTest, CheckboxContainerOpensOnlyAfterACheckbox)
    {
        DialogBuilder builder;
        EXPECT_EQ(builder.checkbox_container_begin(), nullptr);
        builder.radio_add(0, String("Radio"));
        EXPECT_EQ(builder.checkbox_container_begin(), nullptr);
        builder.editbox_add(0);
        EXPECT_EQ(builder.checkbox_container_begin(), nullptr);
        EXPECT_EQ(builder.container_depth(), 0);

        CheckboxControl* box = builder.checkbox_add(ROW_NEW, String("Box"));
        EXPECT_EQ(builder.checkbox_container_begin(), box);
        EXPECT_EQ(builder.container_depth(), 1);
        builder.container_end();
        // Closing with nothing open does nothing.
        builder.container_end();
        builder.container_end();
        EXPECT_EQ(builder.container_depth(), 0);
        EXPECT_EQ(builder.container_innermost(), nullptr);

        // A record of a kind the builder does not know only records the control.
        PanelControl panel;
        // The panel is a local declared after the builder and so is destroyed before it; the
        // record pointing to it is closed again below, while the panel still exists.
        builder.container_push(99, &panel);
        Control* loose = builder.editbox_add(ROW_NEW);
        builder.container_end();
        EXPECT_EQ(builder.control_last(), loose);
        // The three are the radio button, the edit field and the check box from above. The loose
        // field is missing because a container was open when it was added.
        EXPECT_EQ(arranged(builder).size(), 3u);
        EXPECT_TRUE(panel.subcontrols_get().empty());
    }

    // Adding the button divider switches the builder to large buttons from then on; buttons that
    // already exist keep their scale.
    TEST_F(DialogBuilderTest, ButtonsAfterTheButtonDividerAreLarge)
    {
        DialogBuilder builder;
        ButtonControl* before = builder.button_add(0, String("`Before"));
        EXPECT_EQ(before->font_scale_get(), 1.0);
        // The balloon title is the caption without its backquote, while the button's own text
        // keeps it.
        EXPECT_EQ(before->balloon_title_get(), String("Before"));
        EXPECT_EQ(before->text_get(), String("`Before"));
        builder.button_divider_add(ROW_NEW);
        ButtonControl* after = builder.button_add(0, String("After"));
        // With NO_DIVIDER the row brings no divider of its own, so the large size of its buttons
        // comes from the divider added above.
        ButtonControl* ok = builder.buttons_standard_add(standard_buttons::NO_DIVIDER);
        EXPECT_EQ(before->font_scale_get(), 1.0);
        EXPECT_EQ(after->font_scale_get(), BUILDER_LARGE_BUTTON_FACTOR);
        EXPECT_EQ(ok->font_scale_get(), BUILDER_LARGE_BUTTON_FACTOR);
        // The standard row returns its OK button; Cancel is created after it and is reached as the
        // last control.
        auto* cancel = dynamic_cast<ButtonControl*>(builder.control_last());
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text_get(), String("Cancel"));
        EXPECT_EQ(cancel->command_get(BUTTON_CLICK), COMMAND_CANCEL);
        EXPECT_EQ(cancel->font_scale_get(), BUILDER_LARGE_BUTTON_FACTOR);
    }

    TEST_F(DialogBuilderTest, StandardRowByOptions)
    {
        using namespace standard_buttons;
        struct Case {
            const char* name;
            uint32_t options;
            std::vector<int32_t> types; // control types in creation order
            bool ok_default;
            const char* ok_caption;
        };
        // Each row pairs the options with the exact order of creation. In the third, HELP adds a
        // button and NO_CANCEL drops one, so there are still two buttons after the spacer and the
        // divider.
        const std::vector<Case> cases = {
            { "OK alone, no divider", NO_DIVIDER | NO_CANCEL, { CONTROL_TYPE_BUTTON }, false, "OK" },
            { "divider, OK, Cancel", 0, { CONTROL_TYPE_DIVIDER, CONTROL_TYPE_BUTTON, CONTROL_TYPE_BUTTON },
                false, "OK" },
            { "spacer, default Begin, help", SPACER | OK_DEFAULT | BEGIN | HELP | NO_CANCEL,
                { CONTROL_TYPE_PLAIN, CONTROL_TYPE_DIVIDER, CONTROL_TYPE_BUTTON, CONTROL_TYPE_BUTTON }, true,
                "Begin" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            DialogBuilder builder;
            ButtonControl* ok = builder.buttons_standard_add(c.options);
            // Must hold before the loop below, which uses the control's index to read the expected
            // types.
            ASSERT_EQ(builder.control_count(), int32_t(c.types.size()));
            for (int32_t i = 0; i < builder.control_count(); ++i)
                EXPECT_EQ(builder.control_at(i)->type_get(), c.types[size_t(i)]) << i;
            // The command stays the same whatever the caption, so a button reading "Begin" still
            // ends the dialog as OK.
            EXPECT_EQ(ok->command_get(BUTTON_CLICK), COMMAND_DIALOG_OK);
            EXPECT_EQ(ok->text_get(), String(c.ok_caption));
            EXPECT_EQ(ok->is_default_button(), c.ok_default);
            for (const ControlPosition& entry : arranged(builder)) {
                if (entry.control == ok) {
                    // OK opens the button row, so it carries ROW_NEW even when a divider or a
                    // spacer precedes it.
                    EXPECT_EQ(entry.flags, ROW_COLLECT_BUTTONS | ROW_NEW);
                }
            }
        }

        // The grouped row: the buttons live in the group box, the box alone is arranged.
        DialogBuilder builder;
        builder.buttons_standard_add(NO_DIVIDER | GROUPED);
        const std::vector<ControlPosition> list = arranged(builder);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].control->type_get(), CONTROL_TYPE_GROUPBOX);
        EXPECT_EQ(static_cast<GroupboxControl*>(list[0].control)->items_get().count(), 2);
        // The row closes the group box it opened, so controls added later do not land inside it.
        EXPECT_EQ(builder.container_depth(), 0);
    }

    TEST_F(DialogBuilderTest, IndexOperationsKeepToTheCreatedControls)
    {
        DialogBuilder builder;
        EXPECT_EQ(builder.control_last(), nullptr);
        EditboxControl* width = builder.editbox_add(0);
        EditboxControl* empty = builder.editbox_add(0);
        EditboxControl* wide = builder.editbox_wide_add(0);
        ComboboxControl* fixed = builder.combobox_fixed_add(0);
        const int32_t count = builder.control_count();

        EXPECT_EQ(builder.control_at(-1), nullptr);
        EXPECT_EQ(builder.control_at(count), nullptr);
        // An index out of range gives the lowest 32-bit integer, which differs from the 0 read
        // from an empty field below.
        EXPECT_EQ(builder.control_int(count), int32_t(0x80000000));
        EXPECT_EQ(builder.control_int(-1), int32_t(0x80000000));
        EXPECT_EQ(builder.control_index(nullptr), -1);
        // A control the builder did not create is answered with -1, the same as a null pointer.
        StaticEditbox stranger;
        EXPECT_EQ(builder.control_index(&stranger), -1);
        EXPECT_EQ(builder.control_index(fixed), 3);

        // The number is read up to the first character that does not belong to it: "12 px" gives
        // 12.
        width->text_set("12 px");
        EXPECT_EQ(builder.control_int(0), 12);
        EXPECT_EQ(builder.control_int(1), 0);
        // Text before the number is skipped and the sign is kept, in UTF-16 text too: "width -7
        // em" gives -7.
        wide->text_set_wide(u"width -7 em");
        EXPECT_EQ(builder.control_int(2), -7);
        // With COMBO_STORE_ID the box's value is the id of the chosen entry, so the result is 7
        // although the text shown is "Seven".
        fixed->storage_set(COMBO_STORE_ID);
        fixed->entry_add(String("Seven"), 7, String(), 0);
        Var seven;
        seven.set_int(7);
        fixed->value_set(seven);
        EXPECT_EQ(builder.control_int(3), 7);
        (void)empty;

        // Value texts outside the created controls are ignored.
        builder.value_text_set(count, "lost");
        builder.value_text_set(-1, "lost");
        EXPECT_EQ(builder.value_count(), 0);
        // Setting index 2 grows the value list to three; the places skipped on the way, 0 and 1,
        // hold empty texts.
        builder.value_text_set(2, "kept");
        EXPECT_EQ(builder.value_count(), 3);
        EXPECT_EQ(builder.value_text_get(2), String("kept"));
        EXPECT_EQ(builder.value_text_get(0), String());
    }

    // The builder's own operations for the path, file-list and font fields: each adds its control to the
    // arrange list with the flags; the Unicode file field keeps its text in UTF-16.
    TEST_F(DialogBuilderTest, PathFileListAndFontFieldsAreAdded)
    {
        DialogBuilder builder;
        FolderField* folder = builder.folder_field_add(ROW_NEW);
        FileField* file = builder.file_field_add(0);
        FileField* unicode = builder.file_field_unicode_add(0);
        FileListDropBox* list = builder.file_list_add(ROW_NEW);
        FontField* font = builder.font_field_add(ROW_NEW);
        const std::vector<ControlPosition> rows = arranged(builder);
        // Guards the loop below, which reads the expected entries by the same index.
        ASSERT_EQ(rows.size(), 5u);
        const std::vector<std::pair<Control*, uint32_t>> expected
            = { { folder, ROW_NEW }, { file, 0 }, { unicode, 0 }, { list, ROW_NEW }, { font, ROW_NEW } };
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].control, expected[i].first) << i;
            EXPECT_EQ(rows[i].flags, expected[i].second) << i;
        }
        // Only the field added by the Unicode operation is wide; the plain file field and the file
        // list stay narrow.
        EXPECT_FALSE(file->wide_is());
        EXPECT_TRUE(unicode->wide_is());
        EXPECT_FALSE(list->wide_is());
    }

    // Gives each kind of control a value by its own means, then lets values_collect() turn them
    // all into texts under the controls' indices.
    TEST_F(DialogBuilderTest, ValuesAndNamesOfTheCreatedControls)
    {
        DialogBuilder builder;
        CheckboxControl* ticked = builder.checkbox_add(0, String("Ticked"));
        builder.checkbox_add(0, String("Unticked"));
        EditboxControl* edit = builder.editbox_add(0);
        ScrollbarControl* bar = builder.scrollbar_add(0);
        ListboxControl* list = builder.listbox_add(0);
        builder.text_add(0, String("label"));
        ticked->checked_set(true, 0);
        edit->text_set("typed");
        edit->name_set(String("Typed"));
        bar->state_set(0, 100, 10, 42);
        list->entry_insert(String("Alpha"), 1, String(), 0);
        list->entry_insert(String("Beta"), 2, String(), 0);
        Var beta;
        beta.set_cstr("Beta");
        list->value_set(beta);
        // Index 5 is the text label. Its value is set beforehand to show that collecting passes
        // over a control that has no value to give.
        builder.value_text_set(5, "untouched");

        builder.values_collect();
        // A ticked box is collected as "X" and an unticked one as an empty text.
        EXPECT_EQ(builder.value_text_get(0), String("X"));
        EXPECT_EQ(builder.value_text_get(1), String());
        EXPECT_EQ(builder.value_text_get(2), String("typed"));
        // The bar's position, the last argument of state_set above, arrives as decimal text.
        EXPECT_EQ(builder.value_text_get(3), String("42"));
        EXPECT_EQ(builder.value_text_get(4), String("Beta"));
        EXPECT_EQ(builder.value_text_get(5), String("untouched"));

        EXPECT_EQ(builder.control_find(String("Typed")), edit);
        // Names are matched with regard to case, and the field's content "typed" is not taken for
        // its name.
        EXPECT_EQ(builder.control_find(String("typed")), nullptr);
        // An empty name finds nothing, although the other controls were given no name here.
        EXPECT_EQ(builder.control_find(String()), nullptr);
        EXPECT_FALSE(bar->state_has(control_state::VERTICAL));
    }

} // namespace

} // namespace dialog_builder_test
