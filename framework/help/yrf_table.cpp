// Table layout. The table command reads its properties and the markup of its columns, collects the
// cells from the commands that follow it in the running stream (up to its own tend, nested tables kept
// whole inside their cells), shares the width out among the columns, and lays every cell out with the
// line model, the cell's edges standing in for the page's margins. Backgrounds are bands drawn behind
// each cell; dividers are lines and borders bands around the whole.

#include "framework/core/memory_stream.h"
#include "framework/core/numeric.h"
#include "framework/help/yrf_layout_internal.h"
#include "framework/help/yrf_properties.h"
#include "framework/help/yrf_stream.h"

#include <algorithm>

namespace {

// Rows of a table hold at most this many cells; the rest are dropped.
constexpr int32_t CELLS_MAX = 1024;
// Rounds of sharing out the difference between the columns' widths and the table's.
constexpr int32_t WIDTH_ROUNDS = 10;

// Many sums below are formed in 64 bits and brought back through this, so a huge margin or width
// stops at the 32-bit limit instead of wrapping round.
int32_t yrf_table_saturate(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : int32_t(value));
}

// The cells of a table as their compiled command bytes.
struct CollectedTable {
    std::vector<std::vector<String>> rows;
    std::vector<String> header;
    std::vector<String> footer;
    bool has_header = false;
    bool has_footer = false;
    // Largest cell count of a row, the header or the footer, up to CELLS_MAX; it gives the number
    // of columns when the properties set none.
    int32_t widest = 0;
};

enum class CellKind { Body, Header, Footer };

// A repeated index replaces the earlier cell: a second run of header cells starts again at 0 and
// overwrites the first.
void cell_store(std::vector<String>& cells, int32_t index, String&& bytes)
{
    if (index >= CELLS_MAX)
        return;
    if (int32_t(cells.size()) <= index)
        cells.resize(size_t(index) + 1);
    cells[size_t(index)] = std::move(bytes);
}

// Reads the commands after the table command up to its tend; false when the stream ends first or a
// record cannot be read.
bool cells_collect(MemoryStream& stream, CollectedTable& table)
{
    table.rows.emplace_back();
    // The table's own command is already read, so the count of open tables starts at 1.
    int32_t level = 1;
    int32_t cell = 0;
    CellKind kind = CellKind::Body;
    int32_t start = stream.position();
    YRFCommand command;
    while (stream.position() < stream.size()) {
        const int32_t before = stream.position();
        if (!yrf_command_read(stream, command))
            return false;
        if (command.id == YRF_CMD_TABLE) {
            ++level;
            continue;
        }
        // A nested table's tend lowers the count without reaching 0, so it is passed over and
        // stays among the bytes of the enclosing cell.
        if (command.id == YRF_CMD_TEND && --level == 0)
            break;
        if (level != 1)
            continue;
        // A cell's command follows its content, so the content runs from the end of the previous
        // cell or row up to this command.
        auto content = [&] {
            String bytes;
            bytes.assign_bytes(stream.buffer().data() + start, before - start);
            return bytes;
        };
        const CellKind wanted = command.id == YRF_CMD_TH ? CellKind::Header
            : command.id == YRF_CMD_TF                   ? CellKind::Footer
                                                         : CellKind::Body;
        switch (command.id) {
        case YRF_CMD_TC:
        case YRF_CMD_TH:
        case YRF_CMD_TF:
            // A change of kind restarts the numbering: after two tc cells, the first th is header
            // cell 0, not 2.
            if (kind != wanted) {
                kind = wanted;
                cell = 0;
            }
            if (kind == CellKind::Body) {
                cell_store(table.rows.back(), cell, content());
            } else if (kind == CellKind::Header) {
                cell_store(table.header, cell, content());
                table.has_header = true;
            } else {
                cell_store(table.footer, cell, content());
                table.has_footer = true;
            }
            ++cell;
            table.widest = std::max(table.widest, std::min(cell, CELLS_MAX));
            start = stream.position();
            break;
        // Bytes since the last closed cell are dropped here, because content is stored only at tc,
        // th and tf.
        case YRF_CMD_TR:
            table.rows.emplace_back();
            cell = 0;
            kind = CellKind::Body;
            start = stream.position();
            break;
        default:
            break;
        }
    }
    if (level != 0)
        return false;
    // A row that ends the table with no cell of its own (markup that closes every row with \tr) is none.
    table.rows.erase(std::remove_if(table.rows.begin(), table.rows.end(),
                         [](const std::vector<String>& row) { return row.empty(); }),
        table.rows.end());
    return true;
}

