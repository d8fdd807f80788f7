// The editbox on a headless window with made-up fonts (every character 10 pixels wide, a space 5):
// storage in both widths, limits, caret moves, selections, typing, undo, the clipboard, block
// selections and the protected start of the text.

#include "framework/controls/editbox/editbox.h"
#include "framework/core/code_page.h"
#include "framework/core/memory.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/drop_info.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/discard_archive.h"
#include "framework/platform/file_operations.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "tests/controls/controls_fixture.h"
#include "tests/drawing/text_box_test_support.h"

#include <memory>
#include <string>

namespace editbox_test {

namespace {

    using namespace editbox_flags;

    // A window that counts the two notifications around a change and can refuse one caret
    // position, so that the tests can check what the editbox reports to its window.
    class EditHost : public HostWindow {
    public:
        explicit EditHost(Journal& journal)
            : HostWindow(journal)
        {
        }
        void editbox_changing(Control*) override { ++changing; }
        void editbox_changed(Control*) override { ++changed; }
        // True refuses the move. The position comes by reference, but this host leaves it as it
        // is.
        bool caret_moving(Control*, int32_t& position) override { return position == refused_position; }
        // No caret position is negative, so nothing is refused until a test sets another value.
        int32_t refused_position = -5;
        int changing = 0;
        int changed = 0;
    };

    String narrow(const char* text)
    {
        return String(text);
    }

    // Works for either storage width, since the editbox converts on the way out and puts '?' for
    // what the code page lacks. The length is passed on so that a NUL inside the text does not cut
    // the result.
    std::string text_of(EditboxControl& box)
    {
        String out;
        box.text_narrow_get(out);
        return std::string(out.data(), size_t(out.length()));
    }

    std::u16string wide_of(EditboxControl& box)
    {
        String out;
        box.text_wide_get(out);
        return std::u16string(out.data_wide(), size_t(out.length_wide()));
    }

    // Each test starts with a new window, a single-line editbox attached to it and an empty
    // clipboard. Tests that need several lines call multi_line() before setting their text.
    class EditboxTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<EditHost>(journal);
            ASSERT_TRUE(window->open_visible());
            box = std::make_unique<EditboxControl>();
            attach(*box, false);
            // The clipboard is not part of the window or the editbox, so text copied by an earlier
            // test would otherwise still be there.
            wnd::clipboard_clear();
        }
        void TearDown() override
        {
            // The editbox goes before the window it is attached to; the opposite order has a test
            // of its own, AnEditboxOutlivesItsWindow.
            box.reset();
            window.reset();
            FrameworkTest::TearDown();
        }
        // Shown, focused, 200 by 100 pixels, with the made-up fonts.
        void attach(EditboxControl& control, bool multi)
        {
            control.window_set(window.get());
            control.multi_line_set(multi);
            control.shown_set(true);
            control.text_box.canvas_set(&fonts.canvas);
            control.text_box.font_set(FontSpec(String("Fake"), 11, 0));
            // Without margins the first character starts at x = 0, so position n in a text without
            // spaces is at x = 10 * n. Rows are 20 pixels high: y = 5, 25 and 45 lie in the first
            // three.
            control.text_box.margins = Margins {};
            control.text_box.line_spacing_set(1.0);
            control.rect_set(Rect(0, 0, 199, 99));
            control.layout();
            // The layout has worked out a text area of its own, and this replaces it with the full
            // rectangle. It must come after layout(), or the mouse coordinates in the tests would
            // be off by the padding.
            control.text_rect = Rect(0, 0, 199, 99);
            // Only a multi-line editbox with word wrap gets a real width; INT32_MAX means that a
            // line never wraps.
            control.text_box.width_set(multi && control.text_box.word_wrap_get() ? 200 : INT32_MAX);
            control.text_box.height_limit_set(100);
        }
        // Turns the editbox into a multi-line one whose lines end only at their line breaks,
        // because the tests count positions and rows on that basis. The text area and line spacing
        // set by attach() are set again after the change of mode.
        void multi_line()
        {
            box->multi_line_set(true);
            box->text_box.width_set(INT32_MAX);
            box->word_wrap_set(false);
            box->text_box.line_spacing_set(1.0);
            box->text_rect = Rect(0, 0, 199, 99);
        }
        bool key(int32_t code, uint32_t mods = 0) { return box->key_down(code, mods); }
        void type(const char* text)
        {
            // The cast keeps bytes above 0x7F positive where char is signed. Results are ignored,
            // so a refused character is simply left out, which the tests on limits and input types
            // make use of.
            for (const char* p = text; *p; ++p)
                box->key_down(uint8_t(*p), 0);
        }

