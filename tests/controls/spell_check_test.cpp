// The editbox's spell check over our spelling module and a tiny dictionary of our own: the walk from the
// caret with wrap-around, each answer of the spell check window, the closing report and the personal
// word list.
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/spell_check_window.h"
#include "framework/controls/vorlex_library.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_profile.h"
#include "framework/platform/folders.h"
#include "framework/platform/product_identity.h"
#include "tests/controls/editbox_fixture.h"
#include "tests/controls/home_folder.h"

#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace spell_check_test {

namespace {

    struct Answer {
        int32_t command;
        const char* field; // null: the word as offered
    };

    // An editbox whose spell check window answers from a script and whose messages are written down.
    class ScriptedEditbox : public EditboxControl {
    public:
        // Takes the place of the modal window. It records the offered word and its suggestions,
        // joined by commas, then hands out the next scripted answer. An empty script answers Stop,
        // so a check that offers more words than the test foresaw ends there and does not wait for
        // a user.
        int32_t spell_check_window_run(
            const String& word, const std::vector<String>& suggestions, String& field) override
        {
            offered.emplace_back(word.data());
            std::string list;
            for (const String& s : suggestions)
                list += std::string(list.empty() ? "" : ",") + s.data();
            suggested.push_back(list);
            if (answers.empty())
                return COMMAND_SPELL_STOP;
            const Answer answer = answers.front();
            answers.pop_front();
            field = answer.field ? String(answer.field) : word;
            return answer.command;
        }
        void tool_message_show(const String& caption, const String& text) override
        {
            // Caption and text go into one string, "caption: text", so that a single comparison
            // covers both.
            messages.push_back(std::string(caption.data()) + ": " + text.data());
        }

        // Answers are taken from the front, one for each offered word. The three lists below only
        // grow from one check to the next, so a test that runs several checks clears the ones it
        // compares again.
        std::deque<Answer> answers;
        std::vector<std::string> offered;
        std::vector<std::string> suggested;
        std::vector<std::string> messages;
    };

    class SpellCheckTest : public EditboxFixture {
    protected:
        void SetUp() override
        {
            EditboxFixture::SetUp();
            home = std::make_unique<HomeFolder>();
            vorlex_library_folder_set(String(VORLEX_MODULE_FOLDER));
            vorlex_folder_set(String(home->path().c_str()));
            const std::string fixture = std::string(SPELLING_FIXTURE_FOLDER);
            // A language entry reads "name:affix file;dictionary file". Language0 has no colon,
            // and the error test relies on that to get -4.
            const std::string line = "Tiny:" + fixture + "/tiny.aff;" + fixture + "/tiny.dic";
            // Asked for after vorlex_folder_set has pointed the engine at the temporary home, so
            // the entries written below belong to this test alone.
            const String ini = vorlex_ini_path_get();
            // The language setting's default is the second entry.
            ini_write_int("Languages", "NumLanguages", 2, ini);
            ini_write_string("Languages", "Language0", "Broken", ini);
            ini_write_string("Languages", "Language1", line.c_str(), ini);
            // product_identity() gives out shared state that outlives the test, so the old page is
            // kept here and put back in TearDown.
            saved_page = product_identity().spell_checker_page;
            product_identity().spell_checker_page = "https://ostrevane.invalid/spelling";
            edit = std::make_unique<ScriptedEditbox>();
            attach(*edit);
        }
        // Undoes SetUp from the inside out: the editbox goes before the module it checks with, and
        // the home folder goes only after the module is unloaded and the folders no longer point
        // into it.
        void TearDown() override
        {
            edit.reset();
            vorlex_library().unload();
            vorlex_library_folder_set(String());
            vorlex_folder_set(String());
            product_identity().spell_checker_page = saved_page;
            home.reset();
            EditboxFixture::TearDown();
        }
        std::string edit_text()
        {
            String out;
            edit->text_narrow_get(out);
            // An empty String may give a null pointer, and a std::string must not be built from
            // one.
            return out.data() ? out.data() : "";
        }

