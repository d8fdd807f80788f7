// Dragging text out of an editbox and dropping text into one: the selected text offered as text or
// UTF-16 text, a move of the editbox's own text as one undoable step, and drops from elsewhere
// inserted at the point.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_units.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/drag_data_object.h"
#include "framework/desktop/drop_info.h"
#include "framework/persistence/settings_store.h"

#include <algorithm>

namespace {

constexpr int32_t SETTING_TEXT_DRAGABLE = 63; // 0 disabled, 1 copy, 2 move

} // namespace

bool EditboxControl::text_drag_enabled() const
{
    return setting_get_int(SETTING_TEXT_DRAGABLE) != 0;
}

// Returns false only when no drag was begun; once drag_run has been called the result is true,
// whatever became of the text.
bool EditboxControl::drag_start(int32_t, int32_t, uint32_t flags)
{
    if (!selection_exists() || !text_drag_enabled()
        || ((flags & 0x10) && (edit_flags2 & editbox_flags2::NO_DRAG_AWAY)))
        return false;
    String text;
    selection_text_get(text);
    if (text.is_empty())
        return false;
    DragDataObject object;
    object.format_add(wide_is() ? wnd::CLIPBOARD_UNICODETEXT : wnd::CLIPBOARD_TEXT, text, wide_is());
    object.allowed_effects = os::DROPEFFECT_COPY;
    if (setting_get_int(SETTING_TEXT_DRAGABLE) == 2 && selection_mode != EDITBOX_SELECT_BLOCK)
        object.allowed_effects |= os::DROPEFFECT_MOVE;
    // These fields must be filled before drag_run: a drop on this same editbox reaches text_drop
    // while the drag is still running, and it reads them to tell the source range.
    selection_ordered_get(drag_first, drag_last);
    drag_saved_selection = selection_block_get();
    dragging = true;
    m_drag_moved_here = false;
    const int32_t serial = serial_get();
    const bool taken = drag_run(object);
    // The editbox may be destroyed during the drag, so no member may be touched once the serial no
    // longer matches.
    if (!is_same(this, serial))
        return true;
    // The offer above always includes copy, so allowed_effects equals move alone only if the drag
    // has written its outcome there. When text_drop made the move itself the source is already
    // gone, and deleting here would take other text.
    if (taken && object.allowed_effects == os::DROPEFFECT_MOVE && !m_drag_moved_here) {
        selection_block_set(drag_saved_selection);
        selection_delete();
    }
    dragging = false;
    caret_update(false);
    return true;
}

bool EditboxControl::drop_accept_query(DropInfo& drop)
{
    if (read_only_is() || !usable_get() || mask_active()) {
        drop.effect_set(os::DROPEFFECT_NONE);
        return false;
    }
    // Text wins over files when a drop carries both.
    if (!drop.format_available(wnd::CLIPBOARD_TEXT) && !drop.format_available(wnd::CLIPBOARD_UNICODETEXT)) {
        if (!drop.format_available(wnd::CLIPBOARD_HDROP) || !(edit_flags & editbox_flags::MULTI_LINE_MARK))
            return Control::drop_accept_query(drop);
        // Files go in where they are let go (files_insert takes the place from drop_caret).
        drop_caret = position_at_point(drop.position.x, drop.position.y, true);
        drop.effect_set(os::DROPEFFECT_COPY);
        return true;
    }
    if (!has_focus())
        focus_set(true, true);
    const int32_t position = position_at_point(drop.position.x, drop.position.y, true);
    if (position >= 0) {
        // A selection is left standing, with just the drop point shown, because text_drop later
        // tests whether the text lands inside it.
        if (selection_exists()) {
            drop_caret = position;
            caret_show(
                caret_x_get(position), caret_y_get(std::max(0, text_box.line_of_char(position))), false);
        } else {
            caret_move(position, true);
        }
    }
    drop.effect_set(os::DROPEFFECT_COPY);
    return true;
}

bool EditboxControl::drop(DropInfo& drop, const String& text, const String& text_wide)
{
    if (read_only_is())
        return false;
    String own;
    if (!text_wide.is_empty())
        convert_to_own_width(text_wide, true, own);
    else
        convert_to_own_width(text, false, own);
    const int32_t position = position_at_point(drop.position.x, drop.position.y, true);
    if (position < 0 || own.is_empty())
        return false;
    const uint32_t effect = drop.drop_effect == os::DROPEFFECT_LINK ? os::DROPEFFECT_COPY : drop.drop_effect;
    drop.effect_set(effect);
    return text_drop(position, own, effect == os::DROPEFFECT_MOVE);
}

bool EditboxControl::text_drop(int32_t position, const String& own, bool move)
{
    if (read_only_is() || own.is_empty())
        return false;
    // std::clamp needs its lower bound no higher than its upper one, hence the min: with length 3
    // and first_editable 5 both bounds are 3.
    position = std::clamp(position, std::min(first_editable, length_get()), length_get());
    drop_caret = -1;
    if (dragging) {
        // Dropping strictly inside the dragged range is refused. At either end a move would change
        // nothing, so it becomes a copy, as does a block selection's text.
        if (position > drag_first && position < drag_last)
            return false;
        if (selection_mode == EDITBOX_SELECT_BLOCK || position == drag_first || position == drag_last)
            move = false;
    }
    if (dragging && move) {
        const int32_t n = wide_is() ? own.length_wide() : own.length();
        const int32_t removed = drag_last - drag_first;
        selection_block_set(drag_saved_selection);
        // The one record is pushed after the selection is put back, so undo restores that too;
        // undo_lock then stops any further record until the move is complete.
        undo_record_push();
        ++undo_lock;
        change_begin(false);
        int32_t start = position;
        // The position counts units before the removal. Dragging 2 to 5 and dropping at 8 inserts
        // at 8, removes three units and leaves the text at 5; dropping at 1 needs no shift,
        // because the removed range lies after it.
        if (position > drag_last) {
            text_replace_units(own, position, 0, false);
            text_replace_units(String(), drag_first, removed, false);
            start = position - removed;
        } else {
            text_replace_units(String(), drag_first, removed, false);
            text_replace_units(own, position, 0, false);
        }
        selection_mode = EDITBOX_SELECT_STREAM;
        anchor = -1;
        selection_set(start, start + n);
        change_end();
        --undo_lock;
        m_drag_moved_here = true;
        invalidate();
        return true;
    }
    int32_t first = 0, last = 0;
    selection_ordered_get(first, last);
    // A copy of the editbox's own dragged text goes in beside it; other text dropped into the
    // selection replaces it.
    if (dragging || !(stream_selection_exists() && position >= first && position <= last)) {
        selection_clear();
        caret_move(position, true);
    }
    // OWN_WIDTH matters here: without it text_insert would read the converted text as narrow.
    return text_insert(own, editbox_insert::OWN_WIDTH, 0);
}
