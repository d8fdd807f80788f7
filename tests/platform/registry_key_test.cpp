/*
 * Exercises RegistryKey, the free lookup functions and the store files beneath them, from key
 * paths and value types to damaged files and concurrent writers. The fixture redirects
 * XDG_CONFIG_HOME to a folder of its own, so a key opened in a test ends up in a store file that
 * the test can read, replace or give other permissions. Calls that fail leave their reason in
 * last_error, which has to be read before another call can change it. Several tests write through
 * one RegistryKey and read through another, so that the data must pass through the store and not
 * just through the object that wrote it.
 */
#include "framework/containers/deque.h"
#include "framework/core/var.h"
#include "framework/platform/last_error.h"
#include "framework/platform/registry_key.h"
#include "framework/platform/registry_store_internal.h"
#include "platform_test_folder.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace registry_key_test {

namespace {

    using namespace registry_store;

    // Takes length() bytes instead of stopping at a zero, so embedded zeros take part in the
    // comparison. The null check is needed because std::string must not be built from a null
    // pointer.
    std::string narrow(const String& text)
    {
        return std::string(text.data() ? text.data() : "", size_t(text.length()));
    }

    std::u16string wide(const String& text)
    {
        return std_of_wide(text);
    }

    // Every test gets its own configuration folder, so its own store files.
    class Registry : public ::testing::Test {
    protected:
        // Must run before the test opens a key, since the variable decides where the store files
        // go. The old value is copied because setenv may invalidate the pointer from getenv.
        void SetUp() override
        {
            const char* saved = getenv("XDG_CONFIG_HOME");
            m_saved = saved ? saved : "";
            m_had = saved != nullptr;
            setenv("XDG_CONFIG_HOME", m_folder.path().c_str(), 1);
        }
        // An unset variable has to become unset again; setting it to the empty m_saved would leave
        // it defined.
        void TearDown() override
        {
            if (m_had)
                setenv("XDG_CONFIG_HOME", m_saved.c_str(), 1);
            else
                unsetenv("XDG_CONFIG_HOME");
        }
        // Each root has its own file, named after the root. This path has to match the one the
        // store uses, because tests plant damaged files and links here.
        std::string store_file() const { return m_folder.at("Corvane/registry/HKEY_CURRENT_USER"); }

        // Opens HKEY_CURRENT_USER\Software\Ostrevane\73105, creating it.
        void open_product(RegistryKey& key)
        {
            // Both 1 (the key was there) and 2 (it was created) are accepted. A failed ASSERT
            // leaves only this helper, so the calling test would go on with a key that is not
            // open.
            ASSERT_NE(key.open(HKEY_CURRENT_USER, "Software\\Ostrevane\\73105", 0, REGISTRY_READ_WRITE), 0);
        }

        TestFolder m_folder;
        std::string m_saved;
        // Tells an unset variable from an empty one, as m_saved is empty in both cases.
        bool m_had = false;
    };

