// The viewer mode's command line (the help switch, the caption and keyword, the document made absolute,
// the fatal messages for a switch or a document too many) and its keyword test.

#include "framework/help/yrf_viewer_mode.h"
#include "framework/os/window/message_registry.h"
#include "framework/os/window/private_file.h"
#include "tests/help/yrf_test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace yrf_viewer_mode_test {

namespace {

    using Arguments = std::vector<std::string>;

    // The switch may start with "/" or "-", ignores letter case and may stand anywhere among the
    // arguments. It must be the whole argument: "/helpme" only begins with it, and "help" lacks
    // the leading sign.
    TEST(HelpViewerMode, TheHelpSwitchInAnySpellingSelectsTheMode)
    {
        struct Row {
            Arguments arguments;
            bool present;
        } const rows[] = {
            { { "/HELP" }, true },
            { { "/help" }, true },
            { { "-help" }, true },
            { { "doc.yrfc", "-Help", "/ckeyword" }, true },
            { { "/helpme" }, false },
            { { "help" }, false },
            { {}, false },
        };
        for (const Row& row : rows) {
            // The empty row has no first argument to name, so it gets a fixed label instead of an
            // index past the end.
            SCOPED_TRACE(row.arguments.empty() ? std::string("(none)") : row.arguments[0]);
            EXPECT_EQ(help_viewer_switch_present(row.arguments), row.present);
        }
    }

    TEST(HelpViewerMode, ArgumentsGiveCaptionKeywordAndAnAbsoluteDocument)
    {
        // A value follows its switch letter within the same argument, and quotes around it are
        // dropped. The document path starts with "/" just as the switches do, yet it must be taken
        // as a document.
        const YRFViewerArguments parsed
            = help_viewer_arguments_parse({ "/help", "/usr/share/tembrola/help73105.yrfc", "/cTembrola Help",
                                              "/k\"command line parameters\"" },
                "/home/u");
        EXPECT_TRUE(parsed.fatal.empty()) << parsed.fatal;
        EXPECT_EQ(parsed.document, "/usr/share/tembrola/help73105.yrfc");
        EXPECT_STREQ(parsed.caption.data(), "Tembrola Help");
        EXPECT_STREQ(parsed.keyword.data(), "command line parameters");

        // The second parameter is the folder a relative document is joined to: "docs/guide.yrf"
        // under "/home/u" becomes "/home/u/docs/guide.yrf".
        const YRFViewerArguments relative
            = help_viewer_arguments_parse({ "-help", "docs/guide.yrf" }, "/home/u");
        EXPECT_EQ(relative.document, "/home/u/docs/guide.yrf");
        EXPECT_STREQ(relative.caption.data(), "YHelp") << "the default caption";
        EXPECT_TRUE(relative.keyword.is_empty());

        // The argument is UTF-8 and the caption comes out in one byte per character: C3 A9 becomes
        // E9, E2 82 AC becomes 80, and the Chinese character E4 B8 80 has no place there and
        // becomes "?".
        const YRFViewerArguments accented = help_viewer_arguments_parse(
            { "-help", "-cR\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xE4\xB8\x80" }, "/");
        EXPECT_STREQ(accented.caption.data(), "R\xE9sum\xE9 \x80 ?")
            << "ANSI, with '?' for what it cannot hold";
    }

    TEST(HelpViewerMode, AnUnknownSwitchOrASecondDocumentIsFatal)
    {
        // The message ends with the offending argument exactly as typed, so "b.yrfc" is not joined
        // to "/tmp". With two documents the second is the one named.
        struct Row {
            Arguments arguments;
            const char* fatal;
        } const rows[] = {
            { { "/help", "-x" }, "Invalid command line switch:\r\n-x" },
            { { "/help", "-helpme" }, "Invalid command line switch:\r\n-helpme" },
            { { "/help", "-z" }, "Invalid command line switch:\r\n-z" },
            { { "/help", "/usr/a.yrfc", "/usr/b.yrfc" }, "Invalid command line parameter:\r\n/usr/b.yrfc" },
            { { "/help", "a.yrfc", "b.yrfc" }, "Invalid command line parameter:\r\nb.yrfc" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.fatal);
            EXPECT_EQ(help_viewer_arguments_parse(row.arguments, "/tmp").fatal, row.fatal);
        }
    }

} // namespace

namespace {

