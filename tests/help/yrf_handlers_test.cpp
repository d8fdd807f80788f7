// The markup commands at run time: formatting, cursor, variables, conditional blocks with suppressed
// output, keywords, links and the drawing commands, run against a fake page.
#include "tests/help/yrf_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace yrf_handlers_test {

namespace {

    // Runs short pieces of markup on a fake page and judges them by the steps the page recorded
    // and the variables left in the document. The two helpers pick the text or error steps out of
    // that list and end each with a bar, so a bar shows where a run of text was closed. Bad input
    // has three outcomes: a value is quietly adjusted, an error is reported and the topic goes on,
    // or the topic stops and the run fails. Cases use fresh fixtures, so variables, cursor and
    // pending text do not carry over.
    std::string texts(const FakePage& page)
    {
        std::string out;
        for (const std::string& step : page.steps) {
            if (step.rfind("text:", 0) == 0)
                out += step.substr(5) + "|";
        }
        return out;
    }

    // Works like texts, but for error steps; the six characters cut off are the "error:" prefix.
    // The messages stay in the order they were reported.
    std::string errors(const FakePage& page)
    {
        std::string out;
        for (const std::string& step : page.steps) {
            if (step.rfind("error:", 0) == 0)
                out += step.substr(6) + "|";
        }
        return out;
    }

    TEST(YRFCommands, ConditionalsChooseTheTextShown)
    {
        struct Row {
            const char* markup;
            const char* shown;
        };
        // The first true branch wins, and later \elseif and \else parts are skipped even if true.
        // A block inside a skipped one stays hidden whatever its own condition says: in the
        // seventh row the inner \if+ shows nothing, and only the outer \else gives C. The blank
        // after a command ends it and is not part of the text.
        const Row rows[] = {
            { "\\if+ A\\else B\\endif", "A|" },
            { "\\if- A\\else B\\endif", "B|" },
            { "\\if- A\\elseif+ B\\else C\\endif", "B|" },
            { "\\if- A\\elseif- B\\else C\\endif", "C|" },
            { "\\if+ A\\elseif+ B\\else C\\endif", "A|" },
            { "\\if- A\\elseif+ B\\elseif+ C\\endif", "B|" },
            { "\\if-\\if+ A\\else B\\endif\\else C\\endif", "C|" },
            { "\\if+\\if- A\\else B\\endif\\endif", "B|" },
            { "\\if-\\if- A\\elseif+ B\\else C\\endif D\\endif E", "E|" },
            { "\\ifeq1,1 Y\\endif", "Y|" },
            { "\\ifeq1,2 Y\\else N\\endif", "N|" },
            { "\\ifgt2,1 Y\\endif", "Y|" },
            { "\\ifge2,2 Y\\endif", "Y|" },
            { "\\iflt2,1 Y\\else N\\endif", "N|" },
            { "\\ifle1,2 Y\\endif", "Y|" },
            { "\\ifne\"a\",\"b\" Y\\endif", "Y|" },
            { "a\\hide+ b\\hide- c", "a|c|" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.markup);
            MarkupFixture fixture;
            ASSERT_TRUE(fixture.run(row.markup)) << fixture.last_warning();
            EXPECT_EQ(texts(fixture.page), row.shown);
        }
    }

    TEST(YRFCommands, SuppressedBlockStillFormats)
    {
        MarkupFixture fixture;
        // Formatting commands in a skipped block still take effect, so b is on afterwards; only
        // output is held back.
        ASSERT_TRUE(fixture.run("a\\if-\\b+ hidden\\tab\\rect10,10\n\\endif b"));
        // The text before the switch is laid out when bold changes; the block's text, tab, shape and
        // paragraph mark are not.
        EXPECT_EQ(texts(fixture.page), "a|b|");
        EXPECT_TRUE(fixture.variable("b")->to_bool());
        EXPECT_EQ(fixture.page.joined().find("tab"), std::string::npos);
        EXPECT_EQ(fixture.page.joined().find("para"), std::string::npos);
        EXPECT_TRUE(fixture.page.elements.empty());
    }

    TEST(YRFCommands, ConditionalWithoutIfIsReported)
    {
        MarkupFixture fixture;
        // Both stray tags are reported, yet the run succeeds: an unmatched conditional does not
        // stop the topic.
        ASSERT_TRUE(fixture.run("\\else x\\endif"));
        EXPECT_EQ(errors(fixture.page),
            "Unexpected \\else tag encountered.  No matching \\if statement was found.|"
            "Unexpected \\endif tag encountered.  No matching \\if statement was found.|");
    }

