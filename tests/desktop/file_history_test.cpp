// The file history: case-blind duplicates, the 30-entry limit, the menu section with shortened paths,
// storing and loading; and the feedback link.

#include "framework/core/var_list.h"
#include "framework/desktop/file_history.h"
#include "framework/platform/product_identity.h"

#include <gtest/gtest.h>
#include <string>

namespace file_history_test {

namespace {

    // Copies the paths in list order, front first, so one vector comparison checks the contents,
    // the order and the count.
    std::vector<std::string> entries(FileHistory& h)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < h.count(); ++i)
            out.emplace_back(h.entry_get(i)->data());
        return out;
    }

    // Takes the length from the string itself instead of searching for a terminating zero.
    std::u16string text_of(const MenuEntry& e)
    {
        return std::u16string(e.text.data_wide(), size_t(e.text.length_wide()));
    }

    // New paths go to the front, so the three adds give a, B, c. Adding "/M/C.CVP" finds the
    // stored "/m/c.cvp", moves it to the front and keeps its old spelling.
    TEST(FileHistory, ACaseOnlyDuplicateMovesToTheFrontInItsOwnSpelling)
    {
        FileHistory h;
        int notices = 0;
        h.on_notify = [&] { ++notices; };
        h.add(String("/m/c.cvp"), 0);
        h.add(String("/m/B.cvp"), 0);
        h.add(String("/m/a.cvp"), 0);
        EXPECT_EQ(notices, 3);
        h.add(String("/M/C.CVP"), 0);
        EXPECT_EQ(entries(h), (std::vector<std::string> { "/m/c.cvp", "/m/a.cvp", "/m/B.cvp" }));
        EXPECT_EQ(notices, 3); // a move tells nobody
        // A path of blanks only is ignored. The next two are added without a notice, one through
        // the flag and one through the third argument, so the count goes from 3 to 5 while the
        // notices stay at 3.
        h.add(String("  \t"), 0);
        h.add(String("/m/d.cvp"), FILE_HISTORY_NO_NOTICE);
        h.add(String("/m/e.cvp"), 0, true); // while the window closes
        EXPECT_EQ(h.count(), 5);
        EXPECT_EQ(notices, 3);
        // Removal ignores case too. The second call fails because the entry is already gone.
        EXPECT_TRUE(h.remove_path(String("/M/A.cvp")));
        EXPECT_FALSE(h.remove_path(String("/m/a.cvp")));
        // An index past the end does nothing. Index 0 then removes "/m/e.cvp", the entry added
        // last.
        h.remove(99);
        h.remove(0);
        EXPECT_EQ(entries(h), (std::vector<std::string> { "/m/d.cvp", "/m/c.cvp", "/m/B.cvp" }));
    }

    TEST(FileHistory, TheListKeeps30Entries)
    {
        FileHistory h;
        // Fills the list exactly, with "/f29" in front and "/f0" at the end, so the next add must
        // push out "/f0".
        for (int i = 0; i < 30; ++i)
            h.add(String(("/f" + std::to_string(i)).c_str()), 0);
        h.add(String("/new"), 0);
        EXPECT_EQ(h.count(), 30);
        EXPECT_STREQ(h.entry_get(0)->data(), "/new");
        EXPECT_STREQ(h.entry_get(29)->data(), "/f1"); // the oldest went
        // Appending puts the path behind the thirtieth entry, where the limit cuts it off again:
        // on a full list an append changes nothing.
        h.add(String("/appended"), FILE_HISTORY_APPEND);
        EXPECT_EQ(h.count(), 30);
        EXPECT_STREQ(h.entry_get(29)->data(), "/f1"); // the appended one was the 31st
    }

    TEST(FileHistory, TheMenuShowsNineWithAccessKeysAndShortensLongPaths)
    {
        FileHistory h;
        // The two paths are 61 and 60 characters long, one on each side of the limit for
        // shortening.
        const std::string sixty_one = "/" + std::string(60, 'x');
        const std::string sixty = "/" + std::string(59, 'y');
        for (int i = 0; i < 10; ++i)
            h.add(String(("/g" + std::to_string(i)).c_str()), 0);
        h.add(String(sixty.c_str()), 0);
        // Added last, so the longer path becomes the first menu item. The list now holds 12 paths,
        // of which the menu shows nine.
        h.add(String(sixty_one.c_str()), 0);
        std::vector<MenuEntry> menu(2);
        menu[0].text = String(u"&Open");
        menu[0].command = 100;
        h.menu_build(menu);
        h.menu_build(menu); // again: one set of options
        ASSERT_EQ(menu.size(), 2u + 9u);
        EXPECT_EQ(menu[1].command, 0); // the existing separator serves
        // The 61 characters become three dots and the last 57, which makes 60 again. The path of
        // exactly 60 stays whole.
        EXPECT_EQ(text_of(menu[2]), u"&1  ..." + std::u16string(57, u'x'));
        EXPECT_EQ(text_of(menu[3]), u"&2  /" + std::u16string(59, u'y'));
        EXPECT_EQ(text_of(menu[10]).substr(0, 4), u"&9  ");
        // Two entries come before the section, so menu[10] is the ninth path, and its command is
        // the first one plus 8.
        EXPECT_EQ(menu[10].command, COMMAND_FILE_HISTORY_FIRST + 8);
        EXPECT_EQ(menu[10].flags, 0x1210u);

        FileHistory empty;
        std::vector<MenuEntry> plain(1);
        plain[0].command = 5;
        // An empty history adds neither a separator nor an item, so the menu keeps its single
        // entry.
        empty.menu_build(plain);
        EXPECT_EQ(plain.size(), 1u);
        EXPECT_TRUE(empty.empty_mark_get());
        empty.add(String("/x"), 0);
        EXPECT_FALSE(empty.empty_mark_get());
    }

    // One exchange method serves both directions, chosen by the archive's storing flag. Loading
    // must keep the stored order, "/a" before "/b".
    TEST(FileHistory, StoredAndLoadedUnderFileHistory)
    {
        FileHistory h;
        h.add(String("/b"), 0);
        h.add(String("/a"), 0);
        VarList archive;
        archive.storing_set(true);
        h.exchange(archive);
        FileHistory loaded;
        // Set beforehand so that the check at the end proves that loading entries clears the mark.
        loaded.empty_mark_set(true);
        archive.storing_set(false);
        loaded.exchange(archive);
        EXPECT_EQ(entries(loaded), (std::vector<std::string> { "/a", "/b" }));
        EXPECT_FALSE(loaded.empty_mark_get());
    }

    String g_opened;
    // Keeps the target for the test to inspect and reports success, which feedback_mail_open
    // passes on.
    bool record_open(const String& target, const String&)
    {
        g_opened = target;
        return true;
    }

    TEST(FeedbackLink, TheSupportAddressAndAnEncodedSubject)
    {
        product_identity().support_mail = "support@maker.invalid";
        // A blank recipient falls back to the support address of the product identity.
        const String link = feedback_link_make(String(" "));
        const std::string text(link.data(), size_t(link.length()));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(text.rfind("mailto:support@maker.invalid?subject=Feedback", 0), 0u) << text;
        EXPECT_EQ(text.find(' '), std::string::npos);
        EXPECT_EQ(text.find('('), std::string::npos);
        EXPECT_NE(text.find("%28"), std::string::npos) << text;
        const String description = product_description_get();
        EXPECT_EQ(description.data()[description.length() - 1], ')');
        EXPECT_EQ(std::string(description.data()).find(", IE "), std::string::npos);

        shell_open_hook_set(record_open);
        EXPECT_TRUE(feedback_mail_open(String("me@example.invalid")));
        // The hook outlives the call, so it is taken out before the checks and cannot catch a
        // later test's open.
        shell_open_hook_set(nullptr);
        EXPECT_EQ(std::u16string(g_opened.data_wide(), size_t(g_opened.length_wide()))
                      .rfind(u"mailto:me@example.invalid?subject=", 0),
            0u);
    }

} // namespace

} // namespace file_history_test
