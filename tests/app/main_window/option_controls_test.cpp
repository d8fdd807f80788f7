// The option controls of the main window on the headless window system: each under its key with its
// default and help, a new project's defaults, the round trip through the project file, numbers brought
// into their ranges, and the Wake-on-LAN password kept out of the file's bytes.

#include "app/main_window/main_app.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/scrollbar.h"
#include "framework/core/var_list.h"
#include "tests/app/headless_app_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace option_controls_test {

namespace {

    class OptionControlsTest : public HeadlessAppTest {
    protected:
        void SetUp() override
        {
            HeadlessAppTest::SetUp();
            // "Save the changes?" is answered No.
            notices.answer = NOTICE_ANSWER_NO;
            app = std::make_unique<MainApp>();
            ASSERT_TRUE(app->main_window_open());
            ASSERT_TRUE(app->project.project_new());
        }
        void TearDown() override
        {
            if (app) {
                app->project.globals_save_skipped = true;
                app->project.project_close(PROJECT_CLOSE_NO_NOTICE);
                app->close(0);
                app.reset();
            }
            HeadlessAppTest::TearDown();
        }

        Control& control(const char* key)
        {
            Control* found = app->option_controls.control_get(key);
            EXPECT_NE(found, nullptr) << key;
            return *found;
        }
        // What the control holds, as the project stores it.
        std::string shown(const char* key)
        {
            Var value;
            control(key).value_get(value);
            return value.to_string().data();
        }
        void set(const char* key, const char* text)
        {
            Control& c = control(key);
            if (c.type_get() == CONTROL_TYPE_CHECKBOX || c.type_get() == CONTROL_TYPE_RADIO)
                c.value_set(Var(text[0] == '1'));
            else if (c.type_get() == CONTROL_TYPE_SCROLLBAR || c.type_get() == CONTROL_TYPE_COMBOBOX)
                c.value_set(Var(int32_t(std::atoi(text))));
            else
                c.text_set(text);
        }
        std::string file_bytes(const std::string& path)
        {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }

        std::unique_ptr<MainApp> app;
    };

    TEST_F(OptionControlsTest, EveryOptionHasItsKeyDefaultBalloonAndHelpTopic)
    {
        EXPECT_EQ(option_entries().size(), 57u);
        for (const OptionEntry& entry : option_entries()) {
            Control& c = control(entry.key);
            EXPECT_EQ(c.name_get(), String(entry.key));
            EXPECT_EQ(c.help_topic_get(), String(entry.help_topic)) << entry.key;
            EXPECT_EQ(c.balloon_title_get(), String(entry.balloon_title)) << entry.key;
            EXPECT_FALSE(c.tips_get().is_empty()) << entry.key;
            EXPECT_TRUE(c.value_is_default()) << entry.key;
            EXPECT_EQ(c.default_value_has(), entry.default_text != nullptr) << entry.key;
            // Controls with a default offer it back in their menus.
            if (entry.default_text && entry.kind != OptionKind::RADIO) {
                EXPECT_TRUE(c.state_has(control_state::OFFERS_DEFAULT_VALUE)) << entry.key;
            }
        }
        EXPECT_TRUE(app->project.project_controls_are_default());
        EXPECT_EQ(app->option_controls.control_get("RemotePort")->tips_get(),
            String("The port number (0-65535) that the client and server will communicate through.  The "
                   "default is "
                   "53172 (recommended)."));
    }

