// The help viewer without a display: opening documents, showing topics, following links of every kind,
// the history of visited places across documents, search messages and external addresses, search marks,
// the font-size steps, the text read aloud and the documents' side files.

#include "framework/help/yrf_viewer.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"
#include "tests/help/yrf_test_support.h"
#include "tests/window/window_fixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace yrf_viewer_test {

namespace {

    // Four topics after the prologue; the fourth has no Table Of Contents entry.
    const char* const SOURCE
        = "\\topic\"\"\n\\toc\"First\"\\index\"alpha\"\nThe first topic. \\link\"toc:Second\" "
          "to the second\\link  and \\link\"I:alpha\" bad\\link .\n"
          "\\topic\"\"\n\\toc\"Second\"\\index\"beta\"\nThe second topic mentions walrus.\n"
          "\\topic\"\"\n\\toc\"Third\"\\index\"gamma\"\nThe third topic mentions walrus too.\n"
          "\\topic\"\"\nA topic without an entry mentions walrus.\n";

    // The viewer hands out paths as UTF-16 strings, while std::filesystem is given narrow ones
    // here; this converts between them.
    String narrow_path(const String& wide)
    {
        String out;
        wide_to_path(wide, out, PATH_CODE_PAGE_MARKED);
        return out;
    }

    // The command lines passed to recording_runner, one vector of arguments per start. It outlives
    // a single test, so a test that reads it clears it first.
    std::vector<std::vector<std::string>> g_started;
    // Stands in for the real runner while installed with shell_runner_set: it notes the arguments,
    // starts nothing and reports success, so the caller goes on as if the program had run.
    bool recording_runner(const std::vector<std::string>& arguments, const std::string&)
    {
        g_started.push_back(arguments);
        return true;
    }

