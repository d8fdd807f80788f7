// Drop-down lists on a headless window: opening and closing, choosing by keys and by a click on a row,
// Escape restoring the entry of the moment the list opened, the value in each storage mode, type-ahead
// in a list-only box, append mode, number entries, placement below or above the edit part, the port
// field and the sound device choice with a made-up device list.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/glyph_combobox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/editbox/port_combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/sound_device_combo.h"
#include "framework/core/settings_archive.h"
#include "framework/core/var.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "tests/controls/controls_fixture.h"
#include "tests/controls/map_archive.h"
#include "tests/drawing/text_box_test_support.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace combobox_test {

namespace {

    // Options without a text stay in as "", so the expected lists below must name them too and the
    // positions match those of the menu.
    std::vector<std::string> menu_texts(Menu& menu)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu.count(); ++i)
            out.push_back(menu.option_get(i)->text_get().data());
        return out;
    }

    // The last `count` texts of a menu (the drop-down's own additions follow the editbox's entries).
    std::vector<std::string> menu_tail(Menu& menu, size_t count)
    {
        const std::vector<std::string> all = menu_texts(menu);
        // Limiting the count to the size keeps the start from falling before begin(). A menu of
        // two options asked for three gives both, and the comparison then fails in the ordinary
        // way.
        return std::vector<std::string>(all.end() - std::ptrdiff_t(std::min(count, all.size())), all.end());
    }

    // The whole text must match, including the tab and the key name after it: "Clear selection"
    // alone does not find "Clear selection\tDel".
    bool menu_has(Menu& menu, const char* text)
    {
        const std::vector<std::string> all = menu_texts(menu);
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    std::string text_of(EditboxControl& box)
    {
        String out;
        box.text_narrow_get(out);
        // Built from pointer and length, so a null character inside the text would show up in a
        // comparison and not cut it short.
        return std::string(out.data(), size_t(out.length()));
    }

    // The edit part and the work area are given by the test, so placement does not hang on the screen.
    class PlacedCombobox : public ComboboxControl {
    public:
        explicit PlacedCombobox(bool list_only = false)
            : ComboboxControl(list_only)
        {
        }
        // Both edges of a Rect belong to it: 100 to 299 is 200 wide and 100 to 119 is 20 high. In
        // the same way the work area below is 1024 by 768.
        Rect edit { 100, 100, 299, 119 };
        Rect work { 0, 0, 1023, 767 };

    protected:
        Rect edit_screen_rect_get() override { return edit; }
        Rect list_work_area_get() override { return work; }
    };

    class ComboboxTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(window->open_visible());
            combo = std::make_unique<PlacedCombobox>();
            attach(*combo);
            // The id and the alias come from the number of entries before the add. With an empty
            // list "apple" gets (0 + 1) * 10 = 10 and "a"; then come banana with 20 and "b",
            // cherry with 30 and "c", chestnut with 40 and "d". The tests below rely on these ids
            // and aliases and on the indices 0 to 3.
            for (const char* text : { "apple", "banana", "cherry", "chestnut" })
                combo->entry_add(String(text), int32_t(combo->list_get().count_get() + 1) * 10,
                    String(std::string(1, char('a' + combo->list_get().count_get())).c_str()), 0);
            // Setting up may already have written lines, so a test starts with an empty journal
            // and hears just what it causes itself.
            journal.clear();
        }
        void TearDown() override
        {
            // The drop-down is attached to the window, so it goes first. The journal and the fake
            // fonts are members that both refer to, and they last until the fixture itself is
            // destroyed.
            combo.reset();
            window.reset();
            FrameworkTest::TearDown();
        }
        // Makes a control usable without a real font: it joins the window, is shown, gets the fake
        // canvas and font for measuring text, and is then given its rectangle and laid out. Tests
        // call it for their own local controls as well; those are destroyed at the end of the test
        // body, before TearDown destroys the window.
        void attach(EditboxControl& control)
        {
            control.window_set(window.get());
            control.shown_set(true);
            control.text_box.canvas_set(&fonts.canvas);
            control.text_box.font_set(FontSpec(String("Fake"), 11, 0));
            control.rect_set(Rect(0, 0, 199, 19));
            control.layout();
        }
        bool key(int32_t code, uint32_t mods = 0) { return combo->key_down(code, mods); }
        // Looks for the exact line anywhere in the journal, so it says nothing about order or
        // about how often the line came.
        bool heard(const std::string& line) const
        {
            return std::find(journal.lines.begin(), journal.lines.end(), line) != journal.lines.end();
        }

        Journal journal;
        drawing_test::FakeFonts fonts;
        std::unique_ptr<HostWindow> window;
        std::unique_ptr<PlacedCombobox> combo;
    };

    TEST_F(ComboboxTest, OpensAndClosesByButtonKeysAndCommands)
    {
        EXPECT_TRUE(combo->drop_button_get().visible_get()) << "entries show the drop button";
        // Calls the hook for a pressed child button directly, without a mouse. The same press
        // opens a closed list and closes an open one.
        combo->child_button_pressed(&combo->drop_button_get());
        EXPECT_TRUE(combo->list_shown());
        EXPECT_TRUE(combo->list_get().visible_get());
        combo->child_button_pressed(&combo->drop_button_get());
        EXPECT_FALSE(combo->list_shown());
        EXPECT_FALSE(combo->list_get().visible_get());

        // Each way of opening starts from the closed list the step before left behind, so a
        // failure early in this chain makes the later steps fail as well. F4 and Alt+Down are
        // tried here, then plain Down and the command.
        EXPECT_TRUE(key(key_function(4)));
        EXPECT_TRUE(combo->list_shown());
        EXPECT_TRUE(key(KEY_ESCAPE));
        EXPECT_FALSE(combo->list_shown());
        EXPECT_TRUE(key(KEY_DOWN, INPUT_ALT));
        EXPECT_TRUE(combo->list_shown());
        EXPECT_TRUE(key(KEY_DOWN, INPUT_ALT));
        EXPECT_FALSE(combo->list_shown());
        EXPECT_TRUE(key(KEY_DOWN));
        EXPECT_TRUE(combo->list_shown());
        combo->transients_close();
        EXPECT_FALSE(combo->list_shown());
        EXPECT_TRUE(combo->command_handle(COMMAND_COMBO_OPEN));
        EXPECT_TRUE(combo->list_shown());
        combo->shown_set(false);
        EXPECT_FALSE(combo->list_shown()) << "hiding cancels";
        // Shown again so that a hidden control cannot be the reason why Down opens nothing below.
        // The flag is then the one thing that differs from the plain Down that worked above.
        combo->shown_set(true);

        combo->combo_flags_value |= combo_flags::NO_DOWN_OPEN;
        key(KEY_DOWN);
        EXPECT_FALSE(combo->list_shown());
    }

    TEST_F(ComboboxTest, AnEmptyListDoesNotOpenAndHidesTheButtonUnlessBuiltListOnly)
    {
        PlacedCombobox empty;
        attach(empty);
        EXPECT_FALSE(empty.drop_button_get().visible_get());
        empty.list_open(false);
        EXPECT_FALSE(empty.list_shown());
        empty.entries_set_multi("x\0y\0\0", 0);
        EXPECT_EQ(empty.list_get().count_get(), 2) << "a block of texts ending with an empty one";
        EXPECT_TRUE(empty.drop_button_get().visible_get()) << "entries bring the button";
        // Built list-only, the box shows its button even without entries, yet opening still does
        // nothing while the list is empty.
        PlacedCombobox choice(true);
        attach(choice);
        EXPECT_TRUE(choice.drop_button_get().visible_get());
        choice.list_open(false);
        EXPECT_FALSE(choice.list_shown());
    }

    TEST_F(ComboboxTest, DownAndEnterChooseAndTellTheWindow)
    {
        // The first Down just opens the list and chooses nothing. The next two move from no entry
        // (-1) to 0 and then to 1, which is banana.
        key(KEY_DOWN);
        ASSERT_TRUE(combo->list_shown());
        EXPECT_EQ(combo->current_index_get(), -1) << "an empty text matches no entry";
        key(KEY_DOWN);
        key(KEY_DOWN);
        EXPECT_EQ(combo->current_index_get(), 1);
        EXPECT_EQ(text_of(*combo), "") << "moving in the open list does not change the text";
        key(KEY_ENTER);
        EXPECT_FALSE(combo->list_shown());
        EXPECT_EQ(text_of(*combo), "banana");
        // The journal names the control "?" because HostWindow can label a TestControl only, and
        // this is a drop-down. The window is asked about the choice and later told of it, hence
        // two lines.
        EXPECT_TRUE(heard("window choosing ?"));
        EXPECT_TRUE(heard("window chose ?"));
        // Opening again finds the entry matching the text.
        key(key_function(4));
        EXPECT_EQ(combo->current_index_get(), 1);
        // The index at opening is recorded apart from the current one, since End below moves the
        // current index to 3 while the list is open.
        EXPECT_EQ(combo->index_at_open_get(), 1);
        key(KEY_END);
        key(KEY_ENTER);
        EXPECT_EQ(text_of(*combo), "chestnut");
    }

    TEST_F(ComboboxTest, AClickOnARowChoosesIt)
    {
        combo->list_open(false);
        ListboxControl& list = combo->list_get();
        const Rect row = list.entry_rect_get(2);
        // A rectangle without area has its bottom above its top, so this makes sure the row is
        // really laid out before its middle is used as a click position.
        ASSERT_LE(row.top, row.bottom);
        const int32_t x = (row.left + row.right) / 2, y = (row.top + row.bottom) / 2;
        // The choice is made when the button is released. Press and release go to the list
        // directly, with a point in the middle of row 2, which is cherry.
        EXPECT_TRUE(list.mouse_left_down(x, y, 0));
        EXPECT_TRUE(combo->list_shown()) << "the press alone does not choose";
        EXPECT_TRUE(list.mouse_left_up(x, y, 0));
        EXPECT_FALSE(combo->list_shown());
        EXPECT_EQ(text_of(*combo), "cherry");
        EXPECT_EQ(combo->current_index_get(), 2);

        // The same through the popup window's own mouse messages.
        combo->list_open(false);
        const os::WindowHandle popup = combo->list_window_get()->handle_get();
        const Rect first = list.entry_rect_get(0);
        // A mouse message carries y in the upper 16 bits and x in the lower 16, relative to the
        // window's client area. For a row starting at 0, 0 this is 2 << 16 | 5 = 131077, a point a
        // little inside the first row.
        const os::LParam where = os::LParam(((first.top + 2) << 16) | (first.left + 5));
        // Sent and not posted, so each message has been handled when the call returns and the
        // checks can follow at once.
        os::message_send(popup, os::WM_LBUTTONDOWN, os::MK_LBUTTON, where);
        os::message_send(popup, os::WM_LBUTTONUP, 0, where);
        EXPECT_FALSE(combo->list_shown());
        EXPECT_EQ(text_of(*combo), "apple");
    }

    TEST_F(ComboboxTest, EscapeRestoresTheEntryCurrentWhenTheListOpened)
    {
        ASSERT_TRUE(combo->entry_select(1));
        combo->list_open(false);
        // This is the index Escape goes back to. The two Downs move on from it, from 1 to 2 and
        // then to 3, and leave the recorded index as it is.
        EXPECT_EQ(combo->index_at_open_get(), 1);
        key(KEY_DOWN);
        key(KEY_DOWN);
        EXPECT_EQ(combo->current_index_get(), 3);
        key(KEY_ESCAPE);
        EXPECT_FALSE(combo->list_shown());
        EXPECT_EQ(combo->current_index_get(), 1);
        EXPECT_EQ(text_of(*combo), "banana");
        // Typed text matching nothing: cancelling leaves no entry current and the text as typed.
        combo->text_set("kiwi");
        combo->list_open(false);
        // Moves from no entry onto one, so that Escape has something to undo. Without this step
        // the -1 below would hold even if Escape did nothing.
        key(KEY_DOWN);
        key(KEY_ESCAPE);
        EXPECT_EQ(combo->current_index_get(), -1);
        EXPECT_EQ(text_of(*combo), "kiwi");
    }

    // The storage mode decides which property of an entry serves as the control's value. Each row
    // sets a value, checks the text shown for it and reads the same value back.
    TEST_F(ComboboxTest, ValuesRoundTripInEveryStorageMode)
    {
        struct Case {
            int32_t mode;
            bool list_only;
            Var value;
            const char* expected_text;
            std::string expected_value;
        };
        // The rows reach the fixture's entries in different ways: position 2 is cherry, id 40 is
        // chestnut, alias "a" is apple. The "pear" row is editable because that text is no entry,
        // and a list-only box would refuse it.
        const Case cases[] = {
            { COMBO_STORE_POSITION, true, Var(int32_t(2)), "cherry", "2" },
            { COMBO_STORE_ID, true, Var(int32_t(40)), "chestnut", "40" },
            { COMBO_STORE_TEXT, true, Var(String("banana")), "banana", "banana" },
            { COMBO_STORE_TEXT, false, Var(String("pear")), "pear", "pear" },
            { COMBO_STORE_ALIAS, true, Var(String("a")), "apple", "a" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mode);
            // Both settings come before the value, because they decide how the value is read and
            // whether it is accepted.
            combo->editable_set(!c.list_only);
            combo->storage_set(c.mode);
            ASSERT_TRUE(combo->value_set(c.value));
            EXPECT_EQ(text_of(*combo), c.expected_text);
            Var out;
            combo->value_get(out);
            // Compared as text, so that one table can hold the modes with numbers and those with
            // strings.
            EXPECT_EQ(std::string(out.to_string().data()), c.expected_value);
        }
        // Refused values keep the old choice.
        combo->editable_set(false);
        combo->storage_set(COMBO_STORE_ID);
        ASSERT_TRUE(combo->value_set(Var(int32_t(10))));
        // No entry has the id 99, so the call returns false and apple, chosen by its id 10, stays
        // current.
        EXPECT_FALSE(combo->value_set(Var(int32_t(99))));
        EXPECT_FALSE(combo->text_set("kiwi")) << "list-only refuses a text that is not an entry";
        EXPECT_EQ(text_of(*combo), "apple");
        // The flag lifts the refusal for a box that is still list-only: the same "kiwi" that was
        // turned down two lines before is now taken.
        combo->combo_flags_value |= combo_flags::FREE_TEXT;
        EXPECT_TRUE(combo->text_set("kiwi"));
        EXPECT_EQ(text_of(*combo), "kiwi");
        // The list's own value.
        combo->list_get().selection_mode_set(2);
        // In this mode the value is passed on to the list and comes back in the list's own form,
        // here the "*" unchanged.
        combo->storage_set(COMBO_STORE_LIST);
        ASSERT_TRUE(combo->value_set(Var(String("*"))));
        Var own;
        combo->value_get(own);
        EXPECT_EQ(std::string(own.to_string().data()), "*");
        // Ids of a multi-selection list: joined by commas without blanks, and back.
        combo->storage_set(COMBO_STORE_ID);
        // The ids 20 and 40 select banana and chestnut. The text puts a comma and a blank between
        // the entries, the value just a comma, so the two must not be mixed up when a stored value
        // is compared.
        ASSERT_TRUE(combo->value_set(Var(String("20,40"))));
        Var ids;
        combo->value_get(ids);
        EXPECT_EQ(std::string(ids.to_string().data()), "20,40");
        EXPECT_EQ(text_of(*combo), "banana, chestnut");
    }

    TEST_F(ComboboxTest, TypingInAListOnlyBoxFindsTheEntryByItsBeginning)
    {
        combo->editable_set(false);
        // The letters add up to a search text and the first entry beginning with it becomes
        // current: "c", "ch" and "che" all find cherry at 2, and just "ches" moves on to chestnut
        // at 3.
        EXPECT_TRUE(key('c'));
        ASSERT_TRUE(combo->list_shown()) << "a letter opens the list";
        EXPECT_EQ(combo->current_index_get(), 2);
        key('h');
        key('e');
        key('s');
        EXPECT_EQ(combo->current_index_get(), 3);
        key('b'); // nothing begins "chesb": a new search for "b"
        EXPECT_EQ(combo->current_index_get(), 1);
        key(KEY_ENTER);
        EXPECT_EQ(text_of(*combo), "banana");
        EXPECT_EQ(combo->length_get(), 6) << "nothing was typed into the text";
        // Delete clears the choice only with the flag for it.
        key(KEY_DELETE);
        // Without DELETE_CLEARS the key leaves both the text and the choice alone. With the flag
        // set below, it empties the text and leaves no entry current.
        EXPECT_EQ(text_of(*combo), "banana");
        combo->combo_flags_value |= combo_flags::DELETE_CLEARS;
        key(KEY_DELETE);
        EXPECT_EQ(text_of(*combo), "");
        EXPECT_EQ(combo->current_index_get(), -1);
    }

    TEST_F(ComboboxTest, AppendModeAddsTheSeparatorOnce)
    {
        // In append mode the chosen entry is added to the text and does not replace it. An empty
        // text is the plain case, in which no separator is put in front.
        combo->list_open_appending();
        key(KEY_DOWN);
        key(KEY_ENTER);
        EXPECT_EQ(text_of(*combo), "apple") << "an empty text gets the entry alone";
        // The text already ends with the separator, so just the entry is added. No entry matches
        // this text, so the list opens with none current and two Downs lead to index 1, banana.
        combo->text_set("apple, ");
        combo->list_open_appending();
        key(KEY_DOWN);
        key(KEY_DOWN);
        key(KEY_ENTER);
        EXPECT_EQ(text_of(*combo), "apple, banana");
        // An entry is put in quotes when it contains one of quote_characters. "green fig" has a
        // blank and gets them, while "apple" and "banana" stay bare.
        combo->quote = String("\"");
        combo->quote_characters = String(" ");
        combo->entry_add(String("green fig"), 50, String(), 0);
        // Here the text "apple, banana" has no separator at its end, so one is added before the
        // entry. The new entry is the last of the list, which is why End reaches it.
        combo->list_open(true);
        key(KEY_END);
        key(KEY_ENTER);
        EXPECT_EQ(text_of(*combo), "apple, banana, \"green fig\"");
    }

    TEST_F(ComboboxTest, NumberEntriesTakeTheNumber)
    {
        PlacedCombobox numbers;
        attach(numbers);
        // With this set, an entry is matched and written by the number it begins with. The text
        // "20" finds "20 seconds" at index 1; Up then moves to "10 seconds" at 0, and Enter writes
        // "10" without the word.
        numbers.number_entries = true;
        numbers.entry_add(String("10 seconds"), 0, String(), 0);
        numbers.entry_add(String("20 seconds"), 1, String(), 0);
        numbers.text_set("20");
        EXPECT_EQ(numbers.matching_entry_find(), 1);
        numbers.list_open(false);
        EXPECT_EQ(numbers.current_index_get(), 1);
        numbers.key_down(KEY_UP, 0);
        numbers.key_down(KEY_ENTER, 0);
        EXPECT_EQ(text_of(numbers), "10");
    }

    TEST(ComboboxPlacement, BelowWhenThereIsRoomElseAbove)
    {
        const Rect work(0, 0, 1023, 767);
        struct Case {
            int32_t edit_top;
            int32_t height;
            Rect expected;
        };
        // Worked for rectangles that include both edges, with an edit part 21 rows high. At 547
        // the edit ends at 567, and 200 rows from 568 end at 767, the last row of the work area.
        // At 548 they would end at 768, so the list goes above, from 348 to 547. At 300 neither
        // side holds 600 rows: below has 447, above 300, so below wins and is cut. At 600 it is
        // 147 against 600, so the list goes above.
        const Case cases[] = {
            { 100, 200, Rect(10, 121, 209, 320) }, // plenty of room below
            { 547, 200, Rect(10, 568, 209, 767) }, // exactly fits below
            { 548, 200, Rect(10, 348, 209, 547) }, // one short below: above
            { 740, 200, Rect(10, 540, 209, 739) }, // at the bottom of the screen
            { 300, 600, Rect(10, 321, 209, 767) }, // more room below than above: below, cut at the edge
            { 600, 700, Rect(10, 0, 209, 599) }, // more room above: above, cut at the top
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.edit_top);
            const Rect placed
                = combobox_list_place(Rect(10, c.edit_top, 209, c.edit_top + 20), c.height, work);
            EXPECT_EQ(placed.left, c.expected.left);
            EXPECT_EQ(placed.top, c.expected.top);
            EXPECT_EQ(placed.right, c.expected.right);
            EXPECT_EQ(placed.bottom, c.expected.bottom);
        }
        // "No place" is given as a rectangle whose edges are the wrong way round. Callers can
        // recognise it by comparing the edges, so the checks here do not ask for particular
        // numbers.
        const Rect none = combobox_list_place(Rect(10, 100, 209, 120), 0, work);
        EXPECT_LT(none.bottom, none.top) << "no height: no place";
        // The edit part starts at x 2000 and the work area ends at 1023, so nothing of the list
        // could be seen there. The height of 50 would otherwise fit.
        const Rect off = combobox_list_place(Rect(2000, 100, 2100, 120), 50, work);
        EXPECT_LT(off.right, off.left) << "outside the work area: no place";
    }

    TEST_F(ComboboxTest, TheOpenListGoesAboveNearTheBottomOfTheScreen)
    {
        combo->edit = Rect(100, 100, 299, 119);
        combo->list_open(false);
        // Measured after opening, for the fixture's four entries. Later positions are given in
        // terms of this height, so the test does not depend on how high a row is.
        const int32_t height = combo->list_get().height_for_rows(4);
        EXPECT_GT(height, 4);
        EXPECT_EQ(combo->list_screen_rect_get().top, 120);
        EXPECT_EQ(combo->list_screen_rect_get().bottom, 119 + height);
        ASSERT_NE(combo->list_window_get(), nullptr);
        EXPECT_EQ(combo->list_get().window_get(), combo->list_window_get()) << "the list is in its own popup";
        const os::Rect below = os::window_rect_get(combo->list_window_get()->handle_get());
        EXPECT_EQ(below.top, 120);
        EXPECT_EQ(below.left, 100);
        // The system's rectangle leaves out its right and bottom edges, so right minus left is the
        // full width. 200 matches the edit part's 100 to 299, where both edges count.
        EXPECT_EQ(below.right - below.left, 200);
        // Inside its popup the list is measured from 0, not from the screen, so its last row is
        // height - 1.
        EXPECT_EQ(combo->list_get().bounds_get().bottom, height - 1);
        combo->list_close();
        // The edit part now ends at 759 and leaves just the 8 rows from 760 to 767 below. The list
        // therefore ends at 739, directly above the edit part, and starts at 740 - height.
        combo->edit = Rect(100, 740, 299, 759);
        combo->list_open(false);
        EXPECT_EQ(combo->list_screen_rect_get().bottom, 739);
        EXPECT_EQ(combo->list_screen_rect_get().top, 740 - height);
        const os::Rect above = os::window_rect_get(combo->list_window_get()->handle_get());
        EXPECT_EQ(above.top, 740 - height);
        EXPECT_EQ(above.bottom - above.top, height);
        combo->list_close();
        // Closing hides the popup and keeps it: the window object and its handle are still there
        // to be asked.
        EXPECT_FALSE(os::window_is_visible(combo->list_window_get()->handle_get()));
    }

    // ---- The port field ----

    TEST_F(ComboboxTest, PortFieldTakesFiveDigitsAndGivesTheNumber)
    {
        PortCombobox port;
        attach(port);
        // Feeds the characters one by one as typed keys. The cast to uint8_t keeps a character
        // code from turning negative where char is signed.
        for (char c : std::string("80a8x0"))
            port.key_down(uint8_t(c), 0);
        EXPECT_EQ(text_of(port), "8080") << "letters are refused";
        EXPECT_EQ(port.port_get(), 8080);
        // Emptied first, because the limit of five counts the characters already in the field.
        port.text_set("");
        for (char c : std::string("123456"))
            port.key_down(uint8_t(c), 0);
        EXPECT_EQ(text_of(port), "12345") << "a sixth character is refused";
        Var value;
        port.value_get(value);
        EXPECT_EQ(value.to_int(), 12345);
        // The test sets none of these flags, so it checks what the port field gives itself when it
        // is built.
        EXPECT_TRUE(port.edit_flags & editbox_flags::SELECT_ON_TAB);
        EXPECT_TRUE(port.edit_flags & editbox_flags::MOUSE_SELECTING);
        EXPECT_TRUE(port.editable_is());
    }

    // ---- The sound device choice ----

    struct FakeDevices {
        std::vector<const char*> names;
        // Counts how often the devices are listed. The tests use it to tell a list that was filled
        // once and kept from one that was filled again.
        int calls = 0;
        int32_t operator()(std::vector<SoundDevice>& list)
        {
            ++calls;
            for (const char* name : names) {
                SoundDevice device;
                device.description = String(name);
                list.push_back(device);
            }
            // An empty list of names is reported as an error and not as success with nothing
            // found, so tests with no names also cover a failing enumeration.
            return names.empty() ? E_NOINTERFACE : SOUND_DEVICES_OK;
        }
    };

    TEST_F(ComboboxTest, SoundDevicesFillSelectByDescriptionAndRefillOnOpening)
    {
        // Shared, because the callback given to the control holds its own pointer to the same
        // object. The test can add a name or read the counter afterwards, and the control sees the
        // same state.
        auto devices = std::make_shared<FakeDevices>();
        devices->names = { "HDA Intel PCH, ALC892 Analog", "USB Audio Device v1.2", "HDMI 0" };
        SoundDeviceCombo sound([devices](std::vector<SoundDevice>& list) { return (*devices)(list); });
        attach(sound);
        EXPECT_FALSE(sound.editable_is());
        EXPECT_EQ(sound.storage_get(), COMBO_STORE_TEXT);
        // The list is still empty here, so setting the value makes the control list the devices.
        // That is the single call counted below.
        EXPECT_TRUE(sound.value_set(Var(String("USB Audio Device v1.2"))));
        EXPECT_EQ(sound.current_index_get(), 1);
        EXPECT_EQ(devices->calls, 1);
        // No device is called "v1.3", so the choice falls on the most similar description, "v1.2"
        // at index 1.
        EXPECT_TRUE(sound.value_set(Var(String("USB Audio Device v1.3"))));
        EXPECT_EQ(sound.current_index_get(), 1) << "a changed description finds the nearest device";
        EXPECT_EQ(devices->calls, 1) << "a filled list is not enumerated again";
        // A blank value chooses the first device.
        EXPECT_TRUE(sound.value_set(Var(String(""))));
        EXPECT_EQ(sound.current_index_get(), 0);
        Var value;
        sound.value_set(Var(String("HDMI 0")));
        sound.value_get(value);
        EXPECT_EQ(std::string(value.to_string().data()), "HDMI 0");

        // A device plugged in meanwhile shows when the list opens; the current entry stays.
        devices->names.insert(devices->names.end(), "Bluetooth Headset");
        sound.list_open(false);
        // Opening is what refreshes the list, so this is the second enumeration. The refill must
        // find the current device again: HDMI 0 stays at index 2 and the new one takes index 3.
        EXPECT_EQ(devices->calls, 2);
        EXPECT_EQ(sound.list_get().count_get(), 4);
        EXPECT_EQ(sound.current_index_get(), 2);
        EXPECT_TRUE(sound.list_shown());
        sound.key_down(KEY_END, 0);
        sound.key_down(KEY_ENTER, 0);
        EXPECT_EQ(text_of(sound), "Bluetooth Headset");
    }

    // A device list whose default is blank stands at its default on the device that default chooses, so
    // that it does not count as changed.
    TEST_F(ComboboxTest, SoundDevicesAtTheirDefaultOnTheDeviceItChooses)
    {
        auto devices = std::make_shared<FakeDevices>();
        devices->names = { "HDA Intel PCH, ALC892 Analog", "USB Audio Device v1.2" };
        SoundDeviceCombo sound([devices](std::vector<SoundDevice>& list) { return (*devices)(list); });
        attach(sound);
        // A blank default stands for whichever device it leads to, here the first one. Being at
        // the default is thus judged by the chosen device.
        sound.default_value_set(Var(String("")));
        sound.value_set(Var(String("")));
        EXPECT_EQ(sound.current_index_get(), 0);
        EXPECT_TRUE(sound.value_is_default());
        sound.value_set(Var(String("USB Audio Device v1.2")));
        EXPECT_FALSE(sound.value_is_default());
        // The current device is "v1.2" and the default says "v1.3". Both lead to index 1, so the
        // value counts as the default although the two texts differ.
        sound.default_value_set(Var(String("USB Audio Device v1.3")));
        EXPECT_TRUE(sound.value_is_default()) << "the default names the nearest device";
        // No device can be chosen here and no value was set, and that still has to count as the
        // default.
        SoundDeviceCombo none([](std::vector<SoundDevice>&) { return E_NOINTERFACE; });
        attach(none);
        EXPECT_TRUE(none.value_is_default());
    }

    // A stored device that is not there now (unplugged, or no sound devices at all) stays the value, so
    // that saving writes it again; the list still offers the devices there are.
    TEST_F(ComboboxTest, AStoredDeviceAbsentNowStaysTheValue)
    {
        struct Case {
            std::vector<const char*> names;
        };
        // The stored name is missing in both rows, once because there are no devices at all and
        // once because the two present are nothing like it. Both must keep it.
        for (const Case& row : { Case {}, Case { { "HDA Intel PCH, ALC892 Analog", "HDMI 0" } } }) {
            SCOPED_TRACE(row.names.size());
            auto devices = std::make_shared<FakeDevices>();
            devices->names = row.names;
            SoundDeviceCombo sound([devices](std::vector<SoundDevice>& list) { return (*devices)(list); });
            attach(sound);
            sound.default_value_set(Var(String("")));
            EXPECT_TRUE(sound.value_set(Var(String("Some USB Card"))));
            EXPECT_EQ(sound.list_get().count_get(), int32_t(row.names.size()));
            // No entry is current, yet the text and the value still hold the stored name. Code
            // that looks at the index alone would take this for an empty choice.
            EXPECT_EQ(sound.current_index_get(), -1);
            EXPECT_EQ(text_of(sound), "Some USB Card");
            Var value;
            sound.value_get(value);
            EXPECT_EQ(std::string(value.to_string().data()), "Some USB Card");
            EXPECT_FALSE(sound.value_is_default()) << "a kept choice is saved";
            sound.value_set(Var(String("")));
            // Going back to blank drops the kept name. With devices the first one is chosen,
            // without any there is nothing to choose, and both count as the default.
            EXPECT_EQ(sound.current_index_get(), row.names.empty() ? -1 : 0);
            EXPECT_TRUE(sound.value_is_default());
            EXPECT_EQ(devices->calls, 1) << "the devices are listed once until the list opens";
            sound.list_open(false);
            EXPECT_EQ(sound.list_shown(), !row.names.empty());
            // The list opens only if there are devices. Where it did, Escape closes it before the
            // control goes out of scope at the end of this round.
            if (sound.list_shown())
                sound.key_down(KEY_ESCAPE, 0);
        }
    }

    // Where nobody sees the window (a job without a display) the stored choice is kept as it was and the
    // devices are not listed, which would load the sound library; they are listed only when a volume is
    // set on the device, or the list opens.
    class UnseenComboboxTest : public ComboboxTest {
    protected:
        // Replaces the base SetUp and does not call it, because the window system has to be
        // started with the unseen option. No drop-down is created here: combo stays null, so tests
        // of this class must not call key(), while the inherited TearDown can still reset the null
        // pointer.
        void SetUp() override
        {
            os::StartOptions options;
            options.unseen = true;
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless, options));
            framework_gui_init();
            window = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(window->open_visible());
        }
    };

    TEST_F(UnseenComboboxTest, ADeviceChoiceIsKeptUnlistedUntilItsDeviceIsUsed)
    {
        ASSERT_TRUE(os::window_system_is_unseen());
        auto devices = std::make_shared<FakeDevices>();
        devices->names = { "HDA Intel PCH, ALC892 Analog", "USB Audio Device v1.2" };
        SoundDeviceCombo sound([devices](std::vector<SoundDevice>& list) { return (*devices)(list); });
        attach(sound);
        sound.default_value_set(Var(String("")));
        // A blank value, a name that is close to a device and a name that is like none. In a
        // visible window the second would turn into "v1.2"; here all three must come back letter
        // for letter.
        for (const char* stored : { "", "USB Audio Device v1.3", "Some USB Card" }) {
            SCOPED_TRACE(stored);
            EXPECT_TRUE(sound.value_set(Var(String(stored))));
            Var value;
            sound.value_get(value);
            EXPECT_EQ(std::string(value.to_string().data()), stored) << "saved again as it was stored";
            EXPECT_EQ(sound.value_is_default(), *stored == 0);
        }
        EXPECT_EQ(devices->calls, 0) << "nothing listed the devices";
        sound.value_set(Var(String("USB Audio Device v1.3")));
        // Asking for the index needs a real device, so this is the first time the devices are
        // listed. The kept "v1.3" is now matched to index 1, and from then on the text shows the
        // name of the device found.
        EXPECT_EQ(sound.device_index_get(), 1) << "a volume set on the device finds the nearest one";
        EXPECT_EQ(devices->calls, 1);
        EXPECT_EQ(text_of(sound), "USB Audio Device v1.2");
    }

} // namespace

