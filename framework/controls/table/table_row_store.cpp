// TableRowStore: rows and their cells in blocks, deleted rows' places reused.

#include "framework/controls/table/table_row_store.h"

#include "framework/controls/table/table.h"
#include "framework/core/memory.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <utility>

namespace {

// The first block's rows, and the rows a block grows to (a block holds as many rows as the store
// already has, within these).
constexpr int32_t BLOCK_ROWS_MIN = 16;
constexpr int32_t BLOCK_ROWS_MAX = 4096;

// A leak checker scans the heap and the data sections for pointers, not anonymous mappings: a mapped
// block is shown to it as a root region while it holds cells, or every text block its cells point to
// would be reported as leaked. Weak, so that they are null outside a checked build.
extern "C" {
void __lsan_register_root_region(const void* begin, size_t size) __attribute__((weak));
void __lsan_unregister_root_region(const void* begin, size_t size) __attribute__((weak));
}

// Blocks of this size and more are mapped on their own, in whole multiples of it.
constexpr size_t MAPPED_BLOCK_BYTES = size_t(2) << 20;
// The freed mappings kept for the next large table, at most.
constexpr size_t SPARE_BYTES_MAX = size_t(96) << 20;

struct SpareMapping {
    void* start;
    size_t bytes;
};

// Freed mappings, shared by the tables of every thread.
struct SpareMappings {
    std::mutex lock;
    std::vector<SpareMapping> mappings;
    size_t bytes = 0;
};

SpareMappings& spare_mappings()
{
    static SpareMappings* spare = new SpareMappings; // never destroyed: tables may outlive static objects
    return *spare;
}

// Maps bytes (a multiple of MAPPED_BLOCK_BYTES), or takes a kept mapping of that size.
void* block_map(size_t bytes)
{
    {
        SpareMappings& spare = spare_mappings();
        const std::lock_guard<std::mutex> hold(spare.lock);
        for (size_t i = spare.mappings.size(); i-- > 0;)
            if (spare.mappings[i].bytes == bytes) {
                void* start = spare.mappings[i].start;
                spare.mappings.erase(spare.mappings.begin() + std::ptrdiff_t(i));
                spare.bytes -= bytes;
                return start;
            }
    }
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        memory_throw_bad_alloc(bytes);
    if (__lsan_register_root_region)
        __lsan_register_root_region(mapped, bytes);
    return mapped;
}

// Keeps a freed mapping for the next large table while there is room; unmaps it otherwise.
void block_unmap(void* start, size_t bytes)
{
    {
        SpareMappings& spare = spare_mappings();
        const std::lock_guard<std::mutex> hold(spare.lock);
        if (spare.bytes + bytes <= SPARE_BYTES_MAX) {
            spare.mappings.push_back(SpareMapping { start, bytes });
            spare.bytes += bytes;
            return;
        }
    }
    if (__lsan_unregister_root_region)
        __lsan_unregister_root_region(start, bytes);
    munmap(start, bytes);
}

// Memory for bytes: mapped on its own when large (the bytes mapped go to mapped), else from the heap.
void* memory_take(size_t bytes, size_t& mapped)
{
    if (bytes >= MAPPED_BLOCK_BYTES) {
        mapped = (bytes + MAPPED_BLOCK_BYTES - 1) / MAPPED_BLOCK_BYTES * MAPPED_BLOCK_BYTES;
        return block_map(mapped);
    }
    mapped = 0;
    return ::operator new(bytes);
}

void memory_give(void* memory, size_t mapped)
{
    if (mapped)
        block_unmap(memory, mapped);
    else
        ::operator delete(memory);
}

} // namespace

TableRowStore::~TableRowStore()
{
    clear();
}

TableRowStore::Block TableRowStore::block_make(int32_t rows, int32_t width)
{
    static_assert(alignof(TableCell) % alignof(TableRow) == 0 || alignof(TableRow) % alignof(TableCell) == 0);
    static_assert(sizeof(TableCell) % alignof(TableRow) == 0);
    const size_t row_bytes = size_t(width) * sizeof(TableCell) + sizeof(TableRow);
    size_t bytes = size_t(rows) * row_bytes;
    Block block;
    void* memory;
    if (bytes >= MAPPED_BLOCK_BYTES) {
        bytes = (bytes + MAPPED_BLOCK_BYTES - 1) / MAPPED_BLOCK_BYTES * MAPPED_BLOCK_BYTES;
        memory = block_map(bytes);
        block.mapped = bytes;
        rows = int32_t(bytes / row_bytes);
    } else {
        memory = ::operator new(bytes);
    }
    block.size = rows;
    const size_t cells = size_t(rows) * size_t(width);
    block.cells = width > 0 ? static_cast<TableCell*>(memory) : nullptr;
    block.records = reinterpret_cast<TableRow*>(static_cast<char*>(memory) + cells * sizeof(TableCell));
    std::uninitialized_default_construct_n(block.records, size_t(rows));
    if (block.cells)
        std::uninitialized_default_construct_n(block.cells, cells);
    return block;
}

