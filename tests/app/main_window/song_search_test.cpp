// The Song Table's search-and-replace engine without a window: a search stops at the first visible match
// after the current row, wrapping; a replacement changes every occurrence of each row and, with
// Auto-rename, moves the files; a file that cannot be moved keeps its row's old text and its playlist
// lines, and is listed; without "Replace all" the run stops after one row; the prompt's answers steer it.

#include "app/library/song_files.h"
#include "app/main_window/song_search.h"
#include "framework/dialogs/text/search_spec.h"
#include "framework/platform/last_error.h"
#include "tests/app/app_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace song_search_test {

namespace fs = std::filesystem;

namespace {

    // A table of File texts in display order, with the hooks the engine writes through.
    struct Rows {
        std::vector<std::u16string> texts;
        std::vector<bool> hidden;
        std::vector<std::pair<std::u16string, std::u16string>> followed; // playlist lines rewritten
        SongSearchRows view()
        {
            SongSearchRows rows;
            rows.count = int32_t(texts.size());
            rows.text = [this](int32_t at) { return W(texts[size_t(at)]); };
            rows.hidden = [this](int32_t at) { return !hidden.empty() && hidden[size_t(at)]; };
            return rows;
        }
        SongReplaceHooks hooks()
        {
            SongReplaceHooks hooks;
            hooks.text_set = [this](int32_t at, const String& text) { texts[size_t(at)] = U(text); };
            hooks.file_move = [](const String& from, const String& to, String& error) {
                if (song_file_move_wide(from, to, SONG_MOVE_CREATE_FOLDERS))
                    return true;
                error = last_error_text_get_wide();
                return false;
            };
            hooks.playlists_follow
                = [this](const String& from, const String& to) { followed.emplace_back(U(from), U(to)); };
            return hooks;
        }
    };

    void request_set(SearchSpec& spec, const char16_t* find, const char16_t* replacement, bool replace_all)
    {
        spec.wide = true;
        spec.search_text_set_wide(W(find));
        spec.replacement_set_wide(W(replacement ? replacement : u""));
        spec.replace = replacement != nullptr;
        spec.replace_all = replace_all;
        spec.prompt_on_replace = false;
    }

    class SongSearchTest : public AppTest {
    protected:
        std::u16string song(const std::string& name)
        {
            fs::create_directories(home.at("Old"));
            std::ofstream(home.at("Old/" + name)) << name;
            return U(wide_from_utf8(home.at("Old/" + name)));
        }
        std::u16string at(const std::string& name) { return U(wide_from_utf8(home.at(name))); }
    };

    TEST_F(SongSearchTest, ASearchStopsAtTheFirstVisibleMatchAfterTheCurrentRowAndWraps)
    {
        Rows rows;
        rows.texts = { u"/m/Rock/a.mp3", u"/m/Jazz/b.mp3", u"/m/rock/c.mp3", u"/m/Pop/d.mp3" };
        rows.hidden = { false, false, true, false };
        SearchSpec spec;
        request_set(spec, u"rock", nullptr, false);
        const struct {
            int32_t from, step, found;
        } cases[] = { { -1, 1, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 3, -1, 0 }, { 0, -1, 0 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "from " << c.from << " step " << c.step);
            int32_t current = c.from;
            const SongReplaceOutcome outcome
                = song_search_replace_run(spec, rows.view(), current, c.step, false, rows.hooks());
            EXPECT_EQ(outcome.count, 1);
            EXPECT_EQ(outcome.last_row, c.found) << "the hidden row 2 is passed over";
            EXPECT_EQ(current, c.found);
        }
        request_set(spec, u"Blues", nullptr, false);
        int32_t current = 1;
        EXPECT_EQ(song_search_replace_run(spec, rows.view(), current, 1, false, rows.hooks()).count, 0);
    }

