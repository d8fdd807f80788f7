// The table window: the run of a window never opened, the arrangement of its parts in the button
// modes, the activation result and the settings it saves only with a section.

#include "framework/controls/check_box.h"
#include "framework/controls/divider.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/windows/table_window.h"
#include "tests/window/window_fixture.h"

namespace table_window_test {

namespace {

    class TableWindowTest : public WindowLayerTest { };

    // With no open call before it, run returns -1 to its caller at once instead of waiting for
    // commands that could never arrive.
    TEST_F(TableWindowTest, RunWithoutOpeningAnswersMinusOne)
    {
        TableWindow window;
        EXPECT_EQ(window.run(0, 0), -1);
    }

    TEST_F(TableWindowTest, NoButtonsNoDividerAndButtonModesPlaceTheRow)
    {
        TableWindow window;
        ControlPositionList list;
        // The builder fills a list owned by the caller. With neither check box nor buttons added,
        // the table is its single entry.
        window.arrange_list_build(list);
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list.data()[0].control, &window.table_get());

        window.checkbox_set(String("Show hidden songs"), true);
        ButtonControl* ok = window.ok_button_add();
        ButtonControl* cancel = window.cancel_button_add();
        // The same list is passed in again. A count of 5 rather than 6 shows that each build
        // replaces the earlier entries instead of appending to them.
        window.arrange_list_build(list);
        ASSERT_EQ(list.count(), 5);
        EXPECT_EQ(list.data()[1].control, window.checkbox_get());
        EXPECT_NE(dynamic_cast<DividerControl*>(list.data()[2].control), nullptr)
            << "mode 0: a divider first";
        EXPECT_EQ(list.data()[3].control, ok);
        // The first button carries the flags that start and collect the row. Cancel has none, so
        // it simply continues the row OK began.
        EXPECT_EQ(list.data()[3].flags, ROW_COLLECT_BUTTONS | ROW_NEW);
        EXPECT_EQ(list.data()[4].control, cancel);
        EXPECT_EQ(list.data()[4].flags, 0u);
        EXPECT_EQ(window.arrange_flags_get(), ARRANGE_GROW_WINDOW);

        // Mode 2 drops the divider, so every later entry moves up by one: OK goes from index 3 to
        // index 2.
        window.button_mode_set(2);
        window.arrange_list_build(list);
        ASSERT_EQ(list.count(), 4) << "no divider";
        EXPECT_EQ(list.data()[2].control, ok);
        EXPECT_EQ(list.data()[2].flags, ROW_NEW) << "a new row at the left edge";
        EXPECT_EQ(window.arrange_flags_get(), 0x20Cu);

        // A hidden check box leaves the list altogether rather than staying as an empty slot, so
        // the table and the two buttons remain.
        window.checkbox_hidden_set(true);
        window.arrange_list_build(list);
        EXPECT_EQ(list.count(), 3);
    }

    TEST_F(TableWindowTest, ActivationEndsOnlyWithAResultAndSettingsNeedASection)
    {
        TableWindow window;
        EXPECT_FALSE(window.row_activated()) << "no activation result: the window stays";
        EXPECT_FALSE(window.settings_exchange(false)) << "no section: nothing saved";
        window.activation_result_set(7);
        EXPECT_TRUE(window.row_activated());
        EXPECT_EQ(window.modal_result_get(), 7);
    }

    TEST_F(TableWindowTest, DoubleClickOnARowActivatesIt)
    {
        TableWindow window;
        TableControl other;
        EXPECT_FALSE(window.table_mouse(&window.table_get(), 0, 0)) << "no activation result";
        window.activation_result_set(3);
        EXPECT_FALSE(window.table_mouse(&other, 0, 0)) << "another table's double click";
        // The refused click must also leave the modal result untouched, not merely return false.
        EXPECT_NE(window.modal_result_get(), 3);
        EXPECT_TRUE(window.table_mouse(&window.table_get(), 2, 1));
        EXPECT_EQ(window.modal_result_get(), 3);
    }

} // namespace

} // namespace table_window_test
