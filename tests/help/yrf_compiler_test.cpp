// Source compilation: the scan of text, line breaks, tabs, escapes and comments, the commands carried out
// while compiling, topics, keywords, sections, constants, included files and picture conversion.
#include "framework/drawing/canvas.h"
#include "framework/help/yrf_drawing_canvas.h"
#include "framework/platform/file_operations.h"
#include "tests/help/yrf_test_support.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace yrf_compiler_test {

namespace {

    // A missing topic gives a marker text in place of a null access, so the comparison fails with
    // a readable message.
    std::string body(MarkupFixture& fixture, int32_t topic = 0)
    {
        MemoryStream* stream = fixture.document.topic_body_get(topic);
        return stream ? stream_describe(*stream) : "<no topic>";
    }

    // Takes the size from the stream, since command bytes may be zero.
    std::string bytes_of(MemoryStream& stream)
    {
        return std::string(reinterpret_cast<const char*>(stream.data()), size_t(stream.size()));
    }

    // A folder of its own for files that a test includes.
    class TempFolder {
    public:
        TempFolder()
        {
            // mkdtemp fills in the X characters and returns this same local array, so the path is
            // copied into m_path before the array goes out of scope.
            char pattern[] = "/tmp/yrf-compiler-XXXXXX";
            m_path = mkdtemp(pattern);
        }
        ~TempFolder()
        {
            // The files go first because rmdir removes empty folders only. The list knows just the
            // files made through write(); a file created there by other means would keep the
            // folder in place.
            for (const std::string& file : m_files)
                std::remove(file.c_str());
            rmdir(m_path.c_str());
        }
        // Returns the full path and remembers it for the destructor. Binary mode keeps line ends
        // and picture bytes exactly as given.
        std::string write(const std::string& name, const std::string& text)
        {
            const std::string path = m_path + "/" + name;
            FILE* out = std::fopen(path.c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
            m_files.push_back(path);
            return path;
        }
        const std::string& path() const { return m_path; }

    private:
        std::string m_path;
        std::vector<std::string> m_files;
    };

    TEST(YRFCompiler, ReferenceSourceBodyBytes)
    {
        MarkupFixture fixture;
        // Covers most scanning rules in one source. The space after \b+ ends the command and is
        // not text, \r\n is a single line break, a doubled backslash stands for one, and the
        // comment between y and z vanishes but still separates them into two texts.
        ASSERT_TRUE(fixture.compile("Hi\\b+ there\r\n\tx\\\\y\\* c *\\z\\fs12\\pushxy2.5,@v"))
            << fixture.last_warning();
        ASSERT_EQ(fixture.document.topic_count(), 1);
        // Every piece is given its length, because a literal with a zero byte, such as the two
        // bytes of para, would otherwise be cut short.
        const std::string expected = std::string("\x2B\x01\x01\x02Hi", 6) + // get 'Hi'
            std::string("\x01\x01\x06", 3) + // b(+)
            std::string("\x2B\x01\x01\x05there", 9) + // get 'there'
            std::string("\x1E\x00", 2) + // para
            std::string("\x18\x00", 2) + // tab
            std::string("\x2B\x01\x01\x02x\\", 6) + // get 'x\'
            std::string("\x2B\x01\x01\x01y", 5) + // get 'y'
            std::string("\x2B\x01\x01\x01z", 5) + // get 'z'
            std::string("\x08\x01\x0B\x0C\x00\x00\x00", 7) + // fs(12)
            std::string("\x14\x02\x10\x00\x00\x00\x00\x00\x00\x04\x40", 11) + // pushxy(2.5,
            std::string("\xFF\x01v", 3); // @v)
        EXPECT_EQ(bytes_of(*fixture.document.topic_body_get(0)), expected);
        EXPECT_TRUE(fixture.document.warnings().empty());
    }

