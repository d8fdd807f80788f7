// Help launching: web topics go to the opener, compiled documents to the viewer with an argument
// vector in which the document, caption and topic stay one argument each whatever they hold, and
// the documents without a viewer report failure.

#include "framework/platform/path.h"
#include "framework/platform/process.h"
#include "framework/platform/product_identity.h"
#include "framework/window/help_launch.h"
#include "framework/window/window_base.h"
#include "tests/support/fake_help_viewer.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace help_launch_test {

namespace {

    // The length is not passed on, so the texts given here must not hold a zero character.
    String wide(const std::u16string& text)
    {
        return String(text.c_str());
    }

    std::u16string text_of(const String& wide_text)
    {
        return std::u16string(wide_text.data_wide(), size_t(wide_text.length_wide()));
    }

    // Gets the argument vector as plain strings that EXPECT_EQ can compare whole. The caption
    // comes before the topic here, while help_show takes the topic before the caption.
    std::vector<std::u16string> arguments_of(
        const String& document, const String& caption, const String& topic)
    {
        Deque<String> list;
        help_viewer_arguments_get(document, caption, topic, list);
        std::vector<std::u16string> out;
        for (int32_t i = 0; i < list.count(); ++i)
            out.push_back(text_of(*list.at(i)));
        return out;
    }

    // Outlives the single test, so a test that counts targets has to clear it first.
    std::vector<String> g_opened;
    // Records the target and reports success without opening anything.
    bool opener(const String& target, const String&)
    {
        g_opened.push_back(target);
        return true;
    }

} // namespace