namespace {

    TEST_F(ComboboxTest, TheWheelStepsThroughTheEntriesAndAutoCompleteFinishesTheWord)
    {
        // Setting the text chooses no entry, so the first turn of the wheel just makes the
        // matching entry current, banana at 1. The second turn is the first that moves.
        combo->text_set("banana");
        EXPECT_TRUE(combo->wheel(5, 5, -1.0)) << "no current entry: the matching one";
        EXPECT_EQ(combo->current_index_get(), 1);
        combo->wheel(5, 5, -1.0); // towards the user: the entry below
        EXPECT_EQ(text_of(*combo), "cherry");
        combo->wheel(5, 5, 1.0);
        combo->wheel(5, 5, 1.0);
        combo->wheel(5, 5, 1.0);
        // From cherry at 2 the three turns lead to banana, then apple, and the last one has
        // nowhere to go. The wheel does not wrap round to the end.
        EXPECT_EQ(text_of(*combo), "apple") << "the first entry stops the wheel";

        combo->text_set("");
        combo->auto_complete = true;
        // "c" and "ch" both complete to cherry, the first entry that fits. After "ch" the added
        // "erry" is selected, from position 2 to 6.
        combo->key_down('c', 0);
        combo->key_down('h', 0);
        EXPECT_EQ(text_of(*combo), "cherry");
        int32_t anchor = 0, caret = 0;
        ASSERT_TRUE(combo->selection_get(anchor, caret));
        // The smaller of the two is taken because a selection may run either way, with the caret
        // before or after its anchor.
        EXPECT_EQ(std::min(anchor, caret), 2) << "the completion is selected, so typing replaces it";
        combo->key_down('e', 0);
        // Each typed letter replaces the selected rest, so the word typed so far is "ches" here.
        // Cherry no longer fits and the completion changes to chestnut.
        combo->key_down('s', 0);
        EXPECT_EQ(text_of(*combo), "chestnut");
        EXPECT_EQ(combo->current_index_get(), -1) << "typed text is not a choice";
    }

} // namespace