    TEST(YRFCompiler, ScanTable)
    {
        struct Row {
            const char* source;
            const char* stream;
        };
        // A carriage return and a line feed count as one break in either order, while two of the
        // same kind count as two. A closing mark inside quotes does not end a comment, and an
        // opening mark without an end drops only itself. Constants are put in from their
        // definition onwards: the first \fs@n keeps the name, the one after \const@n,5 becomes
        // fs(5). A \parse with a literal is compiled in place; with an unknown name it stays in
        // the stream.
        const Row rows[] = {
            { "a\rb", "get('a') para get('b')" },
            { "a\n\rb", "get('a') para get('b')" },
            { "a\r\rb", "get('a') para para get('b')" },
            { "a\r\n\nb", "get('a') para para get('b')" },
            { "a\\b+\nb", "get('a') b(+) get('b')" }, // the line break ends the command
            { "a\\* \"*\\\" *\\b", "get('a') get('b')" },
            { "a\\*b", "get('a') get('b')" },
            { "\\\\", "get('\\')" },
            { "\\parse\"\\b+ x\" y", "b(+) get('x') get('y')" },
            { "\\fs@n\\const@n,5\\fs@n", "fs(@n) fs(5)" },
            { "\\const@t,\"x\"\\get@t", "get('x')" },
            { "\\parse@m\\load@f", "parse(@m) load(@f)" },
            { "\\link\"a\" x\\link", "link('a') get('x') link" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.source);
            // Constants last as long as the document, so each row gets its own.
            MarkupFixture fixture;
            ASSERT_TRUE(fixture.compile(row.source)) << fixture.last_warning();
            EXPECT_EQ(body(fixture), row.stream);
        }
    }

    TEST(YRFCompiler, Topics)
    {
        MarkupFixture none;
        // Line breaks do not divide topics; without a \topic command everything is topic 0.
        ASSERT_TRUE(none.compile("one\ntwo"));
        EXPECT_EQ(none.document.topic_count(), 1);

        MarkupFixture trailing;
        // The properties go to the topic being ended, so jy=2 lands on topic 0. A \topic at the
        // very end opens no third, empty topic.
        ASSERT_TRUE(trailing.compile("one\\topic\"jy=2\" two\\topic"));
        ASSERT_EQ(trailing.document.topic_count(), 2);
        EXPECT_EQ(trailing.document.topic_get(0)->jy, 2);
        EXPECT_EQ(body(trailing, 1), "get('two')");

        MarkupFixture leading;
        // At the start of the source there is nothing to end, yet topic 0 is still made: empty,
        // but with the properties given.
        ASSERT_TRUE(leading.compile("\\topic\"suppress=+\" text"));
        ASSERT_EQ(leading.document.topic_count(), 2);
        EXPECT_TRUE(leading.document.topic_get(0)->suppress);
        EXPECT_EQ(body(leading, 0), "");
        EXPECT_EQ(body(leading, 1), "get('text')");

        MarkupFixture bad;
        // Bad properties are reported but do not stop the compile.
        ASSERT_TRUE(bad.compile("\\topic\"jy=1;=x\" next"));
        EXPECT_EQ(bad.last_code(), 14);
        // The message marks the place of the error between the part already read and the rest,
        // here after jy=1; where a name should stand.
        EXPECT_EQ(bad.last_warning(),
            "Illegal property specification for the \\topic command:\r\n\r\njy=1; <-- Value name expected "
            "--> "
            "=x");
        // The pair read before the error stays in force, and the next topic is still made.
        EXPECT_EQ(bad.document.topic_get(0)->jy, 1);
        EXPECT_EQ(bad.document.topic_count(), 2);
    }