    TEST(YRFCommands, FontSizeAndSpacing)
    {
        struct Row {
            const char* markup;
            const char* variable;
            double value;
        };
        // fs counts twentieths of a point and is kept between 40 and 4000, with 0 meaning the
        // default of 200. \fsr is a percentage of the current size: 50% of 200 is 100, and 3000%
        // would be 6000, so it is cut to 4000. \fsp takes points: 12 * 20 = 240. Line spacing of
        // zero or less becomes 1.0, and \il without a value goes back to the default indent.
        // \popxy restores the place held before \pushxy moved, so cx ends at 0, not 1.
        const Row rows[] = {
            { "\\fs300\\fs0", "fs", 200 },
            { "\\fs10", "fs", 40 },
            { "\\fs5000", "fs", 4000 },
            { "\\fsr50", "fs", 100 },
            { "\\fsr3000", "fs", 4000 },
            { "\\fsp12", "fs", 240 },
            { "\\ls0", "ls", 1.0 },
            { "\\ls-2", "ls", 1.0 },
            { "\\ls2.5", "ls", 2.5 },
            { "\\il", "il", 30 },
            { "\\il100\\il", "il", 30 },
            { "\\ir45", "ir", 45 },
            { "\\setxy10,20\\adjxy5,-5", "cx", 15 },
            { "\\setxy10,20\\adjxy5,-5", "cy", 15 },
            { "\\pushxy1,2\\popxy", "cx", 0 },
            { "\\j3", "j", 3 },
            { "\\aligny2", "aligny", 2 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.markup);
            MarkupFixture fixture;
            ASSERT_TRUE(fixture.run(row.markup)) << fixture.last_warning();
            EXPECT_DOUBLE_EQ(fixture.variable(row.variable)->to_double(), row.value);
        }
    }

    TEST(YRFCommands, ColorsFlushOnlyOnChange)
    {
        MarkupFixture same;
        // The text is black already, so nothing changes and the pending "a" is joined with "b"
        // into one run.
        ASSERT_TRUE(same.run("a\\colorf\"#000000\" b"));
        EXPECT_EQ(texts(same.page), "ab|");

        MarkupFixture other;
        // A real change closes the pending run first, so "a" is drawn in its old colours and "b"
        // in the new ones.
        ASSERT_TRUE(other.run("a\\colorb\"white\"\\colorf\"#FFFFFF\" b"));
        EXPECT_EQ(texts(other.page), "a|b|");
        EXPECT_EQ(other.variable("colorf")->to_int(), 0xFFFFFF);
        EXPECT_EQ(other.variable("colorb")->to_int(), 0xFFFFFF);

        MarkupFixture numeric;
        // A colour may also come as a number from a variable. \linkcolor without a value gives its
        // default, and an empty cell colour is stored as -1, meaning none.
        ASSERT_TRUE(numeric.run("\\var@c,255\\colorf@c\\linkcolor\\cellb\"\""));
        EXPECT_EQ(numeric.variable("colorf")->to_int(), 255);
        EXPECT_EQ(numeric.variable("linkcolor")->to_int(), 0x8000);
        EXPECT_EQ(numeric.variable("cellb")->to_int(), -1);
    }