    TEST_F(SongSearchTest, ReplaceAllMovesTheFilesAndAFailedMoveKeepsTheOldText)
    {
        Rows rows;
        rows.texts = { song("a.mp3"), song("b.mp3"), song("c.mp3") };
        // b's new name is taken by a file of the user's, which a move never replaces.
        fs::create_directories(home.at("New"));
        std::ofstream(home.at("New/b.mp3")) << "the user's own";
        SearchSpec spec;
        request_set(spec, u"/Old/", u"/New/", true);
        int32_t current = -1;
        const SongReplaceOutcome outcome
            = song_search_replace_run(spec, rows.view(), current, 1, true, rows.hooks());
        EXPECT_EQ(outcome.count, 3);
        EXPECT_EQ(
            rows.texts, (std::vector<std::u16string> { at("New/a.mp3"), at("Old/b.mp3"), at("New/c.mp3") }));
        EXPECT_TRUE(fs::exists(home.at("New/a.mp3")) && fs::exists(home.at("New/c.mp3")));
        EXPECT_TRUE(fs::exists(home.at("Old/b.mp3")));
        std::ifstream kept(home.at("New/b.mp3"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own");
        EXPECT_EQ(outcome.failures.find(
                      u"Failed to change \"" + at("Old/b.mp3") + u"\" to \"" + at("New/b.mp3") + u"\": "),
            0u)
            << utf8_from_wide(W(outcome.failures));
        EXPECT_EQ(outcome.failures.find(u"\r\n"), outcome.failures.size() - 2) << "one line";
        // A replace-all run leaves the playlists to its end, where the whole text is replaced at once.
        EXPECT_TRUE(rows.followed.empty());
    }

    TEST_F(SongSearchTest, WithoutReplaceAllTheRunStopsAfterOneRowAndItsPlaylistLinesFollow)
    {
        Rows rows;
        rows.texts = { song("a.mp3"), u"/elsewhere/x.mp3", song("b.mp3") };
        SearchSpec spec;
        request_set(spec, u".mp3", u".MP3", false);
        int32_t current = 0;
        const SongReplaceOutcome outcome
            = song_search_replace_run(spec, rows.view(), current, 1, false, rows.hooks());
        EXPECT_EQ(outcome.count, 1);
        EXPECT_EQ(outcome.last_row, 1);
        EXPECT_EQ(rows.texts[1], u"/elsewhere/x.MP3");
        EXPECT_EQ(rows.texts[2], at("Old/b.mp3"));
        ASSERT_EQ(rows.followed.size(), 1u);
        EXPECT_EQ(rows.followed[0],
            std::make_pair(std::u16string(u"/elsewhere/x.mp3"), std::u16string(u"/elsewhere/x.MP3")));
    }

    TEST_F(SongSearchTest, ThePromptsAnswersDecideEachRow)
    {
        Rows rows;
        rows.texts = { song("a.mp3"), song("b.mp3"), song("c.mp3"), song("d.mp3") };
        SearchSpec spec;
        request_set(spec, u"/Old/", u"/New/", true);
        spec.prompt_on_replace = true;
        SongReplaceHooks hooks = rows.hooks();
        // Skip a, change b (whose move fails: the folder "New" is a file), count c as declined, then stop.
        std::ofstream(home.at("New")) << "not a folder";
        const std::vector<int32_t> answers { SEARCH_NOT_FOUND, SEARCH_FOUND, SEARCH_ALL_DECLINED,
            SEARCH_STOPPED_AFTER_REPLACING };
        size_t asked = 0;
        hooks.prompt = [&](int32_t, String& text) {
            std::u16string changed = U(text);
            changed.replace(changed.find(u"/Old/"), 5, u"/New/");
            text = W(changed);
            return answers[asked++];
        };
        std::vector<std::u16string> shown;
        hooks.failure_show = [&](const String& message, bool replace_all) {
            EXPECT_TRUE(replace_all);
            shown.push_back(U(message));
            return false; // go on with the run
        };
        int32_t current = -1;
        const SongReplaceOutcome outcome
            = song_search_replace_run(spec, rows.view(), current, 1, true, hooks);
        EXPECT_EQ(asked, 4u);
        EXPECT_EQ(outcome.count, 2);
        EXPECT_EQ(rows.texts,
            (std::vector<std::u16string> {
                at("Old/a.mp3"), at("Old/b.mp3"), at("Old/c.mp3"), at("Old/d.mp3") }));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].find(u"Failed to change \"" + at("Old/b.mp3") + u"\""), 0u);
        EXPECT_TRUE(outcome.failures.empty()) << "a prompted failure is shown at once";
        EXPECT_TRUE(rows.followed.empty());
    }

} // namespace

} // namespace song_search_test
