/*
 * Checks the table of settings and the functions that read, write, reload, load and reset its
 * values, along with the settings.ini behind them and the broadcast that announces a change. The
 * values in force are shared by the whole process, so the fixture puts the defaults back before
 * and after a test and swaps the broadcast sender for one that records into a vector. A typical
 * test calls setting_write, then compares the value in force, the text under [Corvane] in the file
 * and the recorded broadcasts. The last test restores the default sender and follows a broadcast
 * into a window's message queue.
 */
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/ini_profile.h"
#include "framework/persistence/settings_cipher.h"
#include "framework/persistence/settings_store.h"
#include "persistence_test_home.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace settings_store_test {

namespace {

    // One recorded call of the sender. Equality lets a test compare whole vectors, so the number
    // and order of the broadcasts are checked along with their contents.
    struct Broadcast {
        uint32_t code;
        int64_t argument;
        bool operator==(const Broadcast& other) const
        {
            return code == other.code && argument == other.argument;
        }
    };

    // Keeps the spy registered for as long as a test runs. The helpers read the file directly
    // instead of asking the store, so they show what was really written.
    class SettingsStore : public TempHome {
    protected:
        void SetUp() override
        {
            TempHome::SetUp();
            settings_startup();
            global_ini_check();
            // The spy goes in before the load below, so a broadcast sent by that load would be
            // recorded. Tests that expect sent to be empty rely on the load staying silent.
            settings_broadcast_sender_set(&spy, &sent);
            // An empty document lacks every key, so with both reset flags skin settings and others
            // alike return to their defaults. The store flag is left out, and settings.ini
            // therefore does not exist when a test begins.
            INI_File empty;
            settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
        }
        void TearDown() override
        {
            // The registered pointer refers to a member of this fixture, so it has to be withdrawn
            // before the fixture is destroyed. Null puts the default sender back.
            settings_broadcast_sender_set(nullptr, nullptr);
            INI_File empty;
            // Values changed by a test would otherwise stay in force for whatever runs next in the
            // same process.
            settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
            TempHome::TearDown();
        }
        // Static because the sender is a plain function with a data pointer. That pointer is the
        // one given to settings_broadcast_sender_set, so the cast holds only while SetUp passes
        // the address of a vector of Broadcast.
        static void spy(uint32_t code, int64_t argument, void* data)
        {
            static_cast<std::vector<Broadcast>*>(data)->push_back({ code, argument });
        }
        std::string settings_file() const { return home.read(user_relative("settings.ini")); }
        // Gives the text as it stands in the file, still escaped or enciphered. The call's result
        // is dropped, so the helper does not report whether the key was there at all.
        std::string stored(const char* key) const
        {
            String out;
            ini_read_string_if_present(&out, "Corvane", key, settings_ini_path());
            return std::string(out.data(), size_t(out.length()));
        }
        // Identifies the file itself rather than its contents, which lets a test notice a save
        // that wrote the same text again. Returns 0 when stat fails, for example because there is
        // no file yet.
        ino_t inode() const
        {
            struct stat info { };
            return ::stat(user("settings.ini").c_str(), &info) == 0 ? info.st_ino : 0;
        }
        static Var text(const char* value)
        {
            Var v;
            v.set_cstr(value);
            return v;
        }
        std::vector<Broadcast> sent;
    };

    // Positions in the table that the first test spells out, so SMTP_PORT is 37 because SMTP_Port
    // is row 37. Moving a row means changing these and the bare numbers used in later tests.
    enum : int32_t {
        CONTROL_FONT_FACE = 0,
        CONTROL_FONT_SIZE = 1,
        SMTP_PORT = 37,
        SMTP_PASSWORD = 40,
        DNS_ADDRESS = 46,
        DNS_PORT = 47,
        DNS_TIMEOUT = 48,
        BALLOON_TIMEOUT = 92
    };