namespace {

    // The list's texts from top to bottom, so comparing them checks the order as well as the
    // contents.
    std::vector<std::string> entries_of(ComboboxControl& combo)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < combo.list_get().count_get(); ++i)
            out.push_back(combo.list_get().entry_text_get(i).data());
        return out;
    }

    TEST_F(ComboboxTest, HistoryKeepsTheNewestTextsAtTheTopWithoutDuplicates)
    {
        HistoryCombobox history;
        attach(history);
        history.name_set(String("Find"));
        EXPECT_TRUE(history.history_is());
        history.limits_set(100, 10);
        // Twelve texts are more than the 10 that are stored, which the check after storing needs.
        // text_commit is the step that remembers a text; setting it alone does not.
        for (int i = 1; i <= 12; ++i) {
            history.text_set(("t" + std::to_string(i)).c_str());
            history.text_commit();
        }
        EXPECT_EQ(entries_of(history).front(), "t12");
        history.text_set("t5");
        history.text_commit();
        EXPECT_EQ(entries_of(history).front(), "t5");
        EXPECT_EQ(history.list_get().count_get(), 12) << "re-entering moves, it does not add";
        history.text_set("   ");
        history.text_commit();
        EXPECT_EQ(history.list_get().count_get(), 12) << "a blank text is not remembered";

        MapArchive archive;
        archive.storing_set(true);
        // Storing also cuts the control's own list. The order before is t5, then t12 down to t1
        // without t5, twelve in all; the first ten end with t3, so t2 and t1 are dropped.
        history.options_exchange(archive);
        EXPECT_EQ(entries_of(history),
            (std::vector<std::string> { "t5", "t12", "t11", "t10", "t9", "t8", "t7", "t6", "t4", "t3" }));
        EXPECT_EQ(archive.values.count("FindSorted"), 0u) << "fixed sorting is not saved";

        HistoryCombobox loaded;
        attach(loaded);
        loaded.name_set(String("Find"));
        loaded.limits_set(100, 10);
        // The list is stored as one text with a line break between entries, under the control's
        // name followed by "List". The second "a" is dropped when loading, and the first keeps its
        // place.
        archive.values["FindList"] = Var(String("a\nb\na\nc"));
        archive.storing_set(false);
        loaded.options_exchange(archive);
        EXPECT_EQ(entries_of(loaded), (std::vector<std::string> { "a", "b", "c" }))
            << "loading drops duplicates";
    }

    TEST_F(ComboboxTest, SortedHistoryAddsEachTextOnceAtItsPlace)
    {
        HistoryCombobox history;
        attach(history);
        history.trim = true;
        // With trimming on, " apple " is remembered as "apple". The second "pear" adds nothing, so
        // four commits leave three entries. This test does not call limits_set, and the texts come
        // out sorted instead of newest first.
        for (const char* text : { "pear", " apple ", "pear", "fig" }) {
            history.text_set(text);
            history.text_commit();
        }
        EXPECT_EQ(entries_of(history), (std::vector<std::string> { "apple", "fig", "pear" }));
        Menu menu;
        history.context_menu_options(menu, Point { 0, 0 }, 0);
        EXPECT_EQ(menu_tail(menu, 3), (std::vector<std::string> { "", "Clear list", "" }));
        MenuOption* options = nullptr;
        for (int32_t i = 0; i < menu.count(); ++i)
            if (std::string(menu.option_get(i)->text_get().data()) == "Editbox options")
                options = menu.option_get(i);
        // An assertion that ends the test, because the submenu is dereferenced in the next line.
        ASSERT_TRUE(options && options->submenu.get());
        Menu& submenu = *options->submenu.get();
        EXPECT_EQ(menu_tail(submenu, 3), (std::vector<std::string> { "", "Don't remember", "Sort list" }))
            << "the history's options close the editbox's options";
        EXPECT_TRUE(submenu.option_get(submenu.count() - 1)->is_checked());
        EXPECT_FALSE(submenu.option_get(submenu.count() - 2)->is_checked());
        // The command reads the flag and does not flip it, so it is set by hand before the command
        // runs.
        history.disabled = true; // as the check option does
        EXPECT_TRUE(history.command_handle(COMMAND_HISTORY_DONT_REMEMBER));
        EXPECT_EQ(history.list_get().count_get(), 0) << "not remembering clears the list";
        history.text_set("kiwi");
        history.text_commit();
        EXPECT_EQ(history.list_get().count_get(), 0);

        // Auto-complete is saved with the options only where the control offers it.
        history.name_set(String("Box"));
        MapArchive archive;
        archive.storing_set(true);
        history.options_exchange(archive);
        EXPECT_EQ(archive.values.count("BoxAutoComplete"), 0u);
        EXPECT_EQ(archive.values["BoxDisabled"].to_int(), 1);
        // The same archive is written a second time. The only change is the flag, so the new key
        // can have come from nowhere else.
        history.combo_flags_value |= combo_flags::AUTO_COMPLETE_OPTION;
        history.options_exchange(archive);
        EXPECT_EQ(archive.values["BoxAutoComplete"].to_int(), 1);
        // Stored as the text "0" and not as a number, so that loading is seen to read text values
        // as well.
        archive.values["BoxAutoComplete"] = Var(String("0"));
        archive.storing_set(false);
        history.options_exchange(archive);
        EXPECT_FALSE(history.auto_complete);
    }

} // namespace