struct ColumnWidth {
    YRFWidthSpec spec;
    int32_t width = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
};

// Shares the table width T out among the columns by their specifications.
void widths_compute(std::vector<ColumnWidth>& columns, int32_t table_width, float character_width)
{
    const int32_t n = int32_t(columns.size());
    EvenDivider shares;
    // The 100 percent are split into preferred shares that replace the percent of the
    // specifications; a fixed width still wins through its limits in yrf_width_apply.
    shares.start(100, n);
    for (ColumnWidth& column : columns) {
        column.spec.percent = shares.next();
        column.width
            = yrf_width_apply(column.spec, table_width, character_width, &column.minimum, &column.maximum);
    }
    int32_t shrinkable = 0;
    int32_t growable = 0;
    for (const ColumnWidth& column : columns) {
        shrinkable += column.width > column.minimum ? 1 : 0;
        growable += column.width < column.maximum ? 1 : 0;
    }
    // With a table width of 400 and shares of 50 and 50, a column fixed at 100 and a free one
    // start at 100 and 200. The difference is -100, one column can grow, and it ends at 300. What
    // a column at its limit cannot take is left for the next round, as the counts above stay
    // fixed.
    for (int32_t round = 0; round < WIDTH_ROUNDS; ++round) {
        int64_t sum = 0;
        for (const ColumnWidth& column : columns)
            sum += column.width;
        // The divider takes a 32-bit amount, so a larger difference ends the rounds with the
        // widths as they are.
        const int64_t difference = sum - table_width;
        if (difference == 0 || difference > INT32_MAX || difference < -INT32_MAX)
            break;
        const bool shrink = difference > 0;
        const int32_t count = shrink ? shrinkable : growable;
        if (count == 0)
            break;
        EvenDivider divider;
        divider.start(int32_t(shrink ? difference : -difference), count);
        for (ColumnWidth& column : columns) {
            if (shrink && column.width > column.minimum) {
                const int32_t share = divider.next();
                column.width -= std::min(share, column.width - column.minimum);
            } else if (!shrink && column.width < column.maximum) {
                const int32_t share = divider.next();
                column.width += std::min<int64_t>(share, int64_t(column.maximum) - column.width);
            }
        }
    }
}

} // namespace

// The order of the limits matters, as later ones win: maximum over minimum, then characters over
// both. For "20%" with a share of 50 and 500 available, 50 is cut to 20 and the width is 100. Both
// out-values are 100 too, so widths_compute leaves such a column alone.
int32_t yrf_width_apply(
    const YRFWidthSpec& spec, int32_t available, float character_width, int32_t* minimum, int32_t* maximum)
{
    int32_t percent = std::max(spec.percent, spec.minimum_percent);
    percent = std::min(percent, spec.maximum_percent);
    int64_t width = int64_t(percent) * available / 100;
    width = std::max<int64_t>(width, spec.minimum);
    width = std::min<int64_t>(width, spec.maximum);
    if (spec.minimum_chars != 0)
        width = std::max<int64_t>(width, int64_t(float(spec.minimum_chars) * character_width));
    if (spec.maximum_chars != 0)
        width = std::min<int64_t>(width, int64_t(float(spec.maximum_chars) * character_width));
    if (minimum) {
        int64_t low = std::max<int64_t>(spec.minimum, int64_t(spec.minimum_percent) * available / 100);
        if (spec.minimum_chars != 0)
            low = std::max<int64_t>(low, int64_t(float(spec.minimum_chars) * character_width));
        *minimum = yrf_table_saturate(low);
    }
    if (maximum) {
        int64_t high = std::min<int64_t>(spec.maximum, int64_t(spec.maximum_percent) * available / 100);
        if (spec.maximum_chars != 0)
            high = std::min<int64_t>(high, int64_t(float(spec.maximum_chars) * character_width));
        *maximum = yrf_table_saturate(high);
    }
    return yrf_table_saturate(width);
}