    TEST(YRFCompiler, KeywordsSectionsAndTitles)
    {
        MarkupFixture fixture;
        ASSERT_TRUE(fixture.compile("\\section\"Guide\"\\toc\"Intro\"\\toc\"Other\"\\index\"Key\" a\\topic\n"
                                    "\\toc\"Setup\" b\\section\\topic\\toc\"SETUP\" c"));
        ASSERT_EQ(fixture.document.topic_count(), 3);
        // The first \toc of a topic gives the title; Other is entered as a keyword only.
        EXPECT_EQ(std_string(fixture.document.topic_get(0)->title), "Intro");
        EXPECT_EQ(std_string(fixture.document.topic_get(1)->title), "Setup");
        EXPECT_EQ(fixture.document.toc_keyword_find("other")->topic, 0);
        // Setup is defined in topic 1 and again, in capitals, in topic 2. The later one wins, and
        // the keyword still counts once: intro, other and setup make 3.
        EXPECT_EQ(fixture.document.toc_keyword_find("setup")->topic, 2);
        EXPECT_EQ(std_string(fixture.document.toc_keyword_find("setup")->keyword), "SETUP");
        EXPECT_EQ(fixture.document.toc_keywords().count(), 3);
        EXPECT_EQ(fixture.document.index_keyword_find("KEY")->topic, 0);
        YRFSection* section = fixture.document.section_find("guide");
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->first_topic, 0);
        // The section opens in topic 0 and is closed by the bare \section in topic 1, which still
        // belongs to it.
        EXPECT_EQ(section->last_topic, 1);
        // The commands stay in the stream for the layout.
        EXPECT_EQ(body(fixture, 0), "section('Guide') toc('Intro') toc('Other') index('Key') get('a')");
    }

    TEST(YRFCompiler, LinkBalance)
    {
        MarkupFixture open;
        EXPECT_FALSE(open.compile("ab\\link\"x\" text"));
        EXPECT_EQ(open.last_code(), 16);
        EXPECT_EQ(open.last_warning(), "Unexpected \\link command.");
        // The missing end can be noticed only when the source runs out, but the warning points
        // back to the backslash of the opening \link: a and b are offsets 0 and 1.
        EXPECT_EQ(open.document.warnings().back().position, 2);

        MarkupFixture closing;
        EXPECT_FALSE(closing.compile("text\\link more"));
        EXPECT_EQ(closing.last_code(), 15);
        EXPECT_EQ(closing.last_warning(), "Unexpected \\link termination.");
        // What was compiled before stays.
        EXPECT_EQ(body(closing), "get('text')");
    }

    TEST(YRFCompiler, ConstantsCannotBeRedefined)
    {
        MarkupFixture fixture;
        // The second definition fails the compile and leaves the first value in place.
        EXPECT_FALSE(fixture.compile("\\const@n,5\\const@n,7"));
        EXPECT_EQ(fixture.last_code(), 12);
        EXPECT_EQ(fixture.document.constant_get("n")->to_int(), 5);
    }

    TEST(YRFCompiler, ParserFailureStopsWithPositionAndTopic)
    {
        MarkupFixture fixture;
        // Command names are case-sensitive, so \B is unknown although \b exists.
        EXPECT_FALSE(fixture.compile("a\\topic b\\B+"));
        ASSERT_EQ(fixture.document.warnings().size(), 1u);
        const YRFCompilerWarning& warning = fixture.document.warnings()[0];
        EXPECT_EQ(warning.code, 2);
        // Topics are counted from zero, and one \topic has passed.
        EXPECT_EQ(warning.topic, 1);
        // The position lies just past the failed command: its backslash is at offset 9 and the
        // plus sign at 11. A link warning, by contrast, points to the start of its command.
        EXPECT_EQ(warning.position, 12);
    }

    TEST(YRFCompiler, NothingWithoutCanvasOrSource)
    {
        YRFDocument document;
        MemoryStream source;
        source.buffer() = "text";
        document.set_source(&source);
        // With a source but no canvas, compile returns true without making a topic, so the result
        // alone does not prove that anything was compiled.
        EXPECT_TRUE(document.compile());
        EXPECT_EQ(document.topic_count(), 0);
    }

    TEST(YRFCompiler, LoadIncludesFiles)
    {
        TempFolder folder;
        folder.write("part.yrf", "loaded\\b+");
        MarkupFixture fixture;
        // Files are named without their extension: part finds part.yrf. A file that does not exist
        // adds nothing, gives no warning and lets the compile go on.
        ASSERT_TRUE(fixture.compile(
            "a\\load\"" + folder.path() + "/part\" b\\load\"" + folder.path() + "/missing\" c"));
        EXPECT_EQ(body(fixture), "get('a') get('loaded') b(+) get('b') get('c')");
        EXPECT_TRUE(fixture.document.warnings().empty());
    }

