// The markup parser: one command after its backslash, its parameters and the signature check.
#include "framework/core/memory_stream.h"
#include "framework/help/yrf_document.h"
#include "tests/help/yrf_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace yrf_parser_test {

namespace {

    // Result of one parse, taken before the stream is detached. A code of 0 with an empty message
    // means that this parse added no warning, whatever the document collected earlier.
    struct Parsed {
        bool ok = false;
        int32_t code = 0;
        std::string message;
        YRFCommand command;
        int32_t position = 0; // where the stream stands afterwards
    };

    // Parses the command whose text (without its backslash) is given.
    Parsed parse(YRFDocument& document, const std::string& text)
    {
        // The stream lives on this function's stack and the document is given its address, so the
        // source must be set back to null before returning. Otherwise the document would keep a
        // pointer to a dead object.
        MemoryStream source;
        source.buffer().assign_bytes(text.data(), int32_t(text.size()));
        document.set_source(&source);
        Parsed result;
        // Warnings pile up in a document that is parsed with more than once. Comparing the count
        // before and after keeps a successful parse from reporting the code of an earlier failure.
        const size_t warnings = document.warnings().size();
        result.ok = document.command_parse(result.command);
        result.position = source.position();
        if (document.warnings().size() > warnings) {
            result.code = document.warnings().back().code;
            result.message = std_string(document.warnings().back().message);
        }
        document.set_source(nullptr);
        return result;
    }

    TEST(YRFParser, EdgeTable)
    {
        // For a row that fails, the position is a filler of 0 and is not compared.
        struct Row {
            const char* text;
            int32_t code; // 0: parses
            int32_t position; // where the stream stands after a successful parse
            const char* message; // the warning's text, when checked
        };
        // A blank right after the name ends the command and is consumed: "fs 12" parses without
        // parameters and stops at 3, and "setxy 10,20" fails for having none. The number in a
        // "requires" message is one above the count found: setxy with one parameter asks for 2,
        // bitmap with three asks for 4. After a parameter, one blank or one line break in either
        // order is eaten ("b+\r\nnext" stops at 4), but of two carriage returns only the first
        // (3). A following backslash is left in place for the next command.
        const Row rows[] = {
            { "B+", 2, 0, "Unknown command: B" },
            { "bb", 2, 0, "Unknown command: bb" },
            { "fs 12", 0, 3, nullptr },
            { "setxy 10,20", 7, 0, "The command \"setxy\" requires 1 parameter." },
            { "setxy10", 7, 0, "The command \"setxy\" requires 2 parameters." },
            { "pen1,,2", 6, 0,
                "Illegal character ',' (ASCII code 44), expecting a whitepsace or command parameter." },
            { "setxy10, 20", 6, 0, nullptr },
            { "b+x", 3, 0, "Comma or whitespace expected after parameter." },
            { "b1", 10, 0, "Parameter #1 of command \"b\" must be Boolean." },
            { "fs+", 0, 3, nullptr },
            { "fs\"x\"", 8, 0, "Parameter #1 of command \"fs\" must be numeric." },
            { "face1", 9, 0, "Parameter #1 of command \"face\" must be a string." },
            { "kill1", 12, 0, "Parameter #1 of command \"kill\" must be a variable." },
            { "cr1", 7, 0, "The command \"cr\" received 1 parameters, but only 0 are allowed." },
            { "fs12pt", 3, 0, nullptr },
            { "", 1, 0, "Command expected after backslash." },
            { "1", 1, 0, nullptr },
            { "@\"x\"", 4, 0, "Symbol name expected after '@' symbol." },
            { "get\"abc", 5, 0, "Unterminated string literal." },
            { "b+ text", 0, 3, nullptr },
            { "b+\ttext", 0, 3, nullptr },
            { "b+\\it+", 0, 2, nullptr },
            { "b+\r\nnext", 0, 4, nullptr },
            { "b+\n\rnext", 0, 4, nullptr },
            { "b+\r\rnext", 0, 3, nullptr },
            { "b", 0, 1, nullptr },
            { "b+,", 0, 3, nullptr },
            { "fontsel@f,\"a\",\"b\",\"c\"", 0, 21, nullptr },
            { "fontsel \"a\"", 0, 8, nullptr },
            { "fontsel\"a\"", 12, 0, nullptr },
            { "table\"x\",1,2.5,+,@v", 0, 19, nullptr },
            { "pen1,\"red\",2", 0, 12, nullptr },
            { "pen1,2,3,4", 7, 0, "The command \"pen\" received 4 parameters, but only 3 are allowed." },
            { "bitmap1,2,3", 7, 0, "The command \"bitmap\" requires 4 parameters." },
            { "if@x", 0, 4, nullptr },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            // Each row gets its own document, so no warning or constant carries over from the row
            // before.
            YRFDocument document;
            const Parsed parsed = parse(document, row.text);
            EXPECT_EQ(parsed.ok, row.code == 0);
            EXPECT_EQ(parsed.code, row.code);
            if (row.code == 0) {
                EXPECT_EQ(parsed.position, row.position);
            }
            if (row.message) {
                EXPECT_EQ(parsed.message, row.message);
            }
        }
    }

