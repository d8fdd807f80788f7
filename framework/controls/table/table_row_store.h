#pragma once
// TableRowStore: a table's rows, each a record and a cell per column, in storage order. Rows are made a
// block at a time (records and cells together in one block, the blocks growing with the table), so adding
// rows costs no allocation per row. A deleted row's record and cells are reset at once (its cell controls
// and texts go) and its place is taken by the next row added; the blocks go back when the last row goes.
// Records and cells keep their addresses until their row is deleted or a column is added.
//
// Large blocks are mapped on their own, and freed ones (up to a limit) are kept for the next large table:
// filling a table of 100,000 rows again after a clear or into a new table then takes no page faults and
// no clearing of fresh memory by the kernel, which otherwise costs more than the filling itself.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TableRow;
struct TableCell;

class TableRowStore {
public:
    TableRowStore() = default;
    TableRowStore(const TableRowStore&) = delete;
    TableRowStore& operator=(const TableRowStore&) = delete;
    ~TableRowStore();

    int32_t count() const { return int32_t(m_slots.size()); }
    // The cells each row has.
    int32_t width() const { return m_width; }
    // The rows a store can hold before it makes another block.
    int32_t capacity() const { return m_capacity; }
    TableRow* at(int32_t row) { return m_slots[size_t(row)].record; }
    const TableRow* at(int32_t row) const { return m_slots[size_t(row)].record; }
    TableRow* get_or_null(int32_t row) { return row >= 0 && row < count() ? at(row) : nullptr; }
    TableCell* cells(int32_t row) { return m_slots[size_t(row)].cells; }
    const TableCell* cells(int32_t row) const { return m_slots[size_t(row)].cells; }

    // Adds n rows at the end, with fresh records and cells.
    void append(int32_t n);
    // Deletes the rows first..last (both within the store).
    void remove_range(int32_t first, int32_t last);
    // Moves one row to another index; the rows between shift by one.
    void element_move(int32_t from, int32_t to);
    // Deletes every row and gives the blocks back.
    void clear();
    // Gives every row a fresh cell at column index (0..width()) with the flags given.
    void column_insert(int32_t index, uint32_t cell_flags);
    // Takes every row's cells away (the rows stay, with no cells).
    void columns_clear();

private:
    struct Block {
        TableRow* records = nullptr;
        TableCell* cells = nullptr; // size * width of them, at the block's start
        size_t mapped = 0; // the bytes mapped for the block; 0: it came from the heap
        int32_t size = 0;
    };
    struct Slot {
        TableRow* record = nullptr;
        TableCell* cells = nullptr;
        int32_t block = 0;
        int32_t index = 0;
    };
    void block_add(int32_t rows);
    // A block of at least rows rows (more when a mapping holds more) at the width given.
    static Block block_make(int32_t rows, int32_t width);
    static void block_free(Block& block, int32_t width);
    // Gives every block cells for the new width; the old cells move across, a new one at `inserted`
    // (-1: none, and the width drops to 0).
    void cells_rebuild(int32_t width, int32_t inserted, uint32_t cell_flags);
    void slot_reset(const Slot& slot);

    std::vector<Block> m_blocks;
    std::vector<Slot> m_slots; // storage order
    std::vector<Slot> m_free; // reset places for the next rows added
    int32_t m_width = 0;
    int32_t m_capacity = 0;
};
