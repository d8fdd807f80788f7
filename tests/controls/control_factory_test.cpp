// Making and copying controls by type code, and the control slot.

#include "framework/controls/check_box.h"
#include "framework/controls/control_factory.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/glyph_combobox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/panel.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/table/table.h"
#include "tests/controls/buttons_fixture.h"

#include <memory>
#include <typeindex>
#include <typeinfo>

namespace control_factory_test {

namespace {

    // Pairs a type code with the class expected for it. The class is held as std::type_index
    // because std::type_info cannot be copied, while a type_index can be stored by value and
    // compared with ==.
    struct TypeCase {
        int32_t type;
        std::type_index cls;
    };

    // Drives both the creation test and the clone test, so a row added here is run through both.
    // The table control's row is the exception: the clone test skips it.
    const TypeCase VALUE_TYPES[] = {
        { CONTROL_TYPE_BUTTON, typeid(ButtonControl) },
        { CONTROL_TYPE_CHECKBOX, typeid(CheckboxControl) },
        { CONTROL_TYPE_RADIO, typeid(RadioControl) },
        { CONTROL_TYPE_EDITBOX, typeid(EditboxControl) },
        { CONTROL_TYPE_LISTBOX, typeid(ListboxControl) },
        { CONTROL_TYPE_COMBOBOX, typeid(ComboboxControl) },
        { CONTROL_TYPE_SCROLLBAR, typeid(ScrollbarControl) },
        { CONTROL_TYPE_STATIC_EDITBOX, typeid(StaticEditbox) },
        { CONTROL_TYPE_TABLE, typeid(TableControl) },
        { CONTROL_TYPE_GLYPH_COMBOBOX, typeid(GlyphCombobox) },
    };

    class FactoryTest : public FrameworkTest {
    protected:
        // The base fixture is set up first because the window is opened on top of it. If the
        // assertion fails, Google Test skips the test body but still runs TearDown.
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<ButtonHost>(journal);
            ASSERT_TRUE(window->open_visible());
        }
        // Undoes SetUp in reverse: the window is destroyed while the base fixture is still in
        // place.
        void TearDown() override
        {
            window.reset();
            FrameworkTest::TearDown();
        }

        // Declared before the window, which is constructed with it. Members are destroyed in
        // reverse order, so the journal outlives the window even without the reset in TearDown.
        Journal journal;
        std::unique_ptr<ButtonHost> window;
    };

    TEST_F(FactoryTest, EveryValueTypeIsMadeAsItsClass)
    {
        for (const TypeCase& c : VALUE_TYPES) {
            SCOPED_TRACE(c.type);
            // The factory returns a raw pointer that the caller must delete. The unique_ptr does
            // so at the end of each pass, also when an assertion leaves the test early.
            std::unique_ptr<Control> control(control_create_by_type(c.type));
            ASSERT_NE(control, nullptr);
            // typeid of a dereferenced polymorphic pointer gives the class of the object itself,
            // not Control. The null check must come first, because typeid on a null dereference
            // throws std::bad_typeid.
            EXPECT_EQ(std::type_index(typeid(*control)), c.cls);
            EXPECT_EQ(control->type_get(), c.type);
            EXPECT_EQ(control->window_get(), nullptr);
        }
    }

    TEST_F(FactoryTest, ContainerAndUnknownTypesAreNotMade)
    {
        // The casts give the list one element type, which a braced list in a range-for needs. Both
        // named types that the factory does not build and plain numbers such as 13 or -1 must give
        // null.
        for (int32_t type :
            { int32_t(CONTROL_TYPE_PLAIN), int32_t(CONTROL_TYPE_DRAWER), int32_t(CONTROL_TYPE_PANEL),
                int32_t(CONTROL_TYPE_SPLITTER), int32_t(CONTROL_TYPE_TREE), int32_t(CONTROL_TYPE_GROUPBOX),
                int32_t(CONTROL_TYPE_IMAGE), int32_t(CONTROL_TYPE_DIVIDER), 13, 22, 24, -1, 1000 }) {
            SCOPED_TRACE(type);
            EXPECT_EQ(control_create_by_type(type), nullptr);
        }
    }

    TEST_F(FactoryTest, CloneIsTheSameClassDetachedWithAFreshSerial)
    {
        PanelControl panel;
        // Gives the source a parent that is itself in a window, so the test can show that the copy
        // takes over neither the parent nor the window.
        panel.window_set(window.get());
        for (const TypeCase& c : VALUE_TYPES) {
            // The factory makes a table but control_clone returns null for one, so without this
            // skip the null assertion below would end the whole test at that row.
            if (c.type == CONTROL_TYPE_TABLE)
                continue;
            SCOPED_TRACE(c.type);
            std::unique_ptr<Control> source(control_create_by_type(c.type));
            source->name_set("Field");
            // The panel gets a plain pointer while the unique_ptr stays the owner, so the source's
            // lifetime is still one pass of the loop.
            panel.subcontrol_add(source.get());
            source->window_set(window.get());
            std::unique_ptr<Control> copy(control_clone(source.get()));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(std::type_index(typeid(*copy)), c.cls);
            EXPECT_EQ(copy->type_get(), c.type);
            EXPECT_EQ(copy->name_get(), String("Field"));
            EXPECT_EQ(copy->window_get(), nullptr);
            EXPECT_EQ(copy->parent_control_get(), nullptr);
            // Code that remembers a control by pointer and serial must not take the copy for its
            // source, so the two serials have to differ.
            EXPECT_NE(copy->serial_get(), source->serial_get());
            EXPECT_TRUE(Control::is_valid(copy.get()));
            // The source is untouched by the copy and by the copy's end.
            copy.reset();
            EXPECT_EQ(source->window_get(), window.get());
            EXPECT_EQ(source->parent_control_get(), &panel);
            // Detaches the source from the window before its unique_ptr deletes it at the end of
            // the pass; the window lives on into the next one.
            source->window_set(nullptr);
        }
    }