namespace {

    TEST_F(ComboboxTest, GlyphChoicesAreValuedByTheirNumber)
    {
        GlyphCombobox glyphs;
        attach(glyphs);
        EXPECT_EQ(glyphs.type_get(), CONTROL_TYPE_GLYPH_COMBOBOX);
        // Stops here if the list is not full, since entry 77 is dereferenced in the next line.
        ASSERT_EQ(glyphs.list_get().count_get(), GLYPH_CHOICES) << "empty texts are entries too";
        EXPECT_EQ(glyphs.list_get().entry_get(77)->glyph, 77);
        EXPECT_FALSE(glyphs.editable_is());
        EXPECT_EQ(glyphs.cursor_get(), os::IDC_HAND) << "a choice-only box shows the hand";
        // The focus colours decide whether the box highlights itself. The pair 13 and 14 counts as
        // the default and does; after the change to 13 and 20 further down, the same focus does
        // not.
        glyphs.color_pair_set(COLOR_PAIR_FOCUS, 13, 14);
        glyphs.focus_changed(true);
        EXPECT_TRUE(glyphs.state_has(control_state::HIGHLIGHTED))
            << "highlighted while focused, default focus colours";
        glyphs.focus_changed(false);
        EXPECT_FALSE(glyphs.state_has(control_state::HIGHLIGHTED));
        glyphs.color_pair_set(COLOR_PAIR_FOCUS, 13, 20);
        glyphs.focus_changed(true);
        EXPECT_FALSE(glyphs.state_has(control_state::HIGHLIGHTED)) << "own focus colours are kept";
        glyphs.focus_changed(false);
        EXPECT_TRUE(glyphs.value_set(Var(int32_t(25))));
        Var value;
        glyphs.value_get(value);
        EXPECT_EQ(value.to_int(), 25);
        // Entry 77 was there above and 78 is refused, so the numbers end at 77. The value is read
        // again afterwards to show that the refused call changed nothing.
        EXPECT_FALSE(glyphs.value_set(Var(int32_t(78))));
        glyphs.value_get(value);
        EXPECT_EQ(value.to_int(), 25) << "a glyph number out of range keeps the choice";
    }

} // namespace

