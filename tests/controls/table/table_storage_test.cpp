// The table's cell texts (short ones inside the object, long ones in a block of their own) and its row
// store (rows made in blocks, deleted rows' places reused, cells moved when a column is added), and rows
// whose cells the owner provides when they are first used.

#include "framework/controls/table/table.h"
#include "framework/controls/table/table_row_order.h"
#include "framework/controls/table/table_row_store.h"
#include "framework/controls/table/table_text.h"
#include "framework/core/string.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>
#include <utility>
#include <vector>

extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace table_storage_test {

namespace {

    std::string bytes_of(const TableText& text)
    {
        return std::string(text.data(), size_t(text.length()));
    }

    TEST(TableTextTest, ShortTextsStayInsideAndLongOnesTakeABlock)
    {
        const std::string inside(size_t(TableText::INLINE_BYTES), 'a');
        const std::string outside(size_t(TableText::INLINE_BYTES) + 1, 'b');
        struct Case {
            std::string bytes;
            bool on_heap;
        };
        for (const Case& c : { Case { "", false }, Case { "x", false }, Case { inside, false },
                 Case { outside, true }, Case { std::string(100000, 'c'), true } }) {
            TableText text;
            text.assign_bytes(c.bytes.data(), int32_t(c.bytes.size()));
            EXPECT_EQ(bytes_of(text), c.bytes);
            EXPECT_EQ(text.is_on_heap(), c.on_heap) << c.bytes.size();
            EXPECT_EQ(text.is_empty(), c.bytes.empty());
            // Two zero bytes follow, so the text reads as a C string of either width.
            EXPECT_EQ(text.data()[c.bytes.size()], 0);
            EXPECT_EQ(text.data()[c.bytes.size() + 1], 0);
            EXPECT_EQ(text.string_get().length(), int32_t(c.bytes.size()));
        }
    }

    TEST(TableTextTest, UnitsCountInPairsAndEmptyReadsAsEmptyText)
    {
        TableText text;
        EXPECT_EQ(text.data_wide()[0], u'\0');
        String wide;
        const std::u16string units = u"R\u00e9sum\u00e9 of the longest title here";
        wide.assign_wide(units.data(), int32_t(units.size()));
        text = wide;
        EXPECT_EQ(text.length_wide(), int32_t(units.size()));
        EXPECT_EQ(
            std::u16string(text.data_wide()), std::u16string(u"R\u00e9sum\u00e9 of the longest title here"));
    }

    TEST(TableTextTest, ReassigningClearingAndCopyingKeepTheBytes)
    {
        TableText text;
        const std::string long_text(60, 'L');
        text.assign_bytes(long_text.data(), int32_t(long_text.size()));
        // Its own bytes as the source, shorter (inline) and longer (a block).
        text.assign_bytes(text.data() + 50, 10);
        EXPECT_EQ(bytes_of(text), std::string(10, 'L'));
        EXPECT_FALSE(text.is_on_heap());
        text.assign_bytes(long_text.data(), int32_t(long_text.size()));
        text.assign_bytes(text.data() + 1, 59);
        EXPECT_EQ(bytes_of(text), std::string(59, 'L'));
        text.clear();
        EXPECT_TRUE(text.is_empty());
        EXPECT_FALSE(text.is_on_heap());
        EXPECT_EQ(text.data()[0], 0);
        // Reused after the clear.
        text.assign_bytes("again", 5);
        EXPECT_EQ(bytes_of(text), "again");

        TableText long_one;
        long_one.assign_bytes(long_text.data(), int32_t(long_text.size()));
        TableText copy(long_one);
        EXPECT_EQ(bytes_of(copy), long_text);
        EXPECT_NE(copy.data(), long_one.data());
        TableText moved(std::move(long_one));
        EXPECT_EQ(bytes_of(moved), long_text);
        EXPECT_TRUE(long_one.is_empty()); // NOLINT(bugprone-use-after-move): a moved-from text is empty
        moved = moved; // NOLINT: assigning a text to itself keeps it
        EXPECT_EQ(bytes_of(moved), long_text);
        std::swap(moved, text);
        EXPECT_EQ(bytes_of(text), long_text);
        EXPECT_EQ(bytes_of(moved), "again");
    }

    void cells_fill(TableRowStore& store, int32_t first, int32_t last)
    {
        for (int32_t r = first; r <= last; ++r)
            for (int32_t c = 0; c < store.width(); ++c) {
                const std::string text = std::to_string(r) + ":" + std::to_string(c);
                store.cells(r)[c].text.assign_bytes(text.data(), int32_t(text.size()));
                store.at(r)->value = r;
            }
    }

    std::string cell_of(const TableRowStore& store, int32_t row, int32_t column)
    {
        return bytes_of(store.cells(row)[column].text);
    }

    TEST(TableRowStoreTest, DeletedRowsPlacesComeBackFreshAndMovesKeepContents)
    {
        TableRowStore store;
        store.column_insert(0, 0);
        store.column_insert(1, 0);
        store.append(40); // more than the first block holds
        ASSERT_EQ(store.count(), 40);
        cells_fill(store, 0, 39);
        store.remove_range(10, 19);
        ASSERT_EQ(store.count(), 30);
        EXPECT_EQ(cell_of(store, 10, 1), "20:1");
        const int32_t capacity = store.capacity();
        store.append(10);
        EXPECT_EQ(store.capacity(), capacity) << "the deleted rows' places are taken again";
        for (int32_t r = 30; r < 40; ++r) {
            EXPECT_TRUE(store.cells(r)[0].text.is_empty()) << r;
            EXPECT_EQ(store.at(r)->value, 0) << r;
        }
        store.element_move(0, 29);
        EXPECT_EQ(cell_of(store, 29, 0), "0:0");
        EXPECT_EQ(cell_of(store, 0, 0), "1:0");
        store.element_move(29, 0);
        EXPECT_EQ(cell_of(store, 0, 0), "0:0");
        EXPECT_EQ(store.get_or_null(40), nullptr);
        EXPECT_EQ(store.get_or_null(-1), nullptr);
        store.clear();
        EXPECT_EQ(store.count(), 0);
        EXPECT_EQ(store.capacity(), 0) << "the blocks went back";
        EXPECT_EQ(store.width(), 2);
    }

    TEST(TableRowStoreTest, AColumnAddedMovesEveryCellAndLargeStoresAreReusedAfterAClear)
    {
        TableRowStore store;
        store.column_insert(0, 0);
        store.column_insert(1, 0);
        // Enough rows for blocks mapped on their own, twice over: the second time takes the kept mappings.
        for (int round = 0; round < 2; ++round) {
            store.append(20000);
            cells_fill(store, 0, store.count() - 1);
            store.remove_range(5, 5);
            store.column_insert(1, table_cell_flag::WIDE);
            ASSERT_EQ(store.width(), 3);
            for (int32_t r : { 0, 4, 5, 9000, 19998 }) {
                const int32_t was = r < 5 ? r : r + 1;
                EXPECT_EQ(cell_of(store, r, 0), std::to_string(was) + ":0") << r;
                EXPECT_TRUE(store.cells(r)[1].text.is_empty());
                EXPECT_EQ(store.cells(r)[1].flags, table_cell_flag::WIDE);
                EXPECT_EQ(cell_of(store, r, 2), std::to_string(was) + ":1") << r;
                EXPECT_EQ(store.at(r)->value, was);
            }
            // Rows added after the column came have all three cells, fresh.
            store.append(3);
            EXPECT_EQ(store.cells(store.count() - 1)[1].flags, 0u);
            EXPECT_TRUE(store.cells(store.count() - 1)[2].text.is_empty());
            store.clear();
            store.columns_clear();
            store.column_insert(0, 0);
            store.column_insert(1, 0);
        }
        store.append(2);
        store.columns_clear();
        EXPECT_EQ(store.width(), 0);
        EXPECT_EQ(store.count(), 2) << "the rows stay without cells";
        store.column_insert(0, 0);
        EXPECT_TRUE(store.cells(1)[0].text.is_empty());
    }

    // Provided rows added to an empty store hold no places of their own until a change needs them; a
    // store whose rows took their places (a row moved away and back) answers the same after each change.
    TEST(TableRowStoreTest, ProvidedRowsWithoutPlacesAnswerAsRowsWithPlaces)
    {
        constexpr int32_t ROWS = 3 * 4096 + 100; // blocks of provided rows, the last one short
        constexpr int32_t FIRST_SOURCE = 1000;
        struct Case {
            const char* name;
            std::function<void(TableRowStore&)> change;
        };
        const Case cases[] = {
            { "nothing", [](TableRowStore&) {} },
            { "rows filled",
                [](TableRowStore& s) {
                    s.cells(5);
                    s.cells(4096);
                    s.cells(ROWS - 1);
                } },
            { "rows added",
                [](TableRowStore& s) {
                    s.cells(7);
                    s.append(3);
                } },
            { "provided rows added",
                [](TableRowStore& s) {
                    s.cells(7);
                    s.append_provided(10, 50, 9);
                } },
            { "a column added",
                [](TableRowStore& s) {
                    s.cells(7);
                    s.column_insert(1, 0);
                } },
            { "columns cleared, one added",
                [](TableRowStore& s) {
                    s.cells(7);
                    s.columns_clear();
                    s.column_insert(0, 0);
                } },
            { "a row moved",
                [](TableRowStore& s) {
                    s.cells(2);
                    s.element_move(2, ROWS - 1);
                } },
            { "rows deleted",
                [](TableRowStore& s) {
                    s.cells(4100);
                    s.remove_range(10, 4095);
                } },
            { "sources rebased",
                [](TableRowStore& s) {
                    s.cells(1);
                    s.sources_rebase();
                } },
            { "all rows deleted",
                [](TableRowStore& s) {
                    s.cells(1);
                    s.remove_range(0, ROWS - 1);
                } },
        };
        for (const Case& c : cases) {
            TableRowStore without, with;
            for (TableRowStore* store : { &without, &with }) {
                store->column_insert(0, 0);
                store->filler_set([store](int32_t row, int32_t source) {
                    const std::string text = "source " + std::to_string(source);
                    store->cells_if_filled(row)[0].text.assign_bytes(text.data(), int32_t(text.size()));
                });
                store->append_provided(ROWS, FIRST_SOURCE, 7);
            }
            with.element_move(0, 1);
            with.element_move(1, 0);
            c.change(without);
            c.change(with);
            ASSERT_EQ(without.count(), with.count()) << c.name;
            EXPECT_EQ(without.provided_count(), with.provided_count()) << c.name;
            for (int32_t r = 0; r < with.count(); ++r) {
                ASSERT_EQ(without.source(r), with.source(r)) << c.name << ", row " << r;
                const bool filled = with.cells_if_filled(r) != nullptr;
                ASSERT_EQ(without.cells_if_filled(r) != nullptr, filled) << c.name << ", row " << r;
                if (filled && with.width() > 0) {
                    ASSERT_EQ(cell_of(without, r, 0), cell_of(with, r, 0)) << c.name << ", row " << r;
                }
                ASSERT_EQ(without.at(r)->display_position, with.at(r)->display_position) << c.name << r;
                ASSERT_EQ(without.at(r)->value, with.at(r)->value) << c.name << ", row " << r;
            }
            // Reading a waiting row fills it from its source in both.
            if (with.count() > 0 && with.width() > 0) {
                const int32_t last = with.count() - 1;
                EXPECT_EQ(cell_of(without, last, 0), cell_of(with, last, 0)) << c.name;
            }
        }
    }

    // The display order lists nothing for the positions that show rows in storage order, and answers as
    // a list of every position would, whatever the rows pushed and however it is changed in place.
    TEST(TableRowOrderTest, AnswersAsAListOfEveryPosition)
    {
        struct Case {
            const char* name;
            int32_t storage; // storage_set first
            std::vector<int32_t> pushed;
        };
        const Case cases[] = {
            { "empty", 0, {} },
            { "storage order", 5, {} },
            { "storage order pushed", 0, { 0, 1, 2, 3 } },
            { "storage order, then more", 3, { 3, 4 } },
            { "out of order at once", 0, { 2, 0, 1 } },
            { "out of order after a run", 2, { 3, 2, 4 } },
            { "back in order after leaving it", 0, { 0, 2, 1, 3 } },
        };
        for (const Case& c : cases) {
            TableRowOrder order;
            order.storage_set(c.storage);
            std::vector<int32_t> listed;
            for (int32_t r = 0; r < c.storage; ++r)
                listed.push_back(r);
            order.reserve(int32_t(listed.size() + c.pushed.size()));
            for (const int32_t r : c.pushed) {
                order.push_back(r);
                listed.push_back(r);
            }
            ASSERT_EQ(order.size(), int32_t(listed.size())) << c.name;
            bool in_storage_order = true;
            for (int32_t p = 0; p < order.size(); ++p) {
                EXPECT_EQ(order[p], listed[size_t(p)]) << c.name << ", position " << p;
                in_storage_order = in_storage_order && listed[size_t(p)] == p;
            }
            EXPECT_EQ(order.is_storage_order(), in_storage_order) << c.name;
            EXPECT_EQ(order.rows(), listed) << c.name;
            // Changed in place through the full list, it answers from the list.
            if (!listed.empty()) {
                std::reverse(order.rows().begin(), order.rows().end());
                std::reverse(listed.begin(), listed.end());
                for (int32_t p = 0; p < order.size(); ++p)
                    EXPECT_EQ(order[p], listed[size_t(p)]) << c.name << ", reversed, position " << p;
                EXPECT_EQ(order.is_storage_order(), listed.size() == 1) << c.name;
            }
            order.clear();
            EXPECT_EQ(order.size(), 0) << c.name;
            EXPECT_TRUE(order.is_storage_order()) << c.name;
        }
    }

    // The leak checker's own check, there only in a checked build.
    extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

    // A large table's rows live in mapped blocks, which a leak checker does not scan by itself: the text
    // blocks of a live table's cells must not be reported as leaked (they were, 100,000 of them, for a
    // table kept until exit).
    TEST(TableRowStoreTest, LiveCellTextsInMappedBlocksAreNotLeaks)
    {
        if (!__lsan_do_recoverable_leak_check)
            GTEST_SKIP() << "no leak checker in this build";
        TableControl table;
        for (int32_t c = 0; c < 10; ++c)
            table.column_text_add(String("Column"), table_column_flag::WIDE, 0, 1.0);
        constexpr int32_t ROWS = 20000;
        table.rows_append(ROWS);
        String wide;
        wide.assign_widened_cstr("a text too long to live inside the cell");
        for (int32_t r = 0; r < ROWS; ++r)
            table.cell_text_set_wide(r, 3, wide);
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
        EXPECT_EQ(table.cell_text_get_wide(ROWS - 1, 3), wide);
    }

    // A table whose rows come from a list of its own: a text and a number per row.
    struct Source {
        std::u16string text;
        int32_t number;
    };

    class ProvidedTable : public TableControl {
    public:
        std::vector<Source> source;

        ProvidedTable()
        {
            column_text_add(String("Text"), table_column_flag::WIDE, 0, 1.0);
            column_number_add(String("Number"), 0, 0, 1.0, TABLE_NUMBER_EMPTY);
        }
        void cell_provide(int32_t row_source, int32_t column, TableCell& cell) const override
        {
            const Source& s = source[size_t(row_source)];
            if (column == 0)
                cell.text.assign_bytes(s.text.data(), int32_t(s.text.size() * 2));
            else if (column == 1)
                cell.data = s.number;
        }
    };

    String wide_of(const std::u16string& text)
    {
        String wide;
        wide.assign_wide(text.data(), int32_t(text.size()));
        return wide;
    }

    std::vector<Source> sources_make(int32_t count)
    {
        std::vector<Source> made;
        for (int32_t i = 0; i < count; ++i) {
            std::u16string text = u"song ";
            for (const char c : std::to_string((i * 7919) % count))
                text += char16_t(c);
            made.push_back({ text, i % 9 == 0 ? TABLE_NUMBER_EMPTY : (i * 31) % 50 });
        }
        return made;
    }

    // Display order and texts of a table, position by position.
    std::vector<std::u16string> shown_of(const TableControl& table)
    {
        std::vector<std::u16string> shown;
        for (int32_t p = 0; p < table.row_count_get(); ++p) {
            const int32_t row = table.row_at(p);
            const String text = table.cell_text_get_wide(row, 0);
            shown.push_back(std::u16string(text.data_wide(), size_t(text.length_wide())) + u"|"
                + char16_t(u'0' + (table.cell_number_get(row, 1) & 0x3F)));
        }
        return shown;
    }

    // Provided rows show what a table filled cell by cell shows, sorted by either column, while only the
    // rows read hold cells: sorting reads the owner's data without filling rows.
    TEST(TableProvidedRowsTest, RowsShowTheOwnersDataAndTakeCellsOnlyWhenUsed)
    {
        constexpr int32_t ROWS = 10000; // several blocks of provided rows
        ProvidedTable provided;
        provided.source = sources_make(ROWS);
        ProvidedTable filled;
        filled.row_count_set(ROWS);
        for (int32_t r = 0; r < ROWS; ++r) {
            filled.cell_text_set_wide(r, 0, wide_of(provided.source[size_t(r)].text));
            filled.cell_number_set(r, 1, provided.source[size_t(r)].number);
        }
        provided.rows_provided_set(ROWS);
        ASSERT_EQ(provided.row_count_get(), ROWS);
        EXPECT_EQ(provided.rows_waiting_count(), ROWS);
        EXPECT_EQ(provided.row_source_get(17), 17);
        EXPECT_EQ(provided.cell_text_get_wide(17, 0), filled.cell_text_get_wide(17, 0));
        EXPECT_EQ(provided.cell_number_get(9, 1), TABLE_NUMBER_EMPTY);
        EXPECT_EQ(provided.rows_waiting_count(), ROWS - 2) << "reading a cell fills its row alone";
        EXPECT_EQ(provided.row_source_get(17), -1);
        for (const int32_t column : { 0, 1 })
            for (const bool ascending : { true, false }) {
                provided.sort_set(column, ascending);
                filled.sort_set(column, ascending);
                EXPECT_EQ(provided.rows_waiting_count(), ROWS - 2) << "sorting fills no rows";
                for (const int32_t p : { 0, 1, 500, ROWS / 2, ROWS - 1 })
                    EXPECT_EQ(provided.row_at(p), filled.row_at(p)) << column << ascending << p;
            }
        EXPECT_EQ(shown_of(provided), shown_of(filled));
        EXPECT_EQ(provided.rows_waiting_count(), 0);
    }

    // The bytes the C heap has given out, from its pool and in mappings of its own (a checked build's
    // heap counts them itself).
    size_t heap_in_use()
    {
        if (__sanitizer_get_current_allocated_bytes)
            return __sanitizer_get_current_allocated_bytes();
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }

    // A table of provided rows in storage order holds a bit for each row (filled or not), and records and
    // cells only for the blocks of rows that were used: a million rows from an owner that holds their
    // data add no place, display position or record each (they held 16 bytes a row in places and the
    // order list). A row read, hidden or moved still has its record.
    TEST(TableProvidedRowsTest, RowsNotYetUsedHoldNoRecordOfTheirOwn)
    {
        constexpr int32_t ROWS = 200000;
        ProvidedTable table;
        table.source = sources_make(ROWS);
        const size_t before = heap_in_use();
        table.rows_provided_set(ROWS);
        const size_t held = heap_in_use() - before;
        EXPECT_LT(double(held) / ROWS, 1.0) << held << " bytes for " << ROWS << " rows";
        EXPECT_EQ(table.row_display_position(ROWS - 1), ROWS - 1);
        EXPECT_EQ(table.row_display_position(ROWS / 2), ROWS / 2);
        EXPECT_EQ(table.cell_text_get_wide(ROWS - 1, 0), wide_of(table.source[size_t(ROWS - 1)].text));
        ASSERT_TRUE(table.rows_delete(0, 0));
        EXPECT_EQ(table.row_display_position(ROWS - 2), ROWS - 2);
        EXPECT_EQ(table.row_display_position(ROWS / 3), ROWS / 3);
        EXPECT_EQ(table.cell_text_get_wide(ROWS - 2, 0), wide_of(table.source[size_t(ROWS - 1)].text));
        // A hidden row leaves the display positions, and only it is hidden.
        table.row_hidden_set(ROWS / 2, true);
        EXPECT_TRUE(table.row_hidden_get(ROWS / 2));
        EXPECT_FALSE(table.row_hidden_get(ROWS / 2 + 1));
        EXPECT_EQ(table.row_display_position(ROWS / 2 + 1), ROWS / 2);
    }

    // Rows deleted, added and a column inserted: the waiting rows keep their sources and fill from them
    // in their new places; a cell changed before its row was read keeps the change.
    TEST(TableProvidedRowsTest, WaitingRowsKeepTheirSourcesThroughChanges)
    {
        ProvidedTable table;
        table.source = sources_make(5000);
        table.rows_provided_set(5000);
        EXPECT_TRUE(table.cell_number_set(4, 1, 77));
        ASSERT_TRUE(table.rows_delete(0, 2));
        EXPECT_EQ(table.row_source_get(0), 3);
        EXPECT_EQ(table.row_source_get(1), -1) << "the changed row holds its cells";
        EXPECT_EQ(table.cell_number_get(1, 1), 77);
        table.row_count_set(table.row_count_get() + 2);
        EXPECT_EQ(table.row_source_get(table.row_count_get() - 1), -1) << "added rows hold their cells";
        EXPECT_TRUE(table.cell_text_get_wide(table.row_count_get() - 1, 0).is_empty());
        table.column_text_add(String("Last"), 0, 0, 1.0);
        EXPECT_EQ(table.row_source_get(2), 5) << "a column added fills no rows";
        EXPECT_EQ(table.cell_text_get_wide(2, 0), wide_of(table.source[5].text));
        EXPECT_EQ(table.cell_number_get(4998 - 3, 1), table.source[4998].number);
        EXPECT_EQ(table.cell_number_get(1, 1), 77);
        EXPECT_TRUE(table.cell_text_get(2, 2).is_empty());
        EXPECT_TRUE(table.cell_text_get(1, 2).is_empty());
        table.row_sources_rebase();
        EXPECT_EQ(table.row_source_get(3), 3);
        table.rows_delete_all();
        EXPECT_EQ(table.rows_waiting_count(), 0);
    }

    // The display order of an unsorted table, as (row, display position) pairs that must agree.
    std::vector<int32_t> order_of(const TableControl& table)
    {
        std::vector<int32_t> order;
        for (int32_t p = 0; p < table.row_count_get(); ++p) {
            order.push_back(table.row_at(p));
            EXPECT_EQ(table.row_display_position(table.row_at(p)), p) << "position " << p;
        }
        return order;
    }

    std::vector<int32_t> storage_order(int32_t count, std::initializer_list<int32_t> last = {})
    {
        std::vector<int32_t> order;
        for (int32_t r = 0; r < count; ++r)
            if (std::find(last.begin(), last.end(), r) == last.end())
                order.push_back(r);
        order.insert(order.end(), last.begin(), last.end());
        return order;
    }

    // Without a sort column the rows stand in storage order, hidden rows last and the summary row last
    // among the visible ones; the order map and every row's display position agree after each change.
    TEST(TableProvidedRowsTest, AnUnsortedTableKeepsStorageOrderThroughChanges)
    {
        ProvidedTable table;
        table.source = sources_make(9000);
        table.rows_provided_set(9000);
        EXPECT_EQ(order_of(table), storage_order(9000));
        table.row_hidden_set(3, true);
        EXPECT_EQ(order_of(table), storage_order(9000, { 3 }));
        table.row_hidden_set(3, false);
        EXPECT_EQ(order_of(table), storage_order(9000));
        table.summary_row_set(5);
        EXPECT_EQ(order_of(table), storage_order(9000, { 5 }));
        table.summary_row_set(-1);
        ASSERT_TRUE(table.rows_move(8999, 0));
        EXPECT_EQ(order_of(table), storage_order(9000));
        EXPECT_EQ(table.row_source_get(0), 8999) << "the moved row went to the top of storage";
        table.sort_set(1, false);
        EXPECT_NE(order_of(table), storage_order(9000));
        table.sort_clear();
        EXPECT_EQ(order_of(table), storage_order(9000));
        EXPECT_EQ(table.rows_waiting_count(), 9000) << "ordering filled no rows";
    }

} // namespace

} // namespace table_storage_test