        std::unique_ptr<HomeFolder> home;
        std::unique_ptr<ScriptedEditbox> edit;
        const char* saved_page = nullptr;
    };

    TEST_F(SpellCheckTest, WrapsAroundFromTheCaretAndStopsWhereItBegan)
    {
        edit->text_set("the cat sot on the mqt");
        edit->caret_move(16, true); // inside "the" before "mqt": the check starts at the word's start
        // The walk from "the" at 15 meets "mqt" at 19 first, which is ignored, then wraps to the
        // front and meets "sot" at 8, which becomes "sat". It ends on reaching 15 again, so "mqt"
        // is not offered twice.
        edit->answers = { { COMMAND_SPELL_IGNORE, nullptr }, { COMMAND_SPELL_CHANGE, "sat" } };
        EXPECT_EQ(edit->spell_check(0), 12916);
        EXPECT_EQ(edit->offered, (std::vector<std::string> { "mqt", "sot" }));
        // Looks for one expected suggestion only, so the order and number of the others may change
        // with the engine.
        EXPECT_NE(edit->suggested[0].find("mat"), std::string::npos);
        EXPECT_EQ(edit_text(), "the cat sat on the mqt");
        ASSERT_EQ(edit->messages.size(), 1u);
        // Six words are counted although the walk began in the middle, so none is counted twice.
        // Only the changed word counts as fixed; the ignored "mqt" does not.
        EXPECT_EQ(edit->messages[0],
            "Spell Check: Spell check completed on 6 words.\r\n1 misspelled words were fixed.");
        EXPECT_TRUE(edit->undo_available());

        // Without wrap-around the check ends at the end of the text.
        edit->offered.clear();
        // Position 12 is the start of "on", so "on", "the" and "mqt" lie ahead of the caret.
        edit->caret_move(12, true);
        edit->answers = { { COMMAND_SPELL_IGNORE, nullptr } };
        // 0x4 turns the wrap-around off. 0x2 leaves out the closing report, as the personal list
        // test shows: its only message there is the refusal.
        EXPECT_EQ(edit->spell_check(0x4 | 0x2), 12916);
        EXPECT_EQ(edit->offered, (std::vector<std::string> { "mqt" }));
    }

    TEST_F(SpellCheckTest, AnswersIgnoreAllStopAndClean)
    {
        edit->text_set("sot a sot");
        // One answer serves two occurrences. Were the second "sot" offered too, the empty script
        // would answer Stop, and both the result and the list of offered words would differ.
        edit->answers = { { COMMAND_SPELL_IGNORE_ALL, nullptr } };
        EXPECT_EQ(edit->spell_check(0), 12916);
        EXPECT_EQ(edit->offered, (std::vector<std::string> { "sot" })); // the second is ignored too

        edit->text_set("zeb cat zeb");
        edit->offered.clear();
        edit->caret_move(0, true);
        edit->answers = { { COMMAND_SPELL_STOP, nullptr } };
        // Stop gives a result of its own, 12914 where a finished check gives 12916, and the second
        // "zeb" is never reached.
        EXPECT_EQ(edit->spell_check(0), 12914);
        EXPECT_EQ(edit->offered.size(), 1u);

        edit->text_set("the cat");
        edit->messages.clear();
        edit->caret_move(0, true);
        // The script is empty by now, so a word wrongly offered would stop the check and change
        // the result. With nothing misspelled the report's second line has another wording.
        EXPECT_EQ(edit->spell_check(0), 12916);
        EXPECT_EQ(edit->messages,
            (std::vector<std::string> {
                "Spell Check: Spell check completed on 2 words.\r\nNo misspelled words found." }));
    }