namespace {

    TEST_F(ComboboxTest, TheContextMenuOffersClearingTheChoiceAndTheList)
    {
        combo->editable_set(false);
        combo->combo_flags_value |= combo_flags::DELETE_CLEARS | combo_flags::CLEAR_LIST_OPTION;
        // A fresh Menu for each look, because the control adds its options to whatever the menu
        // already holds.
        Menu empty_choice;
        combo->context_menu_options(empty_choice, Point { 0, 0 }, 0);
        EXPECT_EQ(menu_tail(empty_choice, 3), (std::vector<std::string> { "", "Clear list", "" }));
        EXPECT_FALSE(menu_has(empty_choice, "Clear selection\tDel")) << "no text: nothing to clear";
        combo->entry_select(1);
        Menu menu;
        combo->context_menu_options(menu, Point { 0, 0 }, 0);
        EXPECT_EQ(
            menu_tail(menu, 4), (std::vector<std::string> { "Clear selection\tDel", "", "Clear list", "" }));
        combo->list_open(false);
        Menu while_open;
        combo->context_menu_options(while_open, Point { 0, 0 }, 0);
        EXPECT_FALSE(menu_has(while_open, "Clear selection\tDel")) << "no additions while the list is open";
        EXPECT_FALSE(menu_has(while_open, "Clear list"));
        combo->list_close();
        EXPECT_TRUE(combo->command_handle(COMMAND_COMBO_CLEAR_CHOICE));
        EXPECT_EQ(combo->current_index_get(), -1);
        // Clearing the list asks first: No keeps the entries, Yes clears them.
        static int32_t answer;
        // Both variables are static because the hook lambda captures nothing. The answer is read
        // when the window is shown, so changing it between the two commands is enough and the hook
        // is set once.
        static std::string asked;
        message_window_shown_hook_set([](MessageWindow& window) {
            asked = window.title_get().data();
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + answer, 0);
        });
        const int32_t entries = combo->list_get().count_get();
        answer = 1; // No
        EXPECT_TRUE(combo->command_handle(COMMAND_COMBO_CLEAR_LIST));
        EXPECT_EQ(asked, "Clear List");
        EXPECT_EQ(combo->list_get().count_get(), entries);
        answer = 0; // Yes
        EXPECT_TRUE(combo->command_handle(COMMAND_COMBO_CLEAR_LIST));
        // Has to be cleared here, because the TearDown of this fixture does not do it and the hook
        // would answer the message windows of later tests.
        message_window_shown_hook_set(nullptr);
        EXPECT_EQ(combo->list_get().count_get(), 0);
        EXPECT_FALSE(combo->drop_button_get().visible_get())
            << "not built list-only: no button for an empty list";
    }

} // namespace

