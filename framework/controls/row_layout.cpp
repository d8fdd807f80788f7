// The row layout engine (Window::arrange_rows) and its wrappers: on a rectangle, on the window's client
// area with margins, the header picture and fitting of the window height, and on an argument list.

#include "framework/controls/row_layout.h"

#include "framework/controls/divider.h"
#include "framework/controls/window.h"
#include "framework/core/numeric.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/os/window/window_system.h"
#include "framework/window/window_arithmetic.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace control_state;

// arrange_rows places nothing while the window has this state and answers -1.
constexpr int32_t WINDOW_BLOCKED = WINDOW_STATE_CLOSING;

// The column of a stacked entity: the entity at its top.
int32_t column_head(const ArrangeControlsRow& row, int32_t index)
{
    // Each `above` link points to an entity added earlier to the same row, so the walk goes
    // strictly to lower indices and ends at the head, whose `above` is negative.
    while (row.entities[index].above >= 0)
        index = row.entities[index].above;
    return index;
}

// One layout pass over a control list, made anew for each call. rows_build cuts the list into
// rows, widths_assign gives each entity a width and from it a height, heights_share hands the
// spare height to the rows, and place computes the rectangles and applies them. All stages work on
// m_rows, so their order is fixed. width_least stands apart: it reads only the flags and the gap
// and builds no rows.
class RowEngine {
public:
    RowEngine(Window& window, uint32_t arrange, const Rect& rect)
        : m_window(window)
        , m_arrange(arrange)
        , m_rect(rect)
        , m_width(rect.width())
        , m_gap(window.gap_get())
    {
    }

    // The least width at which no control of the list is cut: every control at its own least width,
    // those that cannot wrap apart summed with the gaps between them, a row's indent allowed for.
    int32_t width_least(const ControlPosition* list, int32_t count) const
    {
        int32_t least = 0;
        int64_t run = 0;
        bool indented = false;
        bool row_started = false;
        for (int32_t i = 0; i < count; ++i) {
            Control* control = list[i].control;
            if (!control)
                break;
            const uint32_t flags = list[i].flags;
            if ((flags & ROW_SKIP) || control->state_has(FORCED_HIDDEN))
                continue;
            const int32_t need = std::max(0, control->width_minimum_get());
            // A stacked entry stands under another, so it counts alone and leaves the running sum
            // as it is.
            if (flags & ROW_STACKED) {
                least = std::max(least, need);
                continue;
            }
            // Only entries that may not wrap add up. One that may wrap can move to a row of its
            // own, so it starts a new sum.
            const bool joins = row_started && !(flags & ROW_NEW) && ((flags | m_arrange) & ROW_NO_WRAP);
            if (!joins) {
                run = 0;
                indented = false;
            } else {
                run += m_gap;
            }
            row_started = true;
            run += need;
            indented = indented || (flags & ROW_INDENT);
            // The indent takes 4 % of the width the row is given.
            const int64_t width = indented ? (run * 100 + 95) / 96 : run;
            // The sum is kept in 64 bits and capped before it is narrowed, so long runs cannot
            // overflow. For an indented run of 100 the formula gives 10095 / 96 = 105; the indent
            // then takes floor(4.2) = 4 and leaves 101, enough for the 100.
            least = int32_t(std::min<int64_t>(std::max<int64_t>(least, width), ROW_WIDTH_UNLIMITED));
        }
        return least;
    }

    int32_t run(const ControlPosition* list, int32_t count)
    {
        // The whole list is read before any width is set, because the width groups take their
        // width from members on all rows. Heights are shared only when each row has its own
        // height.
        rows_build(list, count);
        for (ArrangeControlsRow& row : m_rows)
            widths_assign(row);
        heights_share();
        return place();
    }

private:
    // The state just before a ROW_RESTART_POINT entry: its index in the list, how many entities
    // the row held, and the two gap switches. With it rows_build can go back and read the entry
    // again.
    struct Mark {
        int32_t index = -1;
        int32_t count = 0;
        bool no_gap_before = false;
        bool no_row_gap = false;
    };

    // Opens a row and clears the running sums and the restart mark, which belong to the row
    // before. Adding to m_rows may move its elements, so pointers to earlier rows must be taken
    // again afterwards.
    ArrangeControlsRow& row_new()
    {
        m_rows.emplace_back();
        m_run_fixed = 0;
        m_flex_count = 0;
        m_flex_widest = 0;
        m_restart = Mark {};
        return m_rows.back();
    }