    TEST(YRFParser, LiteralKinds)
    {
        // A null value means that only the kind is compared; the Boolean rows use it, and their
        // values are checked after the loop.
        struct Row {
            const char* text;
            VarKind kind;
            const char* value; // text form
        };
        // A decimal point makes a number a double even with no digits after it, so "7." is a
        // double whose text is "7". 2147483648 is one above the largest 32-bit integer and comes
        // out as the smallest one. In a string, two quotes stand for one, and line breaks are kept
        // as they are.
        const Row rows[] = {
            { "fs12", VAR_INT, "12" },
            { "fs-3", VAR_INT, "-3" },
            { "fs+7", VAR_INT, "7" },
            { "fs2.5", VAR_DOUBLE, "2.5" },
            { "fs-.5", VAR_DOUBLE, "-0.5" },
            { "fs7.", VAR_DOUBLE, "7" },
            { "fs2147483648", VAR_INT, "-2147483648" }, // the integer wraps
            { "b+", VAR_BOOL, nullptr },
            { "b-", VAR_BOOL, nullptr },
            { "get\"a\"\"b\r\nc\"", VAR_STRING, "a\"b\r\nc" },
            { "get\"\"", VAR_STRING, "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            YRFDocument document;
            const Parsed parsed = parse(document, row.text);
            // These two checks must stop the test, because the next line dereferences the first
            // parameter.
            ASSERT_TRUE(parsed.ok) << parsed.message;
            ASSERT_EQ(parsed.command.count(), 1);
            const Var& value = *parsed.command.value(0);
            EXPECT_EQ(value.kind(), row.kind);
            if (row.value) {
                EXPECT_EQ(std_string(value.text_string()), row.value);
            }
        }
        YRFDocument document;
        EXPECT_TRUE(parse(document, "b+").command.bool_get(0));
        EXPECT_FALSE(parse(document, "b- x").command.bool_get(0));
        EXPECT_DOUBLE_EQ(parse(document, "fs.5").ok ? 1 : 0, 0); // a parameter cannot start with '.'
    }

    TEST(YRFParser, UnterminatedLiteralMarksItsStart)
    {
        YRFDocument document;
        const Parsed parsed = parse(document, "get  \"never closed");
        // "get" and a blank end the command; the literal needs the parameter right after the name.
        EXPECT_TRUE(parsed.ok);
        const Parsed open = parse(document, "get\"never closed");
        EXPECT_EQ(open.code, 5);
        // "get" fills offsets 0 to 2, so 3 is the opening quote and not the end of the text, where
        // the parser ran out of input.
        EXPECT_EQ(document.last_error_position(), 3);
    }

    TEST(YRFParser, SymbolsAreReferencesUnlessConstants)
    {
        // The same document serves all the parses here, since the constant defined halfway must
        // change how the later ones read the same text.
        YRFDocument document;
        Parsed reference = parse(document, "fs@size_2");
        ASSERT_TRUE(reference.ok);
        // An undefined symbol is no error: the command keeps its name and leaves the value null.
        EXPECT_EQ(std_string(reference.command.symbol_get(0)), "size_2");
        EXPECT_TRUE(reference.command.value(0)->is_null());

        Var five(5);
        document.constant_set("size_2", five);
        Parsed constant = parse(document, "fs@size_2");
        ASSERT_TRUE(constant.ok);
        // A constant is replaced while parsing. The command then holds the value 5 and an empty
        // symbol name, so it looks as if the number had been written there.
        EXPECT_TRUE(constant.command.symbol_get(0).is_empty());
        EXPECT_EQ(constant.command.int_get(0), 5);
        // Constant names are case-sensitive.
        EXPECT_FALSE(parse(document, "fs@Size_2").command.symbol_get(0).is_empty());
        // A constant is no variable: the 'v' check refuses it.
        EXPECT_EQ(parse(document, "var@size_2,1").code, 12);
    }

    TEST(YRFParser, AtNameIsTheParseCommand)
    {
        YRFDocument document;
        const Parsed parsed = parse(document, "@text rest");
        ASSERT_TRUE(parsed.ok);
        // The name comes from the parser, as the source holds only the '@' and the symbol, which
        // becomes the first parameter.
        EXPECT_EQ(std_string(parsed.command.name), "parse");
        EXPECT_EQ(parsed.command.id, YRF_CMD_PARSE);
        EXPECT_EQ(std_string(parsed.command.symbol_get(0)), "text");
        // Five characters of "@text" and the blank that ends it.
        EXPECT_EQ(parsed.position, 6);
    }

    TEST(YRFParser, AtMostTwoHundredFiftyFiveParameters)
    {
        // The string is the first parameter, so the loop starts at 1 and adds 254 more to reach
        // exactly 255. One further ",1" crosses the limit.
        std::string text = "table\"p\"";
        for (int i = 1; i < YRF_PARAMETERS_MAX; ++i)
            text += ",1";
        YRFDocument document;
        EXPECT_TRUE(parse(document, text).ok);
        const Parsed parsed = parse(document, text + ",1");
        EXPECT_EQ(parsed.code, 7);
        EXPECT_EQ(parsed.message, "The command \"table\" received 256 parameters, but only 255 are allowed.");
    }

    TEST(YRFParser, WarningCarriesPositionAndTopic)
    {
        YRFDocument document;
        (void)parse(document, "b+x");
        ASSERT_EQ(document.warnings().size(), 1u);
        // The 'x' that breaks the rule is at offset 2; the warning gives the position just behind
        // it.
        EXPECT_EQ(document.warnings()[0].position, 3);
    }

} // namespace

} // namespace yrf_parser_test