    TEST_F(SpellCheckTest, AddKeepsTheWordInThePersonalList)
    {
        edit->text_set("zorp");
        // Adding a known word is refused and the same word offered again.
        edit->answers = { { COMMAND_SPELL_ADD, "cat" }, { COMMAND_SPELL_ADD, nullptr } };
        EXPECT_EQ(edit->spell_check(0x2), 12916);
        EXPECT_EQ(edit->offered, (std::vector<std::string> { "zorp", "zorp" }));
        EXPECT_EQ(edit->messages,
            (std::vector<std::string> { "Error: The word \"cat\" is already in the dictionary." }));

        // The file is read directly, past the module, to see what reached the disk: one word on a
        // line, without the refused "cat". A missing file would give an empty text and fail the
        // comparison.
        std::ifstream list(std::string(user_data_directory_get().data()) + "/vorlex-personal-1.dic");
        std::stringstream words;
        words << list.rdbuf();
        EXPECT_EQ(words.str(), "zorp\n");

        // Loaded afresh, the module still knows the word.
        vorlex_library().unload();
        edit->offered.clear();
        edit->caret_move(0, true);
        EXPECT_EQ(edit->spell_check(0x2), 12916);
        EXPECT_TRUE(edit->offered.empty());
        EXPECT_FALSE(vorlex_library().is_misspelled(String("zorp")));
    }

    TEST_F(SpellCheckTest, UnavailableEngineAndLanguageErrors)
    {
        edit->text_set("sot");
        // No module in the library folder: nothing is checked.
        vorlex_library_folder_set(String(home->path().c_str()));
        product_identity().spell_checker_page = "";
        EXPECT_EQ(edit->spell_check(0), 12915);
        EXPECT_TRUE(edit->offered.empty());
        product_identity().spell_checker_page = "https://ostrevane.invalid/spelling";
        edit->edit_flags |= editbox_flags::READ_ONLY;
        EXPECT_EQ(edit->spell_check_command(), 12915);

        vorlex_library_folder_set(String(VORLEX_MODULE_FOLDER));
        VorlexLibrary& library = vorlex_library();
        // The calls below go to the module directly, so the test cannot go on unless it is loaded.
        ASSERT_TRUE(library.load());
        // Two entries were written, so 0 and 1 are the valid indexes. Entry 0 is there but has no
        // colon and gives -4; index 2 lies past the end and gives -2.
        EXPECT_EQ(library.language_load(0), -4);
        EXPECT_EQ(library.language_load(2), -2);
        EXPECT_STREQ(vorlex_error_text(-4).data(), "The language configuration string must contain a colon.");
        // A code without a text of its own gets the general one.
        EXPECT_STREQ(vorlex_error_text(-9).data(), "Unknown Error!");
        EXPECT_STREQ(library.version_get().data(), "4.0");
        std::vector<String> languages;
        vorlex_languages_get(languages);
        // Two entries are configured but one is listed: "Broken" is left out because it cannot be
        // split at a colon.
        ASSERT_EQ(languages.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the entry begins with "Tiny:" without depending on the paths behind it.
        EXPECT_EQ(std::string(languages[0].data()).rfind("Tiny:", 0), 0u);
        // A word outside the code page is never added.
        ASSERT_EQ(library.language_load(1), 0);
        String wide;
        wide.assign_wide(u"z\u4e00", 2);
        library.word_add_wide(wide);
        // Adding gives no result that is looked at here, so the refusal shows in the word still
        // being misspelled.
        EXPECT_TRUE(library.is_misspelled_wide(wide));
    }

    TEST_F(SpellCheckTest, WideTextThroughTheWideEntryPoint)
    {
        edit->wide_storage_set();
        edit->text_set_wide(u"the \u4e00 cot");
        edit->answers = { { COMMAND_SPELL_CHANGE, "cat" } };
        EXPECT_EQ(edit->spell_check(0x2), 12916);
        // The character beyond the code page is passed over and not offered as a misspelled word.
        EXPECT_EQ(edit->offered, (std::vector<std::string> { "cot" }));
        String wide;
        edit->text_wide_get(wide);
        // Replacing "cot" by the narrow answer must leave the wide character before it as it was.
        EXPECT_EQ(std::u16string(wide.data_wide(), size_t(wide.length_wide())), u"the \u4e00 cat");
    }

} // namespace

} // namespace spell_check_test