    TEST_F(Registry, NestedOpensKeepAPathTextAndCloseGoesBackOneKey)
    {
        RegistryKey key;
        // A result of 2 means the key was created; 0, as further down, means the open failed.
        EXPECT_EQ(key.open(HKEY_CURRENT_USER, "Software", 0, REGISTRY_READ_WRITE), 2);
        EXPECT_EQ(key.open_relative("Ostrevane", 0, REGISTRY_READ_WRITE), 2);
        EXPECT_EQ(narrow(key.path_text_get()), "HKEY_CURRENT_USER\\Software\\Ostrevane\\");
        // One close undoes one open: the last part is cut from the path text and the parent
        // becomes the current key again, still open for the next relative open.
        key.close();
        EXPECT_EQ(narrow(key.path_text_get()), "HKEY_CURRENT_USER\\Software\\");
        EXPECT_NE(key.key(), nullptr);
        // Existing keys report 1, also when created again; open-only always reports 1.
        EXPECT_EQ(key.open_relative("OSTREVANE\\", 0, REGISTRY_READ_WRITE), 1);
        // The path text repeats the caller's spelling, not the stored one, and the backslash at
        // the end of the argument is not doubled.
        EXPECT_EQ(narrow(key.path_text_get()), "HKEY_CURRENT_USER\\Software\\OSTREVANE\\");
        key.close_all();
        EXPECT_EQ(key.key(), nullptr);
        EXPECT_EQ(narrow(key.path_text_get()), "");
        // With no key open there is no parent to start from, which is an invalid handle. A null
        // root passed to open is reported differently, as an invalid parameter.
        EXPECT_EQ(key.open_relative("Software", 0, REGISTRY_READ), 0);
        EXPECT_EQ(last_error_get(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(key.open(nullptr, "Software", 0, REGISTRY_READ), 0);
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
    }

    TEST_F(Registry, PathPrefixesSelectTheRootIgnoringCase)
    {
        {
            // Created in advance so that the \HkLm row below finds the key and gets 1. The block
            // closes this key before the rows run.
            RegistryKey key;
            ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, "Software\\Tembrola", 0, REGISTRY_READ_WRITE), 2);
        }
        // The order of the rows matters, as they share one store: the first creates Software on
        // its way to 73105, so the second finds it and reports 1. A prefix alone opens the root
        // itself. A path without the leading backslash, or with the root's long name, is not
        // recognised.
        struct Row {
            const char* path;
            int32_t result;
            const char* path_text;
        } rows[] = {
            { "\\HKCU\\Software\\Ostrevane\\73105", 2, "HKEY_CURRENT_USER\\Software\\Ostrevane\\73105\\" },
            { "\\hkcu\\Software", 1, "HKEY_CURRENT_USER\\Software\\" },
            { "\\HkLm\\Software\\Tembrola", 1, "HKEY_LOCAL_MACHINE\\Software\\Tembrola\\" },
            { "\\HKU\\Default", 2, "HKEY_USERS\\Default\\" },
            { "\\HKCC\\System", 2, "HKEY_CURRENT_CONFIG\\System\\" },
            { "\\HKCU", 1, "HKEY_CURRENT_USER\\" },
            { "HKCU\\Software", 0, "" },
            { "\\HKEY_CURRENT_USER\\Software", 0, "" },
            { "", 0, "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.path);
            RegistryKey key;
            EXPECT_EQ(key.open_path(row.path, 0, REGISTRY_READ_WRITE), row.result);
            EXPECT_EQ(narrow(key.path_text_get()), row.path_text);
            if (row.result == 0) {
                EXPECT_EQ(last_error_get(), ERROR_BAD_PATHNAME);
            }
        }
    }

    TEST_F(Registry, PathTextStartsWithTheRootsLongName)
    {
        // The path text ends in exactly one backslash whether or not the subkey brought its own,
        // as the HKEY_LOCAL_MACHINE row shows.
        struct Row {
            HKEY root;
            const char16_t* subkey;
            const char* path_text;
        } rows[] = {
            { HKEY_CURRENT_USER, u"A", "HKEY_CURRENT_USER\\A\\" },
            { HKEY_LOCAL_MACHINE, u"A\\B\\", "HKEY_LOCAL_MACHINE\\A\\B\\" },
            { HKEY_USERS, u"A", "HKEY_USERS\\A\\" },
            { HKEY_CURRENT_CONFIG, u"A", "HKEY_CURRENT_CONFIG\\A\\" },
            { HKEY_CLASSES_ROOT, u".flac", "HKEY_CLASSES_ROOT\\.flac\\" },
            { HKEY_DYN_DATA, u"A", "A\\" }, // not among the roots that name themselves
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.path_text);
            RegistryKey key;
            // Creating a key under HKEY_CLASSES_ROOT is refused, so that row may only open an
            // existing one. The other rows need flags 0, since their keys do not exist yet in the
            // fresh store.
            ASSERT_NE(key.open_wide(row.root, String(row.subkey),
                          row.root == HKEY_CLASSES_ROOT ? REGISTRY_OPEN_EXISTING : 0, REGISTRY_READ_WRITE),
                0);
            EXPECT_EQ(narrow(key.path_text_get()), row.path_text);
        }
    }

