/*
 * Checks INI_File, which parses INI text into sections in memory and answers lookups by section
 * and key. Text reaches it through parse, or through load, which reads a file from disk. The tests
 * fix how names are folded, what happens to malformed lines, and which calls keep or drop the
 * content already held.
 */
#include "framework/persistence/ini_file.h"
#include "tests/platform/platform_test_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace ini_file_test {

namespace {

    String text_of(const std::string& bytes)
    {
        String text;
        text.assign_bytes(bytes.data(), int32_t(bytes.size()));
        return text;
    }

    // Turns a missing key into the text "<absent>", so that it can be told from a key with an
    // empty value.
    std::string value_of(INI_File& file, const char* section, const char* key)
    {
        String out;
        return file.value_get(String(section), String(key), out) ? std_of(out) : "<absent>";
    }

    TEST(INI_FileTest, ByteOrderMarkSectionCaseAndBlanksAroundTheEqualSign)
    {
        INI_File file;
        file.parse(text_of("\xEF\xBB\xBF[Main Window]\r\n  Left  =  10 px  \r\n"), 0);
        ASSERT_NE(file.section_find(String("main window")), nullptr);
        // Without case sensitivity, names are stored in lower case, which the raw bucket keys
        // show.
        EXPECT_EQ(file.first_bucket()->key.data(), std::string("main window"));
        EXPECT_EQ(file.section_find(String("main window"))->first_bucket()->key.data(), std::string("left"));
        // Blanks around the key and at the end of the line are dropped, but those after the equal
        // sign belong to the value.
        EXPECT_EQ(value_of(file, "Main Window", "LEFT"), "  10 px");
    }

    TEST(INI_FileTest, LinesAreSplitAtTheirFirstEqualSign)
    {
        INI_File file;
        file.parse(text_of("before=1\n[S]\nk=a=b\n = empty key\nno equal sign\nk2=1\r\nk2=2\n"), 0);
        EXPECT_EQ(value_of(file, "S", "k"), "a=b");
        EXPECT_EQ(value_of(file, "S", ""), "<absent>");
        EXPECT_EQ(value_of(file, "S", "k2"), "2");
        // The two entries are k and k2. The line with an empty key and the one without an equal
        // sign add nothing, and the second k2 replaces the first.
        EXPECT_EQ(file.section_find(String("s"))->count(), 2);
        EXPECT_EQ(file.count(), 1); // text before the first section is ignored
    }

    TEST(INI_FileTest, AnOpenBracketWithoutCloseEndsTheParse)
    {
        INI_File file;
        file.parse(text_of("[A]\nx=1\n[B\ny=2\n"), 0);
        EXPECT_EQ(value_of(file, "A", "x"), "1");
        EXPECT_EQ(file.section_find(String("b")), nullptr);
        EXPECT_EQ(file.count(), 1);
    }

    TEST(INI_FileTest, RepeatedSectionsContinueAndCaseSensitivityKeepsKeysApart)
    {
        INI_File file;
        file.case_sensitive_set(true);
        file.parse(text_of("[S]\nKey=1\n[T]\n[s]\nkey=2\n"), 0);
        INI_Section* section = file.section_find(String("S"));
        ASSERT_NE(section, nullptr);
        // The flag separates Key from key, yet [s] still continues [S], so both entries land in
        // one section.
        EXPECT_EQ(section->count(), 2);
        EXPECT_EQ(value_of(file, "s", "Key"), "1");
        EXPECT_EQ(value_of(file, "s", "key"), "2");
    }

    TEST(INI_FileTest, DecodingFlag)
    {
        INI_File file;
        file.parse(text_of("[S]\nk=%22x%22\n"), INI_File::LOAD_DECODE);
        EXPECT_EQ(value_of(file, "S", "k"), "\"x\"");
        file.parse(text_of("[S]\nk=%22x%22\n"), 0);
        EXPECT_EQ(value_of(file, "S", "k"), "%22x%22");
    }

    TEST(INI_FileTest, LoadingAddsTheExtensionAndReportsEmptyFilesWhenAsked)
    {
        TestFolder folder;
        folder.write("skin.ini", "[S]\nk=v\n");
        folder.write("empty.ini", "");
        INI_File file;
        ASSERT_TRUE(file.load(folder.narrow("skin"), 0));
        EXPECT_EQ(value_of(file, "S", "k"), "v");
        // With this flag an empty file is refused before the old content is touched; without it,
        // the load succeeds and clears the object.
        EXPECT_FALSE(file.load(folder.narrow("empty.ini"), INI_File::LOAD_EMPTY_FAILS));
        EXPECT_EQ(value_of(file, "S", "k"), "v"); // left as it was
        EXPECT_TRUE(file.load(folder.narrow("empty.ini"), 0));
        EXPECT_EQ(file.count(), 0);
        // Fills the object again, so that the count of 0 below shows that a failed load of a
        // missing file clears it.
        file.parse(text_of("[S]\nk=v\n"), 0);
        EXPECT_FALSE(file.load(folder.narrow("missing.ini"), 0));
        EXPECT_EQ(file.count(), 0);
    }

} // namespace

} // namespace ini_file_test