TableRowStore::Block TableRowStore::provided_block_make(int32_t rows, int32_t first_position, int32_t value)
{
    Block block;
    block.provided = true;
    block.size = rows;
    block.first_position = first_position;
    block.value = value;
    return block;
}

void TableRowStore::provided_records_allocate(Block& block)
{
    block.records = static_cast<TableRow*>(memory_take(size_t(block.size) * sizeof(TableRow), block.mapped));
    std::uninitialized_default_construct_n(block.records, size_t(block.size));
}

void TableRowStore::provided_records_make(Block& block)
{
    provided_records_allocate(block);
    for (int32_t i = 0; i < block.size; ++i) {
        block.records[i].value = block.value;
        block.records[i].display_position = block.first_position + i;
    }
}

void TableRowStore::provided_cells_make(Block& block, int32_t width)
{
    if (block.cells || width <= 0)
        return;
    const size_t cells = size_t(block.size) * size_t(width);
    block.cells = static_cast<TableCell*>(memory_take(cells * sizeof(TableCell), block.cells_mapped));
    std::uninitialized_default_construct_n(block.cells, cells);
}

void TableRowStore::block_free(Block& block, int32_t width)
{
    if (block.provided) {
        if (block.cells) {
            std::destroy_n(block.cells, size_t(block.size) * size_t(width));
            memory_give(block.cells, block.cells_mapped);
        }
        if (block.records) {
            std::destroy_n(block.records, size_t(block.size));
            memory_give(block.records, block.mapped);
        }
        block = Block();
        return;
    }
    void* memory = block.cells ? static_cast<void*>(block.cells) : static_cast<void*>(block.records);
    if (block.cells)
        std::destroy_n(block.cells, size_t(block.size) * size_t(width));
    std::destroy_n(block.records, size_t(block.size));
    if (block.mapped)
        block_unmap(memory, block.mapped);
    else
        ::operator delete(memory);
    block = Block();
}

void TableRowStore::block_add(int32_t rows)
{
    const Block block = block_make(rows, m_width);
    const int32_t index = int32_t(m_blocks.size());
    m_blocks.push_back(block);
    m_capacity += block.size;
    // Taken from the back: the block's rows are used in their order.
    for (int32_t i = block.size - 1; i >= 0; --i)
        m_free.push_back(Slot { index, uint32_t(i) | (block.cells ? Slot::CELLS : 0), -1 });
}

void TableRowStore::append(int32_t n)
{
    if (n <= 0)
        return;
    const int32_t available = int32_t(m_free.size());
    if (available < n)
        block_add(std::max(n - available, std::clamp(m_capacity, BLOCK_ROWS_MIN, BLOCK_ROWS_MAX)));
    for (int32_t i = 0; i < n; ++i) {
        m_slots.push_back(m_free.back());
        m_free.pop_back();
        // A free place of a block of provided rows takes its cells now.
        if (!m_slots.back().has_cells() && m_width > 0)
            slot_cells_place(m_slots.back());
    }
}

void TableRowStore::append_provided(int32_t n, int32_t first_source, int32_t value)
{
    if (n <= 0)
        return;
    const int32_t first = count();
    // Into an empty store the rows come without places: each follows from the row's index.
    const bool derived = first == 0 && m_blocks.empty() && first_source >= 0;
    if (derived) {
        m_derived = n;
        m_derived_source = first_source;
        m_derived_filled.assign(size_t(n), false);
    } else {
        m_slots.reserve(m_slots.size() + size_t(n));
    }
    for (int32_t done = 0; done < n;) {
        const int32_t rows = std::min(n - done, PROVIDED_BLOCK_ROWS);
        const int32_t index = int32_t(m_blocks.size());
        m_blocks.push_back(provided_block_make(rows, first + done, value));
        m_capacity += rows;
        if (!derived)
            for (int32_t i = 0; i < rows; ++i)
                m_slots.push_back(Slot { index, uint32_t(i), first_source + done + i });
        done += rows;
    }
    m_provided += n;
}

void TableRowStore::slots_make()
{
    if (m_derived == 0)
        return;
    std::vector<Slot> slots;
    slots.reserve(size_t(count()));
    for (int32_t r = 0; r < m_derived; ++r)
        slots.push_back(slot_get(r));
    slots.insert(slots.end(), m_slots.begin(), m_slots.end());
    m_slots.swap(slots);
    m_derived = 0;
    std::vector<bool>().swap(m_derived_filled);
}

TableCell* TableRowStore::slot_cells_place(Slot& slot)
{
    provided_cells_make(m_blocks[size_t(slot.block)], m_width);
    slot.cells_set(true);
    return cells_of(slot);
}

