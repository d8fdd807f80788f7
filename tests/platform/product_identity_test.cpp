/*
 * Checks the shared table of product texts that product_identity() hands out and the openers that
 * pass its pages to the shell. The first test reads the table before and after
 * product_identity_product_set through one reference, so the object has to be updated in place.
 * Two opener tests install record_open as the shell hook, clear g_opened before they use it and
 * take the hook out again with null. The last test has no hook installed and reaches the default
 * opener.
 */
#include "framework/platform/last_error.h"
#include "framework/platform/product_identity.h"
#include "platform_test_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace product_identity_test {

namespace {

    std::vector<std::pair<std::u16string, std::u16string>> g_opened;

    bool record_open(const String& target, const String& directory)
    {
        g_opened.emplace_back(std_of_wide(target), std_of_wide(directory));
        return true;
    }

    TEST(ProductIdentity, HoldsTheMakersTextsBeforeMainAndTheProductsAfter)
    {
        const ProductIdentity& identity = product_identity();
        EXPECT_TRUE(identity.help_viewer_built_in);
        EXPECT_STREQ(identity.maker_name, "Ostrevane");
        EXPECT_EQ(std::u16string(identity.maker_name_wide), u"Ostrevane");
        EXPECT_STREQ(identity.crash_mail_header, "X-Ostrevane-Internal: 2");
        EXPECT_STREQ(identity.feedback_mail_header, "X-Ostrevane-Internal: 1");
        EXPECT_STREQ(identity.update_value_names[0], "CurrentVersion");
        EXPECT_STREQ(identity.update_value_names[2], "History");
        EXPECT_FALSE(identity.send_crash_reports_without_asking);
        EXPECT_TRUE(product_identity_address_is_set(identity.technical_support_mail));
        // This holds only while no earlier test in the process has set a product, because the
        // identity is shared; the release history test sets one too.
        EXPECT_EQ(identity.product_name, nullptr);

        product_identity_product_set(
            "Tembrola", u"Tembrola", "https://ostrevane.invalid/tembrola", "rh73105.txt", "24.0", 73105);
        EXPECT_STREQ(identity.product_name, "Tembrola");
        EXPECT_EQ(identity.catalogue_number, 73105);
        std::string backups = identity.project_backups_folder;
        EXPECT_NE(backups.find("/Ostrevane/Project Backups/73105"), std::string::npos) << backups;
        // The expected text has 22 characters, so this compares the very end of the path and shows
        // that no slash follows the catalogue number.
        EXPECT_EQ(backups.substr(backups.size() - 22), "/Project Backups/73105");
    }

    TEST(ProductIdentity, AnEmptyAddressOpensNothing)
    {
        EXPECT_FALSE(product_identity_address_is_set(""));
        EXPECT_FALSE(product_identity_address_is_set(nullptr));
        shell_open_hook_set(record_open);
        g_opened.clear();
        ProductIdentity& identity = product_identity();
        const char* saved = identity.spell_checker_page;
        identity.spell_checker_page = "";
        EXPECT_FALSE(ProductIdentity::spell_checker_page_open());
        // The page belongs to the shared identity, so it is put back for later readers.
        identity.spell_checker_page = saved;
        EXPECT_TRUE(g_opened.empty());
        EXPECT_TRUE(ProductIdentity::web_site_open());
        ASSERT_EQ(g_opened.size(), 1u);
        EXPECT_EQ(g_opened[0].first, u"https://ostrevane.invalid/");
        shell_open_hook_set(nullptr);
    }

    TEST(ProductIdentity, ReleaseHistoryOpensFromTheProgramsFolder)
    {
        product_identity_product_set("Tembrola", u"Tembrola", "", "rh73105.txt", "24.0", 73105);
        shell_open_hook_set(record_open);
        g_opened.clear();
        EXPECT_TRUE(ProductIdentity::release_history_show());
        ASSERT_EQ(g_opened.size(), 1u);
        // The folder goes to the hook as its second argument, and the target must be that same
        // folder, a slash and the file name set above.
        EXPECT_EQ(g_opened[0].first, g_opened[0].second + u"/rh73105.txt");
        shell_open_hook_set(nullptr);
    }

    TEST(ProductIdentity, TheDefaultOpenerReportsAProgramThatCannotStart)
    {
        // With no program to run on the search path the opener fails and says so.
        const char* path = getenv("PATH");
        // Copied, because setenv may invalidate the pointer that getenv returned.
        std::string saved = path ? path : "";
        setenv("PATH", "/nonexistent", 1);
        EXPECT_FALSE(shell_open_wide(String(u"/tmp"), String()));
        EXPECT_NE(last_error_get(), 0u);
        setenv("PATH", saved.c_str(), 1);
    }

} // namespace

} // namespace product_identity_test
