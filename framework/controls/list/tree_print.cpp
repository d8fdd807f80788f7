// The tree's printing: its branches as pages of the drawing layer's printing, laid out for the printer in
// the job's font and cut at whole rows, painted by the tree's own branch painter; and "Print tree", which
// asks the dialogs for the print options and a preview first.

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/printing.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"

#include <cmath>
#include <vector>

// The tree's pages. While they are laid out and painted the tree is in print mode: no current or hot
// branch, black text and lines on white, the print font and its measures; afterwards it has its own state
// back and is laid out for the screen again.
class TreePrintPages final : public PrintPages {
public:
    explicit TreePrintPages(TreeControl& tree)
        : m_tree(tree)
    {
    }

    FontSpec print_font_get(const TextPrintJob& job) override
    {
        FontSpec own;
        m_tree.font_spec_get(own);
        return print_font_of(own, job);
    }

    int32_t pages_layout(TextPrintJob& job, Canvas& printer, const Rect& area) override
    {
        TreeControl& t = m_tree;
        m_current = t.m_current;
        m_hot = t.m_hot;
        t.m_current = t.m_hot = nullptr;
        t.m_print_font = print_font_get(job);
        t.m_print_em = std::max(1, int32_t(std::lround(t.m_print_font.size * printer.point_scale_get())));
        const FontData* font = printer.font_push(t.m_print_font, true);
        t.m_print_line_height = font && font->height > 0 ? font->height : t.m_print_em;
        if (font)
            printer.font_pop();
        t.m_print_mode = true;
        t.layout_measure(printer);
        // Each page takes the rows that fit its height whole; a row taller than a page has one of its own.
        m_tops.clear();
        m_bottoms.clear();
        for (const TreeControlBranch* b = t.m_shown_first; b; b = b->next_shown) {
            if (m_tops.empty() || b->box.bottom - m_tops.back() + 1 > area.height()) {
                m_tops.push_back(b->box.top);
                m_bottoms.push_back(b->box.bottom);
            } else {
                m_bottoms.back() = b->box.bottom;
            }
        }
        return int32_t(m_tops.size());
    }

    void page_paint(Canvas& canvas, int32_t page, const Rect& area) override
    {
        TreeControl& t = m_tree;
        if (page < 1 || page > int32_t(m_tops.size()))
            return;
        const int32_t top = m_tops[size_t(page - 1)];
        t.m_text_colour = Color(0, 0, 0);
        t.m_background_colour = Color(255, 255, 255);
        t.m_linkage_colour = t.m_text_colour;
        t.m_fade_fraction = 1.0f;
        t.m_scroll_offset = Point { area.left, area.top - top };
        t.branches_paint(
            canvas, Rect(area.left, area.top, area.right, area.top + m_bottoms[size_t(page - 1)] - top));
    }

    void pages_done() override
    {
        TreeControl& t = m_tree;
        t.m_print_mode = false;
        t.m_print_em = 0;
        t.m_print_line_height = 0;
        t.m_current = m_current;
        t.m_hot = m_hot;
        t.layout_invalidate();
        t.invalidate();
    }

private:
    TreeControl& m_tree;
    TreeControlBranch* m_current = nullptr;
    TreeControlBranch* m_hot = nullptr;
    std::vector<int32_t> m_tops; // the tree's y of each page's first row, and of its last row's bottom
    std::vector<int32_t> m_bottoms;
};

bool TreeControl::print(TextPrintJob& job)
{
    TreePrintPages pages(*this);
    return pages_print(pages, job);
}

bool TreeControl::print_run(const String& file_text)
{
    Window* const window = window_get();
    const ControlDialogHooks& hooks = control_dialog_hooks();
    if (!window || line_height_get() <= 0 || m_branches.count() == 0 || !hooks.tree_print)
        return false;
    TextPrintJob job;
    job.owner = window->handle_get();
    job.output_path = print_output_path;
    // "<the application's name> - Print Tree" (UTF-16).
    const ProductIdentity& identity = product_identity();
    String name;
    if (identity.product_name_wide)
        name = String(identity.product_name_wide);
    else if (identity.product_name)
        multibyte_to_wide(identity.product_name, 0x7fffffff, name, CP_ACP);
    name.append_wide(u" - Print Tree", 13);
    job.document_name = name;
    if (!file_text.is_empty()) {
        job.file_path = file_text;
        job.file_name = path_file_name_get(file_text);
    }
    return hooks.tree_print(*this, job);
}
