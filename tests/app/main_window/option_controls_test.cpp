// The option controls of the main window on the headless window system: each under its key with its
// default and help, a new project's defaults, the round trip through the project file, numbers brought
// into their ranges, and the Wake-on-LAN password kept out of the file's bytes.

#include "app/library/repetition_memory.h"
#include "app/main_window/main_app.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/scrollbar.h"
#include "framework/core/var_list.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/path.h"
#include "tests/app/headless_app_fixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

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
        void options_settings_and_globals_round_trip(int32_t round);

        std::string file_bytes(const std::string& path)
        {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }

        std::unique_ptr<MainApp> app;
    };

    // What an archive holds, key by key: the kind and the bytes of each value.
    std::map<std::string, std::string> archive_snapshot(const std::function<void(SettingsArchive&)>& exchange)
    {
        VarList list;
        list.storing_set(true);
        exchange(list);
        std::map<std::string, std::string> values;
        for (auto* bucket = list.table().first_bucket(); bucket; bucket = bucket->next) {
            const String text = bucket->value.to_string();
            values[std::string(bucket->key.data(), size_t(bucket->key.length()))]
                = std::to_string(bucket->value.kind()) + ":"
                + std::string(text.data(), size_t(text.length()));
        }
        return values;
    }

    // Texts of odd and even length, ASCII and not.
    const std::u16string ROUND_TRIP_TEXTS[]
        = { u"Caf\u00e9/\u266b x.sh", u"player.sh", u"list.m3u", u"Caf\u00e9/\u266b xy.sh" };
    const char* const ROUND_TRIP_NARROW_TEXTS[]
        = { "Caf\xe9 x.sh", "player.sh", "list.m3u", "Caf\xe9 xy.sh" };

    // ---- The keys of globals.ini ----

    // A key of globals.ini as the program reads or writes it: by its helper's kind ("string", "path",
    // "int" or "bool"; a text written as a string and read as a path is one UTF-8 text).
    struct GlobalKey {
        std::string section, key;
        std::set<std::string> written, read; // the kinds of the helpers that write and read it
        std::string where; // a file that uses it
    };

    std::string file_text_of(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Every key of globals.ini that the program's sources name, found where they call the globals.ini
    // helpers (global_ini_read_* and global_ini_write_*) and the profile functions on global_ini_path().
    // A section or key named by a constant is read from the constant's definition; one made while the
    // program runs must be one of `computed` (file and argument -> the names it takes), or it is
    // reported in `unknown` and the test fails: a key that cannot be enumerated cannot be checked.
    std::map<std::pair<std::string, std::string>, GlobalKey> global_ini_keys_in_sources(
        const std::filesystem::path& root, std::vector<std::string>& unknown)
    {
        namespace fs = std::filesystem;
        const std::map<std::pair<std::string, std::string>, std::vector<std::string>> computed = {
            { { "editbox_macros.cpp", "key.data()" }, { "M0", "M10" } }, // "M" and the macro's number
            { { "editbox_discard_dialog.cpp", "key" }, { "DPC_LenMax", "DPC_LenMin" } },
            { { "table_file_commands.cpp", "key" }, { "ExportFP", "ExportHTMLFP" } },
        };
        std::map<fs::path, std::string> files;
        for (const char* folder : { "framework", "app" })
            for (const auto& entry : fs::recursive_directory_iterator(root / folder))
                if (entry.is_regular_file()
                    && (entry.path().extension() == ".cpp" || entry.path().extension() == ".h"))
                    files[entry.path()] = file_text_of(entry.path());
        // The texts a constant is given anywhere: NAME = "text".
        auto constant_texts = [&files](const std::string& constant_name) {
            std::set<std::string> texts;
            const std::regex definition("\\b" + constant_name + R"re(\s*=\s*"([^"]*)")re");
            for (const auto& [path, text] : files)
                if (text.find(constant_name) != std::string::npos)
                    for (std::sregex_iterator m(text.begin(), text.end(), definition), end; m != end; ++m)
                        texts.insert((*m)[1]);
            return texts;
        };
        const std::regex helper(
            R"re(\bglobal_ini_(read|write)_(string|bool|path|int)\s*\(\s*([^,;]+?)\s*,\s*([^,;]+?)\s*,)re");
        const std::regex profile(
            R"re(\bini_(read|write)_(string|bool|int)\s*\(\s*([^,;]+?)\s*,\s*([^,;]+?)\s*,[^;]*?\b(?:global_ini_path\(\)|globals)\s*\))re");
        std::map<std::pair<std::string, std::string>, GlobalKey> keys;
        for (const auto& [path, text] : files) {
            if (text.find("global_ini") == std::string::npos && text.find("globals") == std::string::npos)
                continue;
            const std::string name = path.filename().string();
            auto names_of = [&](const std::string& argument) -> std::vector<std::string> {
                if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
                    return { argument.substr(1, argument.size() - 2) };
                if (auto found = computed.find({ name, argument }); found != computed.end())
                    return found->second;
                static const std::regex identifier("(?:[A-Za-z_][A-Za-z_0-9]*::)*([A-Za-z_][A-Za-z_0-9]*)");
                std::smatch plain;
                if (!std::regex_match(argument, plain, identifier))
                    return {};
                const std::string constant_name = plain[1];
                const std::regex here("\\b" + constant_name + R"re(\s*=\s*"([^"]*)")re");
                std::smatch m;
                if (std::regex_search(text, m, here))
                    return { m[1] };
                if (const std::set<std::string> texts = constant_texts(constant_name); texts.size() == 1)
                    return { *texts.begin() };
                return {};
            };
            for (const std::regex* pattern : { &helper, &profile })
                for (std::sregex_iterator m(text.begin(), text.end(), *pattern), end; m != end; ++m) {
                    const std::string section_argument = (*m)[3], key_argument = (*m)[4];
                    // The helpers' own definitions take the names as parameters.
                    if (section_argument.rfind("const ", 0) == 0 || section_argument == "section")
                        continue;
                    const std::vector<std::string> sections = names_of(section_argument);
                    const std::vector<std::string> names = names_of(key_argument);
                    if (sections.size() != 1 || names.empty()) {
                        unknown.push_back(name + ": " + m->str());
                        continue;
                    }
                    for (const std::string& key : names) {
                        GlobalKey& entry = keys[{ sections[0], key }];
                        entry.section = sections[0];
                        entry.key = key;
                        entry.where = name;
                        ((*m)[1] == "write" ? entry.written : entry.read).insert((*m)[2]);
                    }
                }
        }
        return keys;
    }

    // The source tree: four folders above this file, whether the compiler named it from the root or from
    // the build folder (which the tests run under).
    std::filesystem::path source_root()
    {
        namespace fs = std::filesystem;
        const fs::path here(__FILE__);
        std::vector<fs::path> candidates { here.parent_path().parent_path().parent_path().parent_path() };
        for (fs::path folder = fs::current_path(); !folder.empty(); folder = folder.parent_path()) {
            candidates.push_back(folder);
            if (folder == folder.root_path())
                break;
        }
        for (const fs::path& candidate : candidates)
            if (fs::exists(candidate / "framework/persistence/framework_folders.cpp")
                && fs::exists(candidate / "tests/app/main_window/option_controls_test.cpp"))
                return fs::absolute(candidate);
        return {};
    }

    // The keys of an INI file by section.
    std::set<std::pair<std::string, std::string>> ini_file_keys(const std::string& text)
    {
        std::set<std::pair<std::string, std::string>> keys;
        std::string section;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] == ';')
                continue;
            if (line[0] == '[') {
                section = line.substr(1, line.find(']') - 1);
                continue;
            }
            if (const size_t equals = line.find('='); equals != std::string::npos)
                keys.insert({ section, line.substr(0, equals) });
        }
        return keys;
    }

    // The texts of globals.ini: besides lengths and characters, blanks at the ends and a text in quotes,
    // which the file's format would take off a value written as it is.
    const std::u16string GLOBAL_TEXTS[]
        = { u"Caf\u00e9/\u266b x.sh", u"player.sh", u" list.m3u ", u"\"Caf\u00e9/\u266b \u00cddol.sh\"" };
    const char* const GLOBAL_NARROW_TEXTS[]
        = { "Caf\xe9 x.sh", "player.sh", " list.m3u ", "\"Caf\xe9 xy.sh\"" };

    // A value of the setting that is not its default, inside its range; another one in round 1. The
    // current value of a setting kept in thousandths is its default times 1,000.
    Var setting_other_value(const Corvane_Setting& setting, int32_t index, int32_t round)
    {
        const bool ranged = !setting.minimum.is_null() && !setting.maximum.is_null();
        const double scale = (setting.flags & SETTING_THOUSANDTHS) ? 1000 : 1;
        const Var& base = setting.default_value;
        Var other;
        switch (base.kind()) {
        case VAR_BOOL:
            return Var(!base.to_bool());
        case VAR_DOUBLE:
        case VAR_FLOAT: {
            // A multiple of 1/8 between the default and an end: its text reads back exactly.
            const double value = base.to_double() * scale;
            const double top = ranged ? setting.maximum.to_double() * scale : value + 4;
            const double bottom = ranged ? setting.minimum.to_double() * scale : value - 4;
            const double end = (round == 0) == (value < top) ? top : bottom;
            double chosen = std::floor((value + end) / 2 * 8) / 8;
            if (chosen == value || chosen < bottom || chosen > top)
                chosen = end;
            other.set_double(chosen);
            return other;
        }
        case VAR_STRING:
            other.set_cstr(ROUND_TRIP_NARROW_TEXTS[(size_t(index) + 2 * size_t(round)) % 4]);
            return other;
        default: {
            const int64_t value = base.to_int64();
            const int64_t step = 1 + round;
            return Var(
                int32_t(ranged && value + step > setting.maximum.to_int64() ? value - step : value + step));
        }
        }
    }

    void OptionControlsTest::options_settings_and_globals_round_trip(int32_t round)
    {
        // ---- The options of the tabs ----
        std::set<int32_t> radio_tabs;
        std::set<std::string> radios_set;
        std::map<std::string, std::u16string> texts; // the text boxes and what was typed into them
        size_t text_index = 0;
        for (const OptionEntry& entry : option_entries()) {
            SCOPED_TRACE(entry.key);
            Control& c = control(entry.key);
            // A number inside the range that is neither the default nor the last round's.
            auto number_not_default = [&] {
                double value = entry.minimum + 1 + round;
                if (entry.default_text && value == std::atof(entry.default_text))
                    value += 2;
                return value;
            };
            switch (entry.kind) {
            case OptionKind::CHECK:
                c.value_set(Var(entry.default_text[0] != '1'));
                break;
            case OptionKind::RADIO:
                if (entry.default_text[0] == '0' && radio_tabs.insert(entry.tab).second) {
                    c.value_set(Var(true));
                    radios_set.insert(entry.key);
                }
                break;
            case OptionKind::NUMBER:
                c.text_set(std::to_string(int32_t(number_not_default())).c_str());
                break;
            case OptionKind::DECIMAL:
                c.text_set(round == 0 ? "1.25" : "2.5");
                break;
            case OptionKind::SLIDER:
                c.value_set(Var(int32_t(number_not_default())));
                break;
            case OptionKind::CHOICE: {
                // The first choice that is not the default.
                const std::string choices = entry.choices;
                for (size_t start = 0; start < choices.size();) {
                    const size_t end = std::min(choices.find('|', start), choices.size());
                    const std::string pair = choices.substr(start, end - start);
                    const std::string id = pair.substr(pair.find('=') + 1);
                    if (id != entry.default_text) {
                        c.value_set(Var(int32_t(std::stoi(id))));
                        break;
                    }
                    start = end + 1;
                }
                break;
            }
            case OptionKind::DEVICES:
            case OptionKind::ADAPTERS:
                if (auto* box = dynamic_cast<ComboboxControl*>(&c); box && box->list_get().count_get() > 1)
                    box->entry_select(box->list_get().count_get() - 1);
                else
                    c.text_set("10.9.8.7");
                break;
            case OptionKind::TEXT:
            case OptionKind::SECRET:
            case OptionKind::HISTORY:
            case OptionKind::FILE_OPEN:
            case OptionKind::FILE_SAVE: {
                const std::u16string& text = ROUND_TRIP_TEXTS[(text_index++ + 2 * size_t(round)) % 4];
                c.text_set_wide(text.c_str());
                texts[entry.key] = text;
                break;
            }
            }
        }
        EXPECT_EQ(texts.size(), 11u);
        for (const OptionEntry& entry : option_entries()) {
            if (entry.default_text && (entry.kind != OptionKind::RADIO || radios_set.count(entry.key))) {
                EXPECT_FALSE(control(entry.key).value_is_default()) << entry.key;
            }
        }
        auto box_text = [&](const char* key) {
            String wide;
            if (auto* box = dynamic_cast<EditboxControl*>(&control(key)))
                box->text_wide_get(wide);
            return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
        };
        const auto options_saved = archive_snapshot(
            [&](SettingsArchive& archive) { app->project.project_controls_exchange(archive); });

        // ---- settings.ini ----
        std::vector<Var> settings_saved(static_cast<size_t>(settings_count()));
        for (int32_t number = 0; number < settings_count(); ++number) {
            Corvane_Setting* setting = setting_get(number);
            if (!setting || !setting->key || !*setting->key)
                continue;
            setting_write(number, setting_other_value(*setting, number, round), SETTING_WRITE_NO_ANNOUNCE);
            settings_saved[static_cast<size_t>(number)] = setting_value_get(number);
            EXPECT_FALSE(settings_saved[static_cast<size_t>(number)] == setting->default_value)
                << setting->key;
        }

        // ---- The program's global data ----
        ProjectApplication& project = app->project;
        project.auto_open_project = false;
        project.auto_save_project = true;
        project.auto_backup = false;
        project.lock_project = round == 0;
        project.full_path_on_caption = false;
        // Every key of the global data, of each kind, as its own exchange names them.
        UserSettings& user = app->project.user;
        UserSettings defaults;
        const auto defaults_stored
            = archive_snapshot([&](SettingsArchive& archive) { defaults.serialize(archive); });
        VarList others;
        {
            VarList stored;
            stored.storing_set(true);
            defaults.serialize(stored);
            size_t index = 0;
            for (auto* bucket = stored.table().first_bucket(); bucket; bucket = bucket->next, ++index) {
                const Var& base = bucket->value;
                Var other;
                if (base.kind() == VAR_BOOL)
                    other = Var(!base.to_bool());
                else if (base.kind() == VAR_STRING)
                    other.set_cstr(ROUND_TRIP_NARROW_TEXTS[(index + 2 * size_t(round)) % 4]);
                else
                    other = Var(int32_t(base.to_int64() + 7 + round));
                others.set(bucket->key, other);
            }
        }
        others.storing_set(false);
        user.serialize(others);
        const auto globals_saved
            = archive_snapshot([&](SettingsArchive& archive) { user.serialize(archive); });
        ASSERT_EQ(globals_saved.size(), defaults_stored.size());
        for (const auto& [key, value] : globals_saved)
            EXPECT_NE(defaults_stored.at(key), value) << key << " kept its default";

        // ---- globals.ini: every key the sources name, through the program's own helpers ----
        const std::filesystem::path root = source_root();
        ASSERT_FALSE(root.empty()) << "the sources are not found from " << __FILE__;
        ASSERT_FALSE(global_ini_path().is_empty());
        std::vector<std::string> unknown;
        const auto global_keys = global_ini_keys_in_sources(root, unknown);
        EXPECT_TRUE(unknown.empty()) << "globals.ini keys that cannot be enumerated: "
                                     << ::testing::PrintToString(unknown);
        std::string global_key_list;
        for (const auto& [name, key] : global_keys)
            global_key_list += "[" + key.section + "] " + key.key + "; ";
        EXPECT_GE(global_keys.size(), 25u) << global_key_list;
        // A text and a path keep one form each: the narrow text of the program's code page, and the
        // narrow path form (which marks a name outside it).
        auto kind_of = [](const GlobalKey& key) {
            const std::set<std::string>& kinds = key.written.empty() ? key.read : key.written;
            return kinds.count("path") || key.read.count("path") ? std::string("path") : *kinds.begin();
        };
        std::map<std::pair<std::string, std::string>, std::string> global_values;
        size_t global_index = 0;
        for (const auto& [name, key] : global_keys) {
            SCOPED_TRACE(key.section + "/" + key.key + " (" + key.where + ")");
            const std::string kind = kind_of(key);
            // What is written is read back by the same kind of helper (texts and paths are both UTF-8 or
            // narrow text of the file; an integer or a flag is read as what it was written as).
            for (const std::string& read_kind : key.read) {
                if (kind == "int" || kind == "bool" || read_kind == "int" || read_kind == "bool") {
                    EXPECT_EQ(read_kind, kind) << "written as " << kind << ", read as " << read_kind;
                }
            }
            const size_t text = (global_index++ + 2 * size_t(round)) % 4;
            bool written = false;
            std::string expected;
            if (kind == "path") {
                String path;
                wide_to_path(W(GLOBAL_TEXTS[text]), path, 0);
                expected.assign(path.data(), size_t(path.length()));
                written = global_ini_write_path(key.section.c_str(), key.key.c_str(), path);
            } else if (kind == "string") {
                expected = GLOBAL_NARROW_TEXTS[text];
                written
                    = global_ini_write_string(key.section.c_str(), key.key.c_str(), String(expected.c_str()));
            } else if (kind == "int") {
                const int32_t value = round == 0 ? 12345 : -77;
                expected = std::to_string(value);
                written = global_ini_write_int(key.section.c_str(), key.key.c_str(), value);
            } else {
                expected = round == 0 ? "1" : "0";
                written = global_ini_write_bool(key.section.c_str(), key.key.c_str(), round == 0);
            }
            EXPECT_TRUE(written);
            global_values[name] = expected;
        }

        // ---- Saved, and a fresh program ----
        const std::string path = home.at("every option " + std::to_string(round) + ".qvp");
        ASSERT_TRUE(project.project_save_to(String(path.c_str()), PROJECT_NO_BACKUP));
        project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app->close(0); // the global data is written as the window goes
        app.reset();
        settings_reset_all();
        INI_File settings_file;
        ASSERT_TRUE(settings_file.load(settings_ini_path(), 0));
        settings_load_all(settings_file, 0);

        app = std::make_unique<MainApp>();
        ASSERT_TRUE(app->main_window_open());
        ASSERT_EQ(app->project.project_open(String(path.c_str()), PROJECT_SILENT | PROJECT_CLOSE_FIRST),
            PROJECT_OPENED);

        const auto options_loaded = archive_snapshot(
            [&](SettingsArchive& archive) { app->project.project_controls_exchange(archive); });
        for (const auto& [key, value] : options_saved) {
            const auto found = options_loaded.find(key);
            ASSERT_NE(found, options_loaded.end()) << key;
            EXPECT_EQ(found->second, value) << key;
        }
        for (const auto& [key, text] : texts)
            EXPECT_EQ(box_text(key.c_str()), text) << key << ": what was typed";
        // A setting reads back as the same kind of value with the same text (and number).
        for (int32_t number = 0; number < settings_count(); ++number) {
            const Corvane_Setting* setting = setting_get(number);
            if (!setting || !setting->key || !*setting->key)
                continue;
            const Var loaded = setting_value_get(number);
            const Var& saved = settings_saved[static_cast<size_t>(number)];
            EXPECT_EQ(loaded.kind(), saved.kind()) << setting->key;
            EXPECT_EQ(std::string(loaded.to_string().data()), std::string(saved.to_string().data()))
                << setting->key;
            EXPECT_EQ(loaded.to_double(), saved.to_double()) << setting->key;
        }
        EXPECT_EQ(archive_snapshot([&](SettingsArchive& archive) { app->project.user.serialize(archive); }),
            globals_saved);
        // globals.ini read back by the program's helpers, each value whole.
        for (const auto& [name, key] : global_keys) {
            SCOPED_TRACE(key.section + "/" + key.key + " (" + key.where + ")");
            const std::string kind = kind_of(key);
            const std::string& expected = global_values[name];
            String text;
            if (kind == "path") {
                EXPECT_TRUE(global_ini_read_path(key.section.c_str(), key.key.c_str(), text));
                EXPECT_EQ(std::string(text.data(), size_t(text.length())), expected);
            } else if (kind == "string") {
                EXPECT_TRUE(global_ini_read_string(key.section.c_str(), key.key.c_str(), text));
                EXPECT_EQ(std::string(text.data(), size_t(text.length())), expected);
            } else if (kind == "int") {
                EXPECT_EQ(
                    std::to_string(global_ini_read_int(key.section.c_str(), key.key.c_str(), 0)), expected);
            } else {
                EXPECT_EQ(
                    global_ini_read_bool(key.section.c_str(), key.key.c_str(), expected != "1") ? "1" : "0",
                    expected);
            }
        }
        // Whatever the program wrote into globals.ini meanwhile is among the keys enumerated.
        for (const auto& written : ini_file_keys(file_text_of(global_ini_path().data())))
            EXPECT_TRUE(global_keys.count(written)) << "globals.ini holds [" << written.first << "] "
                                                    << written.second << ", which the sources do not name";
        EXPECT_FALSE(app->project.auto_open_project);
        EXPECT_TRUE(app->project.auto_save_project);
        EXPECT_FALSE(app->project.auto_backup);
        EXPECT_EQ(app->project.lock_project, round == 0);
        EXPECT_FALSE(app->project.full_path_on_caption);
    }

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
        EXPECT_EQ(o.norepeat, 12);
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

    // The custom count is the number in the box however the box got it: typed, filled by the automatic
    // value, or loaded with the project.
    TEST_F(OptionControlsTest, TheCustomNoRepeatCountIsTheNumberInTheBox)
    {
        set("PreventRepetition", "1");
        set("NorepeatCustom", "1");
        const auto limit = [&] {
            app->options_collect();
            return RepetitionMemory::file_limit_get(app->project.options, 1000);
        };
        app->option_controls.norepeat_automatic_set(570);
        EXPECT_EQ(limit(), 57) << "filled by the automatic value";
        set("Norepeat", "123");
        EXPECT_EQ(limit(), 123) << "typed";
        const std::string path = home.at("norepeat.qvp");
        ASSERT_TRUE(app->project.project_save_to(String(path.c_str()), PROJECT_NO_BACKUP));
        ASSERT_TRUE(app->project.project_new());
        ASSERT_EQ(app->project.project_open(String(path.c_str()), PROJECT_SILENT), PROJECT_OPENED);
        EXPECT_EQ(limit(), 123) << "loaded with the project";
        set("Norepeat", "");
        EXPECT_EQ(limit(), 0) << "a blank box remembers nothing";
    }

    // Every option of the tabs, every setting of settings.ini and every key of the program's global data
    // set to a value that is not its default, saved, and read back by a fresh program. Two rounds: each
    // text box gets an ASCII text in one and a non-ASCII one in the other, of odd and even lengths.
    TEST_F(OptionControlsTest, EveryOptionSettingAndGlobalComesBackInAFreshProgram)
    {
        for (int32_t round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            options_settings_and_globals_round_trip(round);
        }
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