    TEST(HelpViewerMode, TheKeywordTestTakesOneFileAndSharesTheKeywordsValue)
    {
        // The text after -t is the path of the file to test, with its quotes dropped as for the
        // other switches.
        const YRFViewerArguments test
            = help_viewer_arguments_parse({ "-help", "-t\"/run/user/1/yrf-keywords-a\"" }, "/");
        EXPECT_TRUE(test.keyword_test);
        EXPECT_EQ(test.test_file, "/run/user/1/yrf-keywords-a");
        // The later of /k and /t gives the value; the test stays on.
        const YRFViewerArguments later = help_viewer_arguments_parse({ "-help", "-tfirst", "-ksecond" }, "/");
        EXPECT_TRUE(later.keyword_test);
        EXPECT_EQ(later.test_file, "second");
        // A -k after -t is accepted, but a second -t is fatal, and the message names that second
        // one.
        EXPECT_EQ(help_viewer_arguments_parse({ "-help", "-ta", "-tb" }, "/").fatal,
            "Invalid command line switch:\r\n-tb");
    }

    TEST(HelpViewerMode, TheKeywordTestNamesTheKeywordsMissingFromTheIndex)
    {
        FakeCanvas canvas;
        YRFDocument document;
        document.set_canvas(&canvas);
        MemoryStream source;
        // The first topic puts two keywords in the index, "alpha" and "Beta Keyword"; the lists
        // below are checked against these.
        const char* text = "\\topic\"\"\n\\toc\"One\"\\index\"alpha\"\\index\"Beta Keyword\"\nText.\n";
        source.buffer().assign_bytes(text, int32_t(std::strlen(text)));
        document.set_source(&source);
        ASSERT_TRUE(document.compile());
        // Lines may end in CR LF, blanks around a keyword are trimmed, case is ignored and empty
        // lines are skipped. That leaves "gamma" as the one keyword to report.
        EXPECT_STREQ(yrf_keyword_test(document, "alpha\r\n  beta keyword \r\n\r\ngamma\r\n").data(),
            "Invalid keywords:\r\ngamma\r\n");
        // The count is of lines that hold a keyword, not of different keywords: four lines less
        // the empty one give 3, with "alpha" counted twice.
        EXPECT_STREQ(
            yrf_keyword_test(document, "alpha\nBETA KEYWORD\n\nAlpha").data(), "3 keywords are all valid");
    }

    TEST(HelpViewerMode, OnlyTheUsersOwnKeywordFileInTheRuntimeFolderIsReadAndDeleted)
    {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/yrf-mode-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string runtime = std::string(pattern) + "/runtime";
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        // Both the creation and the taking of keyword files below depend on this folder. It is set
        // for the whole process, so the test sets it again before it ends.
        os::private_runtime_folder_set(runtime);

        // A file elsewhere, and one in the folder without the prefix: neither read nor deleted.
        const std::string outside = std::string(pattern) + "/yrf-keywords-outside";
        const std::string unprefixed = runtime + "/keywords.txt";
        for (const std::string& path : { outside, unprefixed }) {
            SCOPED_TRACE(path);
            std::ofstream(path) << "alpha\n";
            EXPECT_FALSE(yrf_keyword_test_file_take(path).has_value());
            EXPECT_TRUE(std::filesystem::exists(path));
        }
        // A link in the folder to a file elsewhere is refused too.
        const std::string link = runtime + "/" + YRF_KEYWORD_TEST_PREFIX + "link";
        // The link has the right folder and the right prefix, so only its being a link can be the
        // cause of the refusal.
        std::filesystem::create_symlink(outside, link);
        EXPECT_FALSE(yrf_keyword_test_file_take(link).has_value());
        EXPECT_TRUE(std::filesystem::exists(outside));

        // The call returns the path of the new file, or an empty string on failure, hence the
        // check before the path is used.
        const std::string made = os::private_file_create(YRF_KEYWORD_TEST_PREFIX, "alpha\ngamma\n");
        ASSERT_FALSE(made.empty());
        // Taking means reading and deleting in one call; a refused path gives no value, which
        // differs from a file that is empty.
        const std::optional<std::string> taken = yrf_keyword_test_file_take(made);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(*taken, "alpha\ngamma\n");
        EXPECT_FALSE(std::filesystem::exists(made)) << "the test file is deleted after reading";

        // The setting is replaced before the folder it names is removed, so later tests do not
        // inherit a path that no longer exists.
        os::private_runtime_folder_set(std::string());
        std::filesystem::remove_all(pattern);
    }

} // namespace

} // namespace yrf_viewer_mode_test