TEST(HelpLaunch, TheViewerGetsEachTextAsOneArgumentWhateverItHolds)
{
    // The switch belongs to the process, not to a window; setting it first keeps the result
    // independent of the tests run before.
    help_viewer_builtin_set(false);
    // The tail is a vector because a blank topic adds no argument at all: " \t\r\n" must not leave
    // a bare /k behind.
    struct Case {
        const char16_t* topic;
        std::vector<std::u16string> tail; // after the document and the caption
    } const cases[] = {
        { u"command line parameters", { u"/kcommand line parameters" } },
        { u"say \"hi\"", { u"/ksay \"hi\"" } },
        { u"x\" /c\"evil\" /k\"y", { u"/kx\" /c\"evil\" /k\"y" } },
        { u"$(reboot); rm -rf ~ & `id` | tee", { u"/k$(reboot); rm -rf ~ & `id` | tee" } },
        { u"--version", { u"/k--version" } },
        { u"line\r\nbreak", { u"/kline\r\nbreak" } },
        { u"", {} },
        { u" \t\r\n", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        // The first entry is the program itself. The caption follows /c directly, with its space
        // and quotes unescaped, since an entry of the vector is already one whole argument.
        std::vector<std::u16string> expected { u"YHELP.EXE", u"/opt/help/a b.yrfc", u"/cMy \"Help\"" };
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(arguments_of(wide(u"/opt/help/a b.yrfc"), wide(u"My \"Help\""), wide(c.topic)), expected);
    }
    EXPECT_EQ(text_of(help_viewer_command_get()), u"YHELP.EXE");

    // With the built-in viewer the program is started again as its own viewer: its file name and
    // /help take the place of YHELP.EXE, and the rest keeps its order.
    help_viewer_builtin_set(true);
    String program;
    ASSERT_TRUE(program_file_name_get_wide(program));
    EXPECT_EQ(arguments_of(wide(u"d.yrfc"), wide(u"C"), wide(u"t")),
        (std::vector<std::u16string> { text_of(program), u"/help", u"d.yrfc", u"/cC", u"/kt" }));
    // This form is a single string, so the program path needs quotes around it, which the vector
    // above does without.
    EXPECT_EQ(text_of(help_viewer_command_get()), u"\"" + text_of(program) + u"\" /help");
    help_viewer_builtin_set(false);
}

TEST(HelpLaunch, DocumentsWithoutAViewerAndBlankDocumentsFail)
{
    help_viewer_builtin_set(false);
    // Without a document the topic decides: "topic" is no web address, so the call fails, while
    // the next test passes the same empty document with an https topic and succeeds.
    EXPECT_FALSE(help_show({}, "", "topic", ""));
    EXPECT_FALSE(help_show({}, " \r\n\t", "topic", ""));
    EXPECT_FALSE(help_show({}, "old.hlp", "topic", ""));
    EXPECT_FALSE(help_show({}, "old.HLP", "", ""));
    EXPECT_FALSE(help_show({}, "notes.txt", "topic", ""));
    EXPECT_FALSE(help_show({}, "corvane", "topic", ""));
}

TEST(HelpLaunch, AWebTopicOpensInTheBrowser)
{
    shell_open_hook_set(opener);
    g_opened.clear();
    EXPECT_TRUE(help_show({}, "", "https://example.invalid/help?x=1&y=2", ""));
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(text_of(g_opened[0]), u"https://example.invalid/help?x=1&y=2");
    // The hook would otherwise stay in place and send the targets of later tests to opener.
    shell_open_hook_set(nullptr);
}

class HelpViewerProcess : public ::testing::Test {
protected:
    void SetUp() override { viewer.start(); }
    // Runs after a failed ASSERT too, so the viewer is stopped either way.
    void TearDown() override { viewer.stop(); }
    std::vector<std::string> viewer_report() { return viewer.report(); }
    FakeHelpViewer viewer;
};

TEST_F(HelpViewerProcess, TheViewerStartsInTheProgramFolderWithHostileTextsIntact)
{
    String program_folder;
    // Follows the /proc link to the real executable, whose folder is expected as the first entry
    // of the report.
    std::string native_folder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    ASSERT_TRUE(help_show({}, "manuals/corvane.yrfc", "Say \"x\" /c\"evil\" $(id)", ""));
    std::vector<std::string> report = viewer_report();
    // A relative document is joined to the program folder, and an empty caption becomes the
    // product name followed by "Help".
    EXPECT_EQ(report,
        (std::vector<std::string> { native_folder, native_folder + "/manuals/corvane.yrfc", "/cCorvane Help",
            "/kSay \"x\" /c\"evil\" $(id)" }));

    // The default caption follows the product name in force at the call, so a blank caption now
    // gives "Tembrola Help". The blank topic leaves out /k.
    product_identity_product_set("Tembrola", u"Tembrola", "", "", "24.0", 73105);
    ASSERT_TRUE(help_show({}, "/srv/docs/help73105.yrfc", " ", "  "));
    EXPECT_EQ(viewer_report(),
        (std::vector<std::string> { native_folder, "/srv/docs/help73105.yrfc", "/cTembrola Help" }));

    // Windows-1252 texts reach the viewer as UTF-8.
    ASSERT_TRUE(help_show({}, "/srv/docs/x.yrfc", "caf\xE9", "Hilfe \x96 Men\xFC"));
    // Byte 0x96 is an en dash in Windows-1252 but a control character in Latin-1, so this caption
    // tells the two apart: U+2013 becomes E2 80 93.
    EXPECT_EQ(viewer_report(),
        (std::vector<std::string> {
            native_folder, "/srv/docs/x.yrfc", "/cHilfe \xE2\x80\x93 Men\xC3\xBC", "/kcaf\xC3\xA9" }));
}

TEST_F(HelpViewerProcess, ATopicListGoesToTheViewerAfterItsSwitch)
{
    const std::string native_folder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    // The path of the list follows /t directly, its space included, and no /k is sent.
    ASSERT_TRUE(help_topic_list_show("/srv/docs/corvane.yrfc", "/tmp/topics 1.txt"));
    EXPECT_EQ(viewer_report(),
        (std::vector<std::string> {
            native_folder, "/srv/docs/corvane.yrfc", "/cCorvane Help", "/t/tmp/topics 1.txt" }));
    EXPECT_FALSE(help_topic_list_show("/srv/docs/corvane.yrfc", "  ")) << "no list, no viewer";
    EXPECT_FALSE(help_topic_list_show("/srv/docs/corvane.hlp", "/tmp/topics.txt"));
}

TEST(HelpLaunch, TheFrameworkHelpTopicIsATopicOfItsOwnDocument)
{
    WindowBase window;
    framework_help_topic_set(window, "interface menu");
    EXPECT_EQ(window.help_document_get(), String("corvane.yrfc"));
    EXPECT_EQ(window.help_topic_get(), String("interface menu"));
}

} // namespace help_launch_test
