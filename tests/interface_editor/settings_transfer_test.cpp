// Export and import of framework settings: the export choices, what an export of chosen groups writes
// (and what it never writes: the enciphered mail passwords), and an import that changes only known
// settings to values they can hold, colours only from [Colors] and settings only from [Corvane].

#include "framework/drawing/interface_colors.h"
#include "framework/drawing/surface.h"
#include "framework/interface_editor/settings_transfer.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/ini_profile.h"
#include "framework/persistence/settings_store.h"
#include "framework/skins/skin_colors.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/interface_editor/headless_settings_fixture.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace settings_transfer_test {

namespace {

    Var var_int(int32_t value)
    {
        return Var(value);
    }
    Var var_text(const char* text)
    {
        Var value;
        value.set_cstr(text);
        return value;
    }

    // Numbers of the settings whose keys appear in the test files, such as 31 for
    // "BorderlessCheckboxes". Number and key have to name the same row of the settings table, or a
    // test would write one setting and check another.
    enum : int32_t {
        CONTROL_FONT_FACE = 0,
        CONTROL_FONT_SIZE = 1,
        BORDERLESS_CHECKBOXES = 31,
        SMTP_PASSWORD = 40,
        NO_BUTTON_ICONS = 86,
        TOOLBAR_HEIGHT = 52
    };
    // An index into the colour surfaces and not a setting number, although CONTROL_FONT_FACE is 0
    // as well. Its key in [Colors] is "WindowBackground".
    constexpr int32_t WINDOW_BACKGROUND = 0;