    TEST(YRFCompiler, SelfLoadingSourceStopsAtTheNestingLimit)
    {
        TempFolder folder;
        const std::string loop = folder.path() + "/loop";
        // Each pass adds an x and loads the same file again, so nothing but the limit ends it.
        folder.write("loop.yrf", "x\\load\"" + loop + "\"");
        MarkupFixture fixture;
        // The nested failure is reported but does not stop the outer compile.
        ASSERT_TRUE(fixture.compile("\\load\"" + loop + "\" end"));
        // One warning, not one for each level that unwinds.
        ASSERT_EQ(fixture.document.warnings().size(), 1u);
        EXPECT_EQ(fixture.last_code(), YRF_WARNING_NESTING);
        EXPECT_EQ(fixture.last_warning(),
            "Nested markup exceeds its limits (32 levels, 10000 sources in all): the \\load "
            "command was not carried out.");
        const std::string stream = body(fixture);
        // Only the tail is compared: get('end') is 10 characters long. It shows that the outer
        // source went on after the nested failure.
        EXPECT_EQ(stream.substr(stream.size() - 10), "get('end')");

        MarkupFixture parse;
        // The same endless nesting without a file: the constant's text parses the constant itself.
        ASSERT_TRUE(parse.compile("\\const@m,\"\\parse@m\"\\parse@m"));
        EXPECT_EQ(parse.last_code(), YRF_WARNING_NESTING);

        // Twice per level would grow exponentially below the depth limit: the count of sources stops it.
        MarkupFixture doubling;
        // With the depth limit alone, doubling over 32 levels would come to billions of sources;
        // the total of 10000 ends it early.
        ASSERT_TRUE(doubling.compile("\\const@m,\"\\parse@m\\parse@m\"\\parse@m"));
        EXPECT_EQ(doubling.last_code(), YRF_WARNING_NESTING);
    }

    TEST(YRFCompiler, PictureConversion)
    {
        struct Row {
            const char* source;
            const char* stream;
            int32_t warning; // the last warning's code, 0 for none
        };
        // The third argument tells how the picture is stored. Encoded data is decoded at compile
        // time, so 1 becomes 0 and 7 becomes 6; 0 and 9 pass unchanged, and so does @v, whose
        // value is not known yet. Kinds 4 and 5 name a file, with .bmp added if it has no
        // extension, and become 6 with the canvas's PNG; 5 asks for the reduced form. A missing
        // file leaves the command as written, while data that cannot be unpacked gives kind 6 with
        // an empty picture.
        const Row rows[] = {
            { "\\bitmap1,2,1,\"TWFu\"", "bitmap(1,2,0,'Man')", 0 },
            { "\\bitmap1,2,7,\"\xA6\xD8\xAD\xE0\"", "bitmap(1,2,6,'Man')", 0 },
            { "\\bitmap1,2,0,\"raw\"", "bitmap(1,2,0,'raw')", 0 },
            { "\\bitmap1,2,9,\"raw\"", "bitmap(1,2,9,'raw')", 0 },
            { "\\bitmap1,2,1,@v", "bitmap(1,2,1,@v)", 0 },
            { "\\bitmap1,2,4,\"/pics/a.png\"", "bitmap(1,2,6,'PNG:/pics/a.png')", 0 },
            { "\\bitmap1,2,5,\"/pics/a\"", "bitmap(1,2,6,'PNG:/pics/a.bmp:reduced')", 0 },
            { "\\bitmap1,2,4,\"/pics/missing\"", "bitmap(1,2,4,'/pics/missing')", 17 },
            { "\\bitmap1,2,3,\"eJzzTcwDAAIaAR0=\"", "bitmap(1,2,6,'PNG:Man')", 0 },
            { "\\bitmap1,2,3,\"bm90IHpsaWI=\"", "bitmap(1,2,6,'')", 18 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.source);
            MarkupFixture fixture;
            // Picture problems are warnings: the compile succeeds in every row.
            ASSERT_TRUE(fixture.compile(row.source)) << fixture.last_warning();
            EXPECT_EQ(body(fixture), row.stream);
            EXPECT_EQ(fixture.last_code(), row.warning);
        }
        MarkupFixture failing;
        // Here the file is found but the conversion fails. The command then changes to kind 6 with
        // an empty picture, unlike a missing file, which leaves it alone.
        failing.canvas.convert_fails = true;
        ASSERT_TRUE(failing.compile("\\bitmap1,2,4,\"/pics/a.png\""));
        EXPECT_EQ(failing.last_warning(), "Unable to convert bitmap \"/pics/a.png\" to PNG.");
        EXPECT_EQ(body(failing), "bitmap(1,2,6,'')");

        MarkupFixture missing;
        ASSERT_TRUE(missing.compile("\\bitmap1,2,4,\"/pics/missing\""));
        // The message names the file actually looked for, with the extension added.
        EXPECT_EQ(missing.last_warning(), "Unable to open bitmap \"/pics/missing.bmp\".");
    }