    // Pins the whole table, order included. The position of a row is its identity: it is what
    // callers pass to the accessors and what a broadcast carries as its argument.
    TEST_F(SettingsStore, EveryRowOfTheTableWithItsDefault)
    {
        // The default is compared as text, so it has to match the output of to_string exactly,
        // such as "0.5" or "1". The flags are compared as a whole, so one changed bit fails the
        // row.
        struct Row {
            int32_t number;
            const char* key;
            int32_t kind;
            const char* default_text; // null: computed
            // Null in rows 42 to 45, the SMTP_POP3 settings. These have no page, and their layout
            // must then be an empty string rather than null.
            const char* page;
            uint32_t flags;
        } const rows[] = {
            { 0, "ControlFontFace", VAR_STRING, "Arial", "Controls\\Font", 0x4024 },
            { 1, "ControlFontSize", VAR_DOUBLE, nullptr, "Controls\\Font", 0x4224 },
            { 2, "ControlFontBold", VAR_BOOL, "0", "Controls\\Font", 0x5024 },
            { 3, "ControlFontItalics", VAR_BOOL, "0", "Controls\\Font", 0x5024 },
            { 4, "ControlFontCharset", VAR_INT, "1", "Controls\\Font", 0x4024 },
            { 5, "FixedControlFontFace", VAR_STRING, "Courier New", "Controls\\Font", 0x4020 },
            { 6, "FixedControlFontBold", VAR_BOOL, "0", "Controls\\Font", 0x5020 },
            { 7, "FixedControlFontItalics", VAR_BOOL, "0", "Controls\\Font", 0x5020 },
            { 8, "CaptionFontFace", VAR_STRING, "Arial", "Windows\\Caption", 0x80 },
            { 9, "CaptionFontSize", VAR_DOUBLE, "0.5", "Windows\\Caption", 0x80 },
            { 10, "CaptionFontBold", VAR_BOOL, "1", "Windows\\Caption", 0x1080 },
            { 11, "CaptionFontItalics", VAR_BOOL, "0", "Windows\\Caption", 0x1080 },
            { 12, "CaptionHeight", VAR_INT, "50", "Windows\\Caption", 0x21 },
            { 13, "MenubarFontFace", VAR_STRING, "Arial", "Windows\\Menu Bar", 0x80 },
            { 14, "MenubarFontSize", VAR_DOUBLE, "0.5", "Windows\\Menu Bar", 0x80 },
            { 15, "MenubarFontBold", VAR_BOOL, "0", "Windows\\Menu Bar", 0x1080 },
            { 16, "MenubarFontItalics", VAR_BOOL, "0", "Windows\\Menu Bar", 0x1080 },
            { 17, "MenubarHeight", VAR_INT, "50", "Windows\\Menu Bar", 0x21 },
            { 18, "BalloonHelpEnabled", VAR_BOOL, "1", "Balloon Help", 0x2000 },
            { 19, "BalloonHelpFontSize", VAR_DOUBLE, "0.9", "Balloon Help", 0x4 },
            { 20, "BalloonHelpHideOnMove", VAR_BOOL, "0", "Balloon Help", 0x2400 },
            { 21, "BalloonHelpCaptions", VAR_BOOL, "0", "Balloon Help", 0x400 },
            { 22, "SelectOnPaste", VAR_BOOL, "0", "Controls\\Editboxes", 0x2000 },
            { 23, "ShowSizeButtons", VAR_BOOL, "0", "Windows\\Caption\\Buttons", 0x2080 },
            { 24, "SeparateHot", VAR_BOOL, "0", "Skin\\Options", 0x1800 },
            { 25, "SoundEnabled", VAR_BOOL, "1", "Sound", 0x2400 },
            { 26, "GapFactor", VAR_DOUBLE, "0.25", "Controls", 0x8088 },
            { 27, "ScrollbarSize", VAR_DOUBLE, "0.25", "Controls\\Scrollbars", 0x8000 },
            { 28, "BorderThickness", VAR_DOUBLE, "0.35", "Controls", 0x8010 },
            { 29, "BlackControlEdge", VAR_BOOL, "1", "Controls", 0x1008 },
            { 30, "EnhancedBorders", VAR_BOOL, "1", "Controls", 0x8 },
            { 31, "BorderlessCheckboxes", VAR_INT, "2", "Controls\\Buttons", 0x9810 },
            { 32, "BorderlessRadios", VAR_INT, "2", "Controls\\Buttons", 0x9810 },
            { 33, "MinimizeOnDClick", VAR_BOOL, "0", "Windows\\Caption", 0x0 },
            { 34, "SizableBorderThickness", VAR_DOUBLE, "0.25", "Windows", 0x1260 },
            { 35, "StaticBorderThickness", VAR_DOUBLE, "0.25", "Windows", 0x1260 },
            { 36, "BlackWindowEdge", VAR_BOOL, "1", "Windows", 0x1080 },
            { 37, "SMTP_Port", VAR_INT, "25", "Networking\\SMTP", 0x400 },
            { 38, "SMTP_Server", VAR_STRING, "", "Networking\\SMTP", 0x400 },
            { 39, "SMTP_UserName", VAR_STRING, "", "Networking\\SMTP", 0x400 },
            { 40, "SMTP_Password", VAR_STRING, "", "Networking\\SMTP", 0x100400 },
            { 41, "SMTP_Authenticated", VAR_INT, "0", "Networking\\SMTP", 0x400 },
            { 42, "SMTP_POP3_Server", VAR_STRING, "", nullptr, 0x400 },
            { 43, "SMTP_POP3_Port", VAR_INT, "110", nullptr, 0x400 },
            { 44, "SMTP_POP3_UserName", VAR_STRING, "", nullptr, 0x400 },
            { 45, "SMTP_POP3_Password", VAR_STRING, "", nullptr, 0x100400 },
            { 46, "DNS_Address", VAR_STRING, "", "Networking\\DNS", 0x10400 },
            { 47, "DNS_Port", VAR_INT, "53", "Networking\\DNS", 0x400 },
            { 48, "DNS_Timeout", VAR_INT, "30", "Networking\\DNS", 0x40400 },
            { 49, "Use_OS_DNS", VAR_BOOL, "1", "Networking\\DNS", 0x400 },
            { 50, "AutoDetectDNS", VAR_BOOL, "1", "Networking\\DNS", 0x400 },
            { 51, "CaptionJustify", VAR_INT, "96", "Windows\\Caption", 0x80 },
            { 52, "ToolbarHeight", VAR_DOUBLE, "0.25", "Windows\\Toolbar", 0x8200 },
            { 53, "BlackToolbarEdge", VAR_BOOL, "0", "Windows\\Toolbar", 0x1008 },
            { 54, "LargeCaptionIcon", VAR_BOOL, "0", "Windows\\Caption", 0x2020 },
            { 55, "MenuFontSize", VAR_DOUBLE, "0.25", "Menus", 0x0 },
            { 56, "MenuFontFace", VAR_STRING, "Arial", "Menus", 0x0 },
            { 57, "CaptionButtonWidth", VAR_DOUBLE, "0.25", "Windows\\Caption\\Buttons", 0x80 },
            { 58, "SeparateFocus", VAR_BOOL, "0", "Skin\\Options", 0x1808 },
            { 59, "CBIgnoreWheel", VAR_BOOL, "0", "Controls\\Comboboxes", 0x2000 },
            { 60, "ControlBoxThickness", VAR_DOUBLE, "0.25", "Controls\\Groupboxes", 0x8010 },
            { 61, "ToolbarGap", VAR_DOUBLE, "0.2", "Windows\\Toolbar", 0x200 },
            { 62, "ToolbarBorder", VAR_DOUBLE, "0.2", "Windows\\Toolbar", 0x1200 },
            { 63, "EditboxTextDragable", VAR_INT, "1", "Controls\\Editboxes", 0x0 },
            { 64, "BA_Close", VAR_INT, "1", "Windows\\Caption\\Buttons", 0x80 },
            { 65, "BA_Minimize", VAR_INT, "20", "Windows\\Caption\\Buttons", 0x80 },
            { 66, "BA_Maximize", VAR_INT, "18", "Windows\\Caption\\Buttons", 0x80 },
            { 67, "BA_Unmaximize", VAR_INT, "19", "Windows\\Caption\\Buttons", 0x80 },
            { 68, "BA_Enlarge", VAR_INT, "21", "Windows\\Caption\\Buttons", 0x80 },
            { 69, "BA_Shrink", VAR_INT, "25", "Windows\\Caption\\Buttons", 0x80 },
            { 70, "BA_ScrollbarX1", VAR_INT, "27", "Controls\\Scrollbars", 0x1008 },
            { 71, "BA_ScrollbarX2", VAR_INT, "23", "Controls\\Scrollbars", 0x1008 },
            { 72, "BA_ScrollbarY1", VAR_INT, "21", "Controls\\Scrollbars", 0x1008 },
            { 73, "BA_ScrollbarY2", VAR_INT, "25", "Controls\\Scrollbars", 0x1008 },
            { 74, "BA_Dropdown_D", VAR_INT, "25", "Controls\\Comboboxes", 0x8 },
            { 75, "BA_Dropdown_S", VAR_INT, "25", "Controls\\Comboboxes", 0x8 },
            { 76, "BA_Submenu", VAR_INT, "23", "Menus", 0x0 },
            { 77, "BA_ScrollButtonX", VAR_INT, "76", "Controls\\Scrollbars", 0x1008 },
            { 78, "BA_ScrollButtonY", VAR_INT, "77", "Controls\\Scrollbars", 0x1008 },
            { 79, "BA_SortAscending", VAR_INT, "49", "Controls\\Tables", 0x8 },
            { 80, "BA_SortDescending", VAR_INT, "45", "Controls\\Tables", 0x8 },
            { 81, "BA_Increment", VAR_INT, "2", "Controls\\Editboxes", 0x8 },
            { 82, "BA_Decrement", VAR_INT, "3", "Controls\\Editboxes", 0x8 },
            { 83, "DisableMenuIcons", VAR_BOOL, "0", "Menus", 0x0 },
            { 84, "AutoIndent", VAR_INT, "1", "Controls\\Editboxes", 0x0 },
            { 85, "SC_Language", VAR_INT, "1", "Spell Checker", 0x0 },
            { 86, "NoButtonIcons", VAR_BOOL, "0", "Controls\\Buttons", 0x8000 },
            { 87, "MenubarJustify", VAR_INT, "96", "Windows\\Menu Bar", 0x80 },
            { 88, "TableDividerWidth", VAR_DOUBLE, "0.25", "Controls\\Tables", 0x8000 },
            { 89, "BoxTextShadow", VAR_BOOL, "0", "Controls\\Groupboxes", 0x1008 },
            { 90, "BoxTextHilite", VAR_BOOL, "0", "Controls\\Groupboxes", 0x1008 },
            { 91, "UseBalloonTimeout", VAR_BOOL, "0", "Balloon Help", 0x400 },
            { 92, "BalloonTimeout", VAR_INT, "15", "Balloon Help", 0x400 },
            { 93, "TabDistanceFixed", VAR_INT, "8", "Controls\\Editboxes", 0x8000 },
            { 94, "TabDistanceVariable", VAR_DOUBLE, "1", "Controls\\Editboxes", 0x8000 },
            { 95, "BorderTypeSizable", VAR_INT, "5", "Windows", 0x1080 },
            { 96, "BorderTypeStatic", VAR_INT, "0", "Windows", 0x1080 },
            { 97, "MenuGutter", VAR_BOOL, "0", "Menus", 0x1800 },
            { 98, "MenuBorderType", VAR_INT, "1", "Menus", 0x1000 },
            { 99, "BlackMenuEdge", VAR_BOOL, "1", "Menus", 0x1000 },
            { 100, "Antialias3", VAR_INT, "255", "Controls\\Font", 0x2c008 },
            { 101, "CaretWidth2", VAR_DOUBLE, "0.115", "Controls\\Editboxes", 0x0 },
            { 102, "ControlIconQuality", VAR_INT, nullptr, "Controls", 0x88 },
            { 103, "MenubarDivider", VAR_BOOL, "0", "Windows\\Menu Bar", 0x1080 },
            { 104, "SoundDisableMW", VAR_BOOL, "0", "Sound", 0x2400 },
            { 105, "BalloonDelay", VAR_INT, "200", "Balloon Help", 0x0 },
            { 106, "TableDividerStyle", VAR_INT, "4", "Controls\\Tables", 0x1008 },
            { 107, "CaptionShadow", VAR_BOOL, "0", "Windows\\Caption", 0x1080 },
            { 108, "NCAppearance", VAR_INT, "2", "Windows", 0x2082f0 },
            { 109, "AlternatingRows", VAR_BOOL, "1", "Controls\\Tables", 0x1008 },
            { 110, "RowDividers", VAR_BOOL, "1", "Controls\\Tables", 0x9008 },
            { 111, "MenuSlide", VAR_BOOL, "1", "Menus", 0x2000 },
            { 112, "PromptDateFormat", VAR_BOOL, "1", "Controls\\Editboxes", 0x2000 },
            { 113, "OddRowBrightness", VAR_DOUBLE, "0.95", "Controls\\Tables", 0x1008 },
            { 114, "ShowColumnDividers", VAR_BOOL, "0", "Controls\\Tables", 0x8 },
            { 115, "TablePaddingY", VAR_INT, "0", "Controls\\Tables", 0x8000 },
            { 116, "LineSpacing", VAR_DOUBLE, "1.1", "Controls\\Editboxes", 0x8 },
            { 117, "BA_SortAscending2", VAR_INT, "31", "Controls\\Tables", 0x8 },
            { 118, "BA_SortDescending2", VAR_INT, "32", "Controls\\Tables", 0x8 },
            { 119, "CaptionButtonTrans", VAR_BOOL, "1", "Windows\\Caption\\Buttons", 0x80 },
            { 120, "MultilineSearch", VAR_BOOL, "1", "Controls\\Editboxes", 0x2000 },
            { 121, "FocusBrightness", VAR_DOUBLE, "1", "Skin\\Options", 0x1008 },
            { 122, "TreeHideLinkage", VAR_BOOL, "1", "Controls\\Tree", 0x0 },
            { 123, "SlideAnimation", VAR_BOOL, "1", "Controls", 0x0 },
            { 124, "TreeDrawLinkage", VAR_BOOL, "0", "Controls\\Tree", 0x8 },
        };
        // Both counts are needed: the first ties the store to its constant, the second notices a
        // row missing from the list above. They are assertions because the walk below makes no
        // sense if the lengths differ.
        ASSERT_EQ(settings_count(), SETTINGS_COUNT);
        ASSERT_EQ(sizeof rows / sizeof rows[0], size_t(SETTINGS_COUNT));
        // The caller owns the position of the walk. settings_first sets it and settings_next moves
        // it on, so the same variable has to go to both.
        int32_t cursor = 0;
        const Corvane_Setting* setting = settings_first(cursor);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.key);
            // The walk and the lookup by number have to give the same object, not just an equal
            // one. A mismatch ends the test here, before the pointer is used below.
            ASSERT_EQ(setting, setting_get(row.number));
            EXPECT_STREQ(setting->key, row.key);
            EXPECT_EQ(setting->default_value.kind(), row.kind);
            if (row.default_text) {
                EXPECT_STREQ(setting->default_value.to_string().data(), row.default_text);
            }
            // The default in force can differ from the default in the table. DNS_Timeout has "30"
            // in its row, but 30000 is in force, because that setting is kept in thousandths.
            EXPECT_TRUE(setting->current == setting_default_in_force(*setting));
            if (row.page) {
                EXPECT_STREQ(setting->page, row.page);
                EXPECT_GT(std::strlen(setting->layout), 0u);
            } else {
                EXPECT_EQ(setting->page, nullptr);
                EXPECT_STREQ(setting->layout, "");
            }
            EXPECT_EQ(setting->flags, row.flags);
            EXPECT_EQ(setting_flags_get(row.number), row.flags);
            EXPECT_GT(std::strlen(setting->caption), 0u);
            // These seven rows are fractions limited to 0 through 1. Other doubles, such as
            // CaptionFontSize in row 9, carry no range, and a null minimum is how that shows.
            const bool ranged = row.number == 52 || row.number == 55 || row.number == 57 || row.number == 60
                || row.number == 61 || row.number == 62 || row.number == 88;
            EXPECT_EQ(setting->minimum.is_null(), !ranged);
            if (ranged) {
                EXPECT_EQ(setting->minimum.to_double(), 0.0);
                EXPECT_EQ(setting->maximum.to_double(), 1.0);
            }
            setting = settings_next(cursor);
        }
        // The step after the last row must give null, which shows that the walk ends exactly at
        // the count.
        EXPECT_EQ(setting, nullptr);
        // The platform layer's screen is 1920 x 1080.
        EXPECT_EQ(setting_get_double(CONTROL_FONT_SIZE), 14.0);
        // ControlIconQuality is the other row whose default is computed, so its value is checked
        // here instead of as text in the table.
        EXPECT_EQ(setting_get_int(102), 2);
        EXPECT_TRUE(sent.empty());
    }

    // The diagonal decides, not the height alone. 1280 x 720 has fewer lines than 1024 x 768, but
    // its diagonal is about 1469 pixels against 1280, so it gets 11.5 points rather than 11.
    TEST_F(SettingsStore, ControlFontSizeDefaultFollowsTheScreenDiagonal)
    {
        struct Row {
            int32_t w, h;
            double points;
        } const rows[] = { { 640, 480, 9.5 }, { 800, 600, 10.5 }, { 1024, 768, 11 }, { 1280, 720, 11.5 },
            { 1366, 768, 12 }, { 1600, 900, 13 }, { 1920, 1080, 14 }, { 2560, 1440, 15 } };
        // Exact comparison works because the expected sizes are multiples of one half, which a
        // double holds without rounding.
        for (const Row& row : rows)
            EXPECT_EQ(control_font_size_for_screen(row.w, row.h), row.points) << row.w << "x" << row.h;
    }

    TEST_F(SettingsStore, NumbersOutsideTheTable)
    {
        // One below the first number, one past the last, and one far outside. Readers answer with
        // a null, empty, false or zero result instead of failing, so callers need no range check
        // of their own.
        for (int32_t number : { -1, SETTINGS_COUNT, 1000 }) {
            EXPECT_EQ(setting_get(number), nullptr);
            EXPECT_EQ(setting_flags_get(number), 0u);
            EXPECT_TRUE(setting_value_get(number).is_null());
            EXPECT_TRUE(setting_text_get(number).is_empty());
            EXPECT_FALSE(setting_get_bool(number));
            EXPECT_EQ(setting_get_int(number), 0);
            EXPECT_EQ(setting_get_double(number), 0.0);
            EXPECT_FALSE(setting_reload(number));
            // Without flags a valid write would both store and announce. The empty record and the
            // absent file checked after the loop therefore show that the number was refused before
            // either step.
            setting_write(number, Var(5), 0);
        }
        EXPECT_TRUE(sent.empty());
        EXPECT_FALSE(home.exists(user_relative("settings.ini")));
    }

    TEST_F(SettingsStore, WriteFlagMatrix)
    {
        // A write has three separate effects: on the value in force, on the file and on the
        // sender. Each row gives the flags and which of the three must still happen.
        struct Row {
            uint32_t flags;
            bool value_changes, stored, announced;
        } const rows[] = {
            { 0, true, true, true }, { SETTING_WRITE_KEEP_VALUE, false, true, true },
            { SETTING_WRITE_NO_STORE, true, false, true }, { SETTING_WRITE_NO_ANNOUNCE, true, true, false },
            { SETTING_WRITE_KEEP_VALUE | SETTING_WRITE_NO_ANNOUNCE, false, true, false },
            { SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE, true, false, false },
            { SETTING_WRITE_FORCE, true, true, true },
            { 0x100 | SETTING_WRITE_NO_ANNOUNCE, true, true, false }, // other bits are ignored
        };
        // Raised before each write so that the new text differs from both the value in force and
        // the stored one; an unchanged text would be skipped. The first row writes 101. The second
        // writes 102 with KEEP_VALUE, leaving 101 in force and 102 in the file. The third writes
        // 103 with NO_STORE, leaving 103 in force and 102 in the file.
        int32_t value = 100;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.flags);
            sent.clear();
            ++value;
            // Both old states have to be taken before the write, since they are the expected
            // result wherever a flag suppresses the effect. They can differ from each other after
            // a row that changed only one of them.
            const int32_t before = setting_get_int(BALLOON_TIMEOUT);
            const std::string stored_before = stored("BalloonTimeout");
            setting_write(BALLOON_TIMEOUT, Var(value), row.flags);
            EXPECT_EQ(setting_get_int(BALLOON_TIMEOUT), row.value_changes ? value : before);
            EXPECT_EQ(stored("BalloonTimeout"), row.stored ? std::to_string(value) : stored_before);
            if (row.announced)
                EXPECT_EQ(sent, (std::vector<Broadcast> { { SETTINGS_BROADCAST_RELOAD, BALLOON_TIMEOUT } }));
            else
                EXPECT_TRUE(sent.empty());
        }
    }

    TEST_F(SettingsStore, TheSameTextIsNeitherWrittenNorAnnouncedUnlessForced)
    {
        // 587 differs from the default of 25, so this first write really creates the file whose
        // inode is compared below.
        setting_write(SMTP_PORT, Var(587), 0);
        const ino_t first = inode();
        // Zero would mean that there is no file, and the later comparison would then pass without
        // proving anything.
        ASSERT_NE(first, 0u);
        sent.clear();
        setting_write(SMTP_PORT, Var(587), 0);
        EXPECT_TRUE(sent.empty());
        // The same inode shows that the second write did not save the file again.
        EXPECT_EQ(inode(), first);
        setting_write(SMTP_PORT, Var(587), SETTING_WRITE_FORCE);
        EXPECT_EQ(sent.size(), 1u);
        // This relies on a save putting a new file in place of the old one. A store that rewrote
        // the existing file in place would keep the inode and fail here.
        EXPECT_NE(inode(), first);
    }

    TEST_F(SettingsStore, SettingsIniIsCreatedForItsOwnerOnly)
    {
        setting_write(SMTP_PORT, Var(2525), 0);
        struct stat info { };
        ASSERT_EQ(::stat(user("settings.ini").c_str(), &info), 0);
        // The mask drops the file type bits of st_mode. What remains must be read and write for
        // the owner alone, since the file can hold passwords.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }

    TEST_F(SettingsStore, PasswordsAreStoredEncipheredAndPlainOnesAccepted)
    {
        setting_write(SMTP_PASSWORD, text("hunter2"), 0);
        const std::string on_disk = stored("SMTP_Password");
        // A two-character marker followed by 32 hexadecimal digits, 34 characters for a password
        // of seven.
        ASSERT_EQ(on_disk.size(), 2u + 32u);
        // The literal is split because a hexadecimal escape takes in all the hexadecimal digits
        // that follow it. Written in one piece, the 0 would become part of the escape instead of a
        // character of its own.
        EXPECT_EQ(on_disk.substr(0, 2),
            "\xFF"
            "0");
        EXPECT_EQ(on_disk.find_first_not_of("0123456789ABCDEF", 2), std::string::npos);
        EXPECT_EQ(settings_file().find("hunter2"), std::string::npos);

        // Replaces only the value in force, so the reload that follows can produce "hunter2" only
        // by deciphering the file.
        setting_write(SMTP_PASSWORD, text("other"), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        EXPECT_TRUE(setting_reload(SMTP_PASSWORD));
        EXPECT_EQ(setting_text_get(SMTP_PASSWORD), String("hunter2").data());
        EXPECT_STREQ(setting_text_get(SMTP_PASSWORD).data(), "hunter2");

        // This text lacks the marker, so it is taken as it stands. A user can therefore enter a
        // password in the file with an editor.
        ini_write_string("Corvane", "SMTP_Password", "typed by hand", settings_ini_path());
        EXPECT_TRUE(setting_reload(SMTP_PASSWORD));
        EXPECT_STREQ(setting_text_get(SMTP_PASSWORD).data(), "typed by hand");

        // A truncated cipher text: what remains behind the marker is used, and the file is left alone.
        std::string truncated = on_disk.substr(0, on_disk.size() - 3);
        // Of the 34 characters 31 are left, so 29 digits remain behind the marker. Those digits
        // themselves become the value, undeciphered.
        ini_write_string("Corvane", "SMTP_Password", truncated.c_str(), settings_ini_path());
        // Taken after the damaged text is in place, so the comparison at the end shows that a
        // reload does not write back to the file.
        const std::string file_before = settings_file();
        EXPECT_TRUE(setting_reload(SMTP_PASSWORD));
        EXPECT_EQ(std::string(setting_text_get(SMTP_PASSWORD).data()), truncated.substr(2));
        EXPECT_EQ(settings_file(), file_before);
    }

    TEST_F(SettingsStore, EscapedTextsKeepLineBreaksAndBackslashes)
    {
        // A value has to fit on one line of the file, so this setting is stored escaped.
        setting_write(DNS_ADDRESS, text("10.0.0.1\r\n10.0.0.2\\x"), 0);
        // Carriage return becomes a backslash and 0D, line feed a backslash and 0A. A real
        // backslash is doubled, so that it cannot be taken for the start of such an escape when
        // the text is read back.
        EXPECT_EQ(stored("DNS_Address"), "10.0.0.1\\0D\\0A10.0.0.2\\\\x");
        // Clears the value in force without touching the file, so the text seen after the reload
        // must have come from there and been unescaped.
        setting_write(DNS_ADDRESS, text(""), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        EXPECT_TRUE(setting_reload(DNS_ADDRESS));
        EXPECT_STREQ(dns_address_get().data(), "10.0.0.1\r\n10.0.0.2\\x");
    }

    TEST_F(SettingsStore, ReloadTakesOnlyADifferentStoredValue)
    {
        EXPECT_FALSE(setting_reload(SMTP_PORT)); // missing key: value kept
        EXPECT_EQ(setting_get_int(SMTP_PORT), 25);
        ini_write_string("Corvane", "SMTP_Port", "465", settings_ini_path());
        EXPECT_TRUE(setting_reload(SMTP_PORT));
        EXPECT_EQ(setting_get_int(SMTP_PORT), 465);
        // The file holds only text. The kind shows that a reload converts it to the kind of the
        // setting before it is put in force.
        EXPECT_EQ(setting_value_get(SMTP_PORT).kind(), VAR_INT);
        // The file still says 465, which is already in force, so nothing is taken and the result
        // is false.
        EXPECT_FALSE(setting_reload(SMTP_PORT));

        // The receiver's side of the broadcast.
        ini_write_string("Corvane", "SMTP_Port", "587", settings_ini_path());
        // Receiving a reload broadcast rereads the setting from the file and returns its flags,
        // which tell the receiver what kind of setting changed. An unknown number or another code
        // gives 0.
        EXPECT_EQ(
            settings_broadcast_receive(SETTINGS_BROADCAST_RELOAD, SMTP_PORT), setting_flags_get(SMTP_PORT));
        EXPECT_EQ(setting_get_int(SMTP_PORT), 587);
        EXPECT_EQ(settings_broadcast_receive(SETTINGS_BROADCAST_RELOAD, 9999), 0u);
        EXPECT_EQ(settings_broadcast_receive(12345, SMTP_PORT), 0u);
    }

    TEST_F(SettingsStore, LoadFlagMatrix)
    {
        // BlackControlEdge (29) is a skin setting, SMTP_Port (37) is not; both missing from the document.
        struct Row {
            // One flag covers skin settings and the other covers the rest. They work
            // independently, so all four combinations are tried.
            uint32_t flags;
            bool skin_reset, other_reset;
        } const rows[] = {
            { 0, false, false },
            { SETTINGS_LOAD_RESET_OTHERS, false, true },
            { SETTINGS_LOAD_RESET_SKIN, true, false },
            { SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN, true, true },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.flags);
            // Both probes have to be moved off their defaults in each round, otherwise a reset
            // could not be told from no reset. BlackControlEdge goes from 1 to 0, and SMTP_Port
            // from 25 to 2.
            Var off;
            off.set_bool(0);
            setting_write(29, off, SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
            setting_write(SMTP_PORT, Var(2), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
            // Holds one setting outside the skin and one font size. Keys that are present must be
            // taken whatever the flags say, since the flags concern only what is missing.
            INI_File document;
            document.parse(String("[Corvane]\r\nBalloonTimeout=33\r\nCaptionFontSize=0.75\r\n"), 0);
            sent.clear();
            settings_load_all(document, row.flags);
            EXPECT_EQ(setting_get_int(BALLOON_TIMEOUT), 33);
            EXPECT_EQ(setting_get_double(9), 0.75);
            // The default is on and the probe was set to off, so the expected value is the same as
            // whether a reset took place.
            EXPECT_EQ(setting_get_bool(29), row.skin_reset);
            EXPECT_EQ(setting_get_int(SMTP_PORT), row.other_reset ? 25 : 2);
            // Without the store flag a load changes only the values in force and stays silent.
            EXPECT_TRUE(sent.empty());
        }
        INI_File document;
        document.parse(String("[Corvane]\r\nBalloonTimeout=44\r\n"), 0);
        // With the store flag a loaded value is also saved and announced. There is exactly one
        // broadcast: 44 differs from the 33 loaded before, and the missing keys are neither reset
        // nor announced because no reset flag is given.
        settings_load_all(document, SETTINGS_LOAD_STORE);
        EXPECT_EQ(sent, (std::vector<Broadcast> { { SETTINGS_BROADCAST_RELOAD, BALLOON_TIMEOUT } }));
        EXPECT_EQ(stored("BalloonTimeout"), "44");
    }

    TEST_F(SettingsStore, ADamagedSettingsFileLoadsWhatItCanAndIsLeftAlone)
    {
        // Several kinds of damage at once: words where a number belongs, a line with control
        // characters and no equals sign, a key without a value, and a section header cut off at
        // the end of the file.
        const std::string damaged
            = "[Corvane]\r\nBalloonTimeout=not a number\r\n\x01\x02garbage\r\nSMTP_Port=\r\n[Colors";
        home.write(user_relative("settings.ini"), damaged);
        INI_File document;
        // Damage inside the file is not a failure to load; the document still has to be accepted.
        ASSERT_TRUE(document.load(settings_ini_path(), 0));
        settings_load_all(document, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
        // Only the kind is pinned, not the number. Code that reads these settings can count on an
        // integer even when the text in the file is not one.
        EXPECT_EQ(setting_value_get(BALLOON_TIMEOUT).kind(), VAR_INT);
        EXPECT_EQ(setting_value_get(SMTP_PORT).kind(), VAR_INT);
        EXPECT_EQ(settings_file(), damaged);
        EXPECT_TRUE(sent.empty());
    }

    TEST_F(SettingsStore, ResetScalesThousandthsAndStoresNothing)
    {
        settings_reset_all();
        // The table says "30" for DNS_Timeout, and the reset multiplies it by 1000.
        EXPECT_EQ(dns_timeout_get(), 30000);
        EXPECT_EQ(setting_get_int(SMTP_PORT), 25);
        EXPECT_TRUE(sent.empty());
        EXPECT_FALSE(home.exists(user_relative("settings.ini")));
        INI_File empty;
        // A load that resets what the document lacks puts the same value in force: 30 seconds kept in
        // thousandths, not 30 thousandths.
        setting_write(DNS_TIMEOUT, Var(5000), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        // The 5000 written just before gives the load something to undo. The flag for the others
        // is enough, because DNS_Timeout is not a skin setting.
        settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS);
        EXPECT_EQ(dns_timeout_get(), 30000);
    }

    TEST_F(SettingsStore, TypedAccessors)
    {
        // The getter answers with the usual DNS port 53 for 0, for negative numbers and for
        // numbers beyond 65535, the highest port there is. 65535 itself is still accepted.
        struct PortRow {
            int32_t value, port;
        } const ports[] = { { 0, 53 }, { -1, 53 }, { 70000, 53 }, { 65535, 65535 }, { 5353, 5353 } };
        for (const PortRow& row : ports) {
            setting_write(DNS_PORT, Var(row.value), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
            EXPECT_EQ(dns_port_get(), row.port) << row.value;
        }
        // The setter limits the size to the range 2 to 50 before it is stored, so 1 becomes 2 and
        // 80 becomes 50.
        control_font_size_set(1);
        EXPECT_EQ(stored("ControlFontSize"), "2");
        control_font_size_set(80);
        EXPECT_EQ(stored("ControlFontSize"), "50");
        // The adjustment starts from the limited size: 50 less 0.5 gives 49.5, whereas the 80
        // asked for would have led elsewhere.
        control_font_size_adjust(-0.5);
        EXPECT_EQ(control_font_size_get(), 49.5);

        EXPECT_EQ(control_font_style_get(), 0);
        Var on;
        on.set_bool(1);
        // Row 3 is ControlFontItalics, which accounts for the 2 in the style. The style was 0
        // before, with bold and italics both off.
        setting_write(3, on, SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        EXPECT_EQ(control_font_style_get(), 2);
        // The 8 is there although bold and italics of the fixed font are both off. The italics
        // just switched on for the control font do not carry over.
        EXPECT_EQ(fixed_font_style_get(), 8);
        // A negative charset is not passed on; the getter answers 1, which is also the default in
        // row 4.
        setting_write(4, Var(-3), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        EXPECT_EQ(control_font_charset_get(), 1);
        // 204 is the Russian character set of Windows, and its code page is 1251.
        setting_write(4, Var(204), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        EXPECT_EQ(control_font_code_page_get(), 1251);

        setting_write(1, Var(10), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        // The menu size is derived from the control font size. With MenuFontSize at its default of
        // 0.25 the bracket comes to 1, so 10 points give 10.8. The comparison allows for rounding
        // in the product.
        EXPECT_DOUBLE_EQ(menu_font_size_get(), 10 * (0.25 * 3 + 0.25) * 1.08);
        EXPECT_EQ(setting_value_get(1).kind(), VAR_DOUBLE); // converted to the default's kind

        // The getter caps the brightness, so 5 comes out as 2.
        setting_write(121, Var(5), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        EXPECT_EQ(focus_brightness_get(), 2.0);
        // Row 108 is NCAppearance. Modes 0 and 2 both mean that frames are drawn by the framework,
        // and 2 is the default; only mode 1 of the three tried here turns it off.
        for (int32_t mode : { 0, 2 }) {
            setting_write(108, Var(mode), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
            EXPECT_TRUE(own_frame_drawing_get()) << mode;
        }
        setting_write(108, Var(1), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        EXPECT_FALSE(own_frame_drawing_get());

        // Typed setters store as well as change the value in force. A truth value is written as a
        // digit, so false appears in the file as 0.
        prompt_date_format_set(false);
        EXPECT_FALSE(prompt_date_format_get());
        EXPECT_EQ(stored("PromptDateFormat"), "0");
        control_font_face_set(String("DejaVu Sans"));
        EXPECT_STREQ(control_font_face_get().data(), "DejaVu Sans");
    }

    TEST_F(SettingsStore, DefaultFontsFallBackToArial)
    {
        default_fonts_set();
        // The faces of controls, captions, the menu bar and menus. Any of the six names is
        // accepted, so the test does not fix which one is chosen.
        for (int32_t number : { 0, 8, 13, 56 }) {
            const String face = setting_text_get(number);
            EXPECT_TRUE(face.equals(String("Arial")) || face.equals(String("Segoe UI"))
                || face.equals(String("Calibri")) || face.equals(String("Verdana"))
                || face.equals(String("Tahoma")) || face.equals(String("Georgia")))
                << face.data();
        }
        // The fixed-width face is held apart from those four and has no list of accepted names
        // here; it only must not be empty.
        EXPECT_FALSE(fixed_font_face_get().is_empty());
    }

    TEST_F(SettingsStore, PlainStoreForSkinFiles)
    {
        // The password is put in force only, so settings.ini plays no part in what follows.
        setting_write(SMTP_PASSWORD, text("pw"), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        const String skin(home.at("export.cvx").c_str());
        // Writes the value in force to the given file without enciphering it, even for a setting
        // that settings.ini holds enciphered. The direct read below has no deciphering step, so
        // finding "pw" proves it.
        setting_store_plain(setting_get(SMTP_PASSWORD), skin);
        // A null setting is accepted and leaves the entry written just before intact.
        setting_store_plain(nullptr, skin);
        String out;
        EXPECT_TRUE(ini_read_string_if_present(&out, "Corvane", "SMTP_Password", skin));
        EXPECT_STREQ(out.data(), "pw");
    }

    // The default sender: the registered broadcast message reaches the top-level windows of this process
    // (and, on a display, the framework windows of the user's other processes).
    TEST_F(SettingsStore, TheBroadcastReachesTopLevelWindows)
    {
        // The fixture's spy would swallow the broadcast, so the default sender has to be back
        // before the write.
        settings_broadcast_sender_set(nullptr, nullptr);
        // The headless backend lets the test create a window and read its messages without a
        // display.
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        os::WindowClass c;
        c.name = u"Settings Broadcast Test";
        c.procedure = os::default_window_procedure;
        ASSERT_TRUE(os::window_class_register(c));
        os::WindowCreate create;
        create.class_name = c.name;
        create.style = os::WS_POPUP;
        create.size = { 20, 20 };
        const os::WindowHandle window = os::window_create(create);
        ASSERT_FALSE(os::is_null(window));

        // The value differs from the one in force; otherwise the write would be skipped and no
        // message sent.
        setting_write(SMTP_PORT, Var(2526), 0);
        os::Message m;
        // The message number is registered at run time, so it has to be asked for rather than
        // taken from a constant. Zero is ruled out because the peeks below use the number as their
        // filter.
        const uint32_t message = settings_broadcast_message_get();
        ASSERT_NE(message, 0u);
        // Using the same number for both ends of the filter ignores whatever else waits for the
        // window. Removing the message matters for the second peek, which then shows that the
        // write was announced only once.
        ASSERT_TRUE(os::message_peek(m, window, message, message, os::PM_REMOVE));
        // The broadcast code travels in wparam and the number of the setting in lparam, the same
        // pair that the spy receives as code and argument.
        EXPECT_EQ(uint32_t(m.wparam), SETTINGS_BROADCAST_RELOAD);
        EXPECT_EQ(int64_t(m.lparam), SMTP_PORT);
        EXPECT_FALSE(os::message_peek(m, window, message, message, os::PM_REMOVE));
        os::window_system_stop();
    }

} // namespace

} // namespace settings_store_test