    class SettingsTransfer : public HeadlessSettingsTest {
    protected:
        std::string file_path(const char* name) const { return home.at(name); }
        // Reads the raw bytes, so a search covers the whole file and not just what the INI reader
        // would recognise. A file that cannot be opened gives an empty text.
        static std::string read_all(const std::string& path)
        {
            std::ifstream in(path, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        static void write_all(const std::string& path, const std::string& text)
        {
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before the next line reads it. Earlier contents of the same path are replaced, which
            // lets a loop reuse one file name.
            std::ofstream(path, std::ios::binary) << text;
        }
        static std::string text_of(const String& s) { return std::string(s.data(), size_t(s.length())); }
        // Gives a colour in the text form used in [Colors], so it can be compared with a value in
        // a file or kept to see whether the colour changed.
        static std::string colour_text(int32_t index)
        {
            return text_of(surface_text(*colour_surface_get(index)));
        }
    };

    TEST_F(SettingsTransfer, ChoicesAreSkinAndTheGroupPathsSortedAndShownWithBlanks)
    {
        const std::vector<String> choices = settings_export_choices();
        ASSERT_GT(choices.size(), 5u);
        bool skin = false, buttons = false;
        for (size_t i = 0; i < choices.size(); ++i) {
            if (i > 0) {
                // Strictly less proves both points at once: neighbours in the wrong order compare
                // above 0, and a doubled entry compares equal to 0.
                EXPECT_LT(strcmp(choices[i - 1].data(), choices[i].data()), 0) << "sorted, each once";
            }
            skin |= text_of(choices[i]) == "Skin";
            buttons |= text_of(choices[i]) == "Controls\\Buttons";
        }
        EXPECT_TRUE(skin);
        EXPECT_TRUE(buttons);
        // Only the text for display has the blank. An export is asked for with the path and its
        // backslash, as the next test does.
        EXPECT_EQ(text_of(settings_export_choice_display(String("Controls\\Buttons"))), "Controls Buttons");
    }

    TEST_F(SettingsTransfer, ExportOfOneGroupWritesOnlyItsSettingsAndNoColours)
    {
        // Puts a known value in force, so the "1" looked for in the file does not depend on the
        // default.
        setting_write(BORDERLESS_CHECKBOXES, var_int(1), 0);
        const std::string path = file_path("buttons.cvx");
        const SettingsExportResult result
            = settings_export_write(String(path.c_str()), { String("Controls\\Buttons") }, true);
        EXPECT_FALSE(result.colours_written);
        EXPECT_TRUE(result.left_out.empty());

        INI_File written;
        ASSERT_TRUE(written.load(String(path.c_str()), 0));
        // The group was asked for without "Skin", so even the section heading must be absent.
        EXPECT_EQ(written.section_find(String("Colors")), nullptr) << "no [Colors]";
        String value;
        ASSERT_TRUE(written.value_get(String("Corvane"), String("BorderlessCheckboxes"), value));
        EXPECT_EQ(text_of(value), "1");
        // This test never changes these two, yet they must be in the file: an export writes the
        // settings of the group and not only the changed ones.
        EXPECT_TRUE(written.value_get(String("Corvane"), String("BorderlessRadios"), value));
        EXPECT_TRUE(written.value_get(String("Corvane"), String("NoButtonIcons"), value));
        EXPECT_FALSE(written.value_get(String("Corvane"), String("ControlFontFace"), value))
            << "another group";
        // The reported number must equal the keys in the section, so a key written without being
        // counted fails here.
        EXPECT_EQ(result.settings_written, int32_t(written.section_find(String("Corvane"))->count()));
    }

    TEST_F(SettingsTransfer, ExportWithoutOverwriteKeepsTheFilesOtherKeys)
    {
        const std::string path = file_path("keep.cvx");
        // The file starts with a foreign key, an old value of an exported key and a foreign
        // section. After the export without overwrite only the middle one may differ: 0 becomes 2.
        write_all(path, "[Corvane]\nSomeOtherKey=7\nBorderlessCheckboxes=0\n[Mine]\nNote=kept\n");
        setting_write(BORDERLESS_CHECKBOXES, var_int(2), 0);
        (void)settings_export_write(String(path.c_str()), { String("Controls\\Buttons") }, false);
        EXPECT_EQ(text_of(ini_read_string("Corvane", "SomeOtherKey", "", String(path.c_str()))), "7");
        EXPECT_EQ(text_of(ini_read_string("Mine", "Note", "", String(path.c_str()))), "kept");
        EXPECT_EQ(text_of(ini_read_string("Corvane", "BorderlessCheckboxes", "", String(path.c_str()))), "2");

        (void)settings_export_write(String(path.c_str()), { String("Controls\\Buttons") }, true);
        // The same path is exported again, this time with overwrite, and the foreign key from the
        // start of the test must be gone.
        EXPECT_EQ(read_all(path).find("SomeOtherKey"), std::string::npos) << "overwrite starts a new file";
    }

    TEST_F(SettingsTransfer, ExportLeavesOutTheMailPasswordAndSaysSo)
    {
        // A distinctive text that occurs nowhere else in the file, so finding it would mean that
        // the password was written.
        setting_write(SMTP_PASSWORD, var_text("hunter2-secret"), 0);
        const std::string path = file_path("mail.cvx");
        const SettingsExportResult result
            = settings_export_write(String(path.c_str()), { String("Networking\\SMTP") }, true);
        EXPECT_GT(result.settings_written, 0) << "the group's other settings are written";
        // The result lists a setting that was held back by its key, which the note for the user
        // then repeats.
        ASSERT_EQ(result.left_out.size(), 1u);
        EXPECT_EQ(text_of(result.left_out[0]), "SMTP_Password");
        const std::string written = read_all(path);
        // Searched in the raw text, so the password would be found in any section or under any
        // key.
        EXPECT_EQ(written.find("hunter2-secret"), std::string::npos);
        EXPECT_EQ(written.find("SMTP_Password"), std::string::npos) << "not even enciphered";
        const std::string note = text_of(settings_export_left_out_text(result));
        EXPECT_NE(note.find("SMTP_Password"), std::string::npos);
        EXPECT_NE(note.find("not exported"), std::string::npos);
        // A result with nothing left out gives an empty note, so there is nothing to tell the user
        // after an ordinary export.
        EXPECT_TRUE(settings_export_left_out_text(SettingsExportResult {}).is_empty());
    }

    TEST_F(SettingsTransfer, SkinChoiceWritesTheColours)
    {
        const std::string path = file_path("skin.cvx");
        // "Skin" stands for the colours and not for a group of settings, hence the count of 0
        // below.
        const SettingsExportResult result
            = settings_export_write(String(path.c_str()), { String("Skin") }, true);
        EXPECT_TRUE(result.colours_written);
        EXPECT_EQ(result.settings_written, 0);
        // The expected text is taken from the surface in force and not written out here, so the
        // test does not depend on the colours of a particular skin.
        EXPECT_EQ(text_of(ini_read_string("Colors", "WindowBackground", "", String(path.c_str()))),
            colour_text(WINDOW_BACKGROUND));
    }

    TEST_F(SettingsTransfer, ColoursOnlyImportChangesNoSetting)
    {
        // Both texts are kept from before the import, since the test makes no assumption about
        // their defaults.
        const std::string before_size = text_of(setting_text_get(CONTROL_FONT_SIZE));
        const std::string before_boxes = text_of(setting_text_get(BORDERLESS_CHECKBOXES));
        const std::string path = file_path("colours.cvx");
        write_all(path, "[Colors]\nWindowBackground=12,34,56\n");
        const SettingsImportResult result = settings_import_file(String(path.c_str()));
        EXPECT_TRUE(result.loaded);
        EXPECT_EQ(result.settings_taken, 0);
        EXPECT_EQ(text_of(setting_text_get(CONTROL_FONT_SIZE)), before_size);
        EXPECT_EQ(text_of(setting_text_get(BORDERLESS_CHECKBOXES)), before_boxes);
        // The three decimal numbers are red, green and blue, and the surface becomes a solid
        // colour of exactly these values.
        EXPECT_TRUE(colour_surface_get(WINDOW_BACKGROUND)->is_solid(Color(12, 34, 56)));
    }

    TEST_F(SettingsTransfer, SettingsOnlyImportChangesNoColour)
    {
        const std::string before = colour_text(WINDOW_BACKGROUND);
        const std::string path = file_path("settings.cvx");
        write_all(path, "[Corvane]\nBorderlessCheckboxes=0\nNoButtonIcons=1\n");
        const SettingsImportResult result = settings_import_file(String(path.c_str()));
        // Both keys are known and hold allowed values, so both count as taken.
        EXPECT_EQ(result.settings_taken, 2);
        EXPECT_EQ(setting_get_int(BORDERLESS_CHECKBOXES), 0);
        EXPECT_TRUE(setting_get_bool(NO_BUTTON_ICONS));
        EXPECT_EQ(colour_text(WINDOW_BACKGROUND), before);
        // An import must also save what it takes: the value is read back from the settings INI
        // file and not from memory.
        EXPECT_EQ(text_of(ini_read_string("Corvane", "NoButtonIcons", "", settings_ini_path())), "1")
            << "stored";
    }

    TEST_F(SettingsTransfer, ImportTakesOnlyKnownSettingsWithinTheirRanges)
    {
        // One line of an import file and whether the import may accept it.
        struct Row {
            const char* key;
            const char* value;
            bool taken;
        };
        // The rows run in order against the same settings, so the refused ones test two things:
        // that they are counted as refused, and that they leave the value taken before them alone.
        // For the font size 12 is taken, 900 is too large, 1 too small and "big" no number.
        const Row rows[] = {
            { "ControlFontSize", "12", true },
            { "ControlFontSize", "900", false },
            { "ControlFontSize", "1", false },
            { "ControlFontSize", "big", false },
            { "ToolbarHeight", "0.5", true },
            { "ToolbarHeight", "7", false },
            { "ToolbarHeight", "-1", false },
            { "BorderlessCheckboxes", "1", true },
            { "NoButtonIcons", "x", false },
            { "ControlFontFace", "DejaVu Sans", true },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.key) + "=" + row.value);
            const std::string path = file_path("range.cvx");
            // The file also holds an unknown key in every round. It counts neither as taken nor as
            // refused, so the two counts below always add up to 1.
            write_all(path, std::string("[Corvane]\nNoSuchSetting=1\n") + row.key + "=" + row.value + "\n");
            const SettingsImportResult result = settings_import_file(String(path.c_str()));
            EXPECT_EQ(result.settings_taken, row.taken ? 1 : 0);
            EXPECT_EQ(result.settings_refused, row.taken ? 0 : 1);
        }
        // After 0.5 the import refused 7 and -1. A refusal must not put back the default or move
        // the value to the nearest limit.
        EXPECT_DOUBLE_EQ(setting_get_double(TOOLBAR_HEIGHT), 0.5) << "the last value taken stays";
        EXPECT_DOUBLE_EQ(setting_get_double(CONTROL_FONT_SIZE), 12.0);
    }

