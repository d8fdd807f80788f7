/*
 * Checks how the system's name is built from an OsVersionInfo, how a distribution's name is read
 * from os-release text, and what the version queries answer on the running machine. The first two
 * work on made-up input and compare exact texts. The last compares with uname, because its answers
 * differ from machine to machine.
 */
#include "framework/platform/os_version.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/utsname.h>

namespace os_version_test {

namespace {

    TEST(OsVersionTest, NameTableForLinux)
    {
        OsVersionInfo info;
        info.kernel_release = "6.1.0-18-amd64";
        info.machine = "x86_64";
        info.distribution = "Debian GNU/Linux 12 (bookworm)";
        info.is_64bit = true;
        struct Row {
            uint32_t flags;
            const char* text;
        };
        // "x86_64" is shown as "x64", and the short form leaves out both distribution and
        // architecture. The service pack flag changes nothing for this input.
        const Row rows[] = {
            { 0, "Linux 6.1.0-18-amd64, Debian GNU/Linux 12 (bookworm) x64" },
            { OS_TEXT_NO_SERVICE_PACK, "Linux 6.1.0-18-amd64, Debian GNU/Linux 12 (bookworm) x64" },
            { OS_TEXT_SHORT, "Linux 6.1.0-18-amd64" },
        };
        String out;
        for (const Row& row : rows) {
            // The same String is used for each row, so a build must replace the old text and not
            // add to it.
            os_version_text_build(info, out, row.flags);
            EXPECT_STREQ(out.data(), row.text) << row.flags;
        }
        // A 64-bit machine other than x86_64 is shown by its own name. With no distribution the
        // comma goes too.
        info.machine = "aarch64";
        info.distribution = "";
        os_version_text_build(info, out, 0);
        EXPECT_STREQ(out.data(), "Linux 6.1.0-18-amd64 aarch64");
        // A 32-bit machine gets no architecture at all, so "i686" does not appear.
        info.is_64bit = false;
        info.machine = "i686";
        os_version_text_build(info, out, 0);
        EXPECT_STREQ(out.data(), "Linux 6.1.0-18-amd64");
        // The Wine prefix is kept even in the short form.
        info.wine_version = "9.0";
        os_version_text_build(info, out, OS_TEXT_SHORT);
        EXPECT_STREQ(out.data(), "WINE 9.0 reporting as Linux 6.1.0-18-amd64");
    }

    TEST(OsVersionTest, OsReleaseNames)
    {
        struct Row {
            const char* text;
            const char* name;
        };
        // PRETTY_NAME wins even when NAME comes first, and NAME is used when it stands alone.
        // Backslash escapes are resolved inside double quotes, single quotes keep inner double
        // quotes, and a missing end quote takes the rest of the text. With neither key the name is
        // empty.
        const Row rows[] = {
            { "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                "Debian GNU/Linux 12 (bookworm)" },
            { "NAME=Fedora\n", "Fedora" },
            { "PRETTY_NAME='Single \"quoted\"'\n", "Single \"quoted\"" },
            { "PRETTY_NAME=\"Esc \\\"aped\\\" \\\\ end\"", "Esc \"aped\" \\ end" },
            { "PRETTY_NAME=\"unterminated", "unterminated" },
            { "ID=debian\n", "" },
            { "", "" },
        };
        for (const Row& row : rows)
            EXPECT_STREQ(os_release_name_parse(row.text).data(), row.name) << row.text;
    }

    TEST(OsVersionTest, ThisMachine)
    {
        utsname names {};
        ASSERT_EQ(uname(&names), 0);
        const OsVersionInfo& info = os_version_info_get();
        EXPECT_EQ(&info, &os_version_info_get()); // asked once
        String text;
        os_version_text_get(text, OS_TEXT_SHORT);
        EXPECT_EQ(std::string(text.data()), std::string("Linux ") + names.release);
        os_version_text_get(text, 0);
        // rfind with position 0 tests for a prefix; what follows depends on the distribution.
        EXPECT_EQ(std::string(text.data()).rfind(std::string("Linux ") + names.release, 0), 0u);
        // The machine name covers a 32-bit build on a 64-bit kernel, the pointer size 64-bit
        // machines with another name.
        EXPECT_EQ(os_is_64bit(), std::strcmp(names.machine, "x86_64") == 0 || sizeof(void*) == 8);
        EXPECT_GT(info.processor_count, 0u);
        EXPECT_GT(info.page_size, 0u);
        EXPECT_NE(info.active_processor_mask, 0u);
        EXPECT_EQ(wine_version_get(), nullptr);
        EXPECT_EQ(os_version_code_get(), 1u);
        // The broad questions are answered with yes, so callers take their modern branch, while
        // questions about a single Windows release or edition get no.
        EXPECT_TRUE(os_is_nt() && os_is_vista_or_later() && os_is_workstation());
        EXPECT_FALSE(os_is_windows7_workstation() || os_is_vista_workstation() || os_is_windows95());
        EXPECT_FALSE(
            os_suite_enterprise() || os_suite_personal() || os_is_media_center() || os_is_tablet_pc());
    }

} // namespace

} // namespace os_version_test
