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
//
// Rows can also be added as provided rows: a place each, but no record and no cells until the row is
// first used. The store then makes the records (a block's at a time) and the cells, and has its filler
// write the cells from the owner's data, told the row's source (its index in the owner's data when it was
// added). A table of a million rows whose owner already holds every text thus keeps records and cells
// only for the blocks of rows that were shown or changed. Provided rows added to an empty store hold no
// place of their own either (a bit each: filled or not) while they stay where they were added: a row's
// block, index and source follow from its storage index, until a row is deleted or moved, or a column
// comes or goes, and every row takes its place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TableRow;
struct TableCell;

class TableRowStore {
public:
    TableRowStore() = default;
    TableRowStore(const TableRowStore&) = delete;
    TableRowStore& operator=(const TableRowStore&) = delete;
    ~TableRowStore();

    int32_t count() const { return m_derived + int32_t(m_slots.size()); }
    // The cells each row has.
    int32_t width() const { return m_width; }
    // The rows a store can hold before it makes another block.
    int32_t capacity() const { return m_capacity; }
    TableRow* at(int32_t row) { return record_of(slot_get(row)); }
    const TableRow* at(int32_t row) const { return const_cast<TableRowStore*>(this)->at(row); }
    TableRow* get_or_null(int32_t row) { return row >= 0 && row < count() ? at(row) : nullptr; }
    // The row's cells; a provided row's are made and filled first.
    TableCell* cells(int32_t row)
    {
        TableCell* held = cells_of(slot_get(row));
        return held || m_width == 0 ? held : cells_provide(row);
    }
    const TableCell* cells(int32_t row) const { return const_cast<TableRowStore*>(this)->cells(row); }
    // The row's cells when it has them; null for a provided row not yet filled.
    TableCell* cells_if_filled(int32_t row) { return cells_of(slot_get(row)); }
    const TableCell* cells_if_filled(int32_t row) const { return cells_of(slot_get(row)); }
    // The source of a provided row not yet filled; -1 for every other row.
    int32_t source(int32_t row) const { return slot_get(row).source; }
    // The rows still waiting for their cells.
    int32_t provided_count() const { return m_provided; }
    // Called with (row, source) once a provided row's cells are made, to write them.
    void filler_set(std::function<void(int32_t row, int32_t source)> fill) { m_fill = std::move(fill); }
    // Every row waiting for its cells takes its storage index as its source (after the owner's data was
    // put in the table's storage order).
    void sources_rebase();

    // Adds n rows at the end, with fresh records and cells.
    void append(int32_t n);
    // Adds n provided rows at the end, their sources first_source, first_source + 1, ...; each record
    // takes the value given and its storage index as its display position. Into an empty store they
    // come without places of their own.
    void append_provided(int32_t n, int32_t first_source, int32_t value);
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
        // A block of provided rows: records and cells apart, each made when a row of the block first
        // needs them. Its records are made with the value and the display positions its rows were given.
        bool provided = false;
        size_t cells_mapped = 0;
        int32_t first_position = 0;
        int32_t value = 0;
    };
    // The rows of a block of provided rows: the cells are made for this many rows at a time.
    static constexpr int32_t PROVIDED_BLOCK_ROWS = 4096;
    // A row's place: its block and its index there (the record and cells follow from them), 12 bytes a
    // row for a table of a million.
    struct Slot {
        static constexpr uint32_t CELLS = 0x80000000u;
        int32_t block = 0;
        uint32_t place = 0; // the index in the block; CELLS: the row's cells are in use
        int32_t source = -1;
        int32_t index() const { return int32_t(place & ~CELLS); }
        // False for a provided row not yet filled, or a free place of such a block.
        bool has_cells() const { return place & CELLS; }
        void cells_set(bool on) { place = on ? place | CELLS : place & ~CELLS; }
    };
    // The place of a row: its own, or the one that follows from its storage index.
    Slot slot_get(int32_t row) const
    {
        if (row >= m_derived)
            return m_slots[size_t(row - m_derived)];
        const bool filled = m_derived_filled[size_t(row)];
        return Slot { row / PROVIDED_BLOCK_ROWS,
            uint32_t(row % PROVIDED_BLOCK_ROWS) | (filled ? Slot::CELLS : 0u),
            filled ? -1 : m_derived_source + row };
    }
    // Gives every row whose place follows from its index a place of its own.
    void slots_make();
    // Defined in table.h, where the record and the cell are complete types.
    inline TableRow* record_of(const Slot& slot);
    inline TableCell* cells_of(const Slot& slot) const;
    // A provided block's records, default ones; made, each with the block's value and its display
    // position.
    static void provided_records_allocate(Block& block);
    static void provided_records_make(Block& block);
    void block_add(int32_t rows);
    // A block of at least rows rows (more when a mapping holds more) at the width given.
    static Block block_make(int32_t rows, int32_t width);
    static void block_free(Block& block, int32_t width);
    static Block provided_block_make(int32_t rows, int32_t first_position, int32_t value);
    // Gives a block of provided rows its cells at the width given.
    static void provided_cells_make(Block& block, int32_t width);
    TableCell* slot_cells_place(Slot& slot);
    TableCell* cells_provide(int32_t row);
    // Gives every block cells for the new width; the old cells move across, a new one at `inserted`
    // (-1: none, and the width drops to 0).
    void cells_rebuild(int32_t width, int32_t inserted, uint32_t cell_flags);
    void slot_reset(const Slot& slot);

    std::vector<Block> m_blocks;
    // Rows 0..m_derived - 1 are provided rows whose places follow from their indexes: the first blocks,
    // PROVIDED_BLOCK_ROWS rows each, and the sources from m_derived_source on; a bit each says whether
    // the row was filled. m_slots holds the places of the rows after them.
    int32_t m_derived = 0;
    int32_t m_derived_source = 0;
    std::vector<bool> m_derived_filled;
    std::vector<Slot> m_slots; // storage order, from row m_derived on
    std::vector<Slot> m_free; // reset places for the next rows added
    int32_t m_width = 0;
    int32_t m_capacity = 0;
    int32_t m_provided = 0;
    std::function<void(int32_t row, int32_t source)> m_fill;
};
