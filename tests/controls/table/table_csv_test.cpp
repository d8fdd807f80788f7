// The table's CSV and HTML export and CSV import: every byte of the four encodings (byte-order marks,
// CR LF, quoting, hidden rows and password columns left out) read back by Python's csv module, the HTML
// table parsed by Python's html.parser, and the import's separator detection, comment lines, mapping
// and skipped records.

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/table/table.h"
#include "framework/core/code_page.h"
#include "framework/core/memory_stream.h"
#include "framework/window/decoration.h"
#include "tests/controls/controls_fixture.h"
#include "tests/platform/codecs/python_check.h"

#include <iterator>
#include <string>
#include <vector>

namespace table_csv_test {

namespace {

    // Copies by length, so the zero bytes of a UTF-16 file do not cut it short. The stream's
    // position plays no part and is not moved.
    std::string bytes_of(MemoryStream& stream)
    {
        return std::string(reinterpret_cast<const char*>(stream.data()), size_t(stream.size()));
    }

    class TableCsvTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(window->open_visible());
            // The table is no window itself: it is told its window, font, visibility and rectangle
            // by hand, in place of the layout that would otherwise do so.
            table.window_set(window.get());
            table.font_changed(0);
            table.shown_set(true);
            table.rect_set(Rect(0, 0, 299, 199));
        }
        void TearDown() override
        {
            window.reset();
            FrameworkTest::TearDown();
        }
        // Name, Note, Secret (a password column); rows: a plain one, one needing quotes, a hidden one.
        void fill()
        {
            table.column_text_add("Name", table_column_flag::WIDE, 0, 1.0);
            table.column_text_add("Note", table_column_flag::WIDE, 0, 1.0);
            table.column_text_add("Secret", table_column_flag::PASSWORD, 0, 1.0);
            table.rows_append(3);
            table.cell_text_set_wide(0, 0, String(u"caf\u00e9"));
            table.cell_text_set_wide(0, 1, String(u"plain"));
            table.cell_text_set(0, 2, "hunter2");
            table.cell_text_set_wide(1, 0, String(u"a,b"));
            // This one cell holds quotes and a line break, so its export shows the doubling of
            // quotes and a record that runs over two lines.
            table.cell_text_set_wide(1, 1, String(u"say \"hi\"\r\nthere"));
            table.cell_text_set(1, 2, "s3cret");
            table.cell_text_set_wide(2, 0, String(u"#hidden"));
            // Row 2 still counts among the table's rows but is missing from what is exported, so
            // three rows here make two records in a file.
            table.row_hidden_set(2, true);
        }

