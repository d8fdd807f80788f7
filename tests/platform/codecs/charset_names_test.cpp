/*
 * Checks the charset name table for duplicates, and the lookup that maps a name to its code page,
 * with its answers for names it does not hold.
 */
#include "framework/platform/codecs/charset_names.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace charset_names_test {

TEST(CharsetNames, TableHolds537UniqueNamesFor152CodePages)
{
    std::set<std::string> names;
    std::set<int> code_pages;
    for (const CharsetName& entry : CHARSET_NAMES) {
        // The lookup ignores case, so names differing only in case would clash; in upper case they
        // fall together and the count misses 537.
        std::string upper = entry.name;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        names.insert(upper);
        code_pages.insert(entry.code_page);
        EXPECT_EQ(charset_entry_find(entry.name), &entry) << entry.name;
    }
    EXPECT_EQ(names.size(), 537u);
    EXPECT_EQ(code_pages.size(), 152u);
}

TEST(CharsetNames, LookupIgnoresLetterCase)
{
    const struct {
        const char* name;
        int code_page;
    } rows[] = {
        { "latin1", 28591 },
        { "LATIN1", 28591 },
        { "LaTiN1", 28591 },
        { "utf-8", 65001 },
        { "Windows-1252", 1252 },
        { "shift_jis", 932 },
        { "x-mac-ce", 10029 },
        { "_iso-2022-jp$SIO", 50222 },
        { "no-such-charset", -1 },
        { "", -1 },
        { "latin1 ", -1 },
    };
    // Only case is forgiven: "latin1" with a trailing blank gives -1, as an unknown name does.
    for (const auto& row : rows)
        EXPECT_EQ(charset_code_page_get(row.name), row.code_page) << row.name;
    EXPECT_EQ(charset_entry_find(nullptr), nullptr);
}

} // namespace charset_names_test