    // Reads the entries up to the first null control and starts a new row on ROW_NEW or when the
    // next entry would overflow the width. Flexible entries later share the rest evenly, so each
    // is counted at the widest one's width: with 300 available, 100 fixed and flexible widths of
    // 80 and 110 need 100 + 2 * 110 = 320, and the row wraps.
    void rows_build(const ControlPosition* list, int32_t count)
    {
        m_no_gap_before = (m_arrange & ARRANGE_NO_GAP_BEFORE) != 0;
        m_no_row_gap = (m_arrange & ARRANGE_NO_ROW_GAP) != 0;
        row_new();
        // The index of the entry to be read a second time after a cut, -1 for none. On that
        // reading it gets ROW_NEW and is not marked as a restart point again, so the same cut
        // cannot repeat forever.
        int32_t resume_at = -1;
        for (int32_t i = 0; i < count; ++i) {
            Control* control = list[i].control;
            if (!control)
                break;
            uint32_t flags = list[i].flags;
            // The group number indexes m_group_width, which has eight places; 0 means no group.
            const int32_t group = int32_t((flags & ROW_WIDTH_GROUP_MASK) >> 16);
            if (group || control->type_get() == CONTROL_TYPE_SCROLLBAR)
                flags |= ROW_FIXED_WIDTH;
            ArrangeControlsRow* row = &m_rows.back();
            bool is_restart = false;
            if (i == resume_at) {
                flags |= ROW_NEW;
                resume_at = -1;
            } else if (flags & ROW_RESTART_POINT) {
                is_restart = true;
            }
            // Taken before this entry's gap flags act, so that reading the entry again applies
            // them from the same starting state.
            const Mark before { i, int32_t(row->entities.size()), m_no_gap_before, m_no_row_gap };

            // The gap flags are switches that stay in force for later entries until their END
            // flag. They act before the test for skipped entries, so a hidden control still
            // switches them; if one entry carries both flags, the END wins.
            if (flags & ROW_NO_GAP_BEFORE)
                m_no_gap_before = true;
            if (flags & ROW_NO_GAP_BEFORE_END)
                m_no_gap_before = false;
            if (flags & ROW_NO_ROW_GAP)
                m_no_row_gap = true;
            if (flags & ROW_NO_ROW_GAP_END)
                m_no_row_gap = false;
            if ((flags & ROW_SKIP) || control->state_has(FORCED_HIDDEN))
                continue;

            // Attaching comes before measuring: caption_unwrapped_width, for one, gives 0 without
            // a window. It is done even when the call only measures, unless ROW_NO_ATTACH is set
            // on the entry or for the whole call.
            if (!((flags | m_arrange) & ROW_NO_ATTACH) && control->window_get() != &m_window)
                control->window_set(&m_window);
            int32_t preferred = control->width_preferred_get();
            const int32_t maximum = control->width_maximum_get();
            // A control without a preferred width becomes flexible; fixed, it would be stuck at
            // width 0.
            if (preferred < 1) {
                preferred = 0;
                flags &= ~ROW_FIXED_WIDTH;
            }
            auto* splitter = control->type_get() == CONTROL_TYPE_SPLITTER
                ? dynamic_cast<SplitterControl*>(control)
                : nullptr;
            if (splitter && splitter->vertical_get())
                flags |= ROW_FIXED_WIDTH;

            // What the entry adds to the row.
            const int32_t indent = (flags & ROW_INDENT) ? int32_t(std::floor(0.04 * m_width)) : 0;
            // An indent takes room whether the entry is fixed, flexible or stacked; in a width of
            // 500 it is 20.
            int32_t add_fixed = indent;
            bool flexible = false;
            if (flags & ROW_STACKED)
                flags |= ROW_NO_WRAP;
            else if (flags & ROW_FIXED_WIDTH)
                add_fixed += preferred;
            else
                flexible = true;
            // These are trial sums. They are stored in the members only if the entry stays in the
            // current row.
            const int32_t run_fixed = m_run_fixed + add_fixed;
            const int32_t flex_count = m_flex_count + (flexible ? 1 : 0);
            const int32_t flex_widest = flexible ? std::max(m_flex_widest, preferred) : m_flex_widest;
            const bool may_wrap = !((flags | m_arrange) & ROW_NO_WRAP);
            const bool overflow
                = may_wrap && int64_t(run_fixed) + int64_t(flex_widest) * flex_count > int64_t(m_width);

            // An empty row accepts any entry, so one wider than the whole rectangle still gets
            // placed and does not open rows without end.
            if (!row->entities.empty() && ((flags & ROW_NEW) || overflow)) {
                // For A, B, C with B a restart point, an overflow at C cuts the row back to A and
                // sends the loop back to B, so B and C move down together. An explicit ROW_NEW
                // breaks the row where it stands and ignores the mark.
                if (!(flags & ROW_NEW) && m_restart.index >= 0) {
                    // Cut the row back to its restart point and read on from there on a new row.
                    row->entities.resize(size_t(m_restart.count));
                    // Entities with this flag held their preferred width only for the sake of what
                    // followed them. That has now left the row, so they may stretch into the room.
                    for (ArrangeControlsEntity& entity : row->entities)
                        if (entity.flags & ROW_RESTART_DROPS_KEEP)
                            entity.flags &= ~ROW_KEEP_PREFERRED;
                    // If the mark stood at the start of the row, nothing is left and the same row
                    // is filled again, so its sums must go back to zero. Otherwise the resumed
                    // entry opens a new row, which replaces them.
                    if (row->entities.empty()) {
                        m_run_fixed = 0;
                        m_flex_count = 0;
                        m_flex_widest = 0;
                    }
                    m_no_gap_before = m_restart.no_gap_before;
                    m_no_row_gap = m_restart.no_row_gap;
                    resume_at = m_restart.index;
                    // One less than the mark, because the loop's own increment follows the
                    // `continue`.
                    i = m_restart.index - 1;
                    m_restart = Mark {};
                    continue;
                }
                // The gap switch is read after the flags of the entry that starts the next row, so
                // ROW_NO_ROW_GAP on a row's first entry removes the gap above that row.
                row->gap_below = m_no_row_gap ? 0 : m_gap;
                row = &row_new();
                m_run_fixed = add_fixed;
                m_flex_count = flexible ? 1 : 0;
                m_flex_widest = flexible ? preferred : 0;
            } else {
                m_run_fixed = run_fixed;
                m_flex_count = flex_count;
                m_flex_widest = flex_widest;
                // An entry that has just opened a row by wrapping is not marked, as going back to
                // it would gain nothing.
                if (is_restart)
                    m_restart = before;
            }

            ArrangeControlsEntity entity;
            entity.control = control;
            // The first entity of a row never has a gap before it, whatever the switch says.
            entity.gap_before = (m_no_gap_before || row->entities.empty()) ? 0 : m_gap;
            entity.indent = indent;
            entity.width_preferred = preferred;
            entity.width_maximum = maximum;
            entity.width_group = group ? group : -1;
            if (splitter) {
                if (splitter->vertical_get()) {
                    splitter->drag_span_set(m_width);
                    row->splitter = control;
                }
            }
            // The fixed height also pins the row in widths_assign, so that it does not take spare
            // height unless ROW_ALWAYS_STRETCHES is set.
            if (m_arrange & ARRANGE_NO_STRETCH) {
                flags |= ROW_FIXED_HEIGHT;
                flags &= ~ROW_STRETCH_VERTICAL;
            }
            entity.flags = flags;
            // The group's width is the largest preferred width of its members over the whole list.
            // Reading an entry again after a cut does no harm, as a maximum stays the same.
            if (group)
                m_group_width[group] = std::max(m_group_width[group], preferred);
            // A stacked entity links to the one just before it, and the head of the column takes
            // the largest preferred width of them all. With nothing above it in the row the entry
            // loses ROW_STACKED and becomes a head itself.
            if ((flags & ROW_STACKED) && !row->entities.empty()) {
                entity.above = int32_t(row->entities.size()) - 1;
                ArrangeControlsEntity& head = row->entities[size_t(column_head(*row, entity.above))];
                head.width_preferred = std::max(head.width_preferred, preferred);
            } else {
                entity.flags &= ~ROW_STACKED;
            }
            row->flags |= flags & ROW_ALWAYS_STRETCHES;
            row->entities.push_back(entity);
        }
        // heights_share reads the first entity of every row, so no empty row may remain. Only the
        // last can be empty, since a new row is opened only after a filled one.
        if (m_rows.back().entities.empty())
            m_rows.pop_back();
        if (!m_rows.empty())
            m_rows.back().gap_below = (m_no_row_gap || (m_arrange & ARRANGE_NO_LAST_GAP)) ? 0 : m_gap;
    }