namespace {

    TEST_F(ComboboxTest, StockListsOfEncodingsCharacterSetsAndColours)
    {
        PlacedCombobox encodings;
        attach(encodings);
        encodings.encodings_fill(0);
        ListboxControl& list = encodings.list_get();
        ASSERT_GT(list.count_get(), 2);
        // The ids are code page numbers. 65001 is UTF-8 and comes first; 1200 and 1201 are the two
        // byte orders of UTF-16 and are left out unless the flags ask for them, as the second box
        // below does.
        EXPECT_EQ(list.entry_id_get(0), 65001);
        EXPECT_EQ(list.entry_id_get(1), 65000);
        for (int32_t i = 2; i < list.count_get(); ++i) {
            EXPECT_NE(list.entry_id_get(i), 1200);
            EXPECT_NE(list.entry_id_get(i), 1201);
            EXPECT_NE(list.entry_id_get(i), 65001) << "UTF-8 only once";
            EXPECT_FALSE(list.entry_text_get(i).is_empty()) << "pages without a name are skipped";
        }
        PlacedCombobox system_first;
        attach(system_first);
        system_first.encodings_fill(0x1 | 0x2 | 0x4 | 0x10 | 0x20);
        EXPECT_EQ(system_first.list_get().entry_id_get(0), 0);
        EXPECT_EQ(system_first.list_get().entry_id_get(1), 1200);
        EXPECT_EQ(system_first.list_get().entry_id_get(2), 1201);
        EXPECT_EQ(text_of(system_first), "System Default") << "flag 2 chooses the system default";

        PlacedCombobox charsets;
        attach(charsets);
        charsets.charsets_fill();
        EXPECT_GT(charsets.list_get().count_get(), 0);
        EXPECT_TRUE(charsets.entry_select_by_text(String("European, Western")));
        EXPECT_EQ(charsets.list_get().current_id_get(), 0);

        PlacedCombobox colours;
        attach(colours);
        // Sorting is switched on before the fill to show that filling suspends it: the colours
        // keep the order of their table, and the option is set again afterwards.
        colours.list_get().sorted_set(true);
        colours.colours_fill();
        EXPECT_EQ(colours.list_get().count_get(), 120);
        EXPECT_EQ(std::string(colours.list_get().entry_text_get(0).data()), "Amber")
            << "in the table's order";
        // The id of an entry is its colour value, so a drop-down that stores ids stores the colour
        // itself. The cast compares both as unsigned numbers.
        EXPECT_EQ(
            uint32_t(colours.list_get().entry_id_get(0)), colours.list_get().entry_get(0)->color.value());
        EXPECT_TRUE(colours.list_get().options_get() & listbox_option::SORTED) << "sorting comes back";
    }

} // namespace

