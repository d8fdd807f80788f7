/*
 * Walks one table of codes and checks two lookups against it: the narrow text must match exactly,
 * and the wide text must carry the same characters one for one. The narrow literal serves as the
 * reference for both, so a changed message needs changing in only one row here.
 */
#include "framework/core/string.h"
#include "framework/platform/file_result.h"

#include <gtest/gtest.h>

namespace file_result_test {

namespace {

    TEST(FileResultTest, EveryCodeHasItsText)
    {
        struct Row {
            int32_t code;
            const char* text;
        };
        // Codes 0 to 22 each have their own sentence. The last three rows pin the fallback: 23, -1
        // and 1000 all give the same text as code 1, so negative and large values must yield a
        // message too.
        const Row rows[] = {
            { 0, "Success." },
            { 1, "An unknown error occurred." },
            { 2, "The filename is invalid." },
            { 3, "The file was not found." },
            { 4, "The directory does not exist." },
            { 5, "The file is locked by another application." },
            { 6, "Failed to read the file into memory." },
            { 7, "Failed to write data to the file." },
            { 8, "Too many files are already open." },
            { 9, "An invalid parameter was used." },
            { 10, "The file already exists." },
            { 11, "Too many indexed files exist." },
            { 12, "Access denied." },
            { 13, "The file's Read-Only attribute is set." },
            { 14, "The file's contents are corrupted." },
            { 15, "Deletion failed." },
            { 16, "The file is too large to load into memory." },
            { 17, "Aborted by the user." },
            { 18, "Failed to create the directory." },
            { 19, "The network path is not valid." },
            { 20, "The device is not ready (usually because no disk is inserted)." },
            { 21, "The drive does not exist." },
            { 22, "Erasure verification failed." },
            { 23, "An unknown error occurred." },
            { -1, "An unknown error occurred." },
            { 1000, "An unknown error occurred." },
        };
        for (const Row& row : rows) {
            // Adds the code to failure messages, which would otherwise look alike for every row.
            SCOPED_TRACE(row.code);
            EXPECT_STREQ(file_error_text(row.code), row.text);
            String wide = file_error_text_wide(row.code);
            String expected(row.text);
            // A length mismatch ends the whole test here, so the loop below doesn't index past the
            // end of a shorter wide text.
            ASSERT_EQ(wide.length_wide(), expected.length());
            // Comparing one byte with one char16_t works because all the texts are plain ASCII.
            for (int32_t i = 0; i < expected.length(); ++i)
                EXPECT_EQ(wide.wide_at(i), char16_t(expected.byte_at(i)));
        }
    }

} // namespace

} // namespace file_result_test