    // Fixed entities get their preferred width first, then width groups grow, then what is left
    // goes either to stretchable entities or, if the row has flexible ones, to those. Stacked
    // entities take no width of their own and copy their head's.
    void widths_assign(ArrangeControlsRow& row)
    {
        auto& entities = row.entities;
        // May become negative when the fixed entities and gaps exceed the width; the flexible
        // entities are then clamped to 0.
        int32_t free = m_width;
        int32_t stretchable = 0;
        for (ArrangeControlsEntity& e : entities) {
            if (e.above >= 0)
                continue;
            free -= e.gap_before + e.indent;
            if (e.flags & (ROW_FIXED_WIDTH | ROW_KEEP_PREFERRED)) {
                e.width = e.width_preferred;
                free -= e.width;
            }
            if (e.width_maximum == ROW_WIDTH_UNLIMITED && !(e.flags & ROW_KEEP_PREFERRED))
                ++stretchable;
        }
        auto unassigned_flexible
            = [](const ArrangeControlsEntity& e) { return e.above < 0 && e.width == ROW_WIDTH_UNASSIGNED; };

        // Width groups grow toward their group's width from what the flexible entities leave.
        int32_t left = free;
        // The flexible entities' preferred widths are set aside first, so a group grows only from
        // what exceeds them.
        for (const ArrangeControlsEntity& e : entities)
            if (unassigned_flexible(e))
                left -= e.width_preferred;
        if (left > 0)
            for (ArrangeControlsEntity& e : entities) {
                if (e.width == ROW_WIDTH_UNASSIGNED || e.width_group < 0 || e.above >= 0)
                    continue;
                // The growth is the least of what the member lacks, what is left and what its
                // maximum permits. A member of 90 in a group of 120 with 20 left grows to 110.
                const int32_t grow = std::max(
                    0, std::min({ m_group_width[e.width_group] - e.width, left, e.width_maximum - e.width }));
                e.width += grow;
                free -= grow;
                left -= grow;
            }

        int32_t flexible_count = 0;
        for (const ArrangeControlsEntity& e : entities)
            if (unassigned_flexible(e))
                ++flexible_count;
        // A member of a width group keeps its group's width while another entity of the row can take the
        // rest, so that what follows the group starts in one column on every row.
        int32_t stretchable_ungrouped = 0;
        for (const ArrangeControlsEntity& e : entities)
            if (e.above < 0 && e.width_group < 0 && e.width_maximum == ROW_WIDTH_UNLIMITED
                && !(e.flags & ROW_KEEP_PREFERRED))
                ++stretchable_ungrouped;
        if (stretchable_ungrouped > 0)
            stretchable = stretchable_ungrouped;
        // Runs only without flexible entities, which would otherwise take all the free width
        // below.
        if (flexible_count == 0 && free > 0 && stretchable > 0)
            for (ArrangeControlsEntity& e : entities) {
                // This test must pick exactly the entities that were counted into `stretchable`,
                // or the divisor below would run out before the loop does.
                if (e.above >= 0 || e.width_maximum != ROW_WIDTH_UNLIMITED || (e.flags & ROW_KEEP_PREFERRED)
                    || (stretchable_ungrouped > 0 && e.width_group >= 0))
                    continue;
                // Dividing by the shrinking count leaves no remainder: 100 over three entities
                // gives 33, then 67 / 2 = 33, then 34.
                const int32_t share = free / stretchable--;
                e.width += share;
                free -= share;
            }

        // A splitter in the row divides the free width between the entities before and after it.
        int32_t side_free[2] = { free, 0 };
        int32_t side_count[2] = { 0, 0 };
        int32_t splitter_index = -1;
        if (row.splitter) {
            for (size_t i = 0; i < entities.size(); ++i)
                if (entities[i].control == row.splitter)
                    splitter_index = int32_t(i);
            const double fraction = static_cast<SplitterControl*>(row.splitter)->fraction_get();
            // The part before the splitter is rounded down and the other side gets the rest, so no
            // pixel is lost: 301 at one half gives 150 and 151. Without a splitter everything is
            // on side 0.
            side_free[0] = int32_t(std::floor(free * fraction));
            side_free[1] = free - side_free[0];
        }
        auto side_of = [&](size_t i) { return splitter_index >= 0 && int32_t(i) > splitter_index ? 1 : 0; };
        for (size_t i = 0; i < entities.size(); ++i)
            if (unassigned_flexible(entities[i]))
                ++side_count[side_of(i)];
        for (size_t i = 0; i < entities.size(); ++i) {
            ArrangeControlsEntity& e = entities[i];
            // The head comes earlier in the row than its stacked entities, so its width is final
            // by now.
            if (e.above >= 0) {
                e.width = entities[size_t(column_head(row, int32_t(i)))].width;
            } else if (e.width == ROW_WIDTH_UNASSIGNED) {
                const int side = side_of(i);
                const int32_t upper = (e.flags & ROW_KEEP_PREFERRED) ? e.width_preferred : e.width_maximum;
                // What a capped entity cannot take passes to those after it on the same side: 300
                // over three, the first limited to 50, gives 50, then 250 / 2 = 125 and 125.
                const int32_t width = std::clamp(side_free[side] / side_count[side]--, 0, std::max(0, upper));
                e.width = width;
                side_free[side] -= width;
            }
            // The preferred height is asked for only now because it depends on the final width.
            e.height = e.control->height_preferred_get(e.width);
        }

        // Vertical stretch.
        bool pinned = false;
        // A row stretches if at least one entity wants to and none pins it. A static edit box does
        // neither: it keeps its height but does not stop its neighbours from stretching the row.
        bool stretching = false;
        for (ArrangeControlsEntity& e : entities) {
            if ((e.flags & ROW_FIXED_HEIGHT) && !(e.flags & ROW_STACKED)) {
                pinned = true;
                e.stretches = false;
            } else if ((e.flags & ROW_STRETCH_VERTICAL) || e.control->state_has(VERTICAL)) {
                stretching = true;
            } else if (e.control->type_get() == CONTROL_TYPE_STATIC_EDITBOX) {
                e.stretches = false;
            } else {
                pinned = true;
                e.stretches = false;
            }
        }
        // ROW_ALWAYS_STRETCHES on any entry overrides the pinning.
        row.stretches = (stretching && !pinned) || (row.flags & ROW_ALWAYS_STRETCHES);

        row.height = 0;
        for (size_t i = 0; i < entities.size(); ++i)
            if (entities[i].above < 0)
                row.height = std::max(row.height, column_height(row, int32_t(i)));
    }