    TEST_F(OptionControlsTest, NewProjectShowsTheDefaultsAndClosedProjectDisablesThem)
    {
        // Every option changed, then a new project.
        for (const OptionEntry& entry : option_entries())
            if (entry.kind == OptionKind::CHECK || entry.kind == OptionKind::NUMBER
                || entry.kind == OptionKind::TEXT)
                set(entry.key,
                    entry.kind == OptionKind::CHECK ? (control(entry.key).checked_is() ? "0" : "1") : "7");
        set("Party", "1");
        set("RatingFactor", "3");
        set("WOLPort", "9");
        EXPECT_FALSE(app->project.project_controls_are_default());
        ASSERT_TRUE(app->project.project_new());
        const struct {
            const char* key;
            const char* value;
        } defaults[] = {
            { "Personal", "1" },
            { "Party", "0" },
            { "ListLength", "100" },
            { "PlayBad", "0" },
            { "UseMinimumRating", "0" },
            { "MinimumRating", "2" },
            { "PlayUnrated", "1" },
            { "UnratedRating", "1" },
            { "UseRatingFactor", "0" },
            { "RatingFactor", "50" },
            { "FavorFreshness", "0" },
            { "Freshness", "50" },
            { "AutoRename", "1" },
            { "DirectoryDeletion", "2" },
            { "InitialVolume", "65535" },
            { "PreventRepetition", "1" },
            { "NorepeatCustom", "0" },
            { "Norepeat", "" },
            { "ArtistRepetition", "4" },
            { "AlbumRepetition", "4" },
            { "NameRepetition", "4" },
            { "UsePlayerCaption", "1" },
            { "UsePlayerClass", "0" },
            { "UseStaticIP", "1" },
            { "RemotePort", "53172" },
            { "WOLPort", "12287" },
            { "CommFactor", ".5" },
            { "CommRepetition", "1" },
            { "RemoteIP", "" },
        };
        for (const auto& d : defaults)
            EXPECT_EQ(shown(d.key), d.value) << d.key;
        const AppOptions& o = app->project.options;
        EXPECT_EQ(o.list_length, 100);
        EXPECT_FALSE(o.use_minimum_rating);
        EXPECT_EQ(o.minimum_rating, 2);
        EXPECT_EQ(o.rating_factor, 50);
        EXPECT_EQ(o.comm_factor, 0.5);
        EXPECT_TRUE(o.prevent_repetition);
        EXPECT_FALSE(o.party);
        EXPECT_TRUE(app->project.project_controls_are_default());

        // Every box and choice can be used in an open project (the value fields follow their boxes).
        for (const OptionEntry& entry : option_entries())
            if (entry.kind == OptionKind::CHECK || entry.kind == OptionKind::RADIO
                || entry.kind == OptionKind::CHOICE) {
                EXPECT_EQ(control(entry.key).enabled_get(),
                    std::strcmp(entry.key, "UseStaticIP") != 0 && std::strcmp(entry.key, "ResolveServer") != 0
                        && std::strcmp(entry.key, "UseIPFile") != 0
                        && std::strcmp(entry.key, "CommRepetition") != 0)
                    << entry.key;
            }
        app->project.project_close(PROJECT_CLOSE_NO_NOTICE);
        for (const OptionEntry& entry : option_entries())
            EXPECT_FALSE(control(entry.key).enabled_get()) << entry.key;
    }

    TEST_F(OptionControlsTest, OptionsTravelWithTheProjectFile)
    {
        const struct {
            const char* key;
            const char* value;
        } changed[] = {
            { "Party", "1" },
            { "ListLength", "250" },
            { "PlayBad", "1" },
            { "MinimumRating", "35" },
            { "RatingFactor", "80" },
            { "DirectoryDeletion", "0" },
            { "InitialVolume", "1000" },
            { "Norepeat", "12" },
            { "ArtistRepetition", "9" },
            { "UsePlayerClass", "1" },
            { "ResolveServer", "1" },
            { "RemoteIP", "10.1.2.3" },
            { "RemotePort", "4000" },
            { "WOLPort", "9" },
            { "CommFactor", "1.5" },
            { "CommRepetition", "0" },
            { "AutoRename", "0" },
        };
        for (const auto& c : changed)
            set(c.key, c.value);
        const std::string path = home.at("options.qvp");
        ASSERT_TRUE(app->project.project_save_to(String(path.c_str()), PROJECT_NO_BACKUP));
        ASSERT_TRUE(app->project.project_new());
        EXPECT_EQ(shown("ListLength"), "100");
        ASSERT_EQ(app->project.project_open(String(path.c_str()), PROJECT_SILENT), PROJECT_OPENED);
        for (const auto& c : changed)
            EXPECT_EQ(shown(c.key), c.value) << c.key;
        EXPECT_EQ(shown("Personal"), "0");
        EXPECT_EQ(shown("UseStaticIP"), "0");
        // What the generator and the player read.
        app->options_collect();
        const AppOptions& o = app->project.options;
        EXPECT_TRUE(o.party);
        EXPECT_EQ(o.list_length, 250);
        EXPECT_TRUE(o.play_bad);
        EXPECT_EQ(o.minimum_rating, 35);
        EXPECT_EQ(o.rating_factor, 80);
        EXPECT_EQ(o.artist_repetition, 9);
        EXPECT_EQ(o.comm_factor, 1.5);
        EXPECT_FALSE(o.comm_repetition);
        EXPECT_EQ(o.norepeat, String("12"));
    }