    // Gives each test a viewer that needs no display: text is measured on a fake canvas, error
    // messages and external addresses are collected in vectors instead of being shown or opened,
    // and documents go into a temporary folder that is removed afterwards.
    class ViewerTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            // The canvas and the view size are set before a test loads a document, because line
            // breaks and topic heights follow from both.
            viewer.measuring_canvas_set(&canvas, 15.0);
            viewer.view_size_set(600, 400);
            // Message and caption are joined into one string so that a test can compare both at
            // once: "Text" with the caption "Error" becomes "Text [Error]". A null caption adds
            // nothing, which is how messages without one are told apart.
            viewer.on_error = [this](const String& message, const char* caption) {
                errors.push_back(
                    std_string(message) + (caption ? std::string(" [") + caption + "]" : std::string()));
            };
            // The returned true counts as a successful opening, and link_follow passes that
            // success on to the test.
            viewer.on_address_open = [this](const String& address) {
                addresses.push_back(std_string(address));
                return true;
            };
            char pattern[] = "/tmp/yrf-viewer-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            folder = pattern;
        }
        void TearDown() override
        {
            // The folder goes first and the base class is torn down last, the reverse of the order
            // in SetUp.
            std::filesystem::remove_all(folder);
            FrameworkTest::TearDown();
        }
        // A compiled document of the source written into the test's folder; its UTF-16 path.
        String compiled_write(const char* name, const char* source)
        {
            // Compiling measures on a canvas of its own, so the viewer's canvas plays no part in
            // making the file.
            FakeCanvas measuring;
            MemoryStream stream;
            stream.buffer().assign_bytes(source, int32_t(std::strlen(source)));
            YRFDocument document;
            document.set_canvas(&measuring);
            document.set_source(&stream);
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
            // be used in a function that returns a String.
            EXPECT_TRUE(document.compile());
            MemoryStream output;
            EXPECT_TRUE(document.compiled_write(output));
            const std::string path = folder + "/" + name;
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before a viewer can open it. Binary mode and the explicit length keep
            // zero bytes in the compiled data.
            std::ofstream(path, std::ios::binary).write(output.buffer().data(), output.buffer().length());
            String wide;
            wide.assign_widened(path.data(), int32_t(path.size()));
            return wide;
        }

        // Declared before the viewer, which is given its address: members are destroyed in reverse
        // order, so the canvas outlives the viewer.
        FakeCanvas canvas;
        YRFViewer viewer;
        std::vector<std::string> errors;
        std::vector<std::string> addresses;
        std::string folder;
    };

    // Checks the link prefixes one by one: "toc:" finds an entry by title, "i:" a keyword,
    // "topic:" a topic by its number counted from 1, and "s:" a section. The ones that fail must
    // report their own message and leave the topic as it was.
    TEST_F(ViewerTest, ASourceShowsItsFirstTopicAndLinksLeadByTheirPrefix)
    {
        ASSERT_TRUE(viewer.source_set(String(SOURCE)));
        EXPECT_EQ(viewer.topic_current(), 1);
        EXPECT_STREQ(viewer.topic_title_get().data(), "First");
        ASSERT_NE(viewer.page_get(), nullptr);
        EXPECT_GT(viewer.page_get()->item_count(), 0);

        // The entry is spelled "Second" in the source, so the lower-case link also shows that
        // titles are matched without regard to case.
        EXPECT_TRUE(viewer.link_follow(String("toc:second"), YRF_JUMP_REPORT));
        EXPECT_EQ(viewer.topic_current(), 2);
        EXPECT_TRUE(viewer.link_follow(String("i:GAMMA"), YRF_JUMP_REPORT)) << "keywords ignore ASCII case";
        EXPECT_EQ(viewer.topic_current(), 3);
        EXPECT_TRUE(viewer.link_follow(String("topic:1"), YRF_JUMP_REPORT));
        EXPECT_EQ(viewer.topic_current(), 1);
        // The source has four topics. Unlike the failures in the table below, this one gives no
        // message even though the report flag is set.
        EXPECT_FALSE(viewer.link_follow(String("topic:99"), YRF_JUMP_REPORT))
            << "an unknown number fails silently";
        EXPECT_TRUE(errors.empty());

        // Prefixes are case-sensitive: a capital I or HTTP leads nowhere, and only then is the user told.
        struct Row {
            const char* link;
            const char* error;
        } const rows[] = {
            { "I:alpha", "The hyperlink \"I:alpha\" is invalid. [Error]" },
            { "HTTP://example.org", "The hyperlink \"HTTP://example.org\" is invalid. [Error]" },
            { "i:nothing", "The keyword \"nothing\" does not appear in the index. [Error]" },
            { "toc:Nowhere", "There is no Table of Contents entry for \"Nowhere\". [Error]" },
            { "s:none", "There is no section named \"none\". [Error]" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.link);
            // The list is emptied for each row, so the count of 1 belongs to this link alone and
            // must still be 1 after the second try without the flag.
            errors.clear();
            EXPECT_FALSE(viewer.link_follow(String(row.link), YRF_JUMP_REPORT));
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], row.error);
            EXPECT_FALSE(viewer.link_follow(String(row.link), 0));
            EXPECT_EQ(errors.size(), 1u) << "without the report flag nothing is shown";
        }
        // Topic 1 was shown by the last link that worked, so none of the failed links moved the
        // viewer.
        EXPECT_EQ(viewer.topic_current(), 1);

        // External addresses are handed over whole.
        EXPECT_TRUE(viewer.link_follow(String("https://example.org/a?b"), YRF_JUMP_REPORT));
        EXPECT_TRUE(viewer.link_follow(String("mailto:someone@example.org"), YRF_JUMP_REPORT));
        // The comparison covers the whole list in order: the query part after "?" and the
        // "mailto:" prefix must arrive unchanged, and nothing else may have been handed over.
        EXPECT_EQ(addresses,
            (std::vector<std::string> { "https://example.org/a?b", "mailto:someone@example.org" }));
    }

    // Walks topics 1, 2 and 3 and back again. A jump records the place being left, so the present
    // place is not in the history until a step back or history_push adds it.
    TEST_F(ViewerTest, BackAndForwardWalkTheVisitedPlaces)
    {
        ASSERT_TRUE(viewer.source_set(String(SOURCE)));
        EXPECT_FALSE(viewer.is_back_possible());
        ASSERT_TRUE(viewer.toc_jump(String("second"), 0));
        ASSERT_TRUE(viewer.toc_jump(String("third"), 0));
        // Three places were visited but only topics 1 and 2 were left, which makes two entries.
        EXPECT_EQ(viewer.history().size(), 2u);
        EXPECT_TRUE(viewer.is_back_possible());
        EXPECT_FALSE(viewer.is_forward_possible());

        // Going back from the newest place records it, so Forward returns to it.
        ASSERT_TRUE(viewer.history_back());
        EXPECT_EQ(viewer.topic_current(), 2);
        EXPECT_TRUE(viewer.is_forward_possible());
        ASSERT_TRUE(viewer.history_back());
        EXPECT_EQ(viewer.topic_current(), 1);
        EXPECT_FALSE(viewer.is_back_possible());
        EXPECT_FALSE(viewer.history_back()) << "nothing before the first place";
        ASSERT_TRUE(viewer.history_forward());
        ASSERT_TRUE(viewer.history_forward());
        EXPECT_EQ(viewer.topic_current(), 3);
        EXPECT_FALSE(viewer.history_forward());

        // A new visit drops the places after the present one; the same place twice is one entry.
        ASSERT_TRUE(viewer.history_back());
        // The viewer stands on topic 2 with topic 3 ahead of it. Jumping to "first" from here
        // discards topic 3, so Forward has nowhere to go.
        ASSERT_TRUE(viewer.toc_jump(String("first"), 0));
        EXPECT_FALSE(viewer.is_forward_possible());
        const size_t entries = viewer.history().size();
        // The first push records the present place, which the jump had not yet done. The second
        // finds the same place already newest and adds nothing, so the history grows by one, not
        // two.
        viewer.history_push();
        viewer.history_push();
        EXPECT_EQ(viewer.history().size(), entries + 1);
    }

    // A history alone is not enough for navigation: is_back_possible looks at the visited places,
    // while is_navigable also depends on the document having Table Of Contents entries.
    TEST_F(ViewerTest, BackAndForwardNeedATableOfContents)
    {
        ASSERT_TRUE(viewer.source_set(String("\\topic\"\"\nOne.\n\\topic\"\"\nTwo.\n")));
        ASSERT_TRUE(viewer.topic_show(2, 0));
        EXPECT_TRUE(viewer.is_back_possible()) << "the history holds the first topic";
        EXPECT_FALSE(viewer.is_navigable()) << "but without entries the document is not navigable";
        ASSERT_TRUE(viewer.source_set(String(SOURCE)));
        EXPECT_TRUE(viewer.is_navigable());
    }

    TEST_F(ViewerTest, AFileLinkOpensAnotherDocumentAndTheHistoryLeadsBack)
    {
        const String first = compiled_write("first.yrfc", SOURCE);
        // The returned path is not needed, since the link below names this document relative to
        // the first one. Both files must lie in the same folder for that to work.
        compiled_write("other.yrfc",
            "\\topic\"\"\n\\toc\"Welcome\"\nOther one.\n\\topic\"\"\n\\toc\"Deep\"\nOther two.\n");
        ASSERT_TRUE(viewer.document_open(first));
        EXPECT_EQ(viewer.topic_current(), 1);
        EXPECT_TRUE(viewer.document_open(first)) << "the open document again does nothing";

        // A relative name is the shown document's neighbour; after ';' a link into it.
        ASSERT_TRUE(viewer.link_follow(String("file:other.yrfc;toc:Deep"), YRF_JUMP_REPORT));
        EXPECT_EQ(viewer.topic_current(), 2);
        EXPECT_STREQ(viewer.topic_title_get().data(), "Deep");
        // The jump opens a document and then follows "toc:Deep" inside it. If both steps recorded
        // a place, Back would first stop at the other document's opening topic instead of
        // returning to the first document.
        EXPECT_EQ(viewer.history().size(), 1u) << "one history entry for the whole jump";

        ASSERT_TRUE(viewer.history_back());
        // A history entry therefore has to hold the document as well as the topic. compare_wide
        // gives 0 for equal paths.
        EXPECT_EQ(viewer.document_path().compare_wide(first), 0) << "going back reopens the first document";
        EXPECT_EQ(viewer.topic_current(), 1);
        ASSERT_TRUE(viewer.history_forward());
        EXPECT_STREQ(viewer.topic_title_get().data(), "Deep");

        // Without ';' the document's topic 1.
        ASSERT_TRUE(viewer.link_follow(String("file:first.yrfc"), 0));
        EXPECT_EQ(viewer.topic_current(), 1);
        EXPECT_STREQ(viewer.topic_title_get().data(), "First");
        EXPECT_TRUE(errors.empty());
    }

    // The two failures end differently: a missing file leaves the shown document in place, while a
    // file that opens but does not hold a document leaves the viewer with none.
    TEST_F(ViewerTest, DocumentsThatCannotBeReadOrAreCorruptAreReported)
    {
        const String first = compiled_write("first.yrfc", SOURCE);
        ASSERT_TRUE(viewer.document_open(first));

        // A missing document: the shown one stays.
        EXPECT_FALSE(viewer.link_follow(String("file:missing.yrfc"), YRF_JUMP_REPORT));
        ASSERT_EQ(errors.size(), 1u);
        // The message contains a path in the temporary folder, whose name changes from run to run,
        // so only its fixed parts are compared.
        EXPECT_NE(errors[0].find("Error:  failed to open document \""), std::string::npos);
        EXPECT_NE(errors[0].find("[Open Failed]"), std::string::npos);
        EXPECT_EQ(viewer.topic_current(), 1);

        // A file: link naming a program reads it as a document and runs nothing.
        const std::string program = folder + "/tool.yrfc";
        // The script would create the file "ran" if it were executed, which gives a second sign
        // besides the recorded starts. It needs the execute permission set below, or a failed
        // start could pass for no start.
        std::ofstream(program) << "#!/bin/sh\ntouch " << folder << "/ran\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        g_started.clear();
        // The call returns the runner it replaces. That one is put back right after the link is
        // followed, before the checks, so a failed assertion cannot leave the recorder installed
        // for other tests.
        ShellRunner previous = shell_runner_set(recording_runner);
        errors.clear();
        EXPECT_FALSE(viewer.link_follow(String("file:tool.yrfc"), YRF_JUMP_REPORT));
        shell_runner_set(previous);
        EXPECT_TRUE(g_started.empty());
        EXPECT_FALSE(std::filesystem::exists(folder + "/ran"));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("is corrupt."), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("[File Error]"), std::string::npos) << errors[0];
        EXPECT_TRUE(viewer.document_path().is_empty()) << "a corrupt document leaves the viewer empty";
    }

    TEST_F(ViewerTest, SearchTellsWhenThereIsNothingToFindAndListsByEntry)
    {
        ASSERT_TRUE(viewer.source_set(String(SOURCE)));
        std::vector<YRFSearchEntry> entries;
        // A space and a tab count as no text at all. Both failed searches give their message
        // without a flag being passed and without a caption, so no bracketed part follows in the
        // list.
        EXPECT_FALSE(viewer.search_run(String(" \t"), entries));
        EXPECT_FALSE(viewer.search_run(String("narwhal"), entries));
        EXPECT_EQ(errors, (std::vector<std::string> { "No search text was entered.", "No matches found." }));
        // The word stands in topics 2, 3 and 4. Topic 4 has no Table Of Contents entry, so there
        // are two results, in the order of the topics.
        ASSERT_TRUE(viewer.search_run(String("walrus"), entries));
        ASSERT_EQ(entries.size(), 2u) << "the topic without an entry is never listed";
        EXPECT_STREQ(entries[0].shown.data(), "Second");
        EXPECT_STREQ(entries[1].link.data(), "toc:Third");
        // The link of a result is an ordinary "toc:" link, so link_follow opens it and records the
        // place left, as for a link in the text.
        ASSERT_TRUE(viewer.link_follow(entries[1].link, 0));
        EXPECT_EQ(viewer.topic_current(), 3);
        ASSERT_TRUE(viewer.history_back()) << "opening a result records the place before it";
        EXPECT_EQ(viewer.topic_current(), 1);
    }

    // Marks are shown only when there are words to mark and highlighting is enabled. Switching the
    // box off hides the marks but keeps the words; a change of topic drops the words as well.
    TEST_F(ViewerTest, SearchMarksFollowTheBoxAndEveryTopicChangeClearsThem)
    {
        ASSERT_TRUE(viewer.source_set(String(SOURCE)));
        ASSERT_TRUE(viewer.link_follow_highlight(String("toc:Second"), String("walrus")));
        EXPECT_EQ(viewer.topic_current(), 2);
        EXPECT_TRUE(viewer.highlight_active());
        EXPECT_EQ(viewer.search_marks_count(), 1) << "the one run holding the word";

        viewer.highlight_enabled_set(false);
        EXPECT_EQ(viewer.search_marks_count(), 0);
        EXPECT_FALSE(viewer.highlight_active());
        viewer.highlight_enabled_set(true);
        EXPECT_EQ(viewer.search_marks_count(), 1) << "checking the box marks the words again";

        // Topic 3 contains "walrus" too, so a count of 0 proves that the marks were cleared and
        // not merely that the word is absent.
        ASSERT_TRUE(viewer.topic_show(3, 0));
        EXPECT_EQ(viewer.search_marks_count(), 0) << "a topic change clears the marks";
        EXPECT_FALSE(viewer.highlight_active());

        // With the box unchecked an opened result shows no marks; checking it afterwards marks the words.
        viewer.highlight_enabled_set(false);
        ASSERT_TRUE(viewer.link_follow_highlight(String("toc:Second"), String("walrus")));
        EXPECT_EQ(viewer.search_marks_count(), 0);
        viewer.highlight_enabled_set(true);
        EXPECT_EQ(viewer.search_marks_count(), 1);
        EXPECT_FALSE(viewer.link_follow_highlight(String("toc:Nowhere"), String("walrus")));
        EXPECT_EQ(viewer.topic_current(), 2) << "a failed link highlights nothing new";
    }

    TEST_F(ViewerTest, FontSizeStepsAndMagnificationLayTheTopicOutAgain)
    {
        std::string words;
        // Sixty words are too long for one line in the 600 wide view. With a text that fits on one
        // line, the change of magnification below would not alter the height.
        for (int i = 0; i < 60; ++i)
            words += "word" + std::to_string(i) + " ";
        const std::string source = "\\topic\"\"\n\\toc\"Long\"\n" + words + "\n";
        ASSERT_TRUE(viewer.source_set(String(source.c_str())));
        // The height at step 0 and magnification 1 is the base for the comparisons below. Exact
        // heights are not tested, only whether they grow, shrink or return to this value.
        const int32_t normal = viewer.topic_height();
        ASSERT_GT(normal, 0);
        viewer.document_font_step_set(3);
        EXPECT_GT(viewer.topic_height(), normal) << "larger text wraps into more, taller lines";
        viewer.document_font_step_set(-2);
        EXPECT_LT(viewer.topic_height(), normal);
        // Coming back to exactly the first height shows that steps are counted from the document's
        // own size and do not add up: 3, then -2, then 0 is not a sum of 1.
        viewer.document_font_step_set(0);
        EXPECT_EQ(viewer.topic_height(), normal) << "the document's own size comes back";

        // Twice the magnification leaves half the width in layout units: the same words take more lines.
        viewer.magnification_set(2.0);
        EXPECT_GT(viewer.topic_height(), normal);
        viewer.magnification_set(1.0);
        EXPECT_EQ(viewer.topic_height(), normal);
    }

    TEST_F(ViewerTest, SpeakingTakesTheSelectionElseTheWholeTopic)
    {
        ASSERT_TRUE(viewer.source_set(String(SOURCE)));
        ASSERT_TRUE(viewer.topic_show(2, 0));
        // Nothing is selected yet, so the text comes from the whole topic. Only a part is searched
        // for, as the topic's text may hold more than this sentence.
        EXPECT_NE(
            std_string(viewer.speak_text_get()).find("The second topic mentions walrus."), std::string::npos);
        viewer.select_all();
        ASSERT_TRUE(viewer.has_selection());
        String selected;
        ASSERT_TRUE(viewer.selection_text_get(selected));
        // With a selection present, the spoken text must be the selected text exactly, with
        // nothing added.
        EXPECT_EQ(std_string(viewer.speak_text_get()), std_string(selected));
        viewer.deselect();
        ASSERT_TRUE(viewer.topic_show(3, 0));
        EXPECT_FALSE(viewer.has_selection());
    }

    // The side file is found from the document's whole path, so two documents named guide.yrfc in
    // different folders do not share settings. Choices saved by one viewer are then read by
    // another.
    TEST_F(ViewerTest, SideFilesKeepEachDocumentsChoicesAndDocumentsOfOneNameKeepTheirOwn)
    {
        std::filesystem::create_directories(folder + "/a");
        std::filesystem::create_directories(folder + "/b");
        const String first = compiled_write("a/guide.yrfc", SOURCE);
        const String second = compiled_write("b/guide.yrfc", SOURCE);
        const String first_side = YRFViewer::side_file_path_for(first);
        const String second_side = YRFViewer::side_file_path_for(second);
        EXPECT_NE(std_string(narrow_path(first_side)), std_string(narrow_path(second_side)))
            << "two folders, two side files";
        // The side file's name starts with the document's own name and a dash and ends in ".yrfd".
        // The last 5 characters are compared because that is the length of the ending with its
        // dot.
        EXPECT_NE(std_string(narrow_path(first_side)).find("/guide-"), std::string::npos);
        EXPECT_EQ(std_string(narrow_path(first_side)).substr(std_string(narrow_path(first_side)).size() - 5),
            ".yrfd");

        ASSERT_TRUE(viewer.document_open(first));
        // Chooses the file that settings_exchange works on, so it has to come before the exchange.
        ASSERT_TRUE(viewer.side_file_set(first));
        viewer.selection_mode_set(RENDITION_SELECT_BLOCK);
        viewer.font_step_set(2, false);
        viewer.print_settings().font_size = 12.5;
        viewer.print_settings().reverse = true;
        viewer.print_settings().numbering_format = String("p. ?");
        // The argument gives the direction: false writes the viewer's choices to the side file,
        // true reads them back.
        ASSERT_TRUE(viewer.settings_exchange(false));
        EXPECT_TRUE(std::filesystem::exists(std_string(narrow_path(first_side))));

        // A second viewer has none of the values set above in memory, so what it shows after
        // loading can only have come from the file.
        YRFViewer other;
        other.measuring_canvas_set(&canvas, 15.0);
        ASSERT_TRUE(other.side_file_set(second));
        // Nothing was ever saved for the second document. Loading still succeeds and leaves the
        // defaults, here character selection and font step 0.
        ASSERT_TRUE(other.settings_exchange(true));
        EXPECT_EQ(other.selection_mode_get(), RENDITION_SELECT_CHARACTER)
            << "the other folder's document is untouched";
        EXPECT_EQ(other.document_font_step(), 0);
        // The same viewer is pointed at the first document's side file without opening that
        // document; the choice of file is separate from the document shown.
        ASSERT_TRUE(other.side_file_set(first));
        ASSERT_TRUE(other.settings_exchange(true));
        EXPECT_EQ(other.selection_mode_get(), RENDITION_SELECT_BLOCK);
        EXPECT_EQ(other.document_font_step(), 2);
        // A size with a fraction shows that the value is not cut to a whole number on its way
        // through the file.
        EXPECT_DOUBLE_EQ(other.print_settings().font_size, 12.5);
        EXPECT_TRUE(other.print_settings().reverse);
        EXPECT_STREQ(other.print_settings().numbering_format.data(), "p. ?");
        EXPECT_DOUBLE_EQ(other.print_settings().margin_bottom, 0.5) << "defaults stay where nothing was kept";
    }

    TEST(ShellAddress, AnAddressGoesToTheOpenerAsOneArgumentAndNothingElseIsOpened)
    {
        g_started.clear();
        ShellRunner previous = shell_runner_set(recording_runner);
        // The spaces, the semicolon, the "$( )" and the backquotes would mean something to a
        // shell. They must arrive as plain characters of a single argument, not split or expanded.
        EXPECT_TRUE(shell_address_open(String("https://example.org/$(id);rm -rf ~ `x`")));
        EXPECT_TRUE(shell_address_open(String("mailto:a@example.org")));
        EXPECT_FALSE(shell_address_open(String("/bin/sh")));
        EXPECT_FALSE(shell_address_open(String("ftp://example.org")));
        EXPECT_FALSE(shell_address_open(String("HTTP://example.org")));
        shell_runner_set(previous);
        // Comparing the whole list also covers the three refused addresses: a start for one of
        // them would appear here as an extra entry.
        EXPECT_EQ(g_started,
            (std::vector<std::vector<std::string>> { { "xdg-open", "https://example.org/$(id);rm -rf ~ `x`" },
                { "xdg-open", "mailto:a@example.org" } }));
    }

} // namespace

} // namespace yrf_viewer_test