    // The heights of a head and all entities stacked under it, with a gap between each two: three
    // of 20 with a gap of 6 make 60 + 12 = 72. `head` must be the index of a head, so that there
    // is at least one member.
    int32_t column_height(const ArrangeControlsRow& row, int32_t head) const
    {
        int32_t height = 0;
        int32_t members = 0;
        for (size_t i = 0; i < row.entities.size(); ++i)
            if (column_head(row, int32_t(i)) == head) {
                height += row.entities[i].height;
                ++members;
            }
        return height + (members - 1) * m_gap;
    }

    // Gives spare height to the stretching rows, lets a horizontal splitter shift height between
    // them, and then fits the controls of each column to their row.
    void heights_share()
    {
        int32_t used = 0;
        for (const ArrangeControlsRow& row : m_rows)
            used += row.height + row.gap_below;
        // Negative when the rows are higher than the rectangle. Rows are not shrunk for that; they
        // run past the bottom.
        m_spare = m_rect.height() - used;
        std::vector<size_t> stretching;
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].stretches)
                stretching.push_back(i);
        if (m_spare > 0 && !stretching.empty()) {
            EvenDivider divider;
            divider.start(m_spare, int32_t(stretching.size()));
            for (size_t i : stretching)
                m_rows[i].height += divider.next();
            // Once stretching rows have taken the spare height, ARRANGE_SPREAD has nothing left to
            // distribute in place.
            m_spare = 0;
        }

        // A splitter across the rectangle moves height from the stretching rows on one side to the other.
        for (size_t r = 0; r < m_rows.size(); ++r) {
            ArrangeControlsRow& row = m_rows[r];
            // A horizontal splitter is recognised only as the first entity of its row.
            auto* splitter = row.entities.front().control->type_get() == CONTROL_TYPE_SPLITTER
                ? dynamic_cast<SplitterControl*>(row.entities.front().control)
                : nullptr;
            if (!splitter || splitter->vertical_get())
                continue;
            splitter->drag_span_set(m_rect.height());
            std::vector<size_t> above, below;
            for (size_t i : stretching)
                (i < r ? above : below).push_back(i);
            // Height can only move if there are stretching rows on both sides.
            if (above.empty() || below.empty())
                continue;
            // A fraction of one half leaves the rows as shared above. At 0.75 in a height of 400
            // the rows above gain 100 in all and those below lose 100; under one half the shift is
            // negative and works the other way.
            const int32_t shift = int32_t(std::floor(m_rect.height() * (splitter->fraction_get() - 0.5)));
            EvenDivider grow, shrink;
            grow.start(shift, int32_t(above.size()));
            shrink.start(shift, int32_t(below.size()));
            for (size_t i : above)
                m_rows[i].height = std::max(0, m_rows[i].height + grow.next());
            for (size_t i : below)
                m_rows[i].height = std::max(0, m_rows[i].height - shrink.next());
        }

        // The stretching controls of each column fill the row's height.
        for (ArrangeControlsRow& row : m_rows)
            for (size_t head = 0; head < row.entities.size(); ++head) {
                if (row.entities[head].above >= 0)
                    continue;
                // What the column lacks to the row's height is divided among its stretching
                // members only. In a row of 100, a column of 72 with two of them grows by 14 each.
                const int32_t growth = row.height - column_height(row, int32_t(head));
                int32_t count = 0;
                for (size_t i = 0; i < row.entities.size(); ++i)
                    if (column_head(row, int32_t(i)) == int32_t(head) && row.entities[i].stretches)
                        ++count;
                if (growth <= 0 || count == 0)
                    continue;
                EvenDivider divider;
                divider.start(growth, count);
                for (size_t i = 0; i < row.entities.size(); ++i)
                    if (column_head(row, int32_t(i)) == int32_t(head) && row.entities[i].stretches)
                        row.entities[i].height += divider.next();
            }
    }

    // Computes the rectangles from top to bottom and answers the height used, with the gap below
    // the last row.
    int32_t place()
    {
        int32_t top_offset = 0;
        if ((m_arrange & ARRANGE_SPREAD) && m_spare > 0 && !m_rows.empty()) {
            EvenDivider divider;
            // Two parts for each row, one above and one below it. Three rows with 60 to spare
            // start 10 down and grow by 20, 20 and 10; only the rows' heights grow, the controls
            // keep theirs.
            divider.start(m_spare, int32_t(m_rows.size() * 2));
            top_offset = divider.next();
            for (size_t r = 0; r < m_rows.size(); ++r) {
                m_rows[r].height += divider.next();
                if (r + 1 < m_rows.size())
                    m_rows[r].height += divider.next();
            }
        }
        // When measuring, the rectangles are still computed but no control is moved, hidden or
        // shown, so the answer is the height a real pass would give.
        const bool measure = (m_arrange & ARRANGE_MEASURE) != 0;
        bool collecting = false;
        std::vector<Control*> buttons;
        int32_t y = m_rect.top + top_offset;
        for (ArrangeControlsRow& row : m_rows) {
            int32_t x = m_rect.left;
            bool centre = false;
            bool buttons_only = !row.entities.empty();
            int32_t used = 0;
            // Only heads count toward the used width, since stacked entities lie within their
            // head's column.
            for (const ArrangeControlsEntity& e : row.entities)
                if (e.above < 0) {
                    used += e.gap_before + e.indent + e.width;
                    centre = centre || (e.flags & ROW_CENTER);
                    buttons_only = buttons_only && e.control->type_get() == CONTROL_TYPE_BUTTON;
                }
            if (centre)
                x += (m_width - used) / 2;
            else if (buttons_only && used < m_width)
                x += m_width - used; // a row of buttons stands at the right, as the answers of a dialog do
            for (ArrangeControlsEntity& e : row.entities) {
                Control* control = e.control;
                if (e.above >= 0) {
                    // The entity directly above has already been placed. Its bottom edge is its
                    // last pixel, so the next one starts one pixel and a gap further down.
                    const Rect& upper = row.entities[size_t(e.above)].rect;
                    e.rect.set_xywh(upper.left, upper.bottom + 1 + m_gap, e.width, e.height);
                } else {
                    x += e.gap_before + e.indent;
                    int32_t top = y;
                    if ((e.flags & ROW_CENTER_VERTICAL) || control->state_has(CENTERED_IN_ROW))
                        top = y + (row.height - e.height) / 2;
                    e.rect.set_xywh(x, top, e.width, e.height);
                    x += e.width;
                }
                if (measure)
                    continue;
                control->rect_set(e.rect);
                // A control squeezed to width 0 is hidden and comes back on a later pass that
                // gives it room. With ROW_KEEP_HIDDEN_STATE the pass leaves the hidden state to
                // others.
                if (!((m_arrange | e.flags) & ROW_KEEP_HIDDEN_STATE))
                    control->hidden_set((m_arrange & ARRANGE_HIDE) || (e.flags & ROW_HIDE) || e.width <= 0);
                if (!(m_arrange & ARRANGE_NO_ATTACH))
                    control->shown_set(true);
                // Stays on for the rest of the pass, so buttons in later rows are collected too.
                if (e.flags & ROW_COLLECT_BUTTONS)
                    collecting = true;
                if (collecting && control->type_get() == CONTROL_TYPE_BUTTON)
                    buttons.push_back(control);
            }
            y += row.height + row.gap_below;
        }
        // Has to wait until the controls are placed, because it changes only their horizontal
        // position and width and takes top and bottom from their bounds.
        if (!buttons.empty())
            buttons_row_align(98, m_rect, m_window, buttons);
        return y - m_rect.top;
    }

    Window& m_window;
    uint32_t m_arrange;
    Rect m_rect;
    int32_t m_width;
    int32_t m_gap;
    std::vector<ArrangeControlsRow> m_rows;
    // Indexed by group number, the widest preferred width of each group; place 0 stays unused.
    int32_t m_group_width[8] = {};
    // The gap switches as they stand at the entry being read; they carry over from row to row.
    bool m_no_gap_before = false;
    bool m_no_row_gap = false;
    // Sums for the row being built: the fixed widths with indents, the number of flexible entities
    // and the widest preferred width among them.
    int32_t m_run_fixed = 0;
    int32_t m_flex_count = 0;
    int32_t m_flex_widest = 0;
    Mark m_restart;
    // Height left over after heights_share, for place to spread.
    int32_t m_spare = 0;
};

} // namespace