    TEST_F(OptionControlsTest, NumbersOutsideTheirRangeAreBroughtIntoIt)
    {
        const struct {
            const char* key;
            const char* stored;
            const char* loaded;
        } cases[] = {
            { "ListLength", "0", "1" },
            { "ListLength", "12000", "9999" },
            { "MinimumRating", "0", "1" },
            { "MinimumRating", "101", "100" },
            { "UnratedRating", "250", "100" },
            { "ArtistRepetition", "0", "1" },
            { "Norepeat", "", "" },
            { "Norepeat", "10000", "9999" },
            { "CommFactor", "1500", "999" },
            { "RemotePort", "70000", "65535" },
            { "ListLength", "37", "37" },
        };
        const std::string path = home.at("ranges.qvp");
        for (const auto& c : cases) {
            set(c.key, c.stored);
            EXPECT_EQ(shown(c.key), c.stored) << c.key;
            ASSERT_TRUE(app->project.project_save_to(String(path.c_str()), PROJECT_NO_BACKUP));
            ASSERT_EQ(app->project.project_open(String(path.c_str()), PROJECT_SILENT | PROJECT_CLOSE_FIRST),
                PROJECT_OPENED);
            EXPECT_EQ(shown(c.key), c.loaded) << c.key << " stored as " << c.stored;
        }
        // Typed into a box, a number outside the range counts as the nearest end when it is used.
        set("ListLength", "0");
        set("MinimumRating", "0");
        set("UnratedRating", "500 songs");
        app->options_collect();
        EXPECT_EQ(app->project.options.list_length, 1);
        EXPECT_EQ(app->project.options.minimum_rating, 1);
        EXPECT_EQ(app->project.options.unrated_rating, 100);
        // A box without a number uses the option's default.
        set("ListLength", "many");
        app->options_collect();
        EXPECT_EQ(app->project.options.list_length, 100);
    }