    TEST_F(FactoryTest, RadioCopyKeepsGroupAndCheckAndIsInNoWindow)
    {
        RadioControl radio;
        radio.group_set(5);
        radio.item_value_set(3);
        radio.window_set(window.get());
        // The button is checked while it is in the window and in group 5, so the copy is taken
        // from a radio button with a live group around it.
        radio.checked_set(true, 0);
        ASSERT_TRUE(radio.checked_get());
        std::unique_ptr<Control> copy(control_clone(&radio));
        ASSERT_NE(copy, nullptr);
        // dynamic_cast gives null for a control of another class, so the assertion after it checks
        // the class of the copy as well.
        auto* radio_copy = dynamic_cast<RadioControl*>(copy.get());
        ASSERT_NE(radio_copy, nullptr);
        EXPECT_EQ(radio_copy->group_get(), 5);
        EXPECT_TRUE(radio_copy->checked_get());
        EXPECT_EQ(radio_copy->window_get(), nullptr);
        // The window's group still has exactly the one radio button.
        EXPECT_EQ(RadioControl::group_members(window.get(), 5).size(), 1u);
        // The radio button is a local and ends with this body, before TearDown destroys the
        // window, so it leaves the window first.
        radio.window_set(nullptr);
    }

    TEST_F(FactoryTest, ListCopyTakesEntriesAndCurrentEntry)
    {
        ListboxControl list;
        // The texts are a variable argument list ended by nullptr; the terminator is not an entry,
        // so the count is 3. Indices start at 0: the current entry 1 is "two" and entry 2 is
        // "three".
        list.entries_add_texts("one", "two", "three", nullptr);
        list.current_set(1, LIST_REASON_PROGRAM);
        std::unique_ptr<Control> copy(control_clone(&list));
        auto* list_copy = dynamic_cast<ListboxControl*>(copy.get());
        ASSERT_NE(list_copy, nullptr);
        // An assertion, since the next check reads entry 2 and needs it to exist.
        ASSERT_EQ(list_copy->count_get(), 3);
        EXPECT_EQ(list_copy->entry_text_get(2), String("three"));
        EXPECT_EQ(list_copy->current_index_get(), 1);
        // The copy's entries are its own.
        list_copy->clear();
        EXPECT_EQ(list.count_get(), 3);
    }

    TEST_F(FactoryTest, NullTablesAndDerivedClassesAreNotCloned)
    {
        EXPECT_EQ(control_clone(nullptr), nullptr);
        TableControl table;
        EXPECT_EQ(control_clone(&table), nullptr);
        PanelControl panel;
        EXPECT_EQ(control_clone(&panel), nullptr);
        // A copy made by the base class would lose what the derived class adds.
        HistoryCombobox history;
        // The history combobox reports the plain combobox's type code, so the code alone cannot
        // tell them apart. control_clone has to look at the real class to refuse it.
        ASSERT_EQ(history.type_get(), CONTROL_TYPE_COMBOBOX);
        EXPECT_EQ(control_clone(&history), nullptr);
    }

    TEST_F(FactoryTest, SlotDeletesOwnedControlsOnlyAndCopiesByOwnership)
    {
        auto* first = new CheckboxControl();
        ControlSlot slot(first, true);
        EditboxControl borrowed;
        // Replacing the control deletes the old one because the slot owned it. The new one is a
        // local, so it must go in with false or it would be destroyed twice.
        slot.set(&borrowed, false);
        EXPECT_FALSE(Control::is_valid(first)) << "the owned control is deleted when replaced";
        EXPECT_FALSE(slot.owned_is());

        ControlSlot borrowing(slot);
        EXPECT_EQ(borrowing.get(), &borrowed);
        borrowing.release();
        EXPECT_TRUE(Control::is_valid(&borrowed)) << "a borrowed control is never deleted";

        auto* owned = new ButtonControl();
        owned->name_set("OK");
        slot.set(owned, true);
        // Now the slot owns its control, so copying it has to clone the button. Two slots owning
        // the same pointer would both delete it. The earlier copy of a borrowing slot shared the
        // pointer instead.
        ControlSlot owning(slot);
        ASSERT_NE(owning.get(), nullptr);
        EXPECT_NE(owning.get(), owned);
        EXPECT_TRUE(owning.owned_is());
        EXPECT_EQ(owning.get()->name_get(), String("OK"));

        // Moving hands over the pointer together with the ownership and leaves the old slot null,
        // so the button has one owner.
        ControlSlot moved(std::move(owning));
        EXPECT_EQ(owning.get(), nullptr);
        EXPECT_TRUE(moved.owned_is());

        // Setting the control it already holds keeps it alive.
        slot.set(owned, true);
        // A set that deleted the old control without comparing it with the new one would leave the
        // slot holding a dangling pointer here.
        EXPECT_TRUE(Control::is_valid(owned));
    }

} // namespace

} // namespace control_factory_test