    TEST(YRFCompiler, PicturesConvertThroughTheDrawingLayer)
    {
        // The compiler of the program (not the tests' fake canvas): a bitmap file by name and an embedded,
        // compressed bitmap both become PNG pictures.
        TempFolder folder;
        std::string bmp = "BM";
        // Bitmap headers are little-endian, so the bytes are written lowest first whatever the
        // host.
        const auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bmp.push_back(char(v >> (8 * i)));
        };
        const auto put16 = [&](uint16_t v) {
            bmp.push_back(char(v));
            bmp.push_back(char(v >> 8));
        };
        // The file size: 14 bytes of file header, 40 of info header and 8 of pixels, 62 in all.
        // The pixels start after both headers, at 54.
        put32(14 + 40 + 8);
        put32(0);
        put32(14 + 40);
        put32(40);
        // Two pixels wide and one high, with 24 bits per pixel and no compression.
        put32(2);
        put32(1);
        put16(1);
        put16(24);
        put32(0);
        put32(8);
        put32(2835);
        put32(2835);
        put32(0);
        put32(0);
        // Pixels are stored blue, green, red. Two of them take 6 bytes, and a row must fill a
        // multiple of four, hence the two zero bytes at the end.
        bmp += std::string("\x00\x00\xff\xff\x00\x00\x00\x00", 8); // red, blue, row padding
        folder.write("red.bmp", bmp);

        // Both canvases are declared before the fixture and so are destroyed after it; the
        // document is given a pointer to the second.
        Canvas device_free;
        YRFDrawingCanvas measuring(device_free);
        MarkupFixture fixture;
        // Has to come before compile, which converts pictures through whichever canvas is set.
        fixture.document.set_canvas(&measuring);
        ASSERT_TRUE(fixture.compile("\\bitmap1,2,4,\"" + folder.path() + "/red\"")) << fixture.last_warning();
        EXPECT_EQ(fixture.last_code(), 0) << fixture.last_warning();
        const std::string stream = body(fixture);
        // These 13 characters show that kind 4 became 6. The data itself is not compared, only
        // searched for the letters PNG, which are part of every PNG file's signature.
        EXPECT_EQ(stream.substr(0, 13), "bitmap(1,2,6,") << stream;
        EXPECT_NE(stream.find("PNG"), std::string::npos) << stream;
    }

    TEST(YRFCompiler, PictureSearchPath)
    {
        TempFolder folder;
        // The content does not matter here: the test looks at the path that reaches the fake
        // canvas.
        folder.write("found.bmp", "BM");
        MarkupFixture fixture;
        ASSERT_TRUE(
            fixture.compile("\\const@path,\"/nonexistent;" + folder.path() + "\"\\bitmap1,2,4,\"found\""));
        // The constant path holds folders separated by semicolons and must be defined before the
        // \bitmap that needs it. The first folder does not have the file, and the single entry
        // shows that the failed try was not passed to the canvas.
        ASSERT_EQ(fixture.canvas.image_paths.size(), 1u);
        EXPECT_EQ(fixture.canvas.image_paths[0], folder.path() + "/found.bmp");
    }

} // namespace

} // namespace yrf_compiler_test