    TEST_F(OptionControlsTest, WakeOnLanPasswordIsNeverStoredInClear)
    {
        const std::string secret = "Xq7#pass-Word9";
        set("WOLPasswordUsed", "1");
        set("WOLPassword", secret.c_str());
        const std::string path = home.at("secret.qvp");
        ASSERT_TRUE(app->project.project_save_to(String(path.c_str()), PROJECT_NO_BACKUP));
        const std::string bytes = file_bytes(path);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find(secret), std::string::npos);
        EXPECT_EQ(bytes.find("pass-Word"), std::string::npos);
        std::string wide;
        for (char c : secret)
            wide += { c, '\0' };
        EXPECT_EQ(bytes.find(wide), std::string::npos);
        EXPECT_NE(bytes.find("WOLPassword"), std::string::npos);
        // The stored form is the settings cipher's, and it comes back as typed.
        VarList list;
        list.storing_set(true);
        app->project.project_controls_exchange(list);
        const String* stored = list.find_text(String("WOLPassword"));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(std::string(stored->data()).find(secret), std::string::npos);
        EXPECT_EQ(uint8_t(stored->data()[0]), 0xFF);
        ASSERT_TRUE(app->project.project_new());
        EXPECT_EQ(shown("WOLPassword"), "");
        ASSERT_EQ(app->project.project_open(String(path.c_str()), PROJECT_SILENT), PROJECT_OPENED);
        EXPECT_EQ(shown("WOLPassword"), secret);
        EXPECT_EQ(shown("WOLPasswordUsed"), "1");
    }

    TEST_F(OptionControlsTest, AutomaticNoRepeatCount)
    {
        for (int32_t i = 0; i < 57; ++i)
            app->project.library.songs.add(
                W(u"/m/A/B/" + std::u16string(1, char16_t(u'a' + i % 26)) + u".mp3"), 50);
        app->song_table_fill();
        // The no-repeat box offers the command in its menu.
        Menu& menu = control("Norepeat").menu_get();
        bool offered = false;
        for (int32_t i = 0; i < menu.count(); ++i)
            offered = offered
                || (menu.option_get(i)->command_id == 1037
                    && menu.option_get(i)->text == String("Set to current automatic value"));
        EXPECT_TRUE(offered);
        app->command(1037, 0);
        EXPECT_EQ(shown("Norepeat"), "5");
        app->option_controls.norepeat_automatic_set(100000);
        EXPECT_EQ(shown("Norepeat"), "400");
    }

    // A value field can be used only while the boxes it belongs to allow it; the Client group needs "Use
    // remote tembrola", and the commercials' options need a commercial.
    TEST_F(OptionControlsTest, ValueFieldsFollowTheirBoxes)
    {
        const struct {
            const char* field;
            std::vector<const char*> checked; // the boxes checked before the check
            bool enabled;
        } cases[] = {
            { "MinimumRating", {}, false },
            { "MinimumRating", { "UseMinimumRating" }, true },
            { "UnratedRating", {}, true }, // "Play unrated songs" is on in a new project
            { "Freshness", { "FavorFreshness" }, true },
            { "Freshness", {}, false },
            { "RatingFactor", {}, true }, // the two sliders follow only the project
            { "InitialVolume", {}, true },
            { "Player", { "UsePlayer" }, true },
            { "Device", {}, false },
            { "Device", { "DeviceUsed" }, true },
            { "Norepeat", { "NorepeatCustom" }, true },
            { "ArtistRepetition", { "ConsecutiveArtist" }, true },
            { "ConsecutiveAlbum", {}, true },
            { "ConsecutiveAlbum", { "ConsecutiveArtist" }, false },
            { "AlbumRepetition", { "ConsecutiveAlbum" }, true },
            { "AlbumRepetition", { "ConsecutiveAlbum", "ConsecutiveArtist" }, false },
            { "RemoteIP", {}, false },
            { "RemoteIP", { "UseRemote" }, true }, // "Server has static IP:" is the default choice
            { "ResolveServer", { "UseRemote" }, true },
            { "ServerName", { "UseRemote" }, false },
            { "ServerName", { "UseRemote", "ResolveServer" }, true },
            { "StoreIPFile", { "StoreIP" }, true },
            { "WOLPassword", {}, false },
            { "AdapterIP", { "AdapterIPUsed" }, true },
            { "RemotePort", {}, true },
            { "CommFactor", {}, false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.field);
            ASSERT_TRUE(app->project.project_new());
            for (const char* box : c.checked)
                set(box, "1");
            app->command_states_refresh();
            EXPECT_EQ(control(c.field).enabled_get(), c.enabled);
        }
        // "Prevent repetition" off takes the custom count with it.
        ASSERT_TRUE(app->project.project_new());
        set("NorepeatCustom", "1");
        set("PreventRepetition", "0");
        app->command_states_refresh();
        EXPECT_FALSE(control("NorepeatCustom").enabled_get());
        EXPECT_FALSE(control("Norepeat").enabled_get());
        // A commercial makes the commercials' options usable.
        const int32_t row = app->project.library.commercials.add();
        app->project.library.commercials.text_set_wide(row, COMMERCIAL_COMM, W(u"/ads/one.mp3"));
        app->option_tables_show();
        app->command_states_refresh();
        EXPECT_TRUE(control("CommFactor").enabled_get());
        EXPECT_TRUE(control("CommRepetition").enabled_get());
    }

} // namespace

} // namespace option_controls_test
