#include "framework/core/code_page.h"
#include "framework/core/string.h"

#include <gtest/gtest.h>

// The text-form records of the sanitizer test tree: a String made as one form and read as the other ends
// the program, and the report names where the text was made and where it was read.

namespace text_form_test {

namespace {

#ifdef CV_TEXT_FORMS

    // Made in a function of its own, so the report's "made at" line can be told from the reader's.
    String __attribute__((noinline)) narrow_box_text()
    {
        String text;
        text.assign_cstr_exact("player.sh");
        return text;
    }

    String __attribute__((noinline)) wide_caption()
    {
        return String(u"Find All Songs");
    }

    // Each planted mix-up, as a function that reads one form from a String of the other.
    struct Mixup {
        const char* name;
        void (*plant)();
        const char* report; // what the report says, as a regular expression
    };

    const Mixup MIXUPS[] = {
        { "narrow text stored as UTF-16",
            [] {
                const String text = narrow_box_text();
                volatile int32_t units = text.length_wide();
                (void)units;
            },
            "narrow text read as UTF-16 text.*made .*narrow_box_text" },
        { "UTF-16 caption converted from ANSI",
            [] {
                String wide;
                string_multibyte_to_wide(wide_caption(), wide, CP_ACP);
            },
            "UTF-16 text read as narrow text.*made .*wide_caption" },
        { "a number read from the other width", [] { (void)narrow_box_text().to_int_wide(); },
            "narrow text read as UTF-16 text" },
        { "UTF-16 text appended to narrow text",
            [] {
                String text = narrow_box_text();
                text.append(wide_caption());
            },
            "narrow text joined as UTF-16 text.*made .*narrow_box_text.*the other made .*wide_caption" },
        { "narrow and UTF-16 text compared", [] { (void)(narrow_box_text() == wide_caption()); },
            "narrow text joined as UTF-16 text" },
        { "a copy keeps the form it was made with",
            [] {
                String copy;
                copy = wide_caption().mid_wide(0, 4);
                (void)copy.find_char('F');
            },
            "UTF-16 text read as narrow text.*made .*wide_caption" },
    };

    TEST(TextForm, EachPlantedMixupEndsTheProgramNamingBothSites)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        for (const Mixup& mixup : MIXUPS) {
            SCOPED_TRACE(mixup.name);
            EXPECT_DEATH(mixup.plant(), mixup.report);
        }
    }

    TEST(TextForm, TheReportNamesTheReadingFunctionToo)
    {
        EXPECT_DEATH(
            {
                String text = narrow_box_text();
                (void)text.data_wide();
            },
            "read .*TestBody");
    }

    TEST(TextForm, FormsFollowTheTextThroughCopiesConversionsAndAppends)
    {
        String narrow = narrow_box_text();
        EXPECT_EQ(narrow.form(), TextForm::narrow);
        String wide;
        ASSERT_TRUE(string_multibyte_to_wide(narrow, wide, CP_ACP));
        EXPECT_EQ(wide.form(), TextForm::wide);
        EXPECT_EQ(wide.length_wide(), 9);
        String back;
        ASSERT_TRUE(string_wide_to_multibyte(wide, back, CP_ACP, nullptr, 0));
        EXPECT_EQ(back.form(), TextForm::narrow);
        EXPECT_EQ(String(back).form(), TextForm::narrow);
        // An empty String takes the form of what is appended; bytes are never checked.
        String joined;
        joined.append(wide);
        EXPECT_EQ(joined.form(), TextForm::wide);
        String bytes;
        bytes.assign_bytes("ab\0\0", 4);
        EXPECT_EQ(bytes.form(), TextForm::bytes);
        EXPECT_EQ(bytes.length_wide(), 2);
        EXPECT_EQ(bytes.to_int(), 0);
        // An emptied String reads as either form.
        narrow.clear();
        EXPECT_EQ(narrow.length_wide(), 0);
        // A deliberate byte buffer says so.
        back.form_set(TextForm::bytes);
        back.append(wide);
        EXPECT_EQ(back.form(), TextForm::bytes);
    }

#else

    TEST(TextForm, OnlyTheSanitizerTreeKeepsForms)
    {
        EXPECT_EQ(sizeof(String), sizeof(char*) + 2 * sizeof(int32_t));
        EXPECT_EQ(String("x").form(), TextForm::bytes);
    }

#endif

} // namespace

} // namespace text_form_test
