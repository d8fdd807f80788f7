// The drag source's modal loop. It takes raw input itself (the pointer, the buttons, Escape and the
// modifier keys) and lets every other kind of message through to the windows. Where the pointer is
// decides who hears of the drag: the backend, when it is over another program's window, else the
// drop targets of our own windows through drop.cpp, exactly as a drag from outside reaches them.

#include "framework/os/window/drag.h"

#include "framework/os/window/drop.h"
#include "framework/os/window/window_system_internal.h"

#include <optional>

namespace os {

using namespace detail;

namespace {

    constexpr std::uint32_t EFFECTS_ALL = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

    // The mouse buttons as they stand before the raw input still queued: the loop follows them through
    // that input, so that a release queued before the drag started still ends it where it happened.
    std::uint32_t buttons_before_queued_input(State& s)
    {
        std::uint32_t buttons = 0;
        if (s.async_key_state[VK_LBUTTON].load() & 0x80)
            buttons |= MK_LBUTTON;
        if (s.async_key_state[VK_RBUTTON].load() & 0x80)
            buttons |= MK_RBUTTON;
        std::uint32_t seen = 0;
        std::lock_guard guard(s.queue_lock);
        for (const InputEntry& entry : s.input) {
            if (entry.raw.kind != RawInput::Kind::Button || entry.raw.button > 1)
                continue;
            std::uint32_t bit = entry.raw.button == 0 ? MK_LBUTTON : MK_RBUTTON;
            if (seen & bit)
                continue;
            seen |= bit;
            buttons = entry.raw.up ? (buttons | bit) : (buttons & ~bit);
        }
        return buttons;
    }

    class DragLoop {
    public:
        DragLoop(State& s, std::vector<ClipboardItem> items, std::uint32_t allowed, DragSource* source)
            : m_state(s)
            , m_data(std::make_shared<DropData>(items))
            , m_allowed(allowed)
            , m_source(source)
        {
        }

        std::int32_t run(std::uint32_t& effect)
        {
            m_buttons = buttons_before_queued_input(m_state);
            // The drag starts where the message it starts from happened; later input is the drag's.
            m_pointer = message_position_get();
            track();
            for (;;) {
                if (!other_messages_pass()) {
                    if (state_get() != &m_state)
                        return DRAGDROP_S_CANCEL; // a window procedure stopped the system
                    return cancel(effect);
                }
                std::optional<RawInput> raw;
                while ((raw = input_take())) {
                    bool escape = false;
                    if (raw->kind == RawInput::Kind::Key && raw->virtual_key == VK_ESCAPE && !raw->up) {
                        escape = true;
                    } else if (raw->kind == RawInput::Kind::PointerMove) {
                        m_pointer = raw->point;
                        track();
                    } else if (raw->kind == RawInput::Kind::Button && raw->button <= 1) {
                        std::uint32_t bit = raw->button == 0 ? MK_LBUTTON : MK_RBUTTON;
                        m_buttons = raw->up ? (m_buttons & ~bit) : (m_buttons | bit);
                        if (!(raw->point == m_pointer)) {
                            m_pointer = raw->point; // the targets hear of the place before the drop there
                            track();
                        }
                    } else if (raw->kind == RawInput::Kind::Key || raw->kind == RawInput::Kind::KeyState) {
                        track(); // Shift and Ctrl change the effect asked for
                    }
                    if (std::int32_t decision = decide(escape); decision != DRAG_CONTINUE)
                        return decision == DRAGDROP_S_DROP ? drop(effect) : cancel(effect);
                }
                if (std::int32_t decision = decide(false); decision != DRAG_CONTINUE)
                    return decision == DRAGDROP_S_DROP ? drop(effect) : cancel(effect);
                queue_wait(m_state);
            }
        }

    private:
        // The source's answer, or without one: Escape cancels, no left or right button held drops.
        std::int32_t decide(bool escape)
        {
            if (m_source)
                return m_source->query_continue(escape, key_state());
            if (escape)
                return DRAGDROP_S_CANCEL;
            return (m_buttons & (MK_LBUTTON | MK_RBUTTON)) == 0 ? DRAGDROP_S_DROP : DRAG_CONTINUE;
        }