        // The window is built over the journal, so the journal is declared first and is destroyed
        // after it.
        Journal journal;
        std::unique_ptr<HostWindow> window;
        TableControl table;
    };

    TEST_F(TableCsvTest, ExportIsByteExactInEveryEncoding)
    {
        fill();
        // A field with a comma, a quote or a line break is put in quotes, and a quote inside is
        // doubled: say "hi" becomes "say ""hi"" and so on. The line break within the field is kept
        // as CR LF, the same as the ones that end records.
        const std::string utf8_body
            = "Name,Note\r\ncaf\xC3\xA9,plain\r\n\"a,b\",\"say \"\"hi\"\"\r\nthere\"\r\n";
        const std::string ansi_body = "Name,Note\r\ncaf\xE9,plain\r\n\"a,b\",\"say \"\"hi\"\"\r\nthere\"\r\n";
        struct Case {
            int32_t encoding;
            std::string expected;
            const char* python_codec;
        };
        std::u16string u16 = u"Name,Note\r\ncaf\u00e9,plain\r\n\"a,b\",\"say \"\"hi\"\"\r\nthere\"\r\n";
        std::string le = "\xFF\xFE";
        std::string be = "\xFE\xFF";
        // Builds both byte orders from one text: é, U+00E9, gives E9 00 in the first and 00 E9 in
        // the second. The byte-order marks are already in front.
        for (char16_t c : u16) {
            le += char(c & 0xFF);
            le += char(c >> 8);
            be += char(c >> 8);
            be += char(c & 0xFF);
        }
        // Encoding 0 is code page 1252 without a mark, 1 is UTF-8, 2 and 3 are UTF-16 with the low
        // or the high byte first. Python's "utf-16" reads the order from the mark, so one codec
        // name serves both, and "utf-8-sig" takes the UTF-8 mark off.
        const Case cases[] = {
            { 0, ansi_body, "cp1252" },
            { 1, "\xEF\xBB\xBF" + utf8_body, "utf-8-sig" },
            { 2, le, "utf-16" },
            { 3, be, "utf-16" },
        };
        for (const Case& c : cases) {
            MemoryStream out;
            ASSERT_TRUE(table.csv_export_write(out, c.encoding, 0));
            const std::string bytes = bytes_of(out);
            EXPECT_EQ(bytes, c.expected) << c.encoding;
            EXPECT_EQ(bytes.find("hunter2"), std::string::npos);
            // The second opinion on the same bytes. newline='' keeps Python from changing the CR
            // LF inside the quoted field, and ascii() writes é as \xe9, so the comparison does not
            // depend on the encoding of Python's output.
            const std::string rows = python_run(std::string("import csv, io, sys\n"
                                                            "text = open(sys.argv[1], 'rb').read().decode('")
                    + c.python_codec
                    + "')\n"
                      "for row in csv.reader(io.StringIO(text, newline='')):\n"
                      "    sys.stdout.buffer.write(ascii(row).encode() + b'\\n')\n",
                bytes);
            EXPECT_EQ(rows, "['Name', 'Note']\n['caf\\xe9', 'plain']\n['a,b', 'say \"hi\"\\r\\nthere']\n")
                << c.encoding;
        }
        // Without the header line.
        MemoryStream out;
        // 0x8 leaves the header out, so the first record follows the mark directly. The 16 bytes
        // compared are 3 for the mark, 5 for café in UTF-8, 6 for ",plain" and 2 for CR LF.
        ASSERT_TRUE(table.csv_export_write(out, 1, 0x8));
        // The literal is split after the mark because the letters "caf" are hex digits and would
        // be read as part of the \xBF escape.
        EXPECT_EQ(bytes_of(out).substr(0, 16),
            "\xEF\xBB\xBF"
            "caf\xC3\xA9,plain\r\n");
    }

    // UTF-8 fields are converted one by one as they are written: the file is the UTF-16 one's text in
    // UTF-8, byte for byte, for quotes beside letters beyond ASCII, characters outside the basic plane,
    // unpaired surrogates (U+FFFD) and the leading and trailing characters that ask for quotes.
    TEST_F(TableCsvTest, Utf8ExportIsTheUtf16ExportInUtf8)
    {
        const char16_t* const cells[] = { u"\u65e5\u672c \"\u8a9e\"", u"\U0001F3B5 note", u"lone \xD800",
            u"\xDC00 low", u" lead", u"trail ", u"#hash", u"'tick", u"semi;colon", u"pipe|bar", u"tab\there",
            u"", u"\u00e9\"\"\u00e9", u"plain" };
        table.column_text_add("A", table_column_flag::WIDE, 0, 1.0);
        table.column_text_add("B", table_column_flag::WIDE, 0, 1.0);
        table.rows_append(int32_t(std::size(cells)));
        for (int32_t r = 0; r < int32_t(std::size(cells)); ++r) {
            table.cell_text_set_wide(r, 0, String(cells[r]));
            // The second column holds the same texts moved on by five, so each text stands once at
            // the start and once at the end of a record. With 14 texts, row 0 pairs with text 5
            // and row 9 with text 0 again.
            table.cell_text_set_wide(r, 1, String(cells[(size_t(r) + 5) % std::size(cells)]));
        }
        MemoryStream utf8, utf16;
        ASSERT_TRUE(table.csv_export_write(utf8, 1, 0));
        ASSERT_TRUE(table.csv_export_write(utf16, 2, 0));
        // Drops the two bytes of the mark. The rest is two bytes to a unit, hence the division by
        // two below.
        const std::string wide_bytes = bytes_of(utf16).substr(2);
        String converted;
        wide_to_multibyte(reinterpret_cast<const char16_t*>(wide_bytes.data()),
            int32_t(wide_bytes.size() / 2), converted, CODE_PAGE_UTF8, nullptr, 0);
        EXPECT_EQ(bytes_of(utf8), "\xEF\xBB\xBF" + std::string(converted.data(), size_t(converted.length())));
        // The first cell spelled out: an opening quote, the text with its inner quotes doubled,
        // then the closing quote, so three quotes stand before the comma.
        EXPECT_NE(
            bytes_of(utf8).find("\"\xE6\x97\xA5\xE6\x9C\xAC \"\"\xE8\xAA\x9E\"\"\","), std::string::npos);
        // An unpaired surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD. That
        // alone does not cause quoting, as the field begins right after the line end.
        EXPECT_NE(bytes_of(utf8).find("\r\nlone \xEF\xBF\xBD,"), std::string::npos);
    }

    TEST_F(TableCsvTest, ExportWritesTheChosenColumnsAndOnlyTheSelectedRows)
    {
        fill();
        table.selection_mode_rows_set();
        table.row_selected_set(1, true);
        table.row_selected_set(2, true); // hidden: stays out even when selected
        // These are the columns the table itself puts forward for an export; column 2 is the
        // password column and is missing.
        EXPECT_EQ(table.csv_export_columns(), (std::vector<int32_t> { 0, 1 })) << "never the password column";
        struct Case {
            std::vector<int32_t> columns;
            bool selected_only;
            std::string expected;
        };
        // Row 0 is not selected and row 2 is hidden, so "selected only" leaves row 1. With no
        // columns at all the lines are still written, empty: one for the header and one for each
        // of the two visible rows.
        const Case cases[] = {
            { { 1 }, false, "Note\r\nplain\r\n\"say \"\"hi\"\"\r\nthere\"\r\n" },
            { { 0 }, true, "Name\r\n\"a,b\"\r\n" },
            { { 0, 2 }, true, "Name\r\n\"a,b\"\r\n" }, // a password column given anyway is left out
            { {}, false, "\r\n\r\n\r\n" },
        };
        for (const Case& c : cases) {
            TableControl::CsvExportChoice choice;
            choice.columns = c.columns;
            choice.selected_rows_only = c.selected_only;
            MemoryStream out;
            ASSERT_TRUE(table.csv_export_write(out, 0, 0, &choice));
            EXPECT_EQ(bytes_of(out), c.expected) << c.columns.size() << c.selected_only;
        }
    }

    TEST_F(TableCsvTest, ImportReadsAFileWithoutMarkInTheGivenCharacterSet)
    {
        table.column_text_add("Name", table_column_flag::WIDE, 0, 1.0);
        std::string le;
        std::string be;
        // The Cyrillic letter U+0416 becomes 16 04 in one order and 04 16 in the other. Neither
        // text gets a mark, so only the character set given to the import tells them apart.
        for (char16_t c : std::u16string(u"Name\r\n\u0416uk\r\n")) {
            le += char(c & 0xFF);
            le += char(c >> 8);
            be += char(c >> 8);
            be += char(c & 0xFF);
        }
        struct Case {
            std::string bytes;
            int code_page;
            std::u16string expected;
        };
        // The same byte 0xC6 appears twice, as the Cyrillic letter under 1251 and as Æ under 1252,
        // so the given code page has to be what decides. In the last case the UTF-8 mark overrules
        // 1200, under which the bytes would make no sense.
        const Case cases[] = {
            { le, 1200, u"\u0416uk" },
            { be, 1201, u"\u0416uk" },
            { "Name\r\n\xC6uk\r\n", 1251, u"\u0416uk" },
            { "Name\r\n\xC6uk\r\n", 1252, u"\u00C6uk" },
            { "Name\r\n\xD0\x96uk\r\n", 65001, u"\u0416uk" },
            // A byte-order mark decides over the given character set.
            { "\xEF\xBB\xBFName\r\n\xD0\x96uk\r\n", 1200, u"\u0416uk" },
        };
        for (const Case& c : cases) {
            MemoryStream in;
            in.write(c.bytes.data(), int32_t(c.bytes.size()));
            in.seek(0);
            // 0x2 deletes the rows of the previous case first, so the imported row is row 0 each
            // time. The answer is 1 because the header line is not counted.
            EXPECT_EQ(table.csv_import_read(in, 0x2, c.code_page, nullptr), 1) << c.code_page;
            EXPECT_EQ(table.cell_text_get_wide(0, 0), String(c.expected.c_str())) << c.code_page;
        }
    }

    TEST_F(TableCsvTest, ExportWritesNarrowNumberAndCheckBoxCellsByTheirExportTexts)
    {
        table.column_text_add("Narrow", 0, 0, 1.0);
        // TABLE_NUMBER_EMPTY is the value of a cell that was never set, and such a cell exports as
        // an empty field, not as a number.
        table.column_number_add("Count", 0, 0, 1.0, TABLE_NUMBER_EMPTY);
        table.column_checkbox_add("Done", 0, 0, 1.0);
        table.rows_append(3);
        table.cell_text_set(0, 0, "caf\xE9, #1");
        table.cell_number_set(0, 1, 42);
        table.cell_checked_set(0, 2, true);
        table.cell_text_set(1, 0, "plain");
        table.cell_number_set(1, 1, -7);
        // Row 2: an empty text, no number and an unchecked box.
        struct Case {
            int32_t encoding;
            std::string expected;
        };
        // A ticked box is written as X and an unticked one as nothing, so row 2, with nothing set,
        // is just its two separators. The narrow text is quoted for its comma, and its 0xE9
        // becomes C3 A9 in the UTF-8 file.
        const Case cases[] = {
            { 0, "Narrow,Count,Done\r\n\"caf\xE9, #1\",42,X\r\nplain,-7,\r\n,,\r\n" },
            { 1, "\xEF\xBB\xBFNarrow,Count,Done\r\n\"caf\xC3\xA9, #1\",42,X\r\nplain,-7,\r\n,,\r\n" },
        };
        for (const Case& c : cases) {
            MemoryStream out;
            ASSERT_TRUE(table.csv_export_write(out, c.encoding, 0));
            EXPECT_EQ(bytes_of(out), c.expected) << c.encoding;
        }
    }

    // A column edited with a drop-down that stores its entries' positions, ids or aliases exports what it
    // stores, not the text shown; a text that is no entry exports nothing. The import takes the stored
    // value back to its entry.
    TEST_F(TableCsvTest, ADropDownColumnExportsItsStoredValuesAndImportsThemBack)
    {
        // Builds a new drop-down at each call, because a column takes ownership of the one it is
        // given. Red has position 0, id 10 and alias r; Green has position 1, id 20 and alias g.
        const auto colours = [](int32_t storage) {
            auto dropdown = std::make_unique<ComboboxControl>();
            dropdown->entry_add("Red", 10, "r", 0);
            dropdown->entry_add("Green", 20, "g", 0);
            dropdown->storage_set(storage);
            return dropdown;
        };
        // Source and copy get the same columns and the same storage. The import needs that to lead
        // a stored value such as 20 back to Green.
        const auto make = [&](TableControl& into, int32_t storage) {
            into.window_set(window.get());
            into.column_text_add("Name", table_column_flag::WIDE, 0, 1.0);
            into.column_text_add("Colour", 0, 0, 1.0);
            into.column_dropdown_set(1, colours(storage));
        };
        // The rows hold Green, Blue and Red. Blue is no entry, so it has no position, id or alias
        // and its field stays empty; only when texts are stored does it pass through.
        const struct {
            int32_t storage;
            std::string fields; // the Colour fields of the three rows
        } cases[] = {
            { COMBO_STORE_POSITION, "1,,0" },
            { COMBO_STORE_ID, "20,,10" },
            { COMBO_STORE_ALIAS, "g,,r" },
            { COMBO_STORE_TEXT, "Green,Blue,Red" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.storage);
            TableControl source;
            make(source, c.storage);
            source.rows_append(3);
            const char* shown[] = { "Green", "Blue", "Red" };
            for (int32_t row = 0; row < 3; ++row) {
                source.cell_text_set_wide(row, 0, String(std::u16string(1, char16_t(u'a' + row)).c_str()));
                source.cell_text_set(row, 1, shown[row]);
            }
            std::string expected = "\xEF\xBB\xBFName,Colour\r\n";
            size_t start = 0;
            for (int32_t row = 0; row < 3; ++row) {
                // Cuts the next field out of the list. For "1,,0" the pieces are "1", an empty one
                // and "0"; after the last comma find gives npos, which the minimum turns into the
                // end of the text.
                const size_t end = std::min(c.fields.find(',', start), c.fields.size());
                expected
                    += std::string(1, char('a' + row)) + "," + c.fields.substr(start, end - start) + "\r\n";
                start = end + 1;
            }
            for (int32_t encoding : { 0, 1 }) {
                SCOPED_TRACE(encoding);
                MemoryStream out;
                ASSERT_TRUE(source.csv_export_write(out, encoding, 0));
                // The texts are plain ASCII, so the two encodings differ only in the mark, and
                // dropping its three bytes gives the expected code page file.
                EXPECT_EQ(bytes_of(out), encoding == 1 ? expected : expected.substr(3));
                TableControl copy;
                make(copy, c.storage);
                // Writing leaves the stream at its end, so it is wound back before the import
                // reads it.
                out.seek(0);
                ASSERT_EQ(copy.csv_import_read(out, 0, 1252, nullptr), 3);
                // Blue was lost on export in the three storages that write no text, and an import
                // cannot bring it back.
                const char* back[] = { "Green", c.storage == COMBO_STORE_TEXT ? "Blue" : "", "Red" };
                for (int32_t row = 0; row < 3; ++row)
                    EXPECT_STREQ(copy.cell_text_get(row, 1).data(), back[row]) << row;
            }
        }
    }

    TEST_F(TableCsvTest, CheckBoxesTickedOnExportAreTickedAfterImport)
    {
        table.column_text_add("Name", table_column_flag::WIDE, 0, 1.0);
        table.column_checkbox_add("Bad", 0, 0, 1.0);
        table.rows_append(3);
        // The é sets the four files apart, so the boxes are tested beside a text that is written
        // differently in each.
        table.cell_text_set_wide(0, 0, String(u"caf\u00e9"));
        table.cell_checked_set(0, 1, true);
        table.cell_text_set_wide(1, 0, String(u"fine"));
        table.cell_text_set_wide(2, 0, String(u"worse"));
        table.cell_checked_set(2, 1, true);
        for (int32_t encoding = 0; encoding <= 3; ++encoding) {
            SCOPED_TRACE(encoding);
            MemoryStream out;
            ASSERT_TRUE(table.csv_export_write(out, encoding, 0));
            // Python's csv module reads the boxes as the export writes them.
            const char* codecs[] = { "cp1252", "utf-8-sig", "utf-16", "utf-16" };
            // Prints only the second field of each record, closed by a bar: the header "Bad", then
            // ticked, unticked and ticked. The empty place between two bars is the unticked box.
            EXPECT_EQ(python_run(std::string("import csv, io, sys\n"
                                             "text = open(sys.argv[1], 'rb').read().decode('")
                              + codecs[encoding]
                              + "')\n"
                                "for row in csv.reader(io.StringIO(text, newline='')):\n"
                                "    sys.stdout.write(row[1] + '|')\n",
                          bytes_of(out)),
                "Bad|X||X|");
            // The copy needs a check box column with the same name as the source's, as the header
            // line is what leads the X back to it.
            TableControl copy;
            copy.window_set(window.get());
            copy.column_text_add("Name", table_column_flag::WIDE, 0, 1.0);
            copy.column_checkbox_add("Bad", 0, 0, 1.0);
            out.seek(0);
            ASSERT_EQ(copy.csv_import_read(out, 0, 1252, nullptr), 3);
            for (int32_t row = 0; row < 3; ++row) {
                EXPECT_EQ(copy.cell_checked_get(row, 1), table.cell_checked_get(row, 1)) << row;
                EXPECT_EQ(copy.cell_text_get_wide(row, 0), table.cell_text_get_wide(row, 0)) << row;
            }
        }
    }

    // A stand-in for the busy animation: notes where it was started and when it went.
    struct BusyProbe : Decoration {
        // Static, because the hook is a function without an object and the export owns the probe:
        // when the test looks, the probe itself is gone and only these remain.
        static inline int32_t started = 0;
        static inline int32_t stopped = 0;
        static inline WindowBase* over = nullptr;
        // Counts the end in the destructor, so the test sees the decoration destroyed and not
        // merely hidden.
        ~BusyProbe() override { ++stopped; }
        static std::unique_ptr<Decoration> start(WindowBase& window)
        {
            ++started;
            over = &window;
            auto probe = std::make_unique<BusyProbe>();
            probe->attach(&window);
            return probe;
        }
    };

    TEST_F(TableCsvTest, HtmlExportTurnsTheBusyAnimationUnlessQuiet)
    {
        fill();
        // The hooks are shared by all controls. A copy is kept and one entry changed, so the
        // others go on working, and the copy is put back at the end.
        const ControlDialogHooks saved = control_dialog_hooks();
        ControlDialogHooks hooks = saved;
        hooks.busy_animation_start = BusyProbe::start;
        control_dialog_hooks_set(hooks);
        // The counters outlive a test, so they start from zero here.
        BusyProbe::started = BusyProbe::stopped = 0;
        MemoryStream out;
        ASSERT_TRUE(table.html_export_write(out, 0x18, 2));
        EXPECT_EQ(BusyProbe::started, 1);
        EXPECT_EQ(BusyProbe::over, window.get()) << "over the table's window";
        EXPECT_EQ(BusyProbe::stopped, 1) << "and gone when the export ends";
        MemoryStream quiet;
        // 0x4 is the quiet flag. The count stays at 1 from the first export, and the equal bytes
        // show that the flag changes nothing in the output.
        ASSERT_TRUE(table.html_export_write(quiet, 0x18 | 0x4, 2));
        EXPECT_EQ(BusyProbe::started, 1) << "a quiet export shows none";
        EXPECT_EQ(bytes_of(quiet), bytes_of(out));
        control_dialog_hooks_set(saved);
    }

    TEST_F(TableCsvTest, HtmlExportParses)
    {
        fill();
        // The cell looks like markup. Written unescaped, the <b> would be taken as a tag and go
        // missing from the text read back.
        table.cell_text_set_wide(0, 1, String(u"<b>&\u4e2d"));
        MemoryStream out;
        ASSERT_TRUE(table.html_export_write(out, 0x18, 2));
        const std::string html = bytes_of(out);
        EXPECT_NE(html.find("rules=all"), std::string::npos);
        EXPECT_EQ(html.find("hunter2"), std::string::npos);
        // Collects the text of the td cells, piece by piece, as the parser may deliver it in
        // several parts. Latin-1 gives every byte a character but has no U+4E2D, so that letter
        // can only come back if it was written as a character reference.
        const std::string cells
            = python_run("import sys\n"
                         "from html.parser import HTMLParser\n"
                         "class P(HTMLParser):\n"
                         "    def __init__(self):\n"
                         "        super().__init__(); self.cell = None; self.out = []\n"
                         "    def handle_starttag(self, tag, attrs):\n"
                         "        if tag == 'td': self.cell = ''\n"
                         "    def handle_endtag(self, tag):\n"
                         "        if tag == 'td': self.out.append(self.cell); self.cell = None\n"
                         "    def handle_data(self, data):\n"
                         "        if self.cell is not None: self.cell += data\n"
                         "p = P(); p.feed(open(sys.argv[1], encoding='latin-1').read())\n"
                         "sys.stdout.buffer.write(ascii(p.out).encode())\n",
                html);
        // The header names are td cells too, so three lines of two columns give six texts.
        // Python's text mode reads CR LF as one \n, which is why the break looks different from
        // the CSV tests.
        EXPECT_EQ(cells, "['Name', 'Note', 'caf\\xe9', '<b>&\\u4e2d', 'a,b', 'say \"hi\"\\nthere']");
    }

    TEST_F(TableCsvTest, ImportDetectsTheSeparatorAndSkipsShortRecords)
    {
        table.column_text_add("Name", table_column_flag::WIDE, 0, 1.0);
        table.column_text_add("Note", table_column_flag::WIDE, 0, 1.0);
        // The separator is the semicolon, so "a;b" needs its quotes. Comment lines and the blank
        // line give no rows, and "short;row" is skipped for having two fields where the header has
        // three. That leaves the n1 record and the one whose quoted field runs over two lines.
        std::string file = "# made by hand\r\nNote;Name;Other\r\n\r\n"
                           "n1;\"a;b\";x\r\n# a comment\r\nshort;row\r\n\"multi\r\nline\";b2;y\r\n";
        MemoryStream in;
        in.write(file.data(), int32_t(file.size()));
        in.seek(0);
        EXPECT_EQ(table.csv_import_read(in, 0, 1252, nullptr), 2);
        ASSERT_EQ(table.row_count_get(), 2);
        // Fields go to columns by the header's names and not by position: the file's second field,
        // Name, lands in column 0. "Other" matches no column and is dropped.
        EXPECT_EQ(table.cell_text_get_wide(0, 0), String(u"a;b"));
        EXPECT_EQ(table.cell_text_get_wide(0, 1), String(u"n1"));
        EXPECT_EQ(table.cell_text_get_wide(1, 1), String(u"multi\r\nline"));

        // A given mapping, a UTF-8 file, and deleting the rows first.
        const std::string utf8 = "\xEF\xBB\xBF"
                                 "A,B\r\ncaf\xC3\xA9,z\r\n";
        MemoryStream in2;
        in2.write(utf8.data(), int32_t(utf8.size()));
        in2.seek(0);
        // The index is the file's column and the value the table's: A goes to column 1, and -1
        // drops B. The names A and B match nothing in the table, so they play no part. Column 0
        // receives nothing and stays empty.
        const std::vector<int32_t> mapping { 1, -1 };
        // 0x2 removes the two rows of the first import, so one row remains. The file's mark
        // overrules the given 1252.
        EXPECT_EQ(table.csv_import_read(in2, 0x2, 1252, &mapping), 1);
        ASSERT_EQ(table.row_count_get(), 1);
        EXPECT_EQ(table.cell_text_get_wide(0, 1), String(u"caf\u00e9"));
        EXPECT_EQ(table.cell_text_get_wide(0, 0), String(u""));

        MemoryStream empty;
        // A stream with nothing in it, not even a header, is a failure and gives -1, which is not
        // the same as an import that added no rows.
        EXPECT_EQ(table.csv_import_read(empty, 0, 1252, nullptr), -1);
    }

    TEST_F(TableCsvTest, ExportReadsBackThroughImport)
    {
        fill();
        MemoryStream out;
        ASSERT_TRUE(table.csv_export_write(out, 2, 0));
        TableControl copy;
        copy.window_set(window.get());
        // The copy has the two columns the other way round, so the texts arrive in the right cells
        // only if the import goes by the header's names.
        copy.column_text_add("Note", table_column_flag::WIDE, 0, 1.0);
        copy.column_text_add("Name", table_column_flag::WIDE, 0, 1.0);
        out.seek(0);
        // The mark tells the import that this is UTF-16 although 1252 is given. Two rows come back
        // from a table of three because the hidden one was never written.
        EXPECT_EQ(copy.csv_import_read(out, 0, 1252, nullptr), 2);
        EXPECT_EQ(copy.cell_text_get_wide(1, 0), String(u"say \"hi\"\r\nthere"));
        EXPECT_EQ(copy.cell_text_get_wide(0, 1), String(u"caf\u00e9"));
    }

} // namespace

} // namespace table_csv_test
