/*
 * Checks the services SettingsArchive builds on a handful of overridable calls, using an archive
 * that keeps its values in a map. One storing flag decides whether an exchange writes the caller's
 * variable to the archive or fills it from there, so most tests store, flip the flag and load into
 * fresh variables. Strings, tables and lists are broken down into named values, and the tests
 * inspect those names in the map between the two passes. Damaged or missing values are made by
 * editing the map directly.
 */
#include "framework/containers/deque.h"
#include "framework/containers/hash_table.h"
#include "framework/core/settings_archive.h"
#include "framework/core/var.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace settings_archive_test {

namespace {

    // An archive over a map of names to Vars that records the groups it is asked to enter. Loading a missing
    // name reports false and leaves the Var alone, as the file-backed archives do.
    class MapArchive : public SettingsArchive {
    public:
        // With refuse_stores set the value still lands in the map and only the answer turns false,
        // which is how a test makes a store fail on demand.
        bool exchange(const char* name, Var& value) override
        {
            if (m_storing) {
                values[name] = value;
                return !refuse_stores;
            }
            auto found = values.find(name);
            if (found == values.end())
                return false;
            value = found->second;
            return true;
        }
        bool root() override
        {
            // The marker lets the recorded list show where the root was entered among the named
            // groups.
            entered.push_back("<root>");
            return root_result;
        }
        bool group_enter(const char* name) override
        {
            // The name is recorded before the answer is given, so a refused group still appears in
            // the list and marks where a walk stopped.
            entered.push_back(name);
            return std::string(name) != "fail";
        }

        std::map<std::string, Var> values;
        std::vector<std::string> entered;
        bool root_result = true;
        bool refuse_stores = false;
    };

    // The base's own answers, through a derived class that adds only the exchange.
    class BareArchive : public SettingsArchive {
    public:
        bool exchange(const char*, Var&) override { return true; }
    };

    TEST(SettingsArchive, StartsLoadingWithAnEmptyPathAndBackslash)
    {
        // The base class answers false for root, group and child removal by itself; a derived
        // archive has to override them to support groups. The last two calls return nothing and
        // are made just to show that they can be called on it.
        BareArchive archive;
        EXPECT_FALSE(archive.is_storing());
        EXPECT_EQ(archive.path().length(), 0);
        EXPECT_EQ(archive.separator(), '\\');
        EXPECT_FALSE(archive.root());
        EXPECT_FALSE(archive.group_enter("x"));
        EXPECT_FALSE(archive.child_remove("x"));
        archive.group_leave();
        archive.children_clear();
    }

