// The help viewer without a display: opening documents, showing topics, following links of every kind,
// the history of visited places across documents, search messages and external addresses.

#include "framework/help/yrf_viewer.h"

#include "framework/platform/shell.h"
#include "tests/help/yrf_test_support.h"
#include "tests/window/window_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Four topics after the prologue; the fourth has no Table Of Contents entry.
const char* const SOURCE = "\\topic\"\"\n\\toc\"First\"\\index\"alpha\"\nThe first topic. \\link\"toc:Second\" "
                           "to the second\\link  and \\link\"I:alpha\" bad\\link .\n"
                           "\\topic\"\"\n\\toc\"Second\"\\index\"beta\"\nThe second topic mentions walrus.\n"
                           "\\topic\"\"\n\\toc\"Third\"\\index\"gamma\"\nThe third topic mentions walrus too.\n"
                           "\\topic\"\"\nA topic without an entry mentions walrus.\n";

std::vector<std::vector<std::string>> g_started;
bool recording_runner(const std::vector<std::string>& arguments, const std::string&)
{
    g_started.push_back(arguments);
    return true;
}

class ViewerTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        viewer.measuring_canvas_set(&canvas, 15.0);
        viewer.view_size_set(600, 400);
        viewer.on_error = [this](const String& message, const char* caption) {
            errors.push_back(std_string(message) + (caption ? std::string(" [") + caption + "]" : std::string()));
        };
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
        std::filesystem::remove_all(folder);
        FrameworkTest::TearDown();
    }
    // A compiled document of the source written into the test's folder; its UTF-16 path.
    String compiled_write(const char* name, const char* source)
    {
        FakeCanvas measuring;
        MemoryStream stream;
        stream.buffer().assign_bytes(source, int32_t(std::strlen(source)));
        YRFDocument document;
        document.set_canvas(&measuring);
        document.set_source(&stream);
        EXPECT_TRUE(document.compile());
        MemoryStream output;
        EXPECT_TRUE(document.compiled_write(output));
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary).write(output.buffer().data(), output.buffer().length());
        String wide;
        wide.assign_widened(path.data(), int32_t(path.size()));
        return wide;
    }

    FakeCanvas canvas;
    YRFViewer viewer;
    std::vector<std::string> errors;
    std::vector<std::string> addresses;
    std::string folder;
};

TEST_F(ViewerTest, ASourceShowsItsFirstTopicAndLinksLeadByTheirPrefix)
{
    ASSERT_TRUE(viewer.source_set(String(SOURCE)));
    EXPECT_EQ(viewer.topic_current(), 1);
    EXPECT_STREQ(viewer.topic_title_get().data(), "First");
    ASSERT_NE(viewer.page_get(), nullptr);
    EXPECT_GT(viewer.page_get()->item_count(), 0);

    EXPECT_TRUE(viewer.link_follow(String("toc:second"), YRF_JUMP_REPORT));
    EXPECT_EQ(viewer.topic_current(), 2);
    EXPECT_TRUE(viewer.link_follow(String("i:GAMMA"), YRF_JUMP_REPORT)) << "keywords ignore ASCII case";
    EXPECT_EQ(viewer.topic_current(), 3);
    EXPECT_TRUE(viewer.link_follow(String("topic:1"), YRF_JUMP_REPORT));
    EXPECT_EQ(viewer.topic_current(), 1);
    EXPECT_FALSE(viewer.link_follow(String("topic:99"), YRF_JUMP_REPORT)) << "an unknown number fails silently";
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
        errors.clear();
        EXPECT_FALSE(viewer.link_follow(String(row.link), YRF_JUMP_REPORT));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], row.error);
        EXPECT_FALSE(viewer.link_follow(String(row.link), 0));
        EXPECT_EQ(errors.size(), 1u) << "without the report flag nothing is shown";
    }
    EXPECT_EQ(viewer.topic_current(), 1);

    // External addresses are handed over whole.
    EXPECT_TRUE(viewer.link_follow(String("https://example.org/a?b"), YRF_JUMP_REPORT));
    EXPECT_TRUE(viewer.link_follow(String("mailto:someone@example.org"), YRF_JUMP_REPORT));
    EXPECT_EQ(addresses, (std::vector<std::string> { "https://example.org/a?b", "mailto:someone@example.org" }));
}