namespace {

    class DeletionHost : public HostWindow {
    public:
        explicit DeletionHost(Journal& journal)
            : HostWindow(journal)
        {
        }
        // Keeps the control and the index as reported. The control is kept as a plain pointer,
        // which is enough to compare its address.
        void list_entry_deleted(Control* control, int32_t index) override
        {
            deleted.emplace_back(control, index);
        }
        std::vector<std::pair<Control*, int32_t>> deleted;
    };

    TEST_F(ComboboxTest, EntriesDeletedFromTheListAreReportedAsTheDropDowns)
    {
        DeletionHost host(journal);
        ASSERT_TRUE(host.open_visible());
        PlacedCombobox box;
        box.window_set(&host);
        box.shown_set(true);
        box.entry_add(String("one"), 1, String(), 0);
        box.entry_add(String("two"), 2, String(), 0);
        box.list_open(false);
        ASSERT_TRUE(box.list_shown());
        // Deletes through the list itself while it sits in its own popup. The window must still
        // hear of it, and with the drop-down as the control, since the inner list means nothing to
        // it.
        box.list_get().entry_delete(1, 0);
        ASSERT_EQ(host.deleted.size(), 1u);
        EXPECT_EQ(host.deleted[0].first, &box);
        EXPECT_EQ(host.deleted[0].second, 1);
        box.list_close();
        box.window_set(nullptr);
    }

} // namespace