    TEST_F(Registry, BadKeyNamesAreRefused)
    {
        RegistryKey key;
        // A leading or doubled backslash would leave an empty part in the path, and both are
        // refused as a bad path before a key is made.
        EXPECT_EQ(key.open(HKEY_CURRENT_USER, "\\Software", 0, REGISTRY_READ_WRITE), 0);
        EXPECT_EQ(last_error_get(), ERROR_BAD_PATHNAME);
        EXPECT_EQ(key.open(HKEY_CURRENT_USER, "Software\\\\Ostrevane", 0, REGISTRY_READ_WRITE), 0);
        EXPECT_EQ(last_error_get(), ERROR_BAD_PATHNAME);
        // A single name of 256 characters is refused as an invalid parameter, so callers can tell
        // it from the misplaced backslashes above.
        EXPECT_EQ(
            key.open(HKEY_CURRENT_USER, String(std::string(256, 'k').c_str()), 0, REGISTRY_READ_WRITE), 0);
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        // A slash is an ordinary character of a key name, never a folder of the file system.
        EXPECT_EQ(key.open(HKEY_CURRENT_USER, "../../etc", 0, REGISTRY_READ_WRITE), 2);
        // Taken as a file path from Corvane/registry, ../../etc would end up exactly here.
        EXPECT_FALSE(m_folder.exists("etc"));
        // The flag stops the open from creating the key, so a missing key becomes an error instead
        // of a result of 2.
        EXPECT_EQ(key.open(HKEY_CURRENT_USER, "Missing", REGISTRY_OPEN_EXISTING, REGISTRY_READ), 0);
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);
    }

    TEST_F(Registry, ValuesKeepTheirTypesThroughTheStore)
    {
        RegistryKey key;
        open_product(key);
        Var number;
        number.set_int(-7);
        Var text(String("caf\xE9"));
        Var flag;
        flag.set_bool(1);
        ASSERT_TRUE(key.value_set("Number", number, 0));
        ASSERT_TRUE(key.value_set("Text", text, 0));
        ASSERT_TRUE(key.value_set("Flag", flag, 0));
        // The same Var as for Text, but the binary flag stores its bytes as they are instead of as
        // text, which the rows below tell apart.
        ASSERT_TRUE(key.value_set("Raw", text, REGISTRY_VALUE_BINARY));
        ASSERT_TRUE(key.text_set("Expand", String("%HOME%/x"), REGISTRY_VALUE_EXPAND));

        // A second key object, so that what is read below has come from the store. The product key
        // exists already, hence the result of 1.
        RegistryKey reader;
        ASSERT_EQ(
            reader.open_path("\\HKCU\\Software\\Ostrevane\\73105", REGISTRY_OPEN_EXISTING, REGISTRY_READ), 1);
        // Number is -7 as 32 bits with the low byte first: F9 FF FF FF. Text is held as UTF-16, so
        // its four characters take 8 bytes and E9 becomes E9 00, while Raw stays at 4 bytes.
        // Expand keeps %HOME% unexpanded, 8 characters in 16 bytes. Lengths are passed where the
        // bytes contain zeros, because std::string would otherwise stop at the first one.
        struct Row {
            const char* name;
            uint32_t type;
            std::string bytes; // as the UTF-16 functions see them
        } rows[] = {
            { "Number", REG_DWORD, std::string("\xF9\xFF\xFF\xFF", 4) },
            { "Text", REG_SZ, std::string("c\0a\0f\0\xE9\0", 8) },
            { "Flag", REG_DWORD, std::string("\1\0\0\0", 4) },
            { "Raw", REG_BINARY, "caf\xE9" },
            { "Expand", REG_EXPAND_SZ, std::string("%\0H\0O\0M\0E\0%\0/\0x\0", 16) },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            uint32_t type = 0;
            std::string bytes;
            String name;
            // value_get takes the name as UTF-16, so the narrow name of the row is widened first.
            name.assign_widened_cstr(row.name);
            ASSERT_EQ(value_get(reader.key(), wide(name), type, bytes), ERROR_SUCCESS);
            EXPECT_EQ(type, row.type);
            EXPECT_EQ(bytes, row.bytes);
        }
        Var back;
        ASSERT_TRUE(reader.value_query("Number", back, 0));
        EXPECT_EQ(back.kind(), VAR_INT);
        EXPECT_EQ(back.to_int(), -7);
        ASSERT_TRUE(reader.value_query("text", back, 0)); // names ignore case
        EXPECT_EQ(narrow(back.to_string()), "caf\xE9");
        // The wide query leaves the UTF-16 bytes in the Var unconverted, so caf\xE9 comes back as
        // 8 bytes here and as 4 from the narrow query above. text_read_wide goes one step further
        // and yields a wide String.
        ASSERT_TRUE(reader.value_query_wide(String(u"Text"), back, 0));
        String units;
        back.to_string_into(units);
        EXPECT_EQ(std::string(units.data(), size_t(units.length())), std::string("c\0a\0f\0\xE9\0", 8));
        String text_wide;
        ASSERT_TRUE(reader.text_read_wide(String(u"Text"), text_wide));
        EXPECT_EQ(wide(text_wide), u"caf\u00E9");
        EXPECT_TRUE(reader.bool_read("Flag", false, 0));
        // The fallback is returned when the value does not exist.
        EXPECT_EQ(narrow(reader.text_read("Missing", String("fallback"), 0)), "fallback");

        // A null Var deletes; an empty one deletes only with flag 0x8.
        Var empty(String(""));
        ASSERT_TRUE(key.value_set("Text", empty, 0));
        EXPECT_TRUE(reader.value_query("Text", back, 0));
        ASSERT_TRUE(key.value_set("Text", empty, REGISTRY_VALUE_DELETE_EMPTY));
        EXPECT_FALSE(reader.value_query("Text", back, 0));
        ASSERT_TRUE(key.value_set("Number", Var(), 0));
        EXPECT_FALSE(reader.value_query("Number", back, 0));
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);
    }

    TEST_F(Registry, TerminatingZerosAreRemovedOnceUnlessKept)
    {
        RegistryKey key;
        open_product(key);
        // The size counts the terminating zero as data, so this value is stored with it and the
        // next one without.
        ASSERT_TRUE(key.value_write("WithZero", REG_SZ, "abc\0", 4));
        ASSERT_TRUE(key.value_write("WithoutZero", REG_SZ, "abc", 3));
        // Sizes are in bytes for the wide write too: 6 covers a, b and one zero unit. The reads
        // below return 4 bytes once that zero is removed and all 6 when it is kept.
        ASSERT_TRUE(key.value_write_wide(String(u"WideZero"), REG_SZ, u"ab\0", 6));
        ASSERT_TRUE(key.value_write("Qword", REG_QWORD, "12345678", 8));
        ASSERT_TRUE(key.value_write("ShortDword", REG_DWORD, "12", 2));
        Var value;
        ASSERT_TRUE(key.value_query("WithZero", value, 0));
        EXPECT_EQ(narrow(value.to_string()), "abc");
        ASSERT_TRUE(key.value_query("WithZero", value, REGISTRY_VALUE_KEEP_ZERO));
        EXPECT_EQ(narrow(value.to_string()), std::string("abc\0", 4));
        // Only a zero is ever removed: a text stored without one keeps its last character.
        ASSERT_TRUE(key.value_query("WithoutZero", value, 0));
        EXPECT_EQ(narrow(value.to_string()), "abc");
        ASSERT_TRUE(key.value_query("WideZero", value, REGISTRY_VALUE_WIDE));
        EXPECT_EQ(narrow(value.to_string()), std::string("a\0b\0", 4));
        ASSERT_TRUE(key.value_query_wide(String(u"WideZero"), value, REGISTRY_VALUE_KEEP_ZERO));
        EXPECT_EQ(narrow(value.to_string()), std::string("a\0b\0\0\0", 6));
        // Both writes above succeeded, yet reading refuses a 64-bit value and a DWORD of 2 bytes
        // instead of 4. A stored value is therefore not sure to be readable through value_query.
        EXPECT_FALSE(key.value_query("Qword", value, 0));
        EXPECT_FALSE(key.value_query("ShortDword", value, 0));
    }

    TEST_F(Registry, LargeValuesAreRefusedOnReadingAndHostileSizesOnWriting)
    {
        RegistryKey key;
        open_product(key);
        // One byte over the reading limit of 0x100000 bytes. Writing accepts it, as the limit for
        // writing is higher; the value of exactly 0x100000 bytes further down is still readable.
        std::string big(0x100001, 'x');
        ASSERT_TRUE(key.value_write("Big", REG_BINARY, big.data(), int32_t(big.size())));
        Var value;
        EXPECT_FALSE(key.value_query("Big", value, 0));
        std::string limit(0x100000, 'x');
        ASSERT_TRUE(key.value_write("Limit", REG_BINARY, limit.data(), int32_t(limit.size())));
        EXPECT_TRUE(key.value_query("Limit", value, 0));
        // One byte over the writing limit, which is a separate and larger one than that for
        // reading.
        std::string huge(VALUE_BYTES_MAX + 1, 'x');
        EXPECT_FALSE(key.value_write("Huge", REG_BINARY, huge.data(), int32_t(huge.size())));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        // The size parameter is signed, so a negative one has to be caught before it can be taken
        // for a huge unsigned count.
        EXPECT_FALSE(key.value_write("Negative", REG_BINARY, "x", -1));
        // Here the name is too long, not the data: 16384 characters are refused.
        EXPECT_FALSE(key.value_write(std::string(16384, 'n').c_str(), REG_SZ, "x", 1));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
    }

    TEST_F(Registry, SubkeysAreListedSortedIgnoringCase)
    {
        RegistryKey key;
        open_product(key);
        for (const char* name : { "gamma", "Alpha", "beta" }) {
            ASSERT_NE(key.open_relative(name, 0, REGISTRY_READ_WRITE), 0);
            // Goes back to the product key, so that the next name becomes a sibling and not a
            // child of this one.
            key.close();
        }
        Deque<String> names;
        EXPECT_EQ(key.subkeys_list(names), 3);
        // The count alone does not show whether the list is complete; last_error does, and it is
        // set on success too.
        EXPECT_EQ(last_error_get(), ERROR_SUCCESS);
        ASSERT_EQ(names.count(), 3);
        EXPECT_EQ(narrow(*names.at(0)), "Alpha");
        EXPECT_EQ(narrow(*names.at(1)), "beta");
        EXPECT_EQ(narrow(*names.at(2)), "gamma");
        // A name longer than the enumeration buffer ends the list with an error.
        ASSERT_NE(key.open_relative(String(std::string(200, 'z').c_str()), 0, REGISTRY_READ_WRITE), 0);
        key.close();
        Deque<String> again;
        // The long name sorts after gamma, so the three short names are listed before it stops the
        // enumeration. The count is 3 as before, and only the error shows that something was left
        // out.
        EXPECT_EQ(key.subkeys_list_wide(again), 3);
        EXPECT_EQ(last_error_get(), ERROR_MORE_DATA);
    }

    // key_delete answers 1 when the key was deleted, 2 when it or its parent cannot be found or
    // opened, 4 when only empty keys may go and this one has content, and 5 for an empty name.
    // value_delete uses 1 and 2 in the same way.
    TEST_F(Registry, DeleteResults)
    {
        RegistryKey key;
        open_product(key);
        ASSERT_NE(key.open_relative("Full\\Deep\\Deeper", 0, REGISTRY_READ_WRITE), 0);
        // A path of several parts counts as one open, so a single close returns to the product key
        // and not to Full\Deep.
        key.close();
        ASSERT_NE(key.open_relative("Full", 0, REGISTRY_READ_WRITE), 0);
        ASSERT_TRUE(key.text_set("Value", String("x"), 0));
        EXPECT_FALSE(key.is_empty());
        EXPECT_EQ(key.value_delete("Value"), 1);
        EXPECT_EQ(key.value_delete("Value"), 2);
        // Written again so that Full holds a value as well as the subkey Deep when it is deleted
        // as a whole below.
        ASSERT_TRUE(key.text_set("Value", String("x"), 0));
        key.close();

        EXPECT_EQ(key.key_delete(String(u"Full"), REGISTRY_DELETE_ONLY_EMPTY, 0), 4);
        EXPECT_EQ(last_error_get(), ERROR_DIR_NOT_EMPTY);
        EXPECT_FALSE(key.subkey_is_empty(String(u"Full"), 0));
        // The deepest key has neither values nor subkeys, so it may go even with the flag that
        // refused Full.
        EXPECT_EQ(key.key_delete(String(u"Full\\Deep\\Deeper"), REGISTRY_DELETE_ONLY_EMPTY, 0), 1);
        // Without the flag the key goes with its contents, here the value and the remaining subkey
        // Deep. The name matches regardless of case.
        EXPECT_EQ(key.key_delete(String(u"FULL"), 0, 0), 1);
        EXPECT_EQ(key.open_relative("Full\\Deep", REGISTRY_OPEN_EXISTING, REGISTRY_READ), 0);
        EXPECT_EQ(key.key_delete(String(u"Full"), 0, 0), 2);
        EXPECT_EQ(key.key_delete(String(), 0, 0), 5);
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        // A key that was never opened has no parent to search, and deleting through it gives the
        // same 2 as a missing name.
        RegistryKey none;
        EXPECT_EQ(none.key_delete(String(u"Full"), 0, 0), 2);
        EXPECT_EQ(none.value_delete("Value"), 2);
        Var value;
        EXPECT_FALSE(none.value_query("Value", value, 0));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_HANDLE);

        ASSERT_NE(key.open_relative("Other\\Child", 0, REGISTRY_READ_WRITE), 0);
        key.close();
        // The text is split at its last backslash into the parent and the name Other, and Child
        // goes with it. NoBackslash below cannot be split and gives 2.
        EXPECT_EQ(RegistryKey::key_delete_path(
                      HKEY_CURRENT_USER, String("Software\\Ostrevane\\73105\\Other"), 0, 0),
            1);
        EXPECT_EQ(RegistryKey::key_delete_path(HKEY_CURRENT_USER, String("NoBackslash"), 0, 0), 2);
        EXPECT_EQ(RegistryKey::key_delete_at(HKEY_CURRENT_USER, String("Missing"), String("Child"), 0, 0), 2);
        // Full and Other are gone and the product key never had values of its own here, so it
        // counts as empty.
        EXPECT_TRUE(key.is_empty());
    }

    TEST_F(Registry, AKeyDeletedUnderAnOpenHandleReportsIt)
    {
        RegistryKey holder;
        open_product(holder);
        RegistryKey deleter;
        ASSERT_NE(deleter.open(HKEY_CURRENT_USER, "Software\\Ostrevane", 0, REGISTRY_DELETE), 0);
        EXPECT_EQ(deleter.key_delete(String(u"73105"), 0, 0), 1);
        // The handle outlives its key. The write has to fail with an error of its own instead of
        // bringing the deleted key back.
        EXPECT_FALSE(holder.text_set("Value", String("x"), 0));
        EXPECT_EQ(last_error_get(), ERROR_KEY_DELETED);
    }

    TEST_F(Registry, ArchiveLoadingNeverCreatesKeysAndStoringDoes)
    {
        RegistryKey archive;
        open_product(archive);
        int32_t number = 5;
        // While loading, a missing group is reported with false. The next line proves that the
        // attempt did not leave an empty key behind.
        EXPECT_FALSE(archive.enter_path("Window\\"));
        EXPECT_EQ(archive.open_relative("Window", REGISTRY_OPEN_EXISTING, REGISTRY_READ), 0);
        archive.storing_set(true);
        ASSERT_TRUE(archive.enter_path("Window\\"));
        // The direction follows storing_set: this call writes number, and the same call below
        // fills loaded instead.
        EXPECT_TRUE(archive.int_exchange("Left", number));
        // Returns to the product key; without it the next enter_path would look for Window inside
        // Window.
        archive.group_leave();
        archive.storing_set(false);
        ASSERT_TRUE(archive.enter_path("Window\\"));
        // Starts at a value other than the stored 5, so the check below shows that the exchange
        // really filled it.
        int32_t loaded = 0;
        EXPECT_TRUE(archive.int_exchange("Left", loaded));
        EXPECT_EQ(loaded, 5);
    }

    TEST_F(Registry, TwoProcessesSeeEachOthersWrites)
    {
        RegistryKey key;
        open_product(key);
        ASSERT_TRUE(key.text_set("Parent", String("one"), 0));
        Var value;
        ASSERT_TRUE(key.value_query("Parent", value, 0)); // the store is now cached in this process

        // Both processes write 50 values each at once: no write may be lost.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child collects its result in ok and uses no test macros, since a failure
            // recorded here would stay in the child's copy of memory.
            RegistryKey other;
            bool ok = other.open(HKEY_CURRENT_USER, "Software\\Ostrevane\\73105", REGISTRY_OPEN_EXISTING,
                          REGISTRY_READ_WRITE)
                != 0;
            Var seen;
            ok = ok && other.value_query("Parent", seen, 0) && narrow(seen.to_string()) == "one";
            for (int i = 0; ok && i < 50; ++i)
                ok = other.text_set(("Child" + std::to_string(i)).c_str(), String("c"), 0);
            // _exit skips destructors and exit handlers, so the child does not take down the
            // fixture that the parent is still using. The exit code carries its result.
            _exit(ok ? 0 : 1);
        }
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(key.text_set(("Mine" + std::to_string(i)).c_str(), String("p"), 0));
        int status = 0;
        // All writes of the child are finished after this, so the checks below cannot run ahead of
        // them.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The parent cached the store before the fork, so finding the child's values shows that it
        // notices changes made by another process. Its own values show that the child's writes did
        // not replace them.
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(key.value_query(("Child" + std::to_string(i)).c_str(), value, 0)) << i;
            EXPECT_TRUE(key.value_query(("Mine" + std::to_string(i)).c_str(), value, 0)) << i;
        }
    }

    TEST_F(Registry, StoreFilesArePrivate)
    {
        RegistryKey key;
        open_product(key);
        ASSERT_TRUE(key.text_set("Value", String("x"), 0));
        struct stat info;
        ASSERT_EQ(stat(store_file().c_str(), &info), 0);
        // The mask keeps only the permission bits: reading and writing for the owner, nothing for
        // others. The folder has 0700 because entering a folder needs the execute bit.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(stat(m_folder.at("Corvane/registry").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    TEST_F(Registry, ADamagedStoreIsReportedAndNeverOverwritten)
    {
        std::string header = "CVREGST1";
        // The byte strings contain zeros, so each is built with an explicit length. The rows after
        // the first begin with a correct header, so they have to be refused for what follows it.
        struct Row {
            const char* what;
            std::string bytes;
        } rows[] = {
            { "not a store", "hello" },
            { "truncated", header + std::string("\0\0\0\0\5\0\0\0", 8) },
            { "hostile value count", header + std::string("\0\0\0\0\xFF\xFF\xFF\xFF", 8) },
            { "hostile value size",
                header + std::string("\0\0\0\0\1\0\0\0\1\0\0\0a\0\1\0\0\0\xFF\xFF\xFF\x7F", 22) },
            { "trailing bytes", header + std::string("\0\0\0\0\0\0\0\0\0\0\0\0!", 13) },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            m_folder.write("Corvane/registry/HKEY_CURRENT_USER", row.bytes);
            RegistryKey key;
            // Asks to create Software, which would mean writing the file. The open has to fail
            // first, and the comparison below shows that the damaged bytes are still there.
            EXPECT_EQ(key.open(HKEY_CURRENT_USER, "Software", 0, REGISTRY_READ_WRITE), 0);
            EXPECT_EQ(last_error_get(), ERROR_REGISTRY_CORRUPT);
            EXPECT_EQ(m_folder.read("Corvane/registry/HKEY_CURRENT_USER"), row.bytes);
        }
        // An empty tree is a whole store.
        m_folder.write("Corvane/registry/HKEY_CURRENT_USER", header + std::string(12, '\0'));
        // The last damaged row was these same bytes with one more at the end. A new key now opens
        // the store normally, so the earlier failures are not held against a file that has been
        // replaced.
        RegistryKey key;
        EXPECT_EQ(key.open(HKEY_CURRENT_USER, "Software", 0, REGISTRY_READ_WRITE), 2);
    }

    TEST_F(Registry, AStoreFileThatIsALinkIsRefused)
    {
        // The target is created empty so that the last check can tell whether something was
        // written through the link.
        m_folder.write("elsewhere", "");
        // The link needs its folder to exist, and the store has not been opened yet to create it.
        std::filesystem::create_directories(m_folder.at("Corvane/registry"));
        std::filesystem::create_symlink(m_folder.at("elsewhere"), store_file());
        RegistryKey key;
        EXPECT_EQ(key.open(HKEY_CURRENT_USER, "Software", 0, REGISTRY_READ_WRITE), 0);
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(m_folder.read("elsewhere"), "");
    }

    TEST_F(Registry, AStoreFileOfAnotherUserIsRefused)
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "giving a file to another user needs root";
        {
            // The block closes the key before the file changes its owner.
            RegistryKey key;
            open_product(key);
            ASSERT_TRUE(key.text_set("Value", String("x"), 0));
        }
        std::string before = m_folder.read("Corvane/registry/HKEY_CURRENT_USER");
        ASSERT_EQ(chown(store_file().c_str(), 65534, 65534), 0);
        RegistryKey key;
        // This process has just used the store itself, so the refusal shows that the owner is
        // checked again on a later open. Reading is refused as well as creating.
        EXPECT_EQ(key.open(HKEY_CURRENT_USER, "Software", REGISTRY_OPEN_EXISTING, REGISTRY_READ), 0);
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(key.open(HKEY_CURRENT_USER, "Other", 0, REGISTRY_READ_WRITE), 0);
        EXPECT_EQ(m_folder.read("Corvane/registry/HKEY_CURRENT_USER"), before);
    }

    TEST_F(Registry, AnOpenFolderIsMadePrivate)
    {
        std::filesystem::create_directories(m_folder.at("Corvane/registry"));
        // The mode is set separately because create_directories is subject to the umask. Opening a
        // key then has to tighten the existing folder to 0700.
        chmod(m_folder.at("Corvane/registry").c_str(), 0755);
        RegistryKey key;
        open_product(key);
        struct stat info;
        ASSERT_EQ(stat(m_folder.at("Corvane/registry").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    TEST_F(Registry, TextLookupsSplitPathAndName)
    {
        RegistryKey key;
        open_product(key);
        ASSERT_TRUE(key.text_set("Skin", String("Blue"), 0));
        EXPECT_EQ(narrow(registry_text_get(
                      HKEY_CURRENT_USER, String("Software\\Ostrevane\\73105\\Skin"), String("d"), 0)),
            "Blue");
        // The key exists and only the value is missing, which gives an empty text and not the
        // default. The default is returned below, where there is no key part to open or the key is
        // absent.
        EXPECT_EQ(narrow(registry_text_get(
                      HKEY_CURRENT_USER, String("Software\\Ostrevane\\73105\\None"), String("d"), 0)),
            "");
        EXPECT_EQ(narrow(registry_text_get(HKEY_CURRENT_USER, String("Skin"), String("d"), 0)), "d");
        EXPECT_EQ(narrow(registry_text_get(
                      HKEY_CURRENT_USER, String("Absent\\Skin"), String("d"), REGISTRY_OPEN_EXISTING)),
            "d");
        String text;
        EXPECT_TRUE(RegistryKey::text_read_at(
            HKEY_CURRENT_USER, String("Software\\Ostrevane\\73105"), "Skin", text, 0x40));
        EXPECT_EQ(narrow(text), "Blue");
        // A key that cannot be opened gives false, although true is passed in.
        EXPECT_FALSE(RegistryKey::bool_read_at(HKEY_CURRENT_USER, String("Absent"), "Flag", true, 0x40));
    }

    TEST_F(Registry, ClassesAnswerFromTheMimeDatabaseAndAreReadOnly)
    {
        // Neither the leading dot nor the case matters, so .MP3 and mp3 get the same description.
        // An unknown type is described by its name in capitals followed by File, and an empty name
        // by an empty text.
        String first = file_type_description_get(String(u".MP3"));
        EXPECT_EQ(wide(first), u"MP3 audio");
        EXPECT_EQ(wide(file_type_description_get(String(u"mp3"))), u"MP3 audio");
        EXPECT_EQ(wide(file_type_description_get(String(u"zzqq"))), u"ZZQQ File");
        EXPECT_EQ(wide(file_type_description_get(String())), u"");

        RegistryKey key;
        // Flags 0 ask for the key to be created, which this root refuses even for a name that does
        // not exist yet.
        EXPECT_EQ(key.open_wide(HKEY_CLASSES_ROOT, String(u".zzqq"), 0, REGISTRY_READ_WRITE), 0);
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
        ASSERT_EQ(
            key.open_wide(HKEY_CLASSES_ROOT, String(u".flac"), REGISTRY_OPEN_EXISTING, REGISTRY_READ), 1);
        String type;
        // An empty value name reads the key's default value, which holds the MIME type here.
        EXPECT_TRUE(key.text_read_wide(String(), type));
        EXPECT_EQ(wide(type), u"audio/flac");
        EXPECT_FALSE(key.text_set("Value", String("x"), 0));
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
        // A type name that walks out of the database's folder is no type.
        EXPECT_EQ(key.open_wide(HKEY_CLASSES_ROOT, String(u"../../../etc/passwd"), REGISTRY_OPEN_EXISTING,
                      REGISTRY_READ),
            0);
        String version;
        // Preset to show that office_version_get does not touch the text when it finds no version.
        String release("unchanged");
        EXPECT_EQ(narrow(office_version_get(version, &release)), "");
        EXPECT_EQ(narrow(release), "unchanged");
        ie_version_get(version);
        EXPECT_TRUE(version.is_empty());
        EXPECT_FALSE(tablet_mode_is());
    }

    // Filled by record_box, which stands in for the display of error boxes. It is shared by the
    // whole process, so a test clears it before use.
    std::vector<std::string> g_boxes;
    void record_box(const String& text, const char* caption)
    {
        g_boxes.push_back(std::string(caption) + ": " + narrow(text));
    }

    TEST_F(Registry, ErrorBoxOnlyWhenAsked)
    {
        registry_error_display_set(record_box);
        g_boxes.clear();
        RegistryKey key;
        EXPECT_EQ(key.open(HKEY_CURRENT_USER, "Missing", REGISTRY_OPEN_EXISTING, REGISTRY_READ), 0);
        EXPECT_TRUE(g_boxes.empty());
        // The same failing open as above; only the added flag makes it show a box.
        EXPECT_EQ(key.open(HKEY_CURRENT_USER, "Missing", REGISTRY_OPEN_EXISTING | REGISTRY_ERROR_BOX,
                      REGISTRY_READ),
            0);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0], "Registry Error: The system cannot find the file specified.");
        // Takes the hook out again so that later failures are not recorded.
        registry_error_display_set(nullptr);
    }

    TEST_F(Registry, AMissingRequiredValueEndsTheProgramWithTheKeysPath)
    {
        RegistryKey key;
        open_product(key);
        Var value;
        // The statement runs in a child process, so only that one ends. The pattern is matched
        // against its error output, and four backslashes in the source stand for one in the text:
        // C++ halves them and the regular expression halves them again. The path of the key is
        // followed by the name of the missing value.
        EXPECT_DEATH(key.value_query("InstallPath", value, REGISTRY_VALUE_REQUIRED),
            "required by .*HKEY_CURRENT_USER\\\\Software\\\\Ostrevane\\\\73105\\\\InstallPath");
    }

} // namespace

} // namespace registry_key_test