        Journal journal;
        // Members are destroyed in reverse order, so the fonts, whose canvas the editbox draws on,
        // outlive both the window and the editbox.
        drawing_test::FakeFonts fonts;
        std::unique_ptr<EditHost> window;
        std::unique_ptr<EditboxControl> box;
    };

    // ---- Storage
    // ---------------------------------------------------------------------------------------------

    TEST_F(EditboxTest, NarrowAndWideStorageWithQuestionMarksForMissingCharacters)
    {
        // Byte 0xE9 is the é of the code page and becomes U+00E9 in the wide text; both forms have
        // four characters.
        box->text_set("caf\xE9");
        EXPECT_EQ(box->storage_mode_get(), EDITBOX_NARROW);
        EXPECT_EQ(box->length_get(), 4);
        EXPECT_EQ(wide_of(*box), u"caf\u00E9");

        box->text_set_wide(u"a\u4E2D\u00E9b");
        EXPECT_EQ(box->storage_mode_get(), EDITBOX_WIDE);
        EXPECT_EQ(box->length_get(), 4);
        // The literal is split because a hex escape takes in all hex digits that follow: "\xE9b"
        // in one piece would be read as a single escape.
        EXPECT_EQ(text_of(*box),
            "a?\xE9"
            "b");
        EXPECT_EQ(box->text_get().length(), 8); // the stored UTF-16 bytes

        // Setting the other width's text in the current width converts it.
        box->text_set_in_width(narrow("x\xE9"));
        EXPECT_EQ(box->storage_mode_get(), EDITBOX_WIDE);
        EXPECT_EQ(wide_of(*box), u"x\u00E9");

        // The value of a UTF-16 editbox is UTF-8 unless it asks for UTF-16.
        Var value;
        box->value_get(value);
        // U+00E9 is the two bytes C3 A9 in UTF-8, so the value is one byte longer than the text
        // has characters.
        EXPECT_EQ(std::string(value.to_string().data()), "x\xC3\xA9");
        ASSERT_TRUE(box->value_set(Var(String("\xE2\x82\xAC"
                                              "1"))));
        EXPECT_EQ(wide_of(*box), u"\u20AC1");
        // The check comes before anything is stored, so a refused value leaves the old text in
        // place, as the next line shows.
        EXPECT_FALSE(box->value_set(Var(String("\xFF\xFE\xFD")))) << "a value that is not UTF-8";
        EXPECT_EQ(wide_of(*box), u"\u20AC1");

        // Back to narrow through the Unicode option: '?' for what the code page lacks, one undo step.
        box->text_set_wide(u"\u4E2Dz");
        box->storage_width_toggle();
        EXPECT_EQ(box->storage_mode_get(), EDITBOX_NARROW);
        EXPECT_EQ(text_of(*box), "?z");
        // The '?' cannot be turned back into the lost character, so the undo record has to hold
        // the old text and its storage width, not only the switch.
        ASSERT_TRUE(box->undo());
        EXPECT_EQ(box->storage_mode_get(), EDITBOX_WIDE);
        EXPECT_EQ(wide_of(*box), u"\u4E2Dz");
    }

    TEST_F(EditboxTest, SingleLineDropsLineBreaksAndMultiLineNormalisesThem)
    {
        box->text_set("one\r\ntwo\nthree");
        EXPECT_EQ(text_of(*box), "onetwothree");
        EXPECT_EQ(box->multi_line_set(true), 513);
        EXPECT_EQ(box->multi_line_set(true), 513) << "unchanged mode";
        // CR LF, a lone LF, a lone CR and LF CR each count as one break and come out as CR LF.
        // Taking "\n\r" as two breaks would leave an empty line before "four".
        box->text_set("one\ntwo\rthree\n\rfour");
        EXPECT_EQ(text_of(*box), "one\r\ntwo\r\nthree\r\nfour");
        box->edit_flags2 |= editbox_flags2::BREAKS_AS_GIVEN;
        box->text_set("a\nb");
        EXPECT_EQ(text_of(*box), "a\nb");
    }

    TEST_F(EditboxTest, LimitsCutAndRefuse)
    {
        box->text_set("0123456789");
        // Setting a limit cuts a text that is already there: the first five of the ten characters
        // stay.
        box->limit_set(5);
        EXPECT_EQ(text_of(*box), "01234");
        box->text_set_wide(u"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9");
        box->limit_set(5);
        // The limit counts characters and not bytes, so five UTF-16 units fit although they take
        // ten bytes.
        EXPECT_EQ(box->length_get(), 5);

        box->limit_set(4);
        box->text_set("abc");
        // Three of four characters are used, so there is room for X but not for Y.
        box->caret_move(1, true);
        type("XY");
        EXPECT_EQ(text_of(*box), "aXbc") << "typing stops at max_length";
        box->caret_move(1, true);
        // A paste into a full editbox still returns true, although nothing goes in.
        EXPECT_TRUE(box->paste_text(narrow("12345")));
        EXPECT_EQ(text_of(*box), "aXbc") << "nothing fits: the text after the caret is kept";
        box->limit_set(6);
        // The limit of 6 leaves room for two of the five pasted characters. "12" goes in at
        // position 1, and the caret follows to 3.
        box->caret_move(1, true);
        EXPECT_TRUE(box->paste_text(narrow("12345")));
        EXPECT_EQ(text_of(*box), "a12Xbc") << "the pasted text is cut, not the text after it";
        EXPECT_EQ(box->caret, 3);
    }

    TEST_F(EditboxTest, BadInputHugeTextAndLoneSurrogates)
    {
        std::string huge(5 * 1024 * 1024, 'x');
        // The sum is the plain character 'y', not a NUL, so c_str() still yields all five
        // mebibytes.
        huge[1000] = '\0' + 'y';
        box->text_set(huge.c_str());
        EXPECT_EQ(box->length_get(), int32_t(huge.size()));
        box->caret_move(box->length_get(), true);
        type("z");
        EXPECT_EQ(box->length_get(), int32_t(huge.size()) + 1);
        // Typing one character at the end of a huge text must remain a step that can be undone on
        // its own.
        ASSERT_TRUE(box->undo());
        EXPECT_EQ(box->length_get(), int32_t(huge.size()));

        // A lone high surrogate, a lone low one and a pair.
        const std::u16string units = u"a\xD800"
                                     u"b\xDC00"
                                     u"c\U0001F600";
        // The units are passed with a count and kept as they are, broken halves included: three
        // letters, two lone halves and one pair make 7. In the narrow text each lone half and the
        // pair become one '?'.
        box->text_set_wide_units(units.data(), int32_t(units.size()));
        EXPECT_EQ(box->length_get(), 7);
        EXPECT_EQ(text_of(*box), "a?b?c?");
        box->caret_move(0, true);
        std::vector<int32_t> stops;
        while (box->caret_right(0))
            stops.push_back(box->caret);
        // The step from 5 to 7 crosses the pair; a caret at 6 would let an edit tear it apart.
        EXPECT_EQ(stops, (std::vector<int32_t> { 1, 2, 3, 4, 5, 7 }))
            << "a pair is one step, lone halves one each";
        EXPECT_FALSE(box->caret_move(6, true)) << "never between the two halves of a pair";
        EXPECT_EQ(box->caret, 7);
        // With true the character before the caret is deleted, with false the one after it. From
        // position 7 that takes both units of the pair.
        EXPECT_TRUE(box->character_delete(true));
        EXPECT_EQ(wide_of(*box),
            u"a\xD800"
            u"b\xDC00"
            u"c");
        // Right behind the lone high half only that one unit goes, since no low half follows it.
        box->caret_move(2, true);
        EXPECT_TRUE(box->character_delete(true));
        EXPECT_EQ(wide_of(*box),
            u"ab\xDC00"
            u"c");
        // Typing outside the basic plane and control characters are refused.
        EXPECT_FALSE(box->character_insert(0x1F600));
        EXPECT_FALSE(box->character_insert(0x01));
    }

    // ---- Caret and selection
    // ---------------------------------------------------------------------------------

    TEST_F(EditboxTest, CaretMovesAsATable)
    {
        multi_line();
        // Lines: "alpha beta gamma" (0..16), "xy" (18..20), "" (22), "last line" (24..33).
        box->text_set("alpha beta gamma\r\nxy\r\n\r\nlast line");
        struct Case {
            const char* name;
            int32_t start;
            int32_t key;
            uint32_t mods;
            int32_t caret;
        };
        // Vertical moves go by pixels, not by character counts. Position 19 is x = 10 on "xy",
        // which is position 1 on the first line. Page Up from 30 starts at x = 55 (four letters, a
        // space and one letter), and that is position 6 on "alpha beta gamma".
        const Case cases[] = {
            { "Home", 8, KEY_HOME, 0, 0 },
            { "End", 3, KEY_END, 0, 16 },
            { "End of a middle line", 19, KEY_END, 0, 20 },
            { "Ctrl+Home", 30, KEY_HOME, INPUT_CTRL, 0 },
            { "Ctrl+End", 2, KEY_END, INPUT_CTRL, 33 },
            { "word right", 0, KEY_RIGHT, INPUT_CTRL, 6 },
            { "word right again", 6, KEY_RIGHT, INPUT_CTRL, 11 },
            { "word left", 13, KEY_LEFT, INPUT_CTRL, 11 },
            { "word left from a word's start", 11, KEY_LEFT, INPUT_CTRL, 6 },
            { "right over CR LF", 16, KEY_RIGHT, 0, 18 },
            { "left over CR LF", 18, KEY_LEFT, 0, 16 },
            { "down to a shorter line", 14, KEY_DOWN, 0, 20 },
            { "up", 19, KEY_UP, 0, 1 },
            { "down to the empty line", 19, KEY_DOWN, 0, 22 },
            { "page down", 1, KEY_PAGE_DOWN, 0, 25 },
            { "page up", 30, KEY_PAGE_UP, 0, 6 },
            { "Ctrl+Page Down", 1, KEY_PAGE_DOWN, INPUT_CTRL, 25 },
        };
        for (const Case& c : cases) {
            box->selection_clear();
            // Besides placing the caret, this drops the column kept by the vertical move of the
            // row before; otherwise Up from 19 would aim at the column that Down from 14 had left
            // behind.
            box->caret_move(c.start, true);
            key(c.key, c.mods);
            EXPECT_EQ(box->caret, c.caret) << c.name;
        }
        // Down and down again keeps the column it started from across the short lines.
        box->caret_move(14, true);
        // The path leads through 20 and the empty line at 22. If the column were taken from the
        // caret at each step, the empty line would reset it to 0 and the third Down would end at
        // 24.
        key(KEY_DOWN);
        key(KEY_DOWN);
        key(KEY_DOWN);
        EXPECT_EQ(box->caret, 33) << "x=140 on \"last line\" is its end";
        box->caret_move(7, true);
        key(KEY_DOWN);
        // The second and third Down have to use the starting column of 65 pixels again. On "last
        // line" that is 40 + 5 + 20, or seven characters in, so 24 + 7 = 31.
        key(KEY_DOWN);
        key(KEY_DOWN);
        EXPECT_EQ(box->caret, 31) << "x=65 (\"alpha b\") on \"last line\": before its 'n'";
    }

    TEST_F(EditboxTest, ShiftKeysSelectAndPlainKeysCollapse)
    {
        box->text_set("hello world");
        box->caret_move(0, true);
        key(KEY_RIGHT, INPUT_SHIFT);
        key(KEY_RIGHT, INPUT_SHIFT);
        // The anchor is the end that stays put and the caret the one that moves; start and end
        // give the same two positions in order.
        EXPECT_EQ(box->anchor, 0);
        EXPECT_EQ(box->caret, 2);
        key(KEY_END, INPUT_SHIFT);
        EXPECT_EQ(box->selection_start_get(), 0);
        EXPECT_EQ(box->selection_end_get(), 11);
        // From 11, Ctrl+Left goes back one word to the start of "world", so the selection shrinks
        // to 0 to 6 while the anchor stays at 0.
        key(KEY_LEFT, INPUT_SHIFT | INPUT_CTRL);
        EXPECT_EQ(box->caret, 6);
        String selected;
        box->selection_text_get(selected);
        EXPECT_STREQ(selected.data(), "hello ");
        key(KEY_LEFT);
        EXPECT_FALSE(box->selection_exists());
        EXPECT_EQ(box->caret, 0) << "Left collapses to the selection's start without moving further";

        EXPECT_TRUE(key('A', INPUT_CTRL));
        // Select all puts the caret at the start and the anchor at the end. Right then collapses
        // to the selection's end, 11, rather than moving one character from the caret.
        EXPECT_EQ(box->caret, 0);
        EXPECT_EQ(box->anchor, 11);
        key(KEY_RIGHT);
        EXPECT_EQ(box->caret, 11);
        EXPECT_FALSE(box->selection_exists());

        // The flag stops the selecting, not the move: Shift+Home still takes the caret to 0.
        box->edit_flags |= NO_SELECTION;
        key(KEY_HOME, INPUT_SHIFT);
        EXPECT_FALSE(box->selection_exists());
        EXPECT_EQ(box->caret, 0);
    }

    TEST_F(EditboxTest, DoubleClickSelectsAWordAndDragGrowsByWords)
    {
        box->text_set("alpha beta gamma delta");
        // "beta" covers x 55..95 (alpha 50, space 5).
        ASSERT_TRUE(box->mouse_left_double_click(70, 5, 0));
        EXPECT_EQ(box->selection_start_get(), 6);
        // The end may be 10 or 11, which leaves open whether the space after the word belongs to
        // the selection.
        EXPECT_LE(box->selection_end_get(), 11);
        EXPECT_GE(box->selection_end_get(), 10);
        // The second press of the double click, then a drag into "gamma" grows to its end.
        box->mouse_left_down(70, 5, 0x400 | 0x8);
        box->mouse_move(70, 5, 0x8);
        // "gamma" starts at x = 100, so 112 is inside it and the end jumps to the whole word, 16,
        // or 17 with the space.
        box->mouse_move(112, 5, 0x8);
        EXPECT_EQ(box->selection_start_get(), 6);
        EXPECT_GE(box->selection_end_get(), 16);
        EXPECT_LE(box->selection_end_get(), 17);
        // Dragging left of the word grows to the start of "alpha" and keeps "beta".
        box->mouse_move(20, 5, 0x8);
        // With the pointer on the other side, the word first clicked stays selected as a whole:
        // the start moves to 0 and the end remains behind "beta".
        EXPECT_EQ(box->selection_start_get(), 0);
        EXPECT_GE(box->selection_end_get(), 10);
        box->mouse_left_up(20, 5, 0);
        EXPECT_FALSE(box->edit_flags & MOUSE_SELECTING);

        // A plain click without moving leaves no selection.
        box->mouse_left_down(30, 5, 0x8);
        box->mouse_left_up(30, 5, 0);
        EXPECT_FALSE(box->selection_exists());
        // x = 30 is the edge between the third and fourth character, so the caret goes to 3.
        EXPECT_EQ(box->caret, 3);
    }

    // ---- Editing and undo
    // ------------------------------------------------------------------------------------

    TEST_F(EditboxTest, TypingReplacesTheSelectionAndUndoRedoRestore)
    {
        box->text_set("abc");
        // The list starts empty so that the undo steps below belong only to the typing.
        box->undo_clear();
        box->caret_move(3, true);
        type("de");
        EXPECT_EQ(text_of(*box), "abcde");
        // Replacing "bcd" makes two records, the deletion and the typed X. Undo therefore passes
        // through "ae" before it reaches "abcde", and the 'd' and 'e' typed earlier are undone
        // singly.
        box->selection_set(1, 4);
        type("X");
        EXPECT_EQ(text_of(*box), "aXe");
        EXPECT_EQ(box->caret, 2);
        EXPECT_FALSE(box->selection_exists());

        ASSERT_TRUE(key('Z', INPUT_CTRL));
        EXPECT_EQ(text_of(*box), "ae") << "the typed X";
        ASSERT_TRUE(box->undo());
        EXPECT_EQ(text_of(*box), "abcde") << "the deleted selection";
        // Undoing a deletion also selects the restored text again, here 1 to 4.
        EXPECT_EQ(box->selection_start_get(), 1);
        EXPECT_EQ(box->selection_end_get(), 4);
        ASSERT_TRUE(box->undo());
        EXPECT_EQ(text_of(*box), "abcd");
        ASSERT_TRUE(box->redo());
        EXPECT_EQ(text_of(*box), "abcde");
        // Two redos are needed, one for the deletion and one for the X, to reverse what two undos
        // took back.
        ASSERT_TRUE(box->redo());
        ASSERT_TRUE(box->redo());
        EXPECT_EQ(text_of(*box), "aXe");
        EXPECT_FALSE(box->redo());
        // A new edit after undoing drops the redo tail.
        ASSERT_TRUE(box->undo());
        type("Q");
        EXPECT_FALSE(box->redo());
        EXPECT_EQ(text_of(*box), "aQe");
        EXPECT_GE(window->changing, 1);
        // The two notifications come in pairs, with undo and redo included, so the window never
        // hears of a change that does not finish.
        EXPECT_EQ(window->changing, window->changed);
    }

    TEST_F(EditboxTest, CaretAndSelectionAfterASequenceOfEdits)
    {
        multi_line();
        box->text_set("one two\r\nthree");
        box->caret_move(3, true);
        EXPECT_TRUE(box->character_delete(false)); // "onetwo"
        EXPECT_EQ(box->caret, 3);
        // The last argument, 2, leaves the inserted text selected; other calls here pass 0 and get
        // a caret behind the text.
        EXPECT_TRUE(box->text_insert(narrow("-"), 0, 2)); // selects the inserted text
        EXPECT_EQ(box->selection_start_get(), 3);
        EXPECT_EQ(box->selection_end_get(), 4);
        EXPECT_TRUE(box->character_delete(true)); // deletes the selection
        EXPECT_EQ(text_of(*box), "onetwo\r\nthree");
        // "onetwo" and the break take up 0 to 8, so the caret stands right behind the LF. Removing
        // that alone would leave a stray CR in the text.
        box->caret_move(8, true);
        EXPECT_TRUE(key(KEY_BACKSPACE)); // CR LF goes as one
        EXPECT_EQ(text_of(*box), "onetwothree");
        EXPECT_EQ(box->caret, 6);
        EXPECT_TRUE(key(KEY_ENTER));
        EXPECT_EQ(text_of(*box), "onetwo\r\nthree");
        EXPECT_EQ(box->caret, 8);
        // The word delete from the start of "three" goes over the line break and takes "onetwo"
        // with it, in one key press.
        EXPECT_TRUE(key(KEY_BACKSPACE, INPUT_CTRL));
        EXPECT_EQ(text_of(*box), "three");
        EXPECT_EQ(box->caret, 0);
        box->caret_move(5, true);
        // The condition accepts either return value and fails only if the key was taken and the
        // length changed.
        EXPECT_FALSE(key(KEY_DELETE) && box->length_get() != 5) << "delete at the end";
        EXPECT_EQ(text_of(*box), "three");
        // Overwrite mode replaces but never a line break.
        box->text_set("ab\r\ncd");
        // The insert mode is one static setting for all editboxes, so it has to be put back below
        // or the tests that follow would overwrite.
        EditboxControl::insert_mode_global = false;
        box->caret_move(1, true);
        // X replaces the 'b'. Y meets the CR LF and is inserted before it, so the two lines are
        // not joined.
        type("XY");
        EXPECT_EQ(text_of(*box), "aXY\r\ncd");
        EditboxControl::insert_mode_global = true;
    }

    TEST_F(EditboxTest, AppendingLeavesTheSelectionAndMakesNoUndoRecord)
    {
        multi_line();
        box->text_set("log");
        box->selection_set(0, 2);
        box->undo_clear();
        // The 1 asks for the text to start on a line of its own. "log" gets a break first; the
        // second append adds none, as the text already ends in one.
        EXPECT_TRUE(box->text_append(narrow("next\n"), 1));
        EXPECT_TRUE(box->text_append_wide(String(u"\u00E9"), 1));
        EXPECT_EQ(text_of(*box), "log\r\nnext\r\n\xE9");
        EXPECT_EQ(box->selection_end_get(), 2);
        EXPECT_EQ(box->undo_count(), 0);
        EXPECT_FALSE(box->text_append(String(), 0));
        // This typing replaces the selection and makes an undo record. The append after it must
        // leave the list empty all the same, and with 2 it puts the caret at the start.
        box->character_insert('x');
        EXPECT_TRUE(box->text_append(narrow("!"), 2));
        EXPECT_EQ(box->caret, 0);
        EXPECT_EQ(box->undo_count(), 0);
    }

    TEST_F(EditboxTest, EnterKeepsTheIndentOfItsLine)
    {
        multi_line();
        box->text_set("\t\tcode");
        box->caret_move(6, true);
        EXPECT_TRUE(key(KEY_ENTER));
        EXPECT_EQ(text_of(*box), "\t\tcode\r\n\t\t");
        // The old end at 6, two characters for the line break and two copied tabs make 10.
        EXPECT_EQ(box->caret, 10);
    }

    TEST_F(EditboxTest, InputTypesFilterTypingAndPasting)
    {
        // The field is assigned directly, without input_type_set(), so that only the filtering is
        // tested and no other flag changes.
        box->input_type = 1;
        EXPECT_FALSE(box->character_insert('a'));
        EXPECT_TRUE(box->character_insert('7'));
        // In a field for digits the letters are dropped from the pasted text and the rest goes in,
        // instead of the whole paste being refused.
        EXPECT_TRUE(box->paste_text(narrow("1a2b3")));
        EXPECT_EQ(text_of(*box), "7123");
        box->text_set("");
        box->input_type = 7;
        EXPECT_FALSE(box->character_insert('q'));
        EXPECT_TRUE(box->paste_text(narrow("-1.5kg")));
        EXPECT_EQ(text_of(*box), "-1.5kg") << "type 7 holds on typing only";
        box->text_set("");
        box->input_type = 4;
        // Type 4 takes the 'f' and turns both forms of the letter O into zeros.
        type("fOo");
        EXPECT_EQ(text_of(*box), "f00");
        box->input_type = 0;
        box->upper_case_set(true);
        // Upper case applies to what is typed from now on; the 'f' already there stays small.
        type("x");
        EXPECT_EQ(text_of(*box), "f00X");
    }

    TEST_F(EditboxTest, UndoHistoryKeepsAHundredSmallOrElevenLargeRecords)
    {
        for (int i = 0; i < 150; ++i)
            box->character_insert('a' + i % 26);
        // Every character is a record of its own here, so of 150 the oldest 50 are dropped.
        EXPECT_EQ(box->undo_count(), 100);
        box->undo_clear();
        std::string large(300 * 1024, 'q');
        box->text_set(large.c_str());
        for (int i = 0; i < 20; ++i)
            box->character_insert('a');
        // With a text of 300 KB the list is cut much shorter, though each edit adds a single
        // character: 20 edits leave 11 records.
        EXPECT_EQ(box->undo_count(), 11);
        box->undo_clear();
        EXPECT_FALSE(box->undo());
    }

    // ---- Clipboard
    // -------------------------------------------------------------------------------------------

    TEST_F(EditboxTest, CopyCutAndPasteThroughTheClipboard)
    {
        box->text_set("copy me");
        EXPECT_TRUE(key('C', INPUT_CTRL));
        String clip;
        wnd::clipboard_text_get(clip);
        EXPECT_STREQ(clip.data(), "copy me") << "nothing selected: the whole text";

        multi_line();
        box->text_set("first\r\nsecond\r\nthird");
        // Position 9 is inside "second", which runs from 7 to 13. The cut takes its line break
        // too, so no empty line remains and the caret comes to rest at 7, where "third" now
        // starts.
        box->caret_move(9, true);
        EXPECT_TRUE(key('X', INPUT_CTRL));
        EXPECT_EQ(text_of(*box), "first\r\nthird") << "Ctrl+X without a selection cuts the line";
        EXPECT_EQ(box->caret, 7);
        wnd::clipboard_text_get(clip);
        EXPECT_STREQ(clip.data(), "second\r\n");

        box->caret_move(0, true);
        EXPECT_TRUE(key('V', INPUT_CTRL));
        EXPECT_EQ(text_of(*box), "second\r\nfirst\r\nthird");
        // The pasted "second\r\n" is eight characters long, and the caret ends behind it.
        EXPECT_EQ(box->caret, 8);

        // A form feed and other control characters are dropped, tabs and line breaks kept.
        box->text_set("");
        EXPECT_TRUE(box->paste_text(narrow("a\fb\tc\x01\nd")));
        EXPECT_EQ(text_of(*box), "ab\tc\r\nd");

        // A UTF-16 editbox copies Unicode text; a narrow one pastes it with '?'.
        EditboxControl other;
        attach(other, false);
        other.text_set_wide(u"\u4E2D\u00E9");
        other.select_all(true);
        EXPECT_TRUE(other.clipboard_copy(0));
        // The target has to be narrow and without the Unicode option for this part; the Chinese
        // character then becomes '?', while é has a place in the code page.
        box->multi_line_set(false);
        box->text_set("");
        EXPECT_TRUE(box->paste());
        EXPECT_EQ(text_of(*box), "?\xE9");
        // With the Unicode option an empty narrow editbox becomes UTF-16 instead.
        box->text_set("");
        // The option lets the editbox change its width for the paste, and being empty it has no
        // old text to convert.
        box->edit_flags2 |= editbox_flags2::UNICODE_OPTION;
        EXPECT_TRUE(box->paste());
        EXPECT_EQ(box->storage_mode_get(), EDITBOX_WIDE);
        EXPECT_EQ(wide_of(*box), u"\u4E2D\u00E9");
        other.window_set(nullptr);

        // A password field copies nothing.
        box->text_set("secret");
        box->password_set();
        // The clipboard is emptied first so that finding no text there proves that the password
        // field put none in.
        wnd::clipboard_clear();
        EXPECT_FALSE(box->clipboard_copy(editbox_copy::WHOLE));
        EXPECT_FALSE(wnd::clipboard_text_available());
    }

    // ---- Block selection and the protected start
    // -------------------------------------------------------------

    TEST_F(EditboxTest, BlockSelectionDeleteCutsEveryRow)
    {
        multi_line();
        box->text_set("abcdef\r\nghijkl\r\nmnopqr");
        // Columns 2..4 (x 20..40) of all three lines (y 0..59).
        box->block_select(Point { 20, 5 }, Point { 40, 45 });
        String selected;
        box->selection_text_get(selected);
        // The right edge is not included: x = 20 to 40 takes the characters at 2 and 3 of each
        // row. Each part ends in a line break, the last one too.
        EXPECT_STREQ(selected.data(), "cd\r\nij\r\nop\r\n");
        EXPECT_TRUE(key(KEY_DELETE));
        EXPECT_EQ(text_of(*box), "abef\r\nghkl\r\nmnqr");
        // The shortened rows are six characters long with their breaks, so the third starts at 12
        // and its cut at 14.
        EXPECT_EQ(box->caret, 14) << "the start of the last row's cut";
        // The cuts in the three rows are a single step, so one undo puts all of them back.
        ASSERT_TRUE(box->undo());
        EXPECT_EQ(text_of(*box), "abcdef\r\nghijkl\r\nmnopqr");
        // Typing one line into a block puts it in every row.
        box->block_select(Point { 20, 5 }, Point { 40, 45 });
        EXPECT_TRUE(box->text_insert(narrow("*"), 0, 0));
        EXPECT_EQ(text_of(*box), "ab*ef\r\ngh*kl\r\nmn*qr");
        // With the star each row is seven characters long, so the last one starts at 14; two
        // letters and the star give 17.
        EXPECT_EQ(box->caret, 17) << "after the star of the last row";
        // Several lines go to the rows one by one; the caret follows the last one put in.
        ASSERT_TRUE(box->undo());
        box->block_select(Point { 20, 5 }, Point { 40, 25 });
        EXPECT_TRUE(box->text_insert(narrow("1\r\n22"), 0, 0));
        EXPECT_EQ(text_of(*box), "ab1ef\r\ngh22kl\r\nmnopqr");
        // The first row is now seven characters long with its break, and "gh22" adds four.
        EXPECT_EQ(box->caret, 11) << "after \"22\"";
    }

    TEST_F(EditboxTest, FirstEditableGuardsTheTextBeforeIt)
    {
        box->text_set("> prompt");
        box->first_editable = 2;
        // A caret set by the program is held to the limit as well: asked for 0, it stops at 2.
        box->caret_move(0, true);
        EXPECT_EQ(box->caret, 2);
        // Only the text matters here: the check passes whether or not the key counts as taken, as
        // long as nothing before position 2 goes.
        EXPECT_FALSE(key(KEY_BACKSPACE) && box->length_get() != 8);
        EXPECT_EQ(text_of(*box), "> prompt");
        key(KEY_HOME);
        EXPECT_EQ(box->caret, 2);
        key(KEY_LEFT, INPUT_CTRL);
        EXPECT_EQ(box->caret, 2);
        // Select all begins at the first editable position, so typing over the selection leaves ">
        // " standing.
        EXPECT_TRUE(key('A', INPUT_CTRL));
        type("x");
        EXPECT_EQ(text_of(*box), "> x");
        // The range reaches into the protected part and is cut to it rather than refused: only the
        // character at 2 is removed.
        EXPECT_TRUE(box->range_delete(0, 3, true));
        EXPECT_EQ(text_of(*box), "> ");
    }

    TEST_F(EditboxTest, ReadOnlyTakesNoEditKeys)
    {
        box->text_set("fixed");
        box->edit_flags |= READ_ONLY;
        box->caret_move(5, true);
        // The editing keys return false, so they remain free for others to handle, while keys that
        // only move the caret still work.
        EXPECT_FALSE(key(KEY_BACKSPACE));
        EXPECT_FALSE(key('x'));
        EXPECT_FALSE(key('V', INPUT_CTRL));
        EXPECT_EQ(text_of(*box), "fixed");
        EXPECT_TRUE(key(KEY_HOME));
        EXPECT_EQ(box->caret, 0);
        // Undo and cut cannot change a read-only text; copying still works.
        box->edit_flags &= ~READ_ONLY;
        // The text changes while the field is still editable and is locked afterwards, so that
        // Ctrl+Z comes upon a locked field with an earlier change behind it.
        box->text_set_notify(narrow("changed"), true);
        box->edit_flags |= READ_ONLY;
        EXPECT_TRUE(key('Z', INPUT_CTRL)) << "taken, with a beep";
        EXPECT_EQ(text_of(*box), "changed");
        box->select_all(false);
        // A cut falls back to a copy: it returns true and fills the clipboard but leaves the text.
        EXPECT_TRUE(box->cut());
        EXPECT_EQ(text_of(*box), "changed");
        String clip;
        wnd::clipboard_text_get(clip);
        EXPECT_STREQ(clip.data(), "changed");
    }

    // ---- Transformations, files and the view
    // -----------------------------------------------------------------

    TEST_F(EditboxTest, IndentAndCaseConversionAreOneUndoableChange)
    {
        multi_line();
        // Without this flag Tab is not a key for the text; the indenting below depends on it.
        box->edit_flags |= TAB_INSERTS;
        box->text_set("one\r\ntwo\r\nthree");
        box->selection_set(0, 8); // "one", "two" and its line break
        EXPECT_TRUE(key(KEY_TAB));
        EXPECT_EQ(text_of(*box), "\tone\r\n\ttwo\r\nthree");
        EXPECT_EQ(box->selection_start_get(), 0);
        // Both touched lines grow by one tab, so the end moves from 8 to 10 and the same words
        // stay selected. A second Tab or Shift+Tab can then follow at once.
        EXPECT_EQ(box->selection_end_get(), 10);
        EXPECT_TRUE(key(KEY_TAB, INPUT_SHIFT));
        EXPECT_EQ(text_of(*box), "one\r\ntwo\r\nthree");
        // One undo puts back the tabs of both lines, so the whole Shift+Tab is one record.
        ASSERT_TRUE(box->undo());
        EXPECT_EQ(text_of(*box), "\tone\r\n\ttwo\r\nthree");
        box->selection_clear();
        EXPECT_TRUE(key(KEY_TAB)) << "without a selection Tab types a tab";
        // The indented text is 17 characters long, and the tab makes 18.
        EXPECT_EQ(box->length_get(), 18);

        box->text_set("Stra\xDF"
                      "e caf\xE9");
        // With nothing selected, the conversion works on the whole text.
        box->selection_clear();
        EXPECT_TRUE(key('U', INPUT_CTRL | INPUT_SHIFT));
        // The ß stays because its capital form "SS" would change the length, while é (E9) has the
        // capital É (C9) in the code page.
        EXPECT_EQ(text_of(*box),
            "STRA\xDF"
            "E CAF\xC9");
        box->text_set_wide(u"\u0434\u043E\u043C");
        box->selection_set(1, 3);
        EXPECT_TRUE(key('U', INPUT_CTRL | INPUT_SHIFT));
        // Only 1 to 3 is converted, so the first letter remains small and the selection is kept
        // for another conversion.
        EXPECT_EQ(wide_of(*box), u"\u0434\u041E\u041C");
        EXPECT_EQ(box->selection_start_get(), 1);
        EXPECT_EQ(box->selection_end_get(), 3);
        box->edit_flags |= READ_ONLY;
        EXPECT_FALSE(box->case_convert(false));
    }

    TEST_F(EditboxTest, SaveTextKeepsTheEncodingOfTheFileItReplaces)
    {
        const std::string folder = ::testing::TempDir();
        const String utf8_path = String((folder + "/editbox_utf8.txt").c_str());
        const String none_path = String((folder + "/editbox_missing.txt").c_str());
        // The old file begins with the UTF-8 mark EF BB BF. That mark, not the UTF-16 storage of
        // the editbox, decides how the new text is written.
        ASSERT_GE(file_write_all(utf8_path, String("\xEF\xBB\xBFold")), 0);
        box->text_set_wide(u"\u00E9\n");
        String out;
        ASSERT_TRUE(box->save_text_get(utf8_path, 0, out));
        EXPECT_EQ(std::string(out.data(), size_t(out.length())), "\xEF\xBB\xBF\xC3\xA9\r\n");
        ASSERT_TRUE(box->save_text_get(none_path, 0, out));
        // With no file to go by, wide text is written as little-endian UTF-16 with its mark FF FE.
        // The length of 8 has to be given because the literal contains NUL bytes.
        EXPECT_EQ(std::string(out.data(), size_t(out.length())), std::string("\xFF\xFE\xE9\0\r\0\n\0", 8));
        box->text_set("a\nb");
        ASSERT_TRUE(box->save_text_get(none_path, 0, out));
        EXPECT_STREQ(out.data(), "ab") << "a single-line editbox holds no line break";

        // The reading side: byte-order marks decide the width.
        EXPECT_TRUE(box->text_set_decoded(String("\xEF\xBB\xBF\xE2\x82\xAC")));
        EXPECT_EQ(wide_of(*box), u"\u20AC");
        String be;
        // FE FF marks big-endian order, so 20 AC is the euro sign and 00 41 is 'A'. The zero byte
        // makes an explicit length necessary.
        be.assign_bytes("\xFE\xFF\x20\xAC\x00\x41", 6);
        EXPECT_TRUE(box->text_set_decoded(be));
        EXPECT_EQ(wide_of(*box), u"\u20ACA");
        EXPECT_TRUE(box->text_set_decoded(String("plain")));
        // Without a mark the bytes are taken as narrow text, and the storage goes back from the
        // UTF-16 left by the lines above.
        EXPECT_EQ(box->storage_mode_get(), EDITBOX_NARROW);
        EXPECT_EQ(text_of(*box), "plain");
    }

    TEST_F(EditboxTest, MemoryPressureEmptiesTheUndoList)
    {
        box->character_insert('a');
        box->character_insert('b');
        ASSERT_GT(box->undo_count(), 0);
        // The call names no editbox, yet it reaches this one's undo list. Code that holds undo
        // records must therefore expect them to vanish whenever memory is released.
        EXPECT_TRUE(memory_release_all());
        EXPECT_EQ(box->undo_count(), 0);
        EXPECT_FALSE(box->undo());
        EXPECT_EQ(text_of(*box), "ab") << "the text itself stays";
    }

    TEST_F(EditboxTest, WindowMayRefuseACaretMoveAndHearsEveryChange)
    {
        box->text_set("abcdef");
        box->caret_move(0, true);
        window->refused_position = 4;
        // A refused move returns false and leaves the caret where it was, not at the nearest
        // permitted position.
        EXPECT_FALSE(box->caret_move(4, true));
        EXPECT_EQ(box->caret, 0);
        EXPECT_TRUE(box->caret_move(3, true));
        // The counters are reset here so that the setting of the text does not count; two
        // characters and one Backspace then make three pairs.
        window->changing = window->changed = 0;
        type("xy");
        key(KEY_BACKSPACE);
        EXPECT_EQ(window->changing, 3);
        EXPECT_EQ(window->changed, 3);
        EXPECT_TRUE(box->state_has(control_state::CONTENTS_CHANGED));
    }

    TEST_F(EditboxTest, ViewScrollsToTheCaretAndStopsAtTheLastLine)
    {
        multi_line();
        std::string text;
        for (int i = 0; i < 20; ++i)
            text += "line " + std::to_string(i) + "\r\n";
        box->text_set(text.c_str());
        EXPECT_TRUE(box->scroll_to_line(100, true));
        EXPECT_EQ(box->text_box.first_line_get(), 21 - box->text_box.page_lines_get());
        box->caret_move(0, true);
        EXPECT_EQ(box->text_box.first_line_get(), 0) << "the caret is brought into view";
        key(KEY_END, INPUT_CTRL);
        EXPECT_EQ(box->text_box.first_line_get(), 21 - box->text_box.page_lines_get());
        EXPECT_TRUE(box->scroll_lines(-2));

        // Horizontal scrolling in a single-line editbox follows the caret.
        box->multi_line_set(false);
        box->text_set(std::string(60, 'w').c_str());
        // Sixty characters take 600 pixels in a box 200 wide, so the end can be seen only after
        // scrolling.
        box->caret_move(60, true);
        EXPECT_GT(box->text_box.scroll_x, 0);
        box->caret_move(0, true);
        EXPECT_EQ(box->text_box.scroll_x, 0);

        // Painting with a selection, an empty text with a cue, and a disabled editbox.
        box->select_all(true);
        // The paint calls have no expectations of their own; they take the drawing through its
        // different states and only have to finish.
        box->paint(fonts.canvas);
        box->text_set("");
        box->cue_text = String("Search");
        box->paint(fonts.canvas);
        box->enabled_set(false);
        box->paint(fonts.canvas);
        box->edit_flags2 |= editbox_flags2::RULED_LINES;
        box->outline_set(0x0000FF);
        EXPECT_EQ(box->outline_color, 0xFF);
        box->paint(fonts.canvas);
        box->outline_set(0x1000000);
        // A value above 0xFFFFFF is no colour of three bytes and is stored as -1, no outline.
        EXPECT_EQ(box->outline_color, -1);

        EditboxControl loose;
        EXPECT_EQ(loose.width_preferred_get(), 30) << "no window";
        EXPECT_GT(box->height_preferred_get(0), 0);
    }

    TEST_F(EditboxTest, DroppedTextGoesInAtThePointAndOwnTextMoves)
    {
        box->text_set("one two three");
        // Text from elsewhere, dropped at x=38 (the left half of the 't' at 35..45).
        DropInfo drop;
        uint32_t effect = 0;
        // The drop reports its outcome through this pointer, so the variable has to live as long
        // as the drop information is used.
        drop.effect = &effect;
        drop.position = Point { 38, 5 };
        drop.drop_effect = os::DROPEFFECT_LINK;
        EXPECT_TRUE(box->drop(drop, String("new "), String()));
        EXPECT_EQ(effect, os::DROPEFFECT_COPY) << "a link becomes a copy";
        // "one" and the space take 35 pixels, so the left half of the 't' belongs to position 4,
        // and the text goes in before "two".
        EXPECT_EQ(text_of(*box), "one new two three");

        // A move of the editbox's own "two " to the end is one undo step back to the old selection.
        box->text_set("one two three");
        box->selection_set(4, 8);
        // The drag is set up by hand, without mouse events: the range being dragged tells
        // text_drop() what to remove, and the saved selection is what the undo brings back.
        box->dragging = true;
        box->selection_ordered_get(box->drag_first, box->drag_last);
        box->drag_saved_selection = box->selection_block_get();
        box->undo_clear();
        EXPECT_TRUE(box->text_drop(13, String(" two"), true));
        EXPECT_EQ(text_of(*box), "one three two");
        // The drop position 13 was counted in the old text. Taking out the four characters of "two
        // " before it shifts it to 9, and the four new ones end at 13.
        EXPECT_EQ(box->selection_start_get(), 9);
        EXPECT_EQ(box->selection_end_get(), 13);
        // The removal and the insertion share a record; as two, an undo could leave the text
        // without the word or with it twice.
        EXPECT_EQ(box->undo_count(), 1);
        ASSERT_TRUE(box->undo());
        EXPECT_EQ(text_of(*box), "one two three");
        EXPECT_EQ(box->selection_start_get(), 4);
        EXPECT_EQ(box->selection_end_get(), 8);
        // Inside the dragged range nothing happens; at its start the move becomes a copy.
        box->drag_saved_selection = box->selection_block_get();
        EXPECT_FALSE(box->text_drop(6, String("two "), true));
        // Position 4 is the edge of the dragged range, not its inside, so this drop is accepted;
        // the old words stay and a second "two " appears.
        EXPECT_TRUE(box->text_drop(4, String("two "), true));
        EXPECT_EQ(text_of(*box), "one two two three");
        box->dragging = false;

        box->edit_flags |= READ_ONLY;
        EXPECT_FALSE(box->drop(drop, String("x"), String()));
    }

    TEST_F(EditboxTest, HoldingTheButtonBelowTheTextScrollsEveryOtherStep)
    {
        multi_line();
        std::string text;
        for (int i = 0; i < 30; ++i)
            text += "row\r\n";
        box->text_set(text.c_str());
        box->caret_move(0, true);
        const int32_t page = box->text_box.page_lines_get();
        // The steps below expect the view to move by a single line, which makes sense only if the
        // page holds several.
        ASSERT_GT(page, 3);
        box->mouse_left_down(5, 5, 0x8);
        ASSERT_TRUE(box->edit_flags & MOUSE_SELECTING);
        box->mouse_move(5, 99, 0x8); // the last visible line; the countdown still runs
        EXPECT_EQ(box->text_box.first_line_get(), 0);
        // Setting the countdown to 0 stands in for the time passed, so that the next move at the
        // bottom edge may scroll at once.
        box->autoscroll_countdown = 0; // two ticks later
        box->mouse_move(5, 99, 0x8);
        EXPECT_EQ(box->text_box.first_line_get(), 1);
        // After a scroll the countdown starts at 2 again, which limits the speed however many
        // mouse moves come in.
        EXPECT_EQ(box->autoscroll_countdown, 2);
        box->tick(); // the button is not held on the headless screen: the selection ends
        EXPECT_FALSE(box->edit_flags & MOUSE_SELECTING);
        EXPECT_TRUE(box->selection_exists());
    }

    TEST_F(EditboxTest, SelectionBlinksInPhasesAndStopsWithTheSelection)
    {
        box->text_set("blink");
        box->selection_blink_set(true);
        EXPECT_FALSE(box->edit_flags2 & editbox_flags2::BLINKING) << "needs a selection";
        box->select_all(true);
        box->selection_blink_set(true);
        EXPECT_TRUE(box->edit_flags2 & editbox_flags2::BLINKING);
        // Moving the start back by 250 ms makes the tick see a phase that is over, without a wait
        // in the test.
        box->blink_tick -= 250;
        box->tick();
        EXPECT_TRUE(box->edit_flags2 & editbox_flags2::BLINK_DIM);
        box->tick();
        EXPECT_TRUE(box->edit_flags2 & editbox_flags2::BLINK_DIM) << "the next phase is 400 ms later";
        box->selection_clear();
        box->tick();
        // The selection is gone, so the blinking has ended with it and does not come back by
        // itself with the next selection.
        EXPECT_FALSE(box->edit_flags2 & editbox_flags2::BLINKING);
    }

    // A tool that leaves the text alone and reports its length, so that the tests can see how much
    // text it was handed.
    int32_t count_tool(String& text, bool, int32_t)
    {
        return text.length();
    }
    // A negative result is a tool's way of saying that it failed.
    int32_t refuse_tool(String&, bool, int32_t)
    {
        return -1;
    }

    TEST_F(EditboxTest, TextToolsRunOnTheSelectionOrTheWholeText)
    {
        multi_line();
        box->text_set("a b\r\nc d");
        int32_t result = 0;
        EXPECT_FALSE(box->text_tool_apply(count_tool, 0x4, &result, 0)) << "flag 4 needs a selection";
        // The result is stored even though the call returns false. The text has 8 characters, and
        // the break added for the tool makes 10.
        EXPECT_FALSE(box->text_tool_apply(count_tool, 0, &result, 0)) << "an unchanged text fails";
        EXPECT_EQ(result, 10) << "the whole text and an added line break";
        // Flag 0x20 lets an unchanged text count as a success, but the tool's own refusal in the
        // next line still fails.
        EXPECT_TRUE(box->text_tool_apply(count_tool, 0x20, &result, 0));
        EXPECT_FALSE(box->text_tool_apply(refuse_tool, 0x20, &result, 0));
        EXPECT_FALSE(box->text_tool_apply(count_tool, 0x1, &result, 0)) << "flag 1 needs Tab to insert";

        EditboxTextOperation op;
        ASSERT_TRUE(box->operation_begin(op, 0x80 | 0x40));
        // With 0x80 the spaces and the line break are both gone from the text, while the call with
        // 0x100 below keeps the space and loses only the break.
        EXPECT_STREQ(op.text.data(), "abcd");
        box->selection_set(0, 5); // "a b" and its line break
        ASSERT_TRUE(box->operation_begin(op, 0x100 | 0x40));
        EXPECT_STREQ(op.text.data(), "a b");
        ASSERT_TRUE(box->operation_begin(op, 0x2000));
        EXPECT_TRUE(op.wide);
        // Counted in UTF-16 units: 'a', the space, 'b', CR and LF. The editbox itself is narrow,
        // so the flag converts the text for the tool.
        EXPECT_EQ(op.text.length_wide(), 5);
        EXPECT_FALSE(op.break_added) << "the selection already ends in one";

        // A block's rows come back into the block and the block stays selected.
        box->text_set("abcd\r\nefgh");
        box->block_select(Point { 10, 5 }, Point { 30, 25 });
        EXPECT_TRUE(key('U', INPUT_CTRL | INPUT_SHIFT));
        // x = 10 to 30 covers the characters at 1 and 2 in each row; the tool's output is split at
        // its line breaks and goes back row by row.
        EXPECT_EQ(text_of(*box), "aBCd\r\neFGh");
        EXPECT_EQ(box->selection_mode, EDITBOX_SELECT_BLOCK);
        ASSERT_TRUE(box->undo());
        EXPECT_EQ(text_of(*box), "abcd\r\nefgh");
    }

    TEST_F(EditboxTest, ClicksOnAndAroundTheSelection)
    {
        box->text_set("click here please");
        box->mouse_left_down(2, 5, 0x8);
        // "click", the space and "here" end at x = 95, which is position 10.
        box->mouse_move(95, 5, 0x8);
        box->mouse_left_up(95, 5, 0);
        EXPECT_EQ(box->selection_start_get(), 0);
        EXPECT_EQ(box->selection_end_get(), 10);
        // Shift+click without a selection starts one at the old caret.
        box->selection_clear();
        box->caret_move(2, true);
        box->mouse_left_down(55, 5, INPUT_SHIFT | 0x8);
        box->mouse_left_up(55, 5, INPUT_SHIFT);
        EXPECT_EQ(box->anchor, 2);
        EXPECT_EQ(box->caret, 6);
        // A click into the selection that does not become a drag drops it and moves the caret there.
        box->mouse_left_down(42, 5, 0x8);
        EXPECT_TRUE(box->selection_exists()) << "a drag may still start";
        box->mouse_left_up(42, 5, 0);
        // The press alone could not drop the selection, as a drag of the selected text begins in
        // the same way; the release without a move decides it.
        EXPECT_FALSE(box->selection_exists());
        EXPECT_EQ(box->caret, 4);
        // Double click beyond the line's end selects the whole line.
        ASSERT_TRUE(box->mouse_left_double_click(190, 5, 0));
        // The text is 160 pixels wide, so x = 190 is in the empty space behind it.
        EXPECT_EQ(box->selection_start_get(), 0);
        EXPECT_EQ(box->selection_end_get(), box->length_get());
        EXPECT_FALSE(box->mouse_left_double_click(20, 5, INPUT_CTRL));
    }

    TEST_F(EditboxTest, EdgesOfValuesContentsSelectionLookAndTables)
    {
        // A narrow editbox asked for UTF-16 values reports UTF-16 and takes it back.
        box->edit_flags2 |= editbox_flags2::VALUE_UTF16;
        box->text_set("\xE9");
        Var value;
        box->value_get(value);
        // One character gives two bytes, the low one first, so E9 stands at index 0.
        EXPECT_EQ(value.to_string().length(), 2);
        EXPECT_EQ(uint8_t(value.to_string()[0]), 0xE9);
        box->edit_flags2 &= ~editbox_flags2::VALUE_UTF16;

        // After the contents are loaded there is nothing to undo.
        box->name_set(String("Notes"));
        box->character_insert('x');
        ASSERT_GT(box->undo_count(), 0);
        DiscardArchive archive;
        box->contents_exchange(archive);
        // Loading replaces the text as a whole. Records made for the old text would put their
        // pieces into a text they do not belong to, so the list is emptied.
        EXPECT_FALSE(box->undo());
        EXPECT_EQ(box->caret, 0);

        // Pasted NUL and form feed go, tabs and line breaks stay.
        multi_line();
        box->text_set("");
        String pasted;
        // The literal is split after the NUL because "\02" would be read as one octal escape. All
        // ten bytes count, including the NUL, so the length is given.
        pasted.assign_bytes("1\0"
                            "2\f3\t4\r\n5",
            10);
        EXPECT_TRUE(box->paste_text(pasted));
        EXPECT_EQ(text_of(*box), "123\t4\r\n5");

        // The selection is shown only with the focus, the 0x2 flag or in an editbox that is no tab stop.
        box->select_all(true);
        // The next check relies on the editbox not having the focus, so this is made certain
        // before painting.
        ASSERT_FALSE(box->has_focus());
        box->paint(fonts.canvas);
        EXPECT_EQ(box->text_box.selection_start, TEXT_BOX_UNSET);
        box->selection_visible_set(true);
        box->paint(fonts.canvas);
        EXPECT_EQ(box->text_box.selection_start, 0);
        // The text box takes the last selected character as its end, whereas the editbox counts
        // the position behind it; hence the 1 less.
        EXPECT_EQ(box->text_box.selection_end, box->length_get() - 1);

        // Inside a table, Up on the first line and Down on the last go to the table.
        TestControl table(journal, "table", CONTROL_TYPE_TABLE);
        table.subcontrol_add(box.get());
        box->caret_move(1, true);
        // False hands the key back so that the table can use it. From the first line Down still
        // has a line to go to and is taken; on the second it is not.
        EXPECT_FALSE(key(KEY_UP));
        EXPECT_TRUE(key(KEY_DOWN));
        EXPECT_FALSE(key(KEY_DOWN));
        box->caret_move(0, true);
        EXPECT_FALSE(key(KEY_LEFT)) << "Left at the start goes to the table too";
        // The table is a local object and goes at the end of the test, while the editbox belongs
        // to the fixture, so the two are separated before that.
        table.subcontrol_remove(box.get());
    }

    // Stands in for an editbox with scroll bars: it claims a bar 12 pixels thick and notes the
    // strips it is given instead of placing real bars.
    class BarredEditbox : public EditboxControl {
    public:
        int32_t scroll_bar_size_get() override { return 12; }
        void scroll_bars_place(const Rect* vertical, const Rect* horizontal) override
        {
            // A null pointer means that the bar is not shown and is noted as an empty rectangle. A
            // right edge of -1 therefore reads as "no bar" in the tests, and 0 or more as a bar.
            vertical_at = vertical ? *vertical : Rect(0, 0, -1, -1);
            horizontal_at = horizontal ? *horizontal : Rect(0, 0, -1, -1);
        }
        Rect vertical_at { 0, 0, -1, -1 };
        Rect horizontal_at { 0, 0, -1, -1 };
    };

    TEST_F(EditboxTest, LabelCaptionAndScrollBarsTakeTheirStrips)
    {
        BarredEditbox bars;
        attach(bars, false);
        bars.label_set(String("Name:"));
        bars.layout();
        EXPECT_GT(bars.label_width_get(), 0);
        EXPECT_EQ(bars.content_rect_get().left,
            bars.bounds_get().left + bars.padding_get() + bars.label_width_get());
        EXPECT_EQ(bars.vertical_at.right, -1) << "a single-line editbox never shows scroll bars";
        EXPECT_EQ(bars.horizontal_at.right, -1);
        // The top is noted before there is a caption, so that the comparison shows the text moving
        // down by exactly the caption's height.
        const int32_t top_before = bars.content_rect_get().top;
        bars.caption.text = String("Notes");
        bars.layout();
        EXPECT_EQ(bars.content_rect_get().top, top_before + bars.caption_height_get());
        bars.paint(fonts.canvas);

        bars.multi_line_set(true);
        bars.label_set(String());
        bars.caption.text = String();
        bars.text_box.font_set(FontSpec(String("Fake"), 11, 0));
        bars.text_set("a\r\nb\r\nc");
        bars.layout();
        EXPECT_EQ(bars.vertical_at.right, bars.bounds_get().right - bars.padding_get());
        EXPECT_EQ(bars.horizontal_at.right, -1) << "word wrap: no horizontal bar";
        bars.word_wrap_set(false);
        bars.layout();
        EXPECT_EQ(bars.horizontal_at.bottom, bars.bounds_get().bottom - bars.padding_get());
        // The horizontal bar stops one pixel short of the vertical one, so the corner is not
        // covered twice.
        EXPECT_EQ(bars.horizontal_at.right, bars.vertical_at.left - 1);

        // The automatic vertical bar shows only once the lines no longer fit.
        bars.auto_vertical_bar = true;
        bars.layout_request();
        // Three short lines fit into the box, so the automatic bar stays away until the forty
        // lines set below.
        EXPECT_EQ(bars.vertical_at.right, -1);
        std::string many;
        for (int i = 0; i < 40; ++i)
            many += "line\r\n";
        bars.text_set(many.c_str());
        bars.layout_request();
        EXPECT_GE(bars.vertical_at.right, 0);
        bars.window_set(nullptr);
    }

    // Where no window is ever seen (a job without a display) an edit box keeps its text but counts none
    // of its lines for the scroll bars or the automatic bar nobody would see; the same box on a seen
    // window system shows the bar (LabelCaptionAndScrollBarsTakeTheirStrips).
    class UnseenEditboxTest : public EditboxTest {
    protected:
        void SetUp() override
        {
            // This setup does the work of the base class itself instead of calling it, because the
            // window system has to be started with the unseen option before the framework and the
            // window. TearDown() is inherited and cleans up as for the other tests.
            os::StartOptions options;
            options.unseen = true;
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless, options));
            framework_gui_init();
            window = std::make_unique<EditHost>(journal);
            ASSERT_TRUE(window->open_visible());
            box = std::make_unique<EditboxControl>();
            attach(*box, false);
        }
    };

    // Counts the updates without carrying them out. An update would need the number of lines, so a
    // count of 0 shows that the lines were not laid out for the bars.
    class CountedBars : public BarredEditbox {
    public:
        void scroll_bars_update() override { ++updates; }
        int32_t updates = 0;
    };

    TEST_F(UnseenEditboxTest, ALongTextLaysOutNoLinesForTheBars)
    {
        ASSERT_TRUE(os::window_system_is_unseen());
        CountedBars bars;
        attach(bars, true);
        bars.auto_vertical_bar = true;
        std::u16string many;
        for (int i = 0; i < 400; ++i)
            many += u"/music/Artist " + std::u16string(1, char16_t(u'A' + i % 26)) + u"/song.mp3\r\n";
        const struct {
            bool auto_bar;
            const char* how;
        } cases[] = { { true, "automatic bar" }, { false, "bar always" } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.how);
            bars.auto_vertical_bar = c.auto_bar;
            // Both cases use the same editbox, so the count starts again for each.
            bars.updates = 0;
            ASSERT_TRUE(bars.text_set_wide_units(many.data(), int32_t(many.size())));
            bars.layout_request();
            bars.layout();
            EXPECT_EQ(bars.updates, 0);
            // A bar that is always shown needs no line count to be placed, so it gets its strip
            // even unseen; only the automatic one stays away.
            EXPECT_EQ(bars.vertical_at.right >= 0, !c.auto_bar) << "the automatic bar came for unseen lines";
            EXPECT_EQ(wide_of(bars), many);
            EXPECT_EQ(bars.text_box.first_line_get(), 0);
        }
        bars.window_set(nullptr);
    }

    TEST_F(EditboxTest, ValuesOptionsAndSmallOperations)
    {
        box->text_set("abc");
        box->default_value_set(Var(String("dflt")));
        EXPECT_FALSE(box->value_is_default());
        box->undo_clear();
        // The reset goes in as an ordinary change, so the undo below brings "abc" back. Clearing
        // the list first makes sure that it is this change that is undone.
        EXPECT_TRUE(box->value_reset());
        EXPECT_EQ(text_of(*box), "dflt");
        EXPECT_EQ(box->caret, 0);
        EXPECT_TRUE(box->value_is_default());
        ASSERT_TRUE(box->undo());
        EXPECT_EQ(text_of(*box), "abc");

        box->text_set("x = 41;");
        // Position 6 is just behind the 41, and 4 further down is just before it; the number is
        // found from either edge.
        box->caret_move(6, true);
        EXPECT_TRUE(key(KEY_PAD_ADD, INPUT_CTRL | INPUT_ALT));
        EXPECT_EQ(text_of(*box), "x = 42;");
        box->caret_move(4, true);
        EXPECT_TRUE(key(KEY_PAD_SUBTRACT, INPUT_CTRL | INPUT_ALT));
        EXPECT_EQ(text_of(*box), "x = 41;");
        box->text_set("t -1");
        box->caret_move(4, true);
        // The minus belongs to the number: one less than -1 is -2. Read without its sign, the 1
        // would have become 0.
        EXPECT_TRUE(box->integer_step(-1));
        EXPECT_EQ(text_of(*box), "t -2");
        EXPECT_EQ(box->integer_get(0), -2);

        EXPECT_TRUE(box->contents_place(String("all new"), 2));
        EXPECT_EQ(text_of(*box), "all new");
        // The second call adds to the text on a new line, so the editbox must be able to hold
        // several lines before it.
        box->multi_line_set(true);
        EXPECT_TRUE(box->contents_place(String("tail"), 1));
        EXPECT_EQ(text_of(*box), "all new\r\ntail");
        Deque<String> lines;
        box->lines_get(lines);
        ASSERT_EQ(lines.count(), 2);
        EXPECT_STREQ(lines.at(1)->data(), "tail");

        // Going back to a single line also takes the caret to 0 and the view to the top.
        EXPECT_EQ(box->multi_line_set(false), 0);
        EXPECT_EQ(box->caret, 0);
        EXPECT_EQ(box->text_box.first_line_get(), 0);
        box->text_set_as_wide("\xE9t\xE9");
        EXPECT_EQ(box->storage_mode_get(), EDITBOX_WIDE);
        EXPECT_EQ(wide_of(*box), u"\u00E9t\u00E9");
        // The comparison takes narrow text although the storage is UTF-16, so callers need not
        // know the width.
        EXPECT_TRUE(box->text_equals(String("\xE9t\xE9")));
        EXPECT_TRUE(box->text_equals_nocase(String("\xE9T\xE9")));
        box->text_set("  \t ");
        EXPECT_TRUE(box->text_blank_is());
        box->select_all(false);
        // Four characters are selected, and only a selection of exactly one has a character to
        // report; otherwise the result is -1.
        EXPECT_EQ(box->selected_character_get(), -1);
        box->selection_set(1, 2);
        EXPECT_EQ(box->selected_character_get(), ' ');
    }

    TEST_F(EditboxTest, AnEditboxOutlivesItsWindow)
    {
        auto other = std::make_unique<EditHost>(journal);
        ASSERT_TRUE(other->open_visible());
        EditboxControl orphan;
        orphan.window_set(other.get());
        orphan.multi_line_set(true);
        orphan.text_set("kept\r\ntext");
        orphan.caret_move(3, true);
        // The window goes first here. The editbox must let go of its pointers to the window and
        // the canvas, or the caret move and the key below would use freed objects.
        other.reset();
        EXPECT_EQ(orphan.window_get(), nullptr);
        EXPECT_EQ(orphan.text_box.canvas_get(), nullptr);
        orphan.caret_move(9, true);
        EXPECT_TRUE(orphan.key_down('!', 0));
        // "kept" and the break take up 0 to 6, so position 9 is just before the last 't'.
        EXPECT_EQ(text_of(orphan), "kept\r\ntex!t");
    }

    TEST_F(EditboxTest, TabEntryBookmarkRightClickAndAltDrag)
    {
        box->text_set("tabbed into");
        box->focus_tabbed_in();
        EXPECT_EQ(box->caret, 0);
        EXPECT_EQ(box->anchor, 11);
        box->caret_move(7, true);
        // With Shift the key sets the bookmark at 7; without it, the caret jumps back there from
        // 1.
        EXPECT_TRUE(key('B', INPUT_CTRL | INPUT_SHIFT));
        box->caret_move(1, true);
        EXPECT_TRUE(key('B', INPUT_CTRL));
        EXPECT_EQ(box->caret, 7);
        EXPECT_FALSE(box->selection_exists());

        box->edit_flags |= RIGHT_CLICK_MOVES_CARET;
        EXPECT_FALSE(box->mouse_right_down(22, 5, 0x10)) << "the click is not consumed";
        // x = 22 is nearest to the edge at 20, so the caret goes to 2. The press is still returned
        // as not taken, which leaves it free for a context menu.
        EXPECT_EQ(box->caret, 2);

        multi_line();
        box->text_set("abcdef\r\nghijkl");
        box->mouse_left_down(12, 5, INPUT_ALT | 0x8);
        // The drag runs from the edge at 10 to the one at 30 over two rows, so the block holds the
        // characters at 1 and 2 of each line.
        box->mouse_move(34, 25, INPUT_ALT | 0x8);
        box->mouse_left_up(34, 25, INPUT_ALT);
        EXPECT_EQ(box->selection_mode, EDITBOX_SELECT_BLOCK);
        EXPECT_TRUE(key('C', INPUT_CTRL));
        String clip;
        wnd::clipboard_text_get(clip);
        EXPECT_STREQ(clip.data(), "bc\r\nhi\r\n") << "each row's part with a line break";

        // Tab stops follow the fixed-pitch state unless a caller set them.
        box->fixed_pitch_force();
        EXPECT_TRUE(box->state_has(control_state::FIXED_PITCH));
        box->tab_distance_chars_set(4);
        EXPECT_TRUE(box->tab_distance_fixed);
        // The update would derive the distance from the font state; the flag set by
        // tab_distance_chars_set() has to survive it.
        box->tab_distance_update();
        EXPECT_TRUE(box->tab_distance_fixed) << "a caller's own setting sticks";
    }

} // namespace

} // namespace editbox_test