    TEST(SettingsArchive, EnterPathWalksComponentsFollowedByTheSeparator)
    {
        // A component is entered only once a separator follows it: A\B enters A and leaves B, as
        // the name of a value would be left. A leading separator or an empty path goes to the root
        // first, and a doubled separator yields an empty component. After a refused group the walk
        // ends, so B is not reached in A\fail\B\.
        const struct {
            const char* path;
            bool result;
            std::vector<std::string> entered;
        } rows[] = {
            { "A\\B\\", true, { "A", "B" } },
            { "A\\B", true, { "A" } },
            { "\\A\\", true, { "<root>", "A" } },
            { "", true, { "<root>" } },
            { "A\\\\B\\", true, { "A", "", "B" } },
            { "A\\fail\\B\\", false, { "A", "fail" } },
            { "plain", true, {} },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.path);
            // A new archive for each row keeps the recorded groups of one walk out of the next
            // comparison.
            MapArchive archive;
            EXPECT_EQ(archive.enter_path(row.path), row.result);
            EXPECT_EQ(archive.entered, row.entered);
        }
        MapArchive archive;
        EXPECT_FALSE(archive.enter_path(nullptr));
        // Both paths below begin at the root, so a refusal there fails the whole walk.
        archive.root_result = false;
        EXPECT_FALSE(archive.enter_path("\\A\\"));
        EXPECT_FALSE(archive.enter_path(""));
    }

    TEST(SettingsArchive, PathAppendAndRemove)
    {
        BareArchive archive;
        // Empty, all-blank and null names are refused and add nothing: the path is exactly
        // "Window" after the first accepted name.
        EXPECT_FALSE(archive.path_append(""));
        EXPECT_FALSE(archive.path_append(" \t\r\n"));
        EXPECT_FALSE(archive.path_append(nullptr));
        EXPECT_TRUE(archive.path_append("Window"));
        EXPECT_EQ(text_of(archive.path()), "Window");
        EXPECT_TRUE(archive.path_append("Group"));
        EXPECT_EQ(text_of(archive.path()), "Window\\Group");
        archive.path_remove_last();
        EXPECT_EQ(text_of(archive.path()), "Window");
        // The path already ends in a separator here, so appending must not add a second one.
        archive.path() = String("Top\\");
        EXPECT_TRUE(archive.path_append("Next"));
        EXPECT_EQ(text_of(archive.path()), "Top\\Next");
        // The first call takes "Top\Next" back to "Top"; the second finds no separator left and
        // empties the path.
        archive.path_remove_last();
        archive.path_remove_last();
        EXPECT_EQ(archive.path().length(), 0);
    }

    TEST(SettingsArchive, TypedExchangesFollowTheFlag)
    {
        MapArchive archive;
        archive.storing_set(true);
        bool flag = true;
        int32_t number = -5;
        String text("hello");
        EXPECT_TRUE(archive.bool_exchange("Flag", flag));
        EXPECT_TRUE(archive.int_exchange("Number", number));
        EXPECT_TRUE(archive.string_exchange("Text", text));
        // The kind held in the map shows that each typed exchange wraps its variable in a Var of
        // the matching kind, not in text.
        EXPECT_EQ(archive.values["Flag"].kind(), VAR_BOOL);
        EXPECT_EQ(archive.values["Number"].kind(), VAR_INT);
        EXPECT_EQ(archive.values["Text"].kind(), VAR_STRING);

        archive.storing_set(false);
        // These starting values differ from the stored ones, so a load that reported success
        // without filling the variable would be noticed.
        bool flag_read = false;
        int32_t number_read = 0;
        String text_read;
        EXPECT_TRUE(archive.bool_exchange("Flag", flag_read));
        EXPECT_TRUE(archive.int_exchange("Number", number_read));
        EXPECT_TRUE(archive.string_exchange("Text", text_read));
        EXPECT_TRUE(flag_read);
        EXPECT_EQ(number_read, -5);
        EXPECT_EQ(text_of(text_read), "hello");

        // A failed load must leave the caller's value alone, which lets callers put a default in
        // the variable beforehand.
        int32_t untouched = 42;
        EXPECT_FALSE(archive.int_exchange("Missing", untouched));
        EXPECT_EQ(untouched, 42);
    }

    TEST(SettingsArchive, ForcedDirectionsRestoreTheFlag)
    {
        MapArchive archive;
        // The archive is in its loading state here. The write calls store regardless and then put
        // the flag back, as the check after them shows.
        EXPECT_TRUE(archive.int_write("N", 7));
        EXPECT_TRUE(archive.string_write("S", String("s")));
        EXPECT_TRUE(archive.bool_write("B", true));
        EXPECT_FALSE(archive.is_storing());

        // Now the opposite case: reading while the flag says storing. If int_read followed the
        // flag, it would put 0 over the stored 7 and n would stay 0.
        archive.storing_set(true);
        int32_t n = 0;
        String s;
        bool b = false;
        EXPECT_TRUE(archive.int_read("N", n));
        EXPECT_TRUE(archive.string_read("S", s));
        EXPECT_TRUE(archive.bool_read("B", b));
        EXPECT_TRUE(archive.is_storing());
        EXPECT_EQ(n, 7);
        EXPECT_EQ(text_of(s), "s");
        EXPECT_TRUE(b);
    }

    TEST(SettingsArchive, EscapedStringsRoundTrip)
    {
        MapArchive archive;
        archive.storing_set(true);
        Var value;
        // The six bytes are a, tab, b, backslash, c and the byte 1. The length is passed because
        // the value is treated as bytes.
        value.set_bytes("a\tb\\c\x01", 6);
        EXPECT_TRUE(archive.exchange_escaped("E", value));
        // A control byte becomes a backslash and two hex digits, so tab turns into \09 and byte 1
        // into \01. The backslash itself is doubled, which keeps it apart from an escape when the
        // text is loaded again.
        EXPECT_EQ(text_of(archive.values["E"].text_string()), "a\\09b\\\\c\\01");

        // Escaping applies to text; a number goes through the same call and keeps its kind.
        Var number;
        number.set_int(3);
        EXPECT_TRUE(archive.exchange_escaped("N", number));
        EXPECT_EQ(archive.values["N"].kind(), VAR_INT);

        archive.storing_set(false);
        Var read;
        EXPECT_TRUE(archive.exchange_escaped("E", read));
        EXPECT_EQ(text_of(read.text_string()), std::string("a\tb\\c\x01", 6));
    }

    TEST(SettingsArchive, WideTextTravelsAsUtf8)
    {
        MapArchive archive;
        archive.storing_set(true);
        // The last character lies outside the 16-bit range and takes two units, so this text has 7
        // units and becomes 10 bytes of UTF-8: 3 letters, 2 bytes for the accented one, a space
        // and 4 bytes.
        String wide(u"Caf\u00e9 \U0001F600");
        EXPECT_TRUE(archive.exchange_wide_text("W", wide));
        EXPECT_EQ(text_of(archive.values["W"].text_string()), "Caf\xC3\xA9 \xF0\x9F\x98\x80");

        archive.storing_set(false);
        String read;
        EXPECT_TRUE(archive.exchange_wide_text("W", read));
        EXPECT_EQ(std::u16string(read.data_wide(), read.length_wide()), u"Caf\u00e9 \U0001F600");

        // The conversion must not touch the caller's text when there is nothing to load.
        String kept(u"kept");
        EXPECT_FALSE(archive.exchange_wide_text("Missing", kept));
        EXPECT_EQ(std::u16string(kept.data_wide(), kept.length_wide()), u"kept");
    }

    TEST(SettingsArchive, StringTableKeysAndData)
    {
        HashTable<String, String> table;
        table.ensure_bucket_count(3);
        table.set(String("k0"), String("v0"));
        table.set(String("k1"), String("v1"));
        table.set(String("k2"), String("v2"));

        MapArchive archive;
        archive.storing_set(true);
        EXPECT_TRUE(archive.string_table_exchange("X", table, 0));
        // The entry count goes under the name plus "Count". Keys and data are numbered from 0 with
        // the same index for both halves of an entry, so X_data1 belongs to X_key1.
        EXPECT_EQ(archive.values["XCount"].to_int(), 3);
        EXPECT_EQ(text_of(archive.values["X_key2"].text_string()), "k2");
        EXPECT_EQ(text_of(archive.values["X_data1"].text_string()), "v1");
        // Seven values are one count, three keys and three data texts.
        EXPECT_EQ(archive.values.size(), 7u);

        archive.storing_set(false);
        HashTable<String, String> loaded;
        EXPECT_TRUE(archive.string_table_exchange("X", loaded, 0));
        EXPECT_EQ(loaded.count(), 3);
        ASSERT_NE(loaded.find(String("k1")), nullptr);
        EXPECT_EQ(text_of(*loaded.find(String("k1"))), "v1");
    }

    TEST(SettingsArchive, StringTableKeysOnly)
    {
        HashTable<String, String> table;
        table.ensure_bucket_count(3);
        table.set(String("a"), String("1"));
        table.set(String("b"), String("2"));
        table.set(String("c"), String("3"));

        MapArchive archive;
        archive.storing_set(true);
        EXPECT_TRUE(archive.string_table_exchange("X", table, SettingsArchive::TABLE_KEYS_ONLY));
        // Without the data there are four values: the count and three keys.
        EXPECT_EQ(archive.values.size(), 4u);
        EXPECT_EQ(archive.values.count("X_data0"), 0u);

        archive.storing_set(false);
        HashTable<String, String> loaded;
        EXPECT_TRUE(archive.string_table_exchange("X", loaded, SettingsArchive::TABLE_KEYS_ONLY));
        EXPECT_EQ(loaded.count(), 3);
        ASSERT_NE(loaded.find(String("b")), nullptr);
        // On loading, a key stored without data still makes an entry, and its value is the empty
        // text.
        EXPECT_EQ(loaded.find(String("b"))->length(), 0);
    }

    TEST(SettingsArchive, TableExchangeEdges)
    {
        // The value type comes first in this template and the key type second.
        HashTable<bool, String> table;
        MapArchive archive;
        // An empty name is refused before anything is exchanged, in either direction; here the
        // archive is loading.
        EXPECT_FALSE(archive.bool_table_exchange("", table, 0));

        archive.storing_set(true);
        table.ensure_bucket_count(2);
        table.set(String("on"), true);
        // A refusal from the underlying exchange must come back as the result of the whole table.
        archive.refuse_stores = true;
        EXPECT_FALSE(archive.bool_table_exchange("B", table, 0));

        // A damaged count neither loops for ever nor sizes the table beyond the cap.
        archive.storing_set(false);
        // No key is stored under this name, so each round up to the cap reads an empty key and
        // sets the same entry again. That is why one entry remains and the call still succeeds.
        archive.values["HugeCount"].set_int(2000000000);
        HashTable<bool, String> loaded;
        loaded.ensure_bucket_count(4);
        EXPECT_TRUE(archive.bool_table_exchange(
            "Huge", loaded, SettingsArchive::TABLE_KEYS_ONLY | SettingsArchive::TABLE_KEEP_BUCKETS));
        EXPECT_EQ(loaded.count(), 1); // every missing key is the empty text
    }

    TEST(SettingsArchive, StringListExchange)
    {
        Deque<String> list;
        list.add(String("first"));
        list.add(String("second"));

        MapArchive archive;
        EXPECT_FALSE(archive.string_list_exchange("", list));
        archive.storing_set(true);
        EXPECT_TRUE(archive.string_list_exchange("FileHistory", list));
        // Two elements give FileHistoryCount, FileHistory0 and FileHistory1.
        EXPECT_EQ(archive.values["FileHistoryCount"].to_int(), 2);
        EXPECT_EQ(text_of(archive.values["FileHistory1"].text_string()), "second");

        // A missing element before a stored one is the empty text; missing ones after the last stored one
        // (a count larger than what was stored, up to the cap) add nothing.
        archive.storing_set(false);
        // This leaves a hole at 0 in front of the stored element 1, and the count then claims far
        // more elements than exist.
        archive.values.erase("FileHistory0");
        archive.values["FileHistoryCount"].set_int(2000000000);
        Deque<String> loaded;
        // Loading replaces the list, so this element must be gone afterwards.
        loaded.add(String("stale"));
        EXPECT_TRUE(archive.string_list_exchange("FileHistory", loaded));
        // Element 0 is kept as an empty text so that "second" stays at its index 1. The numbers
        // from 2 upwards have nothing stored and add no elements.
        ASSERT_EQ(loaded.count(), 2);
        EXPECT_EQ(loaded.at(0)->length(), 0);
        EXPECT_EQ(text_of(*loaded.at(1)), "second");

        // A stored empty text is an element like any other, the last one too.
        list.add(String());
        archive.storing_set(true);
        EXPECT_TRUE(archive.string_list_exchange("FileHistory", list));
        archive.storing_set(false);
        EXPECT_TRUE(archive.string_list_exchange("FileHistory", loaded));
        // The trailing empty element counts because a value was stored for it, unlike the missing
        // ones above.
        ASSERT_EQ(loaded.count(), 3);
        EXPECT_EQ(text_of(*loaded.at(0)), "first");
        EXPECT_EQ(loaded.at(2)->length(), 0);
    }

    // A numbered entry's key is the name, the part and the number, whether it fits the key's own buffer
    // or not; a list under a name too long for it still goes out and comes back whole.
    TEST(SettingsArchive, IndexedKeysOfEveryLength)
    {
        const std::string long_name(80, 'n');
        // The key lengths run from 5 letters to 85, the last being 80 letters and "_key7". The
        // index 2147483647 is the largest int32_t and adds ten digits.
        const struct {
            std::string name;
            const char* part;
            int32_t index;
            std::string key;
        } cases[] = {
            { "Comm", "", 0, "Comm0" },
            { "Playlists", "_key", 12, "Playlists_key12" },
            { "Playlists", "_data", 2147483647, "Playlists_data2147483647" },
            { std::string(50, 'a'), "_data", 1000000, std::string(50, 'a') + "_data1000000" }, // 62 letters
            { std::string(52, 'a'), "_data", 1000000, std::string(52, 'a') + "_data1000000" }, // 64 letters
            { long_name, "_key", 7, long_name + "_key7" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.key);
            // The key is a temporary that lives until the end of the statement, so data() is
            // copied into a std::string within it.
            EXPECT_EQ(std::string(IndexedKey(c.name.c_str(), c.part, c.index).data()), c.key);
        }
        // The two-argument form leaves out the part between name and number.
        EXPECT_EQ(std::string(IndexedKey("Key", 3).data()), "Key3");

        Deque<String> list;
        list.add(String("only"));
        MapArchive archive;
        archive.storing_set(true);
        EXPECT_TRUE(archive.string_list_exchange(long_name.c_str(), list));
        // The lookup uses the full 81-letter key, so a truncated name would fail here even if
        // storing and loading shortened it alike.
        EXPECT_EQ(text_of(archive.values[long_name + "0"].text_string()), "only");
        archive.storing_set(false);
        Deque<String> loaded;
        EXPECT_TRUE(archive.string_list_exchange(long_name.c_str(), loaded));
        ASSERT_EQ(loaded.count(), 1);
        EXPECT_EQ(text_of(*loaded.at(0)), "only");
    }

} // namespace

} // namespace settings_archive_test