        std::uint32_t key_state() const
        {
            std::uint32_t keys = m_buttons;
            if (m_state.async_key_state[VK_SHIFT].load() & 0x80)
                keys |= MK_SHIFT;
            if (m_state.async_key_state[VK_CONTROL].load() & 0x80)
                keys |= MK_CONTROL;
            return keys;
        }

        // Follows the pointer: another program's window hears of it from the backend, ours through the
        // drop targets.
        void track()
        {
            std::uint32_t keys = key_state();
            if (m_state.backend->drag_source_move(m_pointer, keys, m_allowed)) {
                if (m_local)
                    drag_leave();
                m_local = false;
                m_foreign = true;
                return;
            }
            m_foreign = false;
            if (!m_local) {
                m_local = true;
                drag_enter(m_data, m_pointer, keys, m_allowed);
            } else {
                drag_over(m_pointer, keys, m_allowed);
            }
        }

        // Sent, posted, paint and timer messages keep flowing; false when WM_QUIT came (posted again for
        // the loop outside).
        bool other_messages_pass()
        {
            constexpr std::uint32_t kinds = QS_POSTMESSAGE | QS_PAINT | QS_TIMER | QS_SENDMESSAGE;
            Message m;
            while (message_peek(m, {}, 0, 0, PM_REMOVE | (kinds << 16))) {
                if (m.message == WM_QUIT) {
                    quit_post(int(m.wparam));
                    return false;
                }
                message_dispatch(m);
                if (state_get() != &m_state)
                    return false;
            }
            return true;
        }

        std::optional<RawInput> input_take()
        {
            std::lock_guard guard(m_state.queue_lock);
            if (m_state.input.empty())
                return std::nullopt;
            RawInput raw = m_state.input.front().raw;
            m_state.input.pop_front();
            return raw;
        }

        std::int32_t drop(std::uint32_t& effect)
        {
            std::uint32_t taken = DROPEFFECT_NONE;
            if (m_foreign)
                taken = m_state.backend->drag_source_drop();
            else if (m_local)
                taken = drag_drop(m_pointer, key_state(), m_allowed);
            m_local = m_foreign = false;
            effect = taken & m_allowed;
            return effect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
        }

        std::int32_t cancel(std::uint32_t& effect)
        {
            if (m_local)
                drag_leave();
            if (m_foreign)
                m_state.backend->drag_source_cancel();
            m_local = m_foreign = false;
            effect = DROPEFFECT_NONE;
            return DRAGDROP_S_CANCEL;
        }

        State& m_state;
        std::shared_ptr<DropData> m_data;
        std::uint32_t m_allowed = 0;
        DragSource* m_source = nullptr;
        std::uint32_t m_buttons = 0;
        Point m_pointer;
        bool m_local = false; // our drop targets follow the drag
        bool m_foreign = false; // another program's window does
    };

} // namespace

std::int32_t drag_source_run(const std::vector<ClipboardItem>& items, std::uint32_t allowed_effects,
    std::uint32_t& effect, const DragImage* image, DragSource* source)
{
    effect = DROPEFFECT_NONE;
    State* s = state_get();
    std::uint32_t allowed = allowed_effects & EFFECTS_ALL;
    if (!s || !is_gui_thread() || s->drag_source_running || items.empty() || allowed == 0)
        return DRAGDROP_E_UNEXPECTED;
    std::vector<ClipboardItem> offered = clipboard_items_complete(items);
    if (!s->backend->drag_source_begin(offered, image, allowed))
        return DRAGDROP_E_UNEXPECTED;
    s->drag_source_running = true;
    std::int32_t result = DragLoop(*s, std::move(offered), allowed, source).run(effect);
    // A window procedure may have stopped the system during the drag.
    if (state_get() == s) {
        s->drag_source_running = false;
        s->backend->drag_source_end();
        // The drag held the pointer: a window that had captured it gets it back.
        if (WindowRecord* r = record_get(s->capture))
            s->backend->capture_changed(r);
    }
    return result;
}

bool drag_source_is_running()
{
    State* s = state_get();
    return s && s->drag_source_running;
}

} // namespace os