// A null control ends the entries, just as it ends a list for the engine.
void control_positions_add_many(ControlPositionList& list, std::initializer_list<ControlPosition> entries)
{
    for (const ControlPosition& entry : entries) {
        if (!entry.control)
            break;
        list.add(entry);
    }
}

// Gives all buttons with a caption one common width and those without their own, then lines them
// up in their given order. Nothing moves if no visible button has a caption or if they do not fit
// the rectangle together.
void buttons_row_align(
    int32_t alignment, const Rect& rect, Window& window, const std::vector<Control*>& buttons)
{
    std::vector<Control*> visible;
    int32_t widest = -1;
    for (Control* button : buttons) {
        if (button->state_has(HIDDEN))
            continue;
        visible.push_back(button);
        if (!button->text_get().is_empty())
            widest = std::max(widest, button->width_preferred_get());
    }
    // Also guarantees that `visible` is not empty, so the unsigned size() - 1 below cannot wrap
    // around.
    if (widest < 0)
        return;
    const int32_t text_width = widest + em_pixels_get(2, &window);
    const int32_t gap = window.gap_get();
    std::vector<int32_t> widths;
    int32_t total = 0;
    for (Control* button : visible) {
        widths.push_back(button->text_get().is_empty() ? button->width_preferred_get() : text_width);
        total += widths.back();
    }
    total += gap * int32_t(visible.size() - 1);
    if (total > rect.right - rect.left)
        return;
    int32_t x = rect.left;
    // 97 centres the buttons, 98 sets them at the right, and other values at the left. For 98, a
    // right edge of 399 and a total of 200 give a start at 200, so the last button ends on pixel
    // 399.
    if (alignment == 97)
        x = (rect.left + rect.right - total + 1) / 2;
    else if (alignment == 98)
        x = rect.right - total + 1;
    for (size_t i = 0; i < visible.size(); ++i) {
        const Rect& bounds = visible[i]->bounds_get();
        visible[i]->rect_set(Rect(x, bounds.top, x + widths[i] - 1, bounds.bottom));
        x += widths[i] + gap;
    }
}

