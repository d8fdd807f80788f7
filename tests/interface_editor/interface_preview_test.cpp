// The first sample window of the Interface Editor's preview on the headless window system: which skin
// elements a click on each sample and each part of a sample selects, which clicks reach the sample,
// and the three-element cycle of the scroll bar.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/pickers/path_bar.h"
#include "framework/interface_editor/interface_editor.h"
#include "framework/interface_editor/interface_preview.h"
#include "framework/os/window/window_system.h"
#include "tests/interface_editor/editor_test_home.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace interface_preview_test {

namespace {

    using Candidates = std::vector<int32_t>;

    // Handles the posted messages (the layout passes among them).
    void pending_messages_handle()
    {
        // The loop ends when the queue is empty or after 10000 messages. The limit keeps a window
        // that posts a new message while handling the last one from hanging the test.
        os::Message message;
        for (int i = 0; i < 10000 && os::message_peek(message, {}, 0, 0, os::PM_REMOVE); ++i)
            (void)os::message_dispatch(message);
    }

    // Builds a whole editor with its real preview and hands the tests its first sample window,
    // laid out and ready to be asked about points. The tests go through the window's own functions
    // and not through mouse messages.
    class InterfacePreviewTest : public EditorGuiHome {
    protected:
        void SetUp() override
        {
            EditorGuiHome::SetUp();
            // A failed ASSERT in the base only leaves the base's SetUp, so the failure has to be
            // looked up here before going on with a home that is not ready.
            if (HasFatalFailure())
                return;
            // The maker has to be set before editor_build, so that the build can make the preview
            // checked below. It is taken away again right after, so that it does not stay set for
            // editors built later.
            interface_preview_maker_set(interface_preview_make);
            editor = std::make_unique<InterfaceEditor>();
            editor->editor_build();
            interface_preview_maker_set(nullptr);
            ASSERT_NE(editor->preview_get(), nullptr);
            // The preview hands out a general control; the cast checks that it really is the one
            // made by interface_preview_make before a sample window is asked of it.
            auto* control = dynamic_cast<InterfacePreviewControl*>(editor->preview_get()->control_get());
            ASSERT_NE(control, nullptr);
            ASSERT_TRUE(editor->open(nullptr, interface_editor_title_get()));
            // The first sample window alone, at a size like the one it has in the editor.
            first = control->preview_get(1);
            ASSERT_NE(first, nullptr);
            // The sample window may already have been opened along with the editor; it is opened
            // here only when it has no handle yet.
            if (!first->has_handle()) {
                ASSERT_TRUE(first->open_in(*editor));
            }
            (void)os::window_move(first->handle_get(), os::Rect { 0, 0, 680, 560 });
            // Showing and moving the window can post layout passes, so the queue is emptied, the
            // layout is run directly, and the queue is emptied again. The tests read rectangles
            // from the controls, and those have to be final by then.
            first->show(true);
            pending_messages_handle();
            first->layout();
            pending_messages_handle();
        }
        void TearDown() override
        {
            // SetUp may have stopped before the editor was made or opened, so both are checked
            // before closing.
            if (editor && editor->has_handle())
                (void)editor->close(CLOSE_FORCED);
            // The editor goes before the base is torn down, so that it is destroyed while the
            // surroundings it was built in still stand.
            editor.reset();
            EditorGuiHome::TearDown();
        }
        // Finds a sample by name and as the wanted type; a wrong type counts as missing. A
        // function that returns a value cannot use ASSERT, so a miss is recorded as a failure and
        // null is returned, which callers check before going on.
        template <typename T = Control> T* sample(const char* name)
        {
            auto* control = dynamic_cast<T*>(first->control_find(String(name)));
            EXPECT_NE(control, nullptr) << name;
            return control;
        }
        std::unique_ptr<InterfaceEditor> editor;
        // Borrowed from the preview inside the editor and not deleted here; it must not be used
        // once the editor is gone.
        InterfacePreviewWindow* first = nullptr;
    };