    TEST(YRFCommands, Variables)
    {
        struct Row {
            const char* markup;
            const char* value; // text form of n
            VarKind kind;
        };
        // Dividing by zero leaves the value as it was. The logical commands keep the kind of their
        // target, so an integer stays an integer with 0 or 1. \set also keeps the kind and refuses
        // a string for an integer, leaving 1 in place, whereas \var replaces both value and kind.
        const Row rows[] = {
            { "\\var@n,1\\add@n,2", "3", VAR_INT },
            { "\\var@n,7\\sub@n,2", "5", VAR_INT },
            { "\\var@n,7\\mul@n,3", "21", VAR_INT },
            { "\\var@n,7\\div@n,0", "7", VAR_INT },
            { "\\var@n,\"a\"\\add@n,\"b\"", "ab", VAR_STRING },
            { "\\var@n,+\\neg@n", "0", VAR_BOOL },
            { "\\var@n,5\\str@n", "5", VAR_STRING },
            { "\\var@n,\"2.5\"\\num@n", "2.5", VAR_DOUBLE },
            { "\\var@n,1\\and@n,-", "0", VAR_INT },
            { "\\var@n,0\\or@n,+", "1", VAR_INT },
            { "\\var@n,1\\xor@n,+", "0", VAR_INT },
            { "\\var@n,1\\set@n,4", "4", VAR_INT },
            { "\\var@n,1\\set@n,\"x\"", "1", VAR_INT },
            { "\\var@n,1\\var@n,\"x\"", "x", VAR_STRING },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.markup);
            MarkupFixture fixture;
            ASSERT_TRUE(fixture.run(row.markup)) << fixture.last_warning();
            const Var* n = fixture.variable("n");
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(std_string(n->text_string()), row.value);
            EXPECT_EQ(n->kind(), row.kind);
        }
        MarkupFixture fixture;
        // Same markup as the refused \set row above, this time for its message. The run still
        // succeeds, so a wrong kind does not stop the topic.
        ASSERT_TRUE(fixture.run("\\var@n,1\\set@n,\"x\""));
        EXPECT_EQ(errors(fixture.page),
            "Only integer values can be assigned to the variable \"n\", not string values.|");
    }

    TEST(YRFCommands, UnknownVariableStopsTheTopic)
    {
        MarkupFixture fixture;
        // The lookup fails before the condition can be decided, so the run ends there: "a" has
        // been written, but neither "b" nor "c" follows.
        EXPECT_FALSE(fixture.run("a\\ifeq@x,3 b\\endif c"));
        EXPECT_EQ(errors(fixture.page), "Unknown variable: x|");
        EXPECT_EQ(texts(fixture.page), "a|");
        // The message goes to the page and is also kept in the document for the caller.
        EXPECT_EQ(std_string(fixture.document.last_error()), "Unknown variable: x");
    }

    TEST(YRFCommands, HandlersThatStopTheTopic)
    {
        // A \get without a name, a \var without a value, and a picture whose data refers to an
        // unknown name. The test asks only that the run fails, not for a particular message.
        for (const char* markup : { "\\get", "\\var@n", "\\bitmap1,1,0,@missing" }) {
            SCOPED_TRACE(markup);
            MarkupFixture fixture;
            EXPECT_FALSE(fixture.run(std::string("a") + markup + "b"));
        }
    }

    TEST(YRFCommands, KillKeepsFormattingVariables)
    {
        MarkupFixture fixture;
        // Killing b and cx neither removes them nor stops the run, so the later \b+ and \setx
        // still find variables to write to.
        ASSERT_TRUE(fixture.run("\\kill@b\\kill@cx\\b+ x\\setx50"));
        ASSERT_NE(fixture.variable("b"), nullptr);
        EXPECT_TRUE(fixture.variable("b")->to_bool());
        EXPECT_EQ(fixture.variable("cx")->to_int(), 50);

        MarkupFixture plain;
        // A variable made by the markup is really gone after \kill, so reading it with \get stops
        // the topic.
        EXPECT_FALSE(plain.run("\\var@x,1\\kill@x\\get@x"));
        EXPECT_EQ(errors(plain.page), "Unknown variable: x|");
    }

    TEST(YRFCommands, PopWithoutPush)
    {
        MarkupFixture fixture;
        // With nothing pushed there is no place to return to; this is reported, and the topic goes
        // on.
        ASSERT_TRUE(fixture.run("\\popxy"));
        EXPECT_EQ(errors(fixture.page),
            "The \"popxy\" command was called more times than the \"pushxy\" command.|");
    }

    TEST(YRFCommands, FontSelectionTakesFirstInstalledOrLast)
    {
        struct Row {
            const char* markup;
            const char* face;
        };
        // Faces are tried from left to right. If none is installed, the last one is taken anyway,
        // so the variable always ends up holding a name. In the third row f starts as an integer
        // and is replaced by a string.
        const Row rows[] = {
            { "\\fontsel@f,\"Nope\",\"AlsoNope\"", "AlsoNope" },
            { "\\fontsel@f,\"Nope\",\"Arial\",\"Other\"", "Arial" },
            { "\\var@f,1\\fontsel@f,\"Liberation Sans\",\"X\"", "Liberation Sans" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.markup);
            MarkupFixture fixture;
            ASSERT_TRUE(fixture.run(row.markup));
            EXPECT_EQ(std_string(fixture.variable("f")->text_string()), row.face);
        }
    }

    TEST(YRFCommands, LinksRecordTheirElementsAndRestoreFormatting)
    {
        MarkupFixture fixture;
        // The second \link has no target and so closes the first.
        ASSERT_TRUE(fixture.run("\\link\"topic:x\" go\\rect5,5\\link after"));
        const std::vector<YRFLink>& links = *fixture.document.topic_links_get(0);
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(std_string(links[0].target), "topic:x");
        // Both ends of the range are inclusive. The rectangle is the one element inside the link,
        // so first and last are both 0.
        EXPECT_EQ(links[0].first_element, 0);
        EXPECT_EQ(links[0].last_element, 0);
        // The closing \link brings back the underline and colour from before the link. That change
        // also separates "go" from "after".
        EXPECT_FALSE(fixture.variable("ul")->to_bool());
        EXPECT_EQ(fixture.variable("colorf")->to_int(), 0);
        EXPECT_EQ(texts(fixture.page), "go|after|");

        MarkupFixture keyword;
        // A bare "i" target names no keyword, so the words between the two commands are recorded
        // with the link, where they can serve as one.
        ASSERT_TRUE(keyword.run("\\link\"i\" Setup\\link"));
        EXPECT_EQ(std_string((*keyword.document.topic_links_get(0))[0].text), "Setup");

        // The compiler refuses a closing \link without an opening one; a compiled stream may still hold one.
        MarkupFixture closing;
        ASSERT_TRUE(closing.compile("x"));
        const uint8_t close_link[2] = { YRF_CMD_LINK, 0 };
        MemoryStream& body = *closing.document.topic_body_get(0);
        ASSERT_TRUE(body.write(close_link, 2));
        // The markup was compiled but not run, so formatting has to be started here before the
        // commands can work.
        closing.document.format_begin(0, false);
        body.seek(0);
        // A stray closing link is reported without stopping the topic.
        EXPECT_TRUE(closing.document.commands_run(body));
        EXPECT_EQ(errors(closing.page), "Unexpected closing \\link command encountered.|");
    }

    TEST(YRFCommands, KeywordsAndSectionsGetTheirPositions)
    {
        MarkupFixture fixture;
        // Entries take the cursor's vertical position at the moment their command runs, so the
        // order of \sety and the others matters. The closing \section at 300 does not disturb the
        // start at 250.
        ASSERT_TRUE(fixture.run(
            "\\sety100\\index\"Key\"\\toc\"Intro\"\\sety250\\section\"Part One\"\\sety300\\section"));
        EXPECT_EQ(fixture.document.index_keyword_find("key")->y, 100);
        EXPECT_EQ(fixture.document.toc_keyword_find("INTRO")->y, 100);
        YRFSection* section = fixture.document.section_find("part one");
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(std_string(section->name), "Part One");
        EXPECT_EQ(section->start_y, 250);
        YRFTopicLayout& layout = fixture.document.topic_get(0)->layout_get();
        // Anchor keys are a prefix for the sort of entry plus the lower-cased name. They need that
        // prefix because all three sorts share one table.
        EXPECT_EQ(*layout.anchors.find("i:key"), 100);
        EXPECT_EQ(*layout.anchors.find("toc:intro"), 100);
        EXPECT_EQ(*layout.anchors.find("s:part one"), 250);
    }

    TEST(YRFCommands, RunTimeParseAndItsDepthLimit)
    {
        MarkupFixture fixture;
        // The string is run as markup in the same document, so the bold it switches on is still on
        // after \parse returns.
        ASSERT_TRUE(fixture.run("\\var@m,\"\\b+ bold\"\\parse@m"));
        EXPECT_TRUE(fixture.variable("b")->to_bool());
        EXPECT_EQ(texts(fixture.page), "bold|");

        // Markup that parses itself stops at the nesting limit instead of recursing without end.
        MarkupFixture self;
        EXPECT_FALSE(self.run("\\var@m,\"\\parse@m\"\\parse@m"));
        EXPECT_NE(
            errors(self.page).find("Nested markup exceeds its limits (32 levels, 10000 sources in all)"),
            std::string::npos);

        // Markup that parses itself twice per level would grow exponentially below the depth limit.
        MarkupFixture doubling;
        EXPECT_FALSE(doubling.run("\\var@m,\"\\parse@m\\parse@m\"\\parse@m"));
        // Just the start of the message is compared, so the check holds whichever of the two
        // limits stops the run.
        EXPECT_NE(errors(doubling.page).find("Nested markup exceeds its limits"), std::string::npos);
    }

    TEST(YRFCommands, LineCommands)
    {
        MarkupFixture fixture;
        ASSERT_TRUE(fixture.run("a\\cr b\\ff c\\lb d\\tab e\\flush\\list1,\"\"\\li\\list0\\keep+\\keep-"));
        // Pending text is written before the command that follows it, so the steps keep the order
        // of the markup. \flush closes "e" but leaves no step of its own, and \keep+ and \keep-
        // arrive as elements with empty boxes.
        EXPECT_EQ(fixture.page.joined(),
            "text:a\ncr\ntext:b\nff\ntext:c\nlb\ntext:d\ntab\ntext:e\nlist:1\nli\nlist:0\n"
            "element:6:0,0,0,0\nelement:7:0,0,0,0\n");
    }

} // namespace

} // namespace yrf_handlers_test