// Answers the height used, or -1 when nothing was placed: no window handle, a closing window, an
// empty list or no width. A null first control counts as an empty list.
int32_t Window::arrange_rows(uint32_t flags, const ControlPositionList& list, const Rect& rect)
{
    if (!has_handle() || state_has(WINDOW_BLOCKED) || list.count() == 0 || !list.data()[0].control
        || rect.width() < 1)
        return -1;
    RowEngine engine(*this, flags, rect);
    return engine.run(list.data(), list.count());
}

int32_t Window::arrange_width_least(uint32_t flags, const ControlPositionList& list)
{
    if (list.count() == 0)
        return 0;
    // The rectangle may be a dummy, as width_least does not look at it.
    const RowEngine engine(*this, flags, Rect(0, 0, 0, 0));
    return engine.width_least(list.data(), list.count());
}

// Arranges once within `rect` and does not remember the list, so layout_rows will not repeat it;
// controls_arrange_list does.
int32_t Window::controls_arrange(uint32_t flags, const ControlPositionList& list, const Rect& rect)
{
    return arrange_rows(flags, list, rect);
}

// Lays the rows out in the client area below the header picture and, if the flags ask for it,
// sizes the window to the result. Answers the content's height in unscaled units, or -1 when
// nothing was placed.
int32_t Window::arrange_in_window(uint32_t flags, const ControlPositionList& list)
{
    if (!has_handle())
        return -1;
    const os::Rect client = os::window_client_rect_get(handle_get());
    int32_t width = client.right - client.left;
    int32_t height = client.bottom - client.top;
    // The rows are computed in unscaled units: a client width of 1000 at a scale of 1.25 is laid
    // out as 800. Sizes are scaled back before the window is resized.
    if (scaling_get() && scale_x_get() > 0 && scale_y_get() > 0) {
        width = int32_t(std::lround(width / scale_x_get()));
        height = int32_t(std::lround(height / scale_y_get()));
    }
    Rect rect(0, 0, width - 1, height - 1);
    int32_t picture_height = 0;
    if (HeaderPicture* header = header_picture_get(); header && header->image && header->image->width() > 0) {
        // The picture fills the width and keeps its proportions: 300 by 100 in a width of 600
        // becomes 200 high. The product is taken in 64 bits against overflow.
        picture_height = int32_t(int64_t(rect.width()) * header->image->height() / header->image->width());
        header->rect = Rect(rect.left, rect.top, rect.right, rect.top + picture_height - 1);
        header->top = rect.top;
        header->bottom = header->rect.bottom;
        rect.top += picture_height;
    }
    const int32_t gap = gap_get();
    // ARRANGE_NO_GAP_BEFORE drops the side margins together with the gaps between controls, and
    // ARRANGE_NO_ROW_GAP likewise drops the top margin.
    if (!(flags & ARRANGE_NO_GAP_BEFORE)) {
        rect.left += gap;
        rect.right -= gap;
    }
    const int32_t top_margin = (flags & ARRANGE_NO_ROW_GAP) ? 0 : gap;
    rect.top += top_margin;
    const int32_t result = arrange_rows(flags, list, rect);
    if (result < 0)
        return -1;
    // No bottom margin is added here, because the result already contains the gap below the last
    // row, unless the flags suppress it.
    const int32_t content = result + top_margin + picture_height;

    // A maximized or pinned window keeps its size. The guard stops a layout that runs during the
    // resize below from resizing the window again.
    if (is_maximized() || state_has(WINDOW_STATE_PINNED) || m_layout_guard)
        return content;
    // Growing only ever makes the window higher; fitting also makes it lower.
    const bool grow = (flags & ARRANGE_GROW_WINDOW) && height < content;
    const bool fit = (flags & ARRANGE_FIT_WINDOW) && height != content;
    // A window that fits its content never stays narrower than what its controls need whole.
    int32_t least = 0;
    if (flags & (ARRANGE_GROW_WINDOW | ARRANGE_FIT_WINDOW)) {
        // The side margins are added because `width` is that of the whole client area, while the
        // list's least width covers only the controls.
        least = arrange_width_least(flags, list);
        if (least > 0 && !(flags & ARRANGE_NO_GAP_BEFORE))
            least += 2 * gap;
    }
    const bool widen = least > width;
    if (grow || fit || widen) {
        const os::Rect outer = os::window_rect_get(handle_get());
        // Frame sizes are the difference of outer and client size in real pixels, so they are
        // added after scaling.
        const int32_t frame = (outer.bottom - outer.top) - (client.bottom - client.top);
        const int32_t frame_x = (outer.right - outer.left) - (client.right - client.left);
        const os::Rect work = monitor_work_area_of(outer);
        int32_t outer_height = outer.bottom - outer.top;
        if (grow || fit) {
            int32_t pixels = scaling_get() ? int32_t(std::lround(content * scale_y_get())) : content;
            // The window is kept within the monitor's work area, even if the content then does not
            // fit.
            pixels = std::min(pixels, (work.bottom - work.top) - frame);
            outer_height = pixels + frame;
        }
        int32_t outer_width = outer.right - outer.left;
        if (widen) {
            int32_t pixels = scaling_get() ? int32_t(std::lround(least * scale_x_get())) : least;
            pixels = std::min(pixels, (work.right - work.left) - frame_x);
            // Widening never makes the window narrower, even where the work area limits it.
            outer_width = std::max(outer_width, pixels + frame_x);
        }
        if (outer_width == outer.right - outer.left && outer_height == outer.bottom - outer.top)
            return content; // as large as it may be already
        m_layout_guard = true;
        if (outer_width != outer.right - outer.left && outer.left + outer_width > work.right) {
            // Wider than the room right of it: it moves left, within the work area.
            const int32_t left = std::max(work.left, work.right - outer_width);
            os::window_move(
                handle_get(), os::Rect { left, outer.top, left + outer_width, outer.top + outer_height });
        } else {
            os::window_size_set(handle_get(), os::Size { outer_width, outer_height });
        }
        m_layout_guard = false;
        // The rows are poured again into the wider window.
        const os::Rect now = os::window_client_rect_get(handle_get());
        // Repeats only if the client width really changed. If the system or the work area kept it
        // as it was, another round would end the same way, and the recursion must stop.
        if (widen && now.right - now.left != client.right - client.left)
            return arrange_in_window(flags, list);
    }
    return content;
}

