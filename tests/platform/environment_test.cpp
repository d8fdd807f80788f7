/*
 * Checks how %NAME% references are replaced, how single variables are read and which folders stand
 * in for the Windows ones. SetUp sets the variables anew before each test, so a test may overwrite
 * CV_TEST_A without disturbing the next. Wide results are turned into UTF-8 before they are
 * compared.
 */
#include "framework/platform/environment.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace environment_test {

namespace {

    // Covers units up to 0x7FF, which need one or two bytes; larger ones would need a third. For
    // example 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    std::string utf8(const String& wide)
    {
        std::string out;
        for (int32_t i = 0; i < wide.length_wide(); ++i) {
            const char16_t c = wide.wide_at(i);
            if (c < 0x80) {
                out.push_back(char(c));
            } else {
                out.push_back(char(0xC0 | (c >> 6)));
                out.push_back(char(0x80 | (c & 0x3F)));
            }
        }
        return out;
    }

    class EnvironmentTest : public testing::Test {
    protected:
        void SetUp() override
        {
            setenv("CV_TEST_A", "alpha", 1);
            setenv("CV_TEST_WIDE", "caf\xc3\xa9", 1);
            setenv("XDG_CONFIG_HOME", "/home/u/.config", 1);
            setenv("XDG_DATA_HOME", "/home/u/.local/share", 1);
            setenv("HOME", "/home/u", 1);
            setenv("USER", "u", 1);
            // The rows for an unset variable need this name to be absent, whatever the tests were
            // started with.
            unsetenv("CV_TEST_UNSET");
        }
        void TearDown() override
        {
            unsetenv("CV_TEST_A");
            unsetenv("CV_TEST_WIDE");
        }
    };

    TEST_F(EnvironmentTest, ExpansionTable)
    {
        char host[256] = {};
        // One byte less than the array, so its zero fill still ends a name that was cut.
        gethostname(host, sizeof host - 1);
        String program_folder = program_directory_get_wide();
        std::string prefix = utf8(program_folder);
        // A program folder of /opt/tool/bin gives /opt/tool. The length test leaves a folder that
        // is just /bin whole, as cutting it would leave nothing.
        if (prefix.size() > 4 && prefix.compare(prefix.size() - 4, 4, "/bin") == 0)
            prefix.resize(prefix.size() - 4); // a program in <prefix>/bin
        String temp = temp_directory_get_wide();
        struct Row {
            const char16_t* text;
            std::string expanded;
        };
        // An unknown name keeps its percent signs, and %% is no escape for a single one. The
        // Windows names are answered from XDG_CONFIG_HOME, HOME and the like, and match in any
        // case. HOMEDRIVE and HOMEPATH only have to give the home folder when put together.
        const Row rows[] = {
            { u"%CV_TEST_A%", "alpha" },
            { u"x%CV_TEST_A%y%CV_TEST_A%", "xalphayalpha" },
            { u"%CV_TEST_WIDE%", "caf\xc3\xa9" },
            { u"%CV_TEST_UNSET%", "%CV_TEST_UNSET%" }, // unset: left as written
            { u"%CV_TEST_UNSET%CV_TEST_A%", "%CV_TEST_UNSETalpha" }, // its closing '%' opens the next
            { u"100%", "100%" },
            { u"%%", "%%" },
            { u"%", "%" },
            { u"%APPDATA%\\Corvane", "/home/u/.config\\Corvane" },
            { u"%appdata%", "/home/u/.config" },
            { u"%LOCALAPPDATA%", "/home/u/.local/share" },
            { u"%USERPROFILE%", "/home/u" },
            { u"%HOMEDRIVE%%HOMEPATH%", "/home/u" },
            { u"%USERNAME%", "u" },
            { u"%COMPUTERNAME%", host },
            { u"%ProgramFiles%/tool", prefix + "/tool" },
            { u"%ProgramData%", "/etc/xdg" },
            { u"%windir%", "/usr/share" },
            { u"%TEMP%", utf8(temp) },
        };
        for (const Row& row : rows) {
            String text(row.text);
            SCOPED_TRACE(row.expanded);
            ASSERT_TRUE(environment_expand_wide(text));
            EXPECT_EQ(utf8(text), row.expanded);
        }
        // The narrow form works in the ANSI code page.
        String narrow("%CV_TEST_WIDE% %CV_TEST_A%");
        ASSERT_TRUE(environment_expand(narrow));
        // The variable's two bytes C3 A9 come out as the single byte E9.
        EXPECT_STREQ(narrow.data(), "caf\xe9 alpha");
    }

    TEST_F(EnvironmentTest, TooLongResultsLeaveTheTextAlone)
    {
        // Two references of 20000 characters would make 40000, which is over the limit. The text
        // then has to stay whole, with neither of them replaced.
        setenv("CV_TEST_A", std::string(20000, 'x').c_str(), 1);
        String text(u"%CV_TEST_A%%CV_TEST_A%");
        EXPECT_FALSE(environment_expand_wide(text));
        EXPECT_EQ(last_error_get(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(utf8(text), "%CV_TEST_A%%CV_TEST_A%");
    }

    TEST_F(EnvironmentTest, VariablesAndFolders)
    {
        String value;
        ASSERT_TRUE(environment_variable_get_wide(u"CV_TEST_A", value));
        EXPECT_EQ(utf8(value), "alpha");
        // The value still holds alpha here, so finding it empty shows that a failed read clears
        // it.
        EXPECT_FALSE(environment_variable_get_wide(u"CV_TEST_UNSET", value));
        EXPECT_TRUE(value.is_empty());
        EXPECT_EQ(last_error_get(), ERROR_ENVVAR_NOT_FOUND);
        // In the environment the first '=' ends the name, so no variable can have one in its name.
        EXPECT_FALSE(environment_variable_get_wide(u"A=B", value));
        ASSERT_TRUE(environment_variable_get_wide(u"APPDATA", value));
        EXPECT_EQ(utf8(value), "/home/u/.config");
        // A variable that exists can still fail to be read: 65535 characters are over the limit
        // for one value.
        setenv("CV_TEST_A", std::string(65535, 'x').c_str(), 1);
        EXPECT_FALSE(environment_variable_get_wide(u"CV_TEST_A", value));

        String folder;
        windows_directory_get(folder);
        EXPECT_STREQ(folder.data(), "/usr/share");
        windows_directory_get_wide(folder);
        EXPECT_EQ(utf8(folder), "/usr/share");
    }

} // namespace

} // namespace environment_test
