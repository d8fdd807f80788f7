/*
 * Checks the English texts for system error numbers, the setting and clearing of the last error,
 * and the form of the temporary folder's path.
 */
#include "framework/core/string.h"
#include "framework/platform/last_error.h"

#include <gtest/gtest.h>

namespace last_error_test {

namespace {

    TEST(ErrorTextTest, TextsForShowing)
    {
        // Zero stands for success and has no text.
        EXPECT_TRUE(error_text_get_wide(0).is_empty());
        EXPECT_TRUE(error_text_get_wide(86).equals_wcstr(u"Incorrect password."));
        EXPECT_STREQ(error_text_get(86).data(), "Incorrect password.");
        EXPECT_STREQ(
            error_text_get(ERROR_FILE_NOT_FOUND).data(), "The system cannot find the file specified.");
        last_error_set_invalid_parameter();
        EXPECT_TRUE(last_error_text_get_wide().equals_wcstr(u"The parameter is incorrect."));
        last_error_clear();
        EXPECT_EQ(last_error_get(), ERROR_SUCCESS);
    }

    TEST(ErrorTextTest, TemporaryFolderHasNoTrailingSeparator)
    {
        const String folder = temp_directory_get();
        ASSERT_GT(folder.length(), 0);
        // The root folder "/" is one byte long and must keep its slash; a longer path must not end
        // in one.
        EXPECT_TRUE(folder.length() == 1 || folder.byte_at(folder.length() - 1) != '/');
    }

} // namespace

} // namespace last_error_test