// Keeps the list and flags so that layout_rows can arrange the same controls again later.
int32_t Window::controls_arrange_list(uint32_t flags, const ControlPositionList& list)
{
    m_row_list = list;
    m_row_flags = flags;
    return rows_arrange_whole(flags, list);
}

// A control placed by the pass may ask for a layout of its own (shown, it grows a button): poured in
// the middle of this pass, the rows would be measured half placed and the window fitted to that. The
// request waits for the pass to end and is answered by a pass of its own.
int32_t Window::rows_arrange_whole(uint32_t flags, const ControlPositionList& list)
{
    // A request from within a pass is only noted, and its caller gets -1 at once; the loop below
    // answers it.
    if (m_rows_arranging) {
        m_rows_again = true;
        return -1;
    }
    m_rows_arranging = true;
    int32_t result = -1;
    // At most three passes, so controls that ask for a new layout every time cannot keep the loop
    // going.
    for (int pass = 0; pass < 3; ++pass) {
        m_rows_again = false;
        result = arrange_in_window(flags, list);
        if (!m_rows_again || !is_valid(this))
            break;
    }
    // The window may have been destroyed during a pass; its member is written only if it still
    // exists.
    if (is_valid(this))
        m_rows_arranging = false;
    return result;
}

int32_t Window::control_row_arrange(uint32_t flags, std::initializer_list<ControlPosition> entries)
{
    ControlPositionList list;
    control_positions_add_many(list, entries);
    return controls_arrange_list(flags, list);
}

void Window::layout_rows()
{
    // Controls destroyed since the list was given leave it.
    for (int32_t i = m_row_list.count() - 1; i >= 0; --i) {
        // Entries are visited from the end, so a removal does not shift those still to come. Null
        // entries stay, since they mark the end of the list.
        const Control* control = m_row_list.data()[i].control;
        if (control && !Control::is_valid(control))
            m_row_list.remove_at(i);
    }
    if (m_row_list.count() > 0)
        (void)rows_arrange_whole(m_row_flags, m_row_list);
}

void Window::layout()
{
    WindowBase::layout();
    relayout();
}