    TEST_F(SettingsTransfer, AFullSkinFileAppliesColoursAndSettings)
    {
        const std::string path = file_path("full.skin");
        // The file has a section of its own for the version, which must not disturb the other two.
        // Colours and settings are both applied in one import.
        write_all(
            path, "[Meta]\nVersion=3\n[Colors]\nWindowBackground=1,2,3\n[Corvane]\nBorderlessRadios=1\n");
        EXPECT_TRUE(settings_import_file(String(path.c_str())).loaded);
        EXPECT_TRUE(colour_surface_get(WINDOW_BACKGROUND)->is_solid(Color(1, 2, 3)));
        // 32 is the number of "BorderlessRadios", the row after BORDERLESS_CHECKBOXES.
        EXPECT_EQ(setting_get_int(32), 1);
    }

    TEST_F(SettingsTransfer, BlanksAfterTheEqualSignAreDroppedAsTheIniReaderDrops)
    {
        const std::string path = file_path("blanks.cvx");
        // Covers a blank before the equal sign, and a blank, a tab and a double blank after it.
        // The blank inside "DejaVu Sans" belongs to the value and has to stay.
        write_all(path,
            "[Colors]\nWindowBackground = 7,8,9\n[Corvane]\nControlFontFace = \tDejaVu Sans\n"
            "ControlFontSize =  12\n");
        const SettingsImportResult result = settings_import_file(String(path.c_str()));
        // Three entries are applied but only two are settings; the colour is not part of this
        // count.
        EXPECT_EQ(result.settings_taken, 2);
        EXPECT_EQ(text_of(setting_text_get(CONTROL_FONT_FACE)), "DejaVu Sans");
        EXPECT_EQ(
            text_of(ini_read_string("Corvane", "ControlFontFace", "", settings_ini_path())), "DejaVu Sans")
            << "stored as the INI reader reads it back";
        // Dropping the blanks has to come before the number is read: "  12" is taken as 12 and not
        // refused.
        EXPECT_DOUBLE_EQ(setting_get_double(CONTROL_FONT_SIZE), 12.0);
        EXPECT_TRUE(colour_surface_get(WINDOW_BACKGROUND)->is_solid(Color(7, 8, 9)));
    }

    TEST_F(SettingsTransfer, AMissingFileIsNotLoaded)
    {
        // No test file of this name is written, so the result must report the failure through its
        // flag.
        EXPECT_FALSE(settings_import_file(String(file_path("absent.cvx").c_str())).loaded);
    }

} // namespace

} // namespace settings_transfer_test