TableCell* TableRowStore::cells_provide(int32_t row)
{
    if (row < m_derived) {
        // A row not yet filled: its place follows from its index and its source is still waiting.
        Slot slot = slot_get(row);
        provided_cells_make(m_blocks[size_t(slot.block)], m_width);
        m_derived_filled[size_t(row)] = true;
        slot.cells_set(true);
        TableCell* cells = cells_of(slot);
        --m_provided;
        if (m_fill)
            m_fill(row, slot.source);
        return cells;
    }
    Slot& slot = m_slots[size_t(row - m_derived)];
    TableCell* cells = slot_cells_place(slot);
    const int32_t source = slot.source;
    slot.source = -1;
    if (source >= 0) {
        --m_provided;
        if (m_fill)
            m_fill(row, source);
    }
    return cells;
}

void TableRowStore::sources_rebase()
{
    if (m_provided == 0)
        return;
    m_derived_source = 0;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].source >= 0)
            m_slots[i].source = m_derived + int32_t(i);
}

void TableRowStore::slot_reset(const Slot& slot)
{
    *record_of(slot) = TableRow();
    if (TableCell* cells = cells_of(slot))
        for (int32_t c = 0; c < m_width; ++c)
            cells[c] = TableCell();
}

void TableRowStore::remove_range(int32_t first, int32_t last)
{
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (last < first)
        return;
    if (first == 0 && last == count() - 1) {
        clear();
        return;
    }
    slots_make();
    for (int32_t r = first; r <= last; ++r) {
        Slot& slot = m_slots[size_t(r)];
        slot_reset(slot);
        if (slot.source >= 0)
            --m_provided;
        slot.source = -1;
        m_free.push_back(slot);
    }
    m_slots.erase(m_slots.begin() + first, m_slots.begin() + last + 1);
}

void TableRowStore::element_move(int32_t from, int32_t to)
{
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return;
    slots_make();
    if (from < to)
        std::rotate(m_slots.begin() + from, m_slots.begin() + from + 1, m_slots.begin() + to + 1);
    else
        std::rotate(m_slots.begin() + to, m_slots.begin() + from, m_slots.begin() + from + 1);
}

void TableRowStore::clear()
{
    // The rows' cells go in storage order, as a list of rows would free them.
    for (int32_t r = 0; r < count(); ++r)
        if (TableCell* cells = cells_of(slot_get(r)))
            for (int32_t c = 0; c < m_width; ++c)
                cells[c] = TableCell();
    for (Block& block : m_blocks)
        block_free(block, m_width);
    m_blocks.clear();
    m_slots.clear();
    m_derived = 0;
    std::vector<bool>().swap(m_derived_filled);
    m_free.clear();
    m_capacity = 0;
    m_provided = 0;
}

void TableRowStore::cells_rebuild(int32_t width, int32_t inserted, uint32_t cell_flags)
{
    slots_make();
    std::vector<Block> made;
    made.reserve(m_blocks.size());
    for (const Block& block : m_blocks) {
        if (!block.provided) {
            made.push_back(block_make(block.size, width));
            continue;
        }
        made.push_back(provided_block_make(block.size, block.first_position, block.value));
        if (block.records)
            provided_records_allocate(made.back());
        if (block.cells)
            provided_cells_make(made.back(), width);
    }
    // A provided row keeps waiting for its cells; a row in use that has cells, or needs them now, gets
    // them in the new block.
    auto place = [&](Slot& slot, bool in_use) {
        Block& block = made[size_t(slot.block)];
        const bool had = slot.has_cells();
        if (block.provided && width > 0 && (had || (in_use && slot.source < 0)))
            provided_cells_make(block, width);
        slot.cells_set(block.cells && (!block.provided || had || (in_use && slot.source < 0)));
    };
    // Rows in use take their records and cells across; free places get fresh ones. A provided block's
    // records that were never made stay unmade.
    for (Slot& slot : m_slots) {
        const Block& old_block = m_blocks[size_t(slot.block)];
        TableRow* old_record = old_block.records ? old_block.records + slot.index() : nullptr;
        TableCell* old_cells = cells_of(slot);
        place(slot, true);
        const Block& block = made[size_t(slot.block)];
        if (old_record)
            block.records[slot.index()] = std::move(*old_record);
        if (inserted < 0 || !slot.has_cells())
            continue;
        TableCell* cells = block.cells + size_t(slot.index()) * size_t(width);
        if (old_cells)
            for (int32_t c = 0; c < m_width; ++c)
                cells[c < inserted ? c : c + 1] = std::move(old_cells[c]);
        cells[inserted].flags = cell_flags;
    }
    for (Slot& slot : m_free)
        place(slot, false);
    // A mapping may hold more rows than the block it replaces: they join the free places.
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        for (int32_t i = made[b].size - 1; i >= m_blocks[b].size; --i)
            m_free.push_back(Slot { int32_t(b), uint32_t(i) | (made[b].cells ? Slot::CELLS : 0), -1 });
        m_capacity += made[b].size - m_blocks[b].size;
        block_free(m_blocks[b], m_width);
        m_blocks[b] = made[b];
    }
    m_width = width;
}

void TableRowStore::column_insert(int32_t index, uint32_t cell_flags)
{
    cells_rebuild(m_width + 1, std::clamp(index, 0, m_width), cell_flags);
}

void TableRowStore::columns_clear()
{
    cells_rebuild(0, -1, 0);
}
