#include "framework/core/date_time.h"
#include "framework/platform/locale_info.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace locale_info_test {

// glibc keeps the split LOCPATH of each locale it loads from a folder for the life of the program; the
// leak checker would count those few bytes as lost.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}

namespace {

    // The machine may have no locale but C installed: the tests compile the ones they read into a folder
    // of their own and point the C library at it.
    class LocaleInfoTest : public testing::Test {
    protected:
        static void SetUpTestSuite()
        {
            s_folder = std::filesystem::temp_directory_path() / ("cv-locales-" + std::to_string(getpid()));
            std::filesystem::create_directories(s_folder);
            for (const char* name : { "en_US", "de_DE", "lv_LV" }) {
                const std::string command = "localedef -c -i " + std::string(name) + " -f UTF-8 "
                    + (s_folder / (std::string(name) + ".UTF-8")).string() + " 2>/dev/null";
                std::system(command.c_str());
            }
            setenv("LOCPATH", s_folder.c_str(), 1);
        }
        static void TearDownTestSuite()
        {
            unsetenv("LOCPATH");
            std::filesystem::remove_all(s_folder);
        }
        void TearDown() override
        {
            unsetenv("LC_ALL");
            unsetenv("LC_TIME");
            unsetenv("LC_MESSAGES");
        }
        static void use(const char* name) { setenv("LC_ALL", name, 1); }

        static std::filesystem::path s_folder;
    };

    std::filesystem::path LocaleInfoTest::s_folder;

    TEST_F(LocaleInfoTest, DatePatternFollowsTheLocalesOrderAndSeparator)
    {
        struct Row {
            const char* locale;
            const char* date;
            bool day_first;
            const char* time;
        };
        const Row rows[] = {
            { "C.UTF-8", "m/d/yy", false, "HH:ii:ss" },
            { "en_US.UTF-8", "m/d/yy", false, "hh:ii:ss AP" }, // its time format is "hh:mm:ss tt"
            { "de_DE.UTF-8", "d.m.yy", true, "HH:ii:ss" },
            { "lv_LV.UTF-8", "yy.m.d", false, "HH:ii:ss" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.locale);
            use(row.locale);
            String out;
            locale_date_format_get(out);
            EXPECT_STREQ(out.data(), row.date);
            EXPECT_EQ(locale_date_is_day_first(), row.day_first);
            locale_time_format_get(out);
            EXPECT_STREQ(out.data(), row.time);
            locale_datetime_format_get(out);
            EXPECT_EQ(std::string(out.data()), std::string(row.date) + " " + row.time);
        }
    }

    TEST_F(LocaleInfoTest, ItemsAndDatePictures)
    {
        use("de_DE.UTF-8");
        EXPECT_EQ(locale_info_number_get(LOCALE_IDATE), 1);
        String out;
        locale_info_get(out, LOCALE_SDATE);
        EXPECT_STREQ(out.data(), ".");
        locale_info_get(out, LOCALE_SSHORTDATE);
        EXPECT_STREQ(out.data(), "dd.MM.yyyy");
        locale_info_get(out, 0x9999); // unknown item
        EXPECT_TRUE(out.is_empty());
        locale_language_name_get(out);
        EXPECT_STREQ(out.data(), "German (Germany)");

        Deque<String> list;
        list.add(String("old"));
        date_formats_enumerate(list, 0);
        ASSERT_EQ(list.count(), 1);
        EXPECT_STREQ(list.at(0)->data(), "dd.MM.yyyy");
        date_formats_enumerate(list, DATE_FORMATS_WIDE);
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list.at(0)->length_wide(), 10);

        use("en_US.UTF-8");
        locale_info_get(out, LOCALE_S2359);
        EXPECT_STREQ(out.data(), "PM");
    }

} // namespace

} // namespace locale_info_test
