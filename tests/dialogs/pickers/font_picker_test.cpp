// The font picker: sizes kept within 2..200 points, hidden parts keeping the FontSpec's own values, the
// stored client size, and the font field's browse.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/dialogs/pickers/font_field.h"
#include "framework/dialogs/pickers/font_picker.h"
#include "framework/dialogs/tools/character_map.h"
#include "framework/drawing/font_resource.h"
#include "framework/drawing/interface_settings.h"
#include "tests/window/window_fixture.h"

#include <functional>

namespace font_picker_test {

namespace {

    // Holds the current test's reaction to a picker starting. The hook is given the ordinary
    // function on_start, so this variable is what lets a test supply a lambda that captures its
    // locals.
    std::function<void(FontPicker&)> g_on_start;
    void on_start(FontPicker& picker)
    {
        // An empty function is skipped, because calling an empty std::function throws.
        if (g_on_start)
            g_on_start(picker);
    }

    class FontPickerTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            font_picker_start_hook_set(on_start);
        }
        void TearDown() override
        {
            font_picker_start_hook_set(nullptr);
            // A test's lambda may capture its locals by reference, and those are gone once the
            // body returns, so it is dropped before another test can start a picker.
            g_on_start = nullptr;
            WindowLayerTest::TearDown();
        }
    };

    TEST_F(FontPickerTest, SizesAreKeptWithinTwoAndTwoHundredPoints)
    {
        struct Case {
            const char* typed;
            double stored;
        };
        // "1" rises to 2 and "500" falls to 200. "11.5" shows that a fraction survives, and "2"
        // that the lower limit itself is accepted.
        for (const Case& c :
            { Case { "1", 2 }, Case { "500", 200 }, Case { "11.5", 11.5 }, Case { "2", 2 } }) {
            SCOPED_TRACE(c.typed);
            FontPicker picker;
            // The starting size 10 differs from each expected result, so a picker that ignored the
            // typed text would fail every case.
            picker.spec_set(FontSpec(String("Liberation Sans"), 10, 0), 0);
            picker.size_field_get().text_set(c.typed);
            FontSpec spec;
            picker.spec_get(spec);
            // Exact comparison of doubles works here because 2, 200 and 11.5 all have exact binary
            // forms.
            EXPECT_EQ(spec.size, c.stored);
        }
    }

    TEST_F(FontPickerTest, HiddenPartsKeepTheSpecsValues)
    {
        FontPicker picker;
        FontSpec in(String("Liberation Serif"), 13, FONT_BOLD | FONT_UNDERLINE);
        in.charset = 0;
        picker.spec_set(in, font_picker_flags::FACE_ONLY);
        // The box is unchecked although FACE_ONLY hides it. Bold must still come back, which shows
        // that spec_get does not read a hidden box.
        picker.bold_get().checked_set(false, 0);
        // The result starts as a copy of the input because spec_get leaves the hidden flags as it
        // finds them. Size and charset are written even so: the size becomes the clamped interface
        // setting and the charset goes from 0 to 1.
        FontSpec out = in;
        picker.spec_get(out);
        EXPECT_STREQ(out.face.data(), "Liberation Serif");
        EXPECT_EQ(out.flags, FONT_BOLD | FONT_UNDERLINE) << "hidden boxes leave their bits";
        EXPECT_EQ(out.size, font_size_clamp(interface_setting_number_get(SETTING_CONTROL_FONT_SIZE)));
        EXPECT_EQ(out.charset, 1);
        // With the boxes shown, they decide.
        picker.spec_set(in, 0);
        picker.bold_get().checked_set(false, 0);
        picker.italics_get().checked_set(true, 0);
        picker.spec_get(out);
        // Bold is cleared by its box, italic is set by its box, and underline stays from the spec:
        // BOLD | UNDERLINE becomes ITALIC | UNDERLINE.
        EXPECT_EQ(out.flags, FONT_ITALIC | FONT_UNDERLINE);
        EXPECT_EQ(out.size, 13);
        EXPECT_EQ(out.charset, 0);
    }

    // Plays the user's part inside the character map that the picker opens: picks a face, then a
    // character set, then sends the command that hands the choice back.
    void map_choose_greek_serif(CharacterMapWindow& map)
    {
        ComboboxControl& faces = map.face_list_get();
        // The faces listed depend on the fonts installed, so a missing one is added and selected
        // again.
        if (!faces.entry_select_by_text(String("DejaVu Serif"))) {
            faces.entry_add(String("DejaVu Serif"), 0, String(), 0);
            faces.entry_select_by_text(String("DejaVu Serif"));
        }
        // EXPECT rather than ASSERT, since a fatal failure would return before the command below
        // is sent.
        EXPECT_TRUE(map.charset_set(161));
        map.command(11022, 0);
    }

    TEST_F(FontPickerTest, TheFaceAndSetChosenInTheCharacterMapComeBack)
    {
        FontPicker picker;
        FontSpec in(String("Liberation Sans"), 12, 0);
        in.charset = 0;
        picker.spec_set(in, 0);
        // The map runs within the picker's command, so the hook has to be in place before it and
        // can be taken away straight after.
        character_map_start_hook_set(map_choose_greek_serif);
        picker.command(COMMAND_FONT_PICKER_CHARACTER_MAP, 0);
        character_map_start_hook_set(nullptr);
        FontSpec out = in;
        picker.spec_get(out);
        EXPECT_STREQ(out.face.data(), "DejaVu Serif");
        EXPECT_EQ(out.charset, 161);

        // Without the character-set row the picker's set stays as it was.
        picker.spec_set(in, font_picker_flags::NO_CHARSET);
        character_map_start_hook_set(map_choose_greek_serif);
        picker.command(COMMAND_FONT_PICKER_CHARACTER_MAP, 0);
        character_map_start_hook_set(nullptr);
        picker.spec_get(out);
        EXPECT_STREQ(out.face.data(), "DejaVu Serif");
        // The variable still holds 161 from the first half, so this also proves that spec_get
        // wrote the charset instead of leaving it alone.
        EXPECT_NE(out.charset, 161);
    }

    TEST(FontPickerSize, StoredClientSizeIsRaisedToTheMinimum)
    {
        struct Case {
            int32_t x, y, width, height;
        };
        // Each side is raised on its own to at least 200 by 100: 150x80 becomes 200x100, while
        // 300x80 keeps its width. A zero width gives 0 by 0 even with a height of 500.
        for (const Case& c : { Case { 150, 80, 200, 100 }, Case { 300, 80, 300, 100 }, Case { 0, 500, 0, 0 },
                 Case { 640, 480, 640, 480 } }) {
            SCOPED_TRACE(std::to_string(c.x) + "x" + std::to_string(c.y));
            const Size size = font_picker_client_size(c.x, c.y);
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
        }
    }

    TEST(FontFieldFace, QuotedFaceBeforeACommaIsTakenAlone)
    {
        struct Case {
            const char* text;
            const char* face;
        };
        // In the first case the leading space and the quotes go, and all after the closing quote
        // is ignored. Nothing stands before the comma in the last case, so the face is empty.
        for (const Case& c : { Case { " \"DejaVu Sans\" , Arial, sans", "DejaVu Sans" },
                 Case { "'Liberation Mono'", "Liberation Mono" }, Case { "Plain", "Plain" },
                 Case { ", x", "" } }) {
            SCOPED_TRACE(c.text);
            EXPECT_STREQ(font_field_face_from_text(String(c.text)).data(), c.face);
        }
    }

    TEST_F(FontPickerTest, BrowsingFromAFieldOffersItsFacesAndTakesTheChoice)
    {
        FontField field;
        field.font_filter_set(FONT_FAMILIES_FIXED);
        field.text_set("'Liberation Mono', monospace");
        // Counts the hook's calls, because the expectations inside the lambda would pass unnoticed
        // if it never ran.
        int32_t runs = 0;
        g_on_start = [&](FontPicker& picker) {
            ++runs;
            EXPECT_EQ(picker.picker_flags_get() & ~font_picker_flags::READY, font_picker_flags::FACE_ONLY);
            EXPECT_STREQ(picker.face_list_get().text_get().data(), "Liberation Mono");
            // The two lists are compared with each other and not with a fixed number, since the
            // fixed-width faces available differ between machines.
            EXPECT_EQ(picker.face_list_get().list_get().count_get(), field.list_get().count_get());
            picker.command(11021, 0); // Accept
        };
        EXPECT_TRUE(field.browse());
        EXPECT_EQ(runs, 1);
        // The choice replaces the whole text, so the quotes and the "monospace" alternative are
        // gone.
        EXPECT_STREQ(field.text_get().data(), "Liberation Mono");
    }

} // namespace

} // namespace font_picker_test