namespace {

    TEST_F(ComboboxTest, AClonedDropDownHasTheEntriesFieldsAndChoice)
    {
        combo->editable_set(false);
        combo->combo_flags_value |= combo_flags::DELETE_CLEARS;
        combo->visible_rows = 3;
        combo->entry_select(2);
        // The caller owns what clone() returns, so it goes straight into a unique_ptr.
        // PlacedCombobox does not override clone(), so the copy is without the fixed edit and work
        // rectangles of the test class.
        std::unique_ptr<ComboboxControl> copy(combo->clone());
        EXPECT_EQ(copy->type_get(), CONTROL_TYPE_COMBOBOX);
        EXPECT_FALSE(copy->editable_is());
        EXPECT_EQ(copy->combo_flags_value, combo->combo_flags_value);
        EXPECT_EQ(copy->visible_rows, 3);
        // The test sets no storage mode, so this is the fixture's unchanged mode carried over.
        EXPECT_EQ(copy->storage_get(), COMBO_STORE_ID);
        EXPECT_EQ(entries_of(*copy), entries_of(*combo));
        EXPECT_EQ(copy->current_index_get(), 2);
        EXPECT_EQ(text_of(*copy), "cherry");
        EXPECT_FALSE(copy->list_shown());
        // The copy works on its own.
        copy->window_set(window.get());
        copy->shown_set(true);
        copy->list_open(false);
        EXPECT_TRUE(copy->list_shown());
        EXPECT_FALSE(combo->list_shown());
        // Up moves the copy from cherry at 2 to banana at 1. The original still says cherry below,
        // which shows that the two share neither list nor choice.
        copy->key_down(KEY_UP, 0);
        copy->key_down(KEY_ENTER, 0);
        EXPECT_EQ(text_of(*copy), "banana");
        EXPECT_EQ(text_of(*combo), "cherry");
    }

} // namespace

} // namespace combobox_test