bool YRFLayout::table_run(YRFCommand& command)
{
    // Tables inside cells nest through the streams of their cells; the depth is bounded like \parse.
    if (m_table_depth >= YRF_NESTING_LIMIT)
        return false;
    // The depth goes down again whether or not the layout succeeds, so a refused table does not
    // count against later ones.
    ++m_table_depth;
    const bool laid_out = table_lay_out(command);
    --m_table_depth;
    return laid_out;
}

// The false returns come before step 5 changes the indents and the layout width, so they have none
// of these to restore.
bool YRFLayout::table_lay_out(YRFCommand& command)
{
    // 1. Properties and the markup of each column.
    YRFOpenTable table;
    if (!m_document.table_properties_parse(table, command.text_get(0)))
        return false;
    // Parameter 0 holds the properties and each further one the markup of a column; a command
    // without parameters gives an empty list, not a negative size.
    std::vector<MemoryStream> markups(size_t(std::max(command.count() - 1, 0)));
    for (size_t i = 0; i < markups.size(); ++i) {
        MemoryStream source;
        source.buffer() = command.text_get(int32_t(i) + 1);
        // Compiled markup goes to the document's output, which is therefore pointed at the
        // column's own stream for the call and put back afterwards.
        MemoryStream* const saved_output = m_document.output();
        m_document.set_output(&markups[i]);
        // Markup that fails to compile is emptied, and the table goes on without it.
        if (!m_document.compile_nested(source, "table"))
            markups[i].buffer().empty();
        m_document.set_output(saved_output);
    }

    // 2. The line before the table ends.
    m_document.flush();
    line_end_if_content();

    // 3. The cells.
    MemoryStream* stream = m_document.current_stream();
    CollectedTable cells;
    // Reading moves the running stream past the table's tend, so the cells run from the collected
    // copies and not again after the table.
    if (!stream || !cells_collect(*stream, cells))
        return false;

    // 4. Columns.
    int32_t column_count = table.column_count >= 0 ? table.column_count : cells.widest;
    column_count = std::min(column_count, YRF_TABLE_COLUMNS_MAX);
    if (column_count <= 0) {
        m_document.runtime_error("Table cannot have 0 columns.");
        return false;
    }

    // 5. Widths.
    const int32_t saved_ih = var(YRF_VAR_IH);
    const int32_t saved_il = var(YRF_VAR_IL);
    const int32_t saved_ir = var(YRF_VAR_IR);
    const int32_t saved_width = m_document.layout_width();
    const int32_t saved_indent = m_list_indent;
    // This can be negative in a narrow place; the default specification then gives a table width
    // of 0.
    const int64_t available = int64_t(right_limit()) - saved_il - m_list_indent - table.border[YRF_SIDE_LEFT]
        - table.border[YRF_SIDE_RIGHT] - table.margin[YRF_SIDE_LEFT] - table.margin[YRF_SIDE_RIGHT];
    // One estimate serves for all characters: a value of 100 gives 38, so a "10c" column starts
    // out 380 wide.
    const float character_width = float(m_document.format_var(YRF_VAR_FS).to_double()) * 0.38f;
    const int32_t table_width = yrf_width_apply(table.width, yrf_table_saturate(available), character_width);
    std::vector<ColumnWidth> columns(static_cast<size_t>(column_count));
    // Columns beyond the widths property keep the default specification; surplus entries are
    // ignored.
    for (size_t i = 0; i < columns.size() && i < table.columns.size(); ++i)
        columns[i].spec = table.columns[i].width;
    if (table_width > 0)
        widths_compute(columns, table_width, character_width);

    // 6. Rows.
    const int32_t left = yrf_table_saturate(int64_t(m_list_indent) + saved_il + table.margin[YRF_SIDE_LEFT]);
    const int32_t top = yrf_table_saturate(int64_t(var(YRF_VAR_CY)) + table.margin[YRF_SIDE_TOP]);
    const int32_t inner_left = yrf_table_saturate(int64_t(left) + table.border[YRF_SIDE_LEFT]);
    int64_t inner_width = 0;
    for (const ColumnWidth& column : columns)
        inner_width += column.width;
    // Right and bottom edges are inclusive: an inner_left of 10, columns of 200 in total and a
    // right border of 5 give 214, with the border at 210 to 214.
    const int32_t right = yrf_table_saturate(inner_left + inner_width + table.border[YRF_SIDE_RIGHT] - 1);
    if (table.border[YRF_SIDE_TOP] > 0)
        m_page->fill_add(
            Rect(left, top, right, yrf_table_saturate(int64_t(top) + table.border[YRF_SIDE_TOP] - 1)),
            Color(uint32_t(table.border_color[YRF_SIDE_TOP])));
    int32_t y = yrf_table_saturate(int64_t(top) + table.border[YRF_SIDE_TOP]);
    const int32_t rows_top = y;
    const int32_t pad_top = table.padding[YRF_SIDE_TOP] + table.spacing[YRF_SIDE_TOP];
    const int32_t pad_bottom = table.padding[YRF_SIDE_BOTTOM] + table.spacing[YRF_SIDE_BOTTOM];
    std::vector<int32_t> divider_rows; // tops of the rows that follow a divider

    // Lays out one row at y and moves y below it. The cells start at the same top, and the tallest
    // sets the height, known only after the last one.
    auto row_lay_out = [&](const std::vector<String>* row_cells) {
        const int32_t row_top = y;
        int64_t x = inner_left;
        int32_t tallest = 0;
        std::vector<int32_t> bands;
        for (int32_t col = 0; col < column_count; ++col) {
            const int32_t column_width = columns[size_t(col)].width;
            // The divider takes its room from the right end of the column before it: a width of
            // 100 at x 10 with a divider of 4 leaves 10 to 105 for the cell.
            const int32_t width = column_width - (col < column_count - 1 ? table.divider_x : 0);
            const int32_t cell_left = yrf_table_saturate(x);
            const int32_t cell_right = yrf_table_saturate(x + width - 1);
            // The cell's left edge is passed on through the list indent, so the indents start at 0
            // whatever the previous cell set.
            var_set(YRF_VAR_IH, 0);
            var_set(YRF_VAR_IL, 0);
            var_set(YRF_VAR_IR, 0);
            m_list_indent
                = yrf_table_saturate(x + table.padding[YRF_SIDE_LEFT] + table.spacing[YRF_SIDE_LEFT]);
            // The right limit is the layout width less one: the cell's right edge less its padding.
            m_document.set_layout_width(yrf_table_saturate(
                int64_t(cell_right) + 1 - table.padding[YRF_SIDE_RIGHT] - table.spacing[YRF_SIDE_RIGHT]));
            const int32_t cell_top = yrf_table_saturate(int64_t(row_top) + pad_top);
            var_set(YRF_VAR_CY, cell_top);
            var_set(YRF_VAR_PARALINE, 0);
            line_new(m_page->item_count());

            // The band must precede the content to lie behind it, yet its colour and height depend
            // on that content, so its index is kept for later.
            const int32_t band = m_page->item_count();
            m_page->fill_add(Rect(cell_left, row_top, cell_right, row_top), Color(Color::NONE));
            bands.push_back(band);

            // The column's markup runs in every row before the cell's own commands, which can thus
            // override what it set.
            if (col < int32_t(markups.size()))
                m_document.stream_run(markups[size_t(col)]);
            if (row_cells && col < int32_t(row_cells->size())) {
                MemoryStream content;
                content.buffer() = (*row_cells)[size_t(col)];
                m_document.stream_run(content);
            }

            // With a cell top of 100, CY still at 100 and a line end that moves it to 130, the
            // height is 1 + 30 = 31.
            int64_t height = int64_t(var(YRF_VAR_CY)) - cell_top + 1;
            const int32_t before = var(YRF_VAR_CY);
            line_end_if_content();
            height += int64_t(var(YRF_VAR_CY)) - before;
            tallest = std::max(tallest, yrf_table_saturate(height));

            DrawItem& item = m_page->item_get(band);
            const int32_t background = var(YRF_VAR_CELLB);
            if (background >= 0 && background <= 0xFFFFFF) {
                item.color = Color(uint32_t(background));
                item.rect.bottom = yrf_table_saturate(int64_t(cell_top) + height - 1 + pad_bottom);
            } else {
                // The item is blanked, not removed, so the indexes of the items after it stay
                // valid.
                item.kind = DRAW_NOTHING;
            }
            if (col == column_count - 1)
                m_page->paragraph_end_add();
            else
                m_page->cell_end_add();

            m_document.set_layout_width(saved_width);
            m_list_indent = saved_indent;
            x += column_width;
        }
        // The room for the divider belongs to the row above it: a tallest cell of 31, 5 above and
        // below and a divider of 2 make 43, so a row at 100 ends at 142 and the next starts at
        // 143.
        const int32_t row_height
            = yrf_table_saturate(int64_t(tallest) + pad_top + pad_bottom + table.divider_y);
        const int32_t row_bottom = yrf_table_saturate(int64_t(row_top) + row_height - 1);
        // Backgrounds are stretched to the common bottom, so a short cell's is as tall as its
        // neighbours'.
        for (int32_t band : bands) {
            DrawItem& item = m_page->item_get(band);
            if (item.kind != DRAW_FILL)
                continue;
            item.rect.bottom = row_bottom;
            item_moved(item);
        }
        y = yrf_table_saturate(int64_t(row_top) + row_height);
    };

    const int32_t body_rows = int32_t(cells.rows.size());
    // The header is laid out first and the footer last, wherever their cells stood in the stream.
    // A divider is noted only where another row follows: a header and two body rows without a
    // footer give two.
    if (cells.has_header) {
        row_lay_out(&cells.header);
        if (body_rows > 0 || cells.has_footer)
            divider_rows.push_back(y);
    }
    for (int32_t r = 0; r < body_rows; ++r) {
        row_lay_out(&cells.rows[size_t(r)]);
        if (r < body_rows - 1 || cells.has_footer)
            divider_rows.push_back(y);
    }
    if (cells.has_footer)
        row_lay_out(&cells.footer);
    const int32_t rows_bottom = y - 1;

    // 7. Dividers and the remaining borders.
    if (table.divider_y > 0 && !divider_rows.empty()) {
        m_page->pen_add(0, Color(0), table.divider_y);
        // This puts the line inside the room kept by the row above: a next row at 143 and a
        // divider of 2 give 142.
        const int32_t half = table.divider_y / 2;
        for (int32_t row_top : divider_rows)
            m_page->line_add(Rect(left + half, row_top - half, right - half, row_top - half));
    }
    if (table.divider_x > 0 && column_count > 1) {
        m_page->pen_add(0, Color(0), table.divider_x);
        int64_t boundary = inner_left;
        for (int32_t col = 0; col < column_count - 1; ++col) {
            // A first column of 100 from 10 puts the boundary at 110, and a divider of 4 is
            // centred on 108.
            boundary += columns[size_t(col)].width;
            const int32_t line_x = yrf_table_saturate(boundary - table.divider_x / 2);
            m_page->line_add(Rect(line_x, rows_top, line_x, rows_bottom));
        }
    }
    // The side borders need the bottom of the rows and so come after them. They start at the
    // table's top, overlapping the top border's corners, and leave the lower corners to the bottom
    // border.
    if (table.border[YRF_SIDE_LEFT] > 0)
        m_page->fill_add(
            Rect(left, top, inner_left - 1, rows_bottom), Color(uint32_t(table.border_color[YRF_SIDE_LEFT])));
    if (table.border[YRF_SIDE_RIGHT] > 0)
        m_page->fill_add(Rect(yrf_table_saturate(int64_t(right) - table.border[YRF_SIDE_RIGHT] + 1), top,
                             right, rows_bottom),
            Color(uint32_t(table.border_color[YRF_SIDE_RIGHT])));
    if (table.border[YRF_SIDE_BOTTOM] > 0) {
        m_page->fill_add(
            Rect(left, y, right, yrf_table_saturate(int64_t(y) + table.border[YRF_SIDE_BOTTOM] - 1)),
            Color(uint32_t(table.border_color[YRF_SIDE_BOTTOM])));
        y = yrf_table_saturate(int64_t(y) + table.border[YRF_SIDE_BOTTOM]);
    }

    // 8. Below the table.
    var_set(YRF_VAR_CY, yrf_table_saturate(int64_t(y) + table.margin[YRF_SIDE_BOTTOM]));
    line_new(m_page->item_count());
    // The table moves both paragraph counts on by one, and what follows starts at line and
    // character 0.
    var_add(YRF_VAR_DOCPARA, 1);
    var_add(YRF_VAR_TOPICPARA, 1);
    var_set(YRF_VAR_PARALINE, 0);
    var_set(YRF_VAR_PARACHAR, 0);
    // The last cell leaves its own values in these, so the text after the table gets back the
    // earlier ones.
    var_set(YRF_VAR_IH, saved_ih);
    var_set(YRF_VAR_IL, saved_il);
    var_set(YRF_VAR_IR, saved_ir);
    return true;
}