    // Halves are cut off in whole pixels: left 10 and right 21 give x = 15.
    Point centre(const Rect& rect)
    {
        return Point { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    }

    // The first point of the control's rectangle (scanned row by row) that passes the test.
    std::optional<Point> point_where(const Rect& rect, const std::function<bool(int32_t, int32_t)>& test)
    {
        // Both the bottom row and the right column are included. The result is the topmost
        // matching point and, within that row, the leftmost, so it lies on the edge of the part
        // found and not in its middle.
        for (int32_t y = rect.top; y <= rect.bottom; ++y)
            for (int32_t x = rect.left; x <= rect.right; ++x)
                if (test(x, y))
                    return Point { x, y };
        // Nothing matched; the callers either assert on this or have a fallback.
        return std::nullopt;
    }

    // The first pixel of the gap after a table column, in window coordinates, on the first row.
    Point divider_after(TableControl& table, int32_t column)
    {
        const Rect& content = table.content_rect_get();
        // Column positions are relative to the scrolled content. With content at 4, no scrolling,
        // and a column at 60 that is 50 wide, the column covers 64 to 113 and the result is 114.
        const int32_t x = content.left - table.scroll_x_get() + table.column_left_x(column)
            + table.column_get(column)->width;
        // Only the height is wanted from this search: x is fixed one pixel inside the content, and
        // the first y that belongs to row 0 is taken.
        const std::optional<Point> row = point_where(content, [&](int32_t, int32_t y) {
            return table.row_at_point(Point { content.left + 1, y }) == 0;
        });
        // If no point lies on row 0, a height near the bottom of the content is used, so there is
        // still a point to ask about.
        return Point { x, row ? row->y : content.bottom - 1 };
    }

    TEST_F(InterfacePreviewTest, EverySampleAndPartSelectsItsElements)
    {
        auto* drawer = sample<BarDrawerControl>("Drawer");
        auto* tree = sample<TreeControl>("Tree");
        auto* table = sample<TableControl>("Table");
        auto* edit = sample<EditboxControl>("Editbox");
        auto* crumbs = sample<PathBarControl>("Breadcrumb");
        // All the pointers are checked together, because the points below are worked out from each
        // sample's own rectangles.
        ASSERT_TRUE(drawer && tree && table && edit && crumbs);

        // Points inside the parts of the samples.
        const Rect& bar = drawer->tab_area_get();
        // Two pixels in from the left edge and halfway down the tab area; the next point shares
        // that x but sits just above the drawer's bottom edge, away from the bar.
        const Point on_bar { drawer->bounds_get().left + 2, (bar.top + bar.bottom) / 2 };
        const Point below_bar { drawer->bounds_get().left + 2, drawer->bounds_get().bottom - 1 };
        const Point on_tree_caption { centre(tree->bounds_get()).x, tree->bounds_get().top + 2 };
        // The points are found by asking the tree itself, so the test does not depend on indents
        // or row heights. branch_at_point reports through its last argument whether the point is
        // on the furler; the flag starts false at every point.
        const std::optional<Point> on_furler = point_where(tree->bounds_get(), [&](int32_t x, int32_t y) {
            bool furler = false;
            return tree->branch_at_point(x, y, &furler) && furler;
        });
        // The same search with the flag reversed: a point on a branch but not on its furler.
        const std::optional<Point> on_branch_text
            = point_where(tree->bounds_get(), [&](int32_t x, int32_t y) {
                  bool furler = false;
                  return tree->branch_at_point(x, y, &furler) && !furler;
              });
        ASSERT_TRUE(on_furler && on_branch_text);
        // Finds the top of row 2, the row that is checked further down to hold the focused cell.
        const std::optional<Point> focused_row
            = point_where(table->content_rect_get(), [&](int32_t x, int32_t y) {
                  return table->row_at_point(Point { x, y }) == 2;
              });
        ASSERT_TRUE(focused_row);
        // The middle of column 2, allowing for horizontal scrolling, and two pixels below the top
        // of the row, to be clear of its edge.
        const Point focused_cell { table->content_rect_get().left - table->scroll_x_get()
                + table->column_left_x(2) + table->column_get(2)->width / 2,
            focused_row->y + 2 };
        // Row and column are both required, since a point of row 0 may also lie outside column 0.
        const std::optional<Point> first_cell
            = point_where(table->content_rect_get(), [&](int32_t x, int32_t y) {
                  return table->row_at_point(Point { x, y }) == 0
                      && table->column_at_point(Point { x, y }) == 0;
              });
        ASSERT_TRUE(first_cell);
        // Starting at -1 means a call that leaves them untouched cannot pass for the expected cell
        // 2, 2.
        int32_t row = -1, column = -1;
        EXPECT_TRUE(table->focus_cell_get(row, column));
        EXPECT_EQ(row, 2) << "the focused cell";
        EXPECT_EQ(column, 2);
        EXPECT_FALSE(table->cell_editing_is(row, column)) << "the focused cell is not being edited";
        // The rectangle's edges are taken as inclusive, so a bottom above the top is what an
        // absent caption would look like. The case below clicks in the middle of this rectangle.
        ASSERT_GE(edit->caption_rect.bottom, edit->caption_rect.top) << "the editbox shows its caption";
        ASSERT_GT(crumbs->button_count(), 0);

        // The expected list is compared in order as well as in content, because the order is the
        // one in which repeated clicks walk through the elements.
        struct Case {
            const char* what;
            Control* control;
            Point point;
            Candidates expected;
        };
        // The focused cell is in column 2, so the dividers after columns 1 and 2 border it and
        // give 63, while the one after column 0 does not touch it and gives 61. The tabs and the
        // area below the drawer's bar share element 17, but only the tabs go on to 18.
        const Case cases[] = {
            { "drawer, on its folder bar", drawer, on_bar, { 71, 72 } },
            { "drawer, below its bar", drawer, below_bar, { 17 } },
            { "tree, on its caption", tree, on_tree_caption, { 38, 39 } },
            { "tree, on a furler", tree, *on_furler, { 75 } },
            { "tree, on a branch", tree, *on_branch_text, { 36, 37 } },
            { "table, the focused cell", table, focused_cell, { 13, 14 } },
            { "table, the divider before the focused column", table, divider_after(*table, 1), { 63 } },
            { "table, the divider after the focused column", table, divider_after(*table, 2), { 63 } },
            { "table, the first divider", table, divider_after(*table, 0), { 61 } },
            { "table, another cell", table, *first_cell, { 52, 53 } },
            { "editbox, on its caption", edit, centre(edit->caption_rect), { 84, 85 } },
            { "editbox, below its caption", edit,
                { centre(edit->bounds_get()).x, edit->bounds_get().bottom - 2 }, { 54, 55 } },
            { "breadcrumb, on a layer", crumbs->button_get(1), centre(crumbs->button_get(1)->bounds_get()),
                { 81, 82 } },
            { "meter", sample("Meter"), centre(sample("Meter")->bounds_get()), { 79, 80 } },
            { "tabs", sample("Tabs"), centre(sample("Tabs")->bounds_get()), { 17, 18 } },
            { "horizontal scroll bar", sample("Horizontal scrollbar"),
                centre(sample("Horizontal scrollbar")->bounds_get()), { 12, 44, 45 } },
        };
        for (const Case& c : cases) {
            ASSERT_NE(c.control, nullptr) << c.what;
            // Asks directly for the elements a point stands for, so the cases do not depend on
            // what was selected before.
            EXPECT_EQ(first->candidates_for(c.control, c.point.x, c.point.y), c.expected) << c.what;
        }

        // The drawer's texts select the window text, then the drawer's background.
        Control* drawer_text = nullptr;
        // The text is searched by its caption, and only a control that has a parent control
        // counts, which leaves out one of the same caption placed straight in the window.
        for (int32_t i = 0; i < first->builder_get().control_count(); ++i) {
            Control* control = first->builder_get().control_at(i);
            if (control->text_get().compare(String("Drawer Text")) == 0 && control->parent_control_get())
                drawer_text = control;
        }
        ASSERT_NE(drawer_text, nullptr);
        // The point 0, 0 is passed wherever the text lies: the answer has to come from the control
        // and not from the position.
        EXPECT_EQ(first->candidates_for(drawer_text, 0, 0), (Candidates { 1, 17 }));
    }

    TEST_F(InterfacePreviewTest, TheDrawerTakesItsClicksTheOtherSamplesKeepThem)
    {
        auto* drawer = sample<BarDrawerControl>("Drawer");
        ASSERT_NE(drawer, nullptr);
        // A click on another folder's tab goes on to the drawer, which opens that folder.
        const int32_t folder = drawer->folder_count() - 1;
        // Takes the first point that the drawer itself assigns to folder 1, so no tab width is
        // assumed.
        const std::optional<Point> tab = point_where(drawer->bounds_get(), [&](int32_t x, int32_t y) {
            return drawer->folder_at_point(Point { x, y }) == 1;
        });
        ASSERT_TRUE(tab);
        (void)folder;
        // False means the press goes on to the control. The filter has selected an element by then
        // all the same: 71, the first of the bar's pair 71, 72.
        EXPECT_FALSE(first->left_down_filter(drawer, tab->x, tab->y, 0));
        EXPECT_EQ(editor->element_selected_get(), 71) << "the folder bar's background";
        // The tabs, the tree and the breadcrumb keep theirs.
        for (const char* name : { "Tabs", "Tree", "Meter", "Horizontal scrollbar", "Editbox", "Table" }) {
            Control* control = sample(name);
            ASSERT_NE(control, nullptr);
            const Point point = centre(control->bounds_get());
            // True means the filter kept the press, so the sample does not act on it.
            EXPECT_TRUE(first->left_down_filter(control, point.x, point.y, 0)) << name;
        }
        auto* crumbs = sample<PathBarControl>("Breadcrumb");
        ASSERT_NE(crumbs, nullptr);
        // Each layer of the breadcrumb is a button control of its own, so the filter is given the
        // button and not the bar around it.
        ButtonControl* layer = crumbs->button_get(1);
        const Point point = centre(layer->bounds_get());
        EXPECT_TRUE(first->left_down_filter(layer, point.x, point.y, 0))
            << "a layer's button stays unpressed";
    }

    TEST_F(InterfacePreviewTest, RepeatedClicksWalkThePairsAndTheScrollBarCycle)
    {
        // The walk lists the element expected to be selected after each click, and its length is
        // the number of clicks made.
        struct Case {
            const char* name;
            std::vector<int32_t> walk;
        };
        const Case cases[] = {
            { "Horizontal scrollbar", { 12, 44, 45, 12 } },
            { "Meter", { 79, 80, 79, 80 } },
            { "Breadcrumb", { 81, 82, 81, 82 } },
            { "Tabs", { 17, 18, 17, 18 } },
        };
        // A clock of the test's own, passed to sample_select, so no real waiting is needed. It
        // runs on across the cases and is never set back.
        uint32_t now = 100000;
        for (const Case& c : cases) {
            Control* control = sample(c.name);
            ASSERT_NE(control, nullptr);
            // Element 1 is in none of the walks, so each case starts from outside its list and the
            // first click has to give the first element.
            ASSERT_TRUE(editor->element_select(1));
            std::vector<int32_t> walked;
            const Point point = centre(control->bounds_get());
            for (size_t i = 0; i < c.walk.size(); ++i) {
                // One millisecond more than the gap, so that each click counts as a separate one
                // and moves the selection on.
                now += EDITOR_SAMPLE_CLICK_GAP_MS + 1;
                (void)editor->sample_select(first->candidates_for(control, point.x, point.y), now);
                // For the meter this collects 79, 80, 79, 80. The scroll bar has three elements,
                // so its fourth click is the one that shows the return to 12.
                walked.push_back(editor->element_selected_get());
            }
            EXPECT_EQ(walked, c.walk) << c.name;
        }
    }

} // namespace

} // namespace interface_preview_test