TEST_F(ViewerTest, BackAndForwardWalkTheVisitedPlaces)
{
    ASSERT_TRUE(viewer.source_set(String(SOURCE)));
    EXPECT_FALSE(viewer.is_back_possible());
    ASSERT_TRUE(viewer.toc_jump(String("second"), 0));
    ASSERT_TRUE(viewer.toc_jump(String("third"), 0));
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
    ASSERT_TRUE(viewer.toc_jump(String("first"), 0));
    EXPECT_FALSE(viewer.is_forward_possible());
    const size_t entries = viewer.history().size();
    viewer.history_push();
    viewer.history_push();
    EXPECT_EQ(viewer.history().size(), entries + 1);
}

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
    compiled_write("other.yrfc", "\\topic\"\"\n\\toc\"Welcome\"\nOther one.\n\\topic\"\"\n\\toc\"Deep\"\nOther two.\n");
    ASSERT_TRUE(viewer.document_open(first));
    EXPECT_EQ(viewer.topic_current(), 1);
    EXPECT_TRUE(viewer.document_open(first)) << "the open document again does nothing";

    // A relative name is the shown document's neighbour; after ';' a link into it.
    ASSERT_TRUE(viewer.link_follow(String("file:other.yrfc;toc:Deep"), YRF_JUMP_REPORT));
    EXPECT_EQ(viewer.topic_current(), 2);
    EXPECT_STREQ(viewer.topic_title_get().data(), "Deep");
    EXPECT_EQ(viewer.history().size(), 1u) << "one history entry for the whole jump";

    ASSERT_TRUE(viewer.history_back());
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

TEST_F(ViewerTest, DocumentsThatCannotBeReadOrAreCorruptAreReported)
{
    const String first = compiled_write("first.yrfc", SOURCE);
    ASSERT_TRUE(viewer.document_open(first));

    // A missing document: the shown one stays.
    EXPECT_FALSE(viewer.link_follow(String("file:missing.yrfc"), YRF_JUMP_REPORT));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Error:  failed to open document \""), std::string::npos);
    EXPECT_NE(errors[0].find("[Open Failed]"), std::string::npos);
    EXPECT_EQ(viewer.topic_current(), 1);

    // A file: link naming a program reads it as a document and runs nothing.
    const std::string program = folder + "/tool.yrfc";
    std::ofstream(program) << "#!/bin/sh\ntouch " << folder << "/ran\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    g_started.clear();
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
    EXPECT_FALSE(viewer.search_run(String(" \t"), entries));
    EXPECT_FALSE(viewer.search_run(String("narwhal"), entries));
    EXPECT_EQ(errors, (std::vector<std::string> { "No search text was entered.", "No matches found." }));
    ASSERT_TRUE(viewer.search_run(String("walrus"), entries));
    ASSERT_EQ(entries.size(), 2u) << "the topic without an entry is never listed";
    EXPECT_STREQ(entries[0].shown.data(), "Second");
    EXPECT_STREQ(entries[1].link.data(), "toc:Third");
    ASSERT_TRUE(viewer.link_follow(entries[1].link, 0));
    EXPECT_EQ(viewer.topic_current(), 3);
    ASSERT_TRUE(viewer.history_back()) << "opening a result records the place before it";
    EXPECT_EQ(viewer.topic_current(), 1);
}

TEST(ShellAddress, AnAddressGoesToTheOpenerAsOneArgumentAndNothingElseIsOpened)
{
    g_started.clear();
    ShellRunner previous = shell_runner_set(recording_runner);
    EXPECT_TRUE(shell_address_open(String("https://example.org/$(id);rm -rf ~ `x`")));
    EXPECT_TRUE(shell_address_open(String("mailto:a@example.org")));
    EXPECT_FALSE(shell_address_open(String("/bin/sh")));
    EXPECT_FALSE(shell_address_open(String("ftp://example.org")));
    EXPECT_FALSE(shell_address_open(String("HTTP://example.org")));
    shell_runner_set(previous);
    EXPECT_EQ(g_started, (std::vector<std::vector<std::string>> {
                             { "xdg-open", "https://example.org/$(id);rm -rf ~ `x`" },
                             { "xdg-open", "mailto:a@example.org" } }));
}

} // namespace
