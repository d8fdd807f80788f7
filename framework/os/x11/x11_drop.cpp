// Drags from other programs over XDND (version 5). A top-level window that holds a drop target carries
// XdndAware. The source's XdndEnter lists its types; each XdndPosition is answered with XdndStatus
// after the registered window under the pointer has had its say; XdndDrop makes the target read the
// data from the XdndSelection owner, and XdndFinished tells the source what happened.

#include "framework/os/utf16_bytes.h"
#include "framework/os/x11/backend_x11_internal.h"
#include "framework/os/x11/x11_selection_values.h"

#include <X11/Xatom.h>
#include <algorithm>

namespace os::detail {

namespace {

    // Written into XdndAware as the version we speak, and also the cap on what a source announces
    // in XdndEnter, so a source announcing 6 is handled as 5.
    constexpr long X11_DROP_XDND_VERSION = 5;

} // namespace

// Interning costs a server round trip, so each name is asked for once and then found in
// m_named_atoms. Passing False creates an atom that does not exist yet, so the result can be
// compared with message types even if no other program has used the name.
Atom X11Backend::atom_named(const char* name)
{
    auto it = m_named_atoms.find(name);
    if (it != m_named_atoms.end())
        return it->second;
    Atom a = XInternAtom(m_display, name, False);
    m_named_atoms.emplace(name, a);
    return a;
}

void X11Backend::drop_target_changed(WindowRecord& top_level, bool any)
{
    ::Window native = ::Window(top_level.native);
    if (!native)
        return;
    if (any) {
        // Xlib takes format 32 property data as an array of long, even where long is 64 bits wide,
        // so the variable must be a long and not a 32-bit integer.
        long version = X11_DROP_XDND_VERSION;
        XChangeProperty(m_display, native, atom_named("XdndAware"), XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&version), 1);
    } else {
        XDeleteProperty(m_display, native, atom_named("XdndAware"));
    }
    XFlush(m_display);
}

// Runs when the DropData built at the first XdndPosition is asked for a format. It depends on the
// source and time kept in m_xdnd, so once that state is reset it returns nothing.
std::optional<std::string> X11Backend::xdnd_fetch(std::uint32_t format)
{
    if (!m_xdnd.source)
        return std::nullopt;
    auto offered = [&](Atom type) {
        return std::find(m_xdnd.types.begin(), m_xdnd.types.end(), type) != m_xdnd.types.end();
    };
    Atom selection = atom_named("XdndSelection");
    if (format == CF_HDROP) {
        // No check against the offered types here: a source without a URI list shows up as a
        // failed conversion, and a list that yields no paths counts as no data too.
        std::optional<std::string> list
            = selection_convert(atom_named("text/uri-list"), selection, m_xdnd.time);
        if (!list)
            return std::nullopt;
        std::vector<std::u16string> paths = uri_list_to_file_list(*list);
        if (paths.empty())
            return std::nullopt;
        return file_list_to_drop_files(paths);
    }
    if (format == CF_UNICODETEXT) {
        // UTF8_STRING is preferred; if it is not offered or its conversion fails, the plain text
        // type is tried.
        for (Atom type : { atom(Atom_UTF8_STRING), atom(Atom_TEXT_PLAIN_UTF8) }) {
            if (!offered(type))
                continue;
            if (std::optional<std::string> text = selection_convert(type, selection, m_xdnd.time))
                return selection_text_to_utf16_bytes(*text);
        }
    }
    return std::nullopt;
}

// Also used by the source side on its own selection window. A missing property or one of another
// type gives an empty list, and at most 1024 atoms are read.
std::vector<Atom> X11Backend::atom_list_property(::Window window, Atom property)
{
    std::vector<Atom> atoms;
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            m_display, window, property, 0, 1024, False, XA_ATOM, &actual, &format, &items, &after, &data)
            == Success
        && actual == XA_ATOM && format == 32 && data) {
        const long* list = reinterpret_cast<const long*>(data);
        atoms.assign(list, list + items);
    }
    // Xlib can hand back a buffer even when the type or format check above fails, so it is
    // released outside that branch.
    if (data)
        XFree(data);
    return atoms;
}

void X11Backend::xdnd_message_send(::Window to, const char* name, const std::array<long, 5>& data)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = atom_named(name);
    event.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(m_display, to, False, NoEventMask, &event);
    XFlush(m_display);
}

// Returns true when the message belongs to XDND, even if it is then ignored. Answers to our own
// drags are taken out first; the rest concern a drag over one of our windows.
bool X11Backend::xdnd_client_message(XClientMessageEvent& event)
{
    if (xdnd_source_message(event))
        return true;
    Atom type = event.message_type;
    bool is_enter = type == atom_named("XdndEnter");
    bool is_position = type == atom_named("XdndPosition");
    bool is_leave = type == atom_named("XdndLeave");
    bool is_drop = type == atom_named("XdndDrop");
    if (!is_enter && !is_position && !is_leave && !is_drop)
        return false;
    if (event.format != 32 || is_null(handle_of(event.window)))
        return true;
    ::Window source = ::Window(event.data.l[0]);

    Atom copy = atom_named("XdndActionCopy"), move = atom_named("XdndActionMove"),
         link = atom_named("XdndActionLink");
    auto action_of = [&](std::uint32_t effect) -> Atom {
        if (effect & DROPEFFECT_COPY)
            return copy;
        if (effect & DROPEFFECT_MOVE)
            return move;
        if (effect & DROPEFFECT_LINK)
            return link;
        return None;
    };
    // The action travels in a different slot for each answer: the last one for XdndStatus, the
    // third for XdndFinished, where it is filled only from version 5 on.
    auto reply = [&](const char* name, long accepted, Atom action) {
        bool status = std::string_view(name) == "XdndStatus";
        long finished_action = !status && m_xdnd.version >= 5 ? long(action) : 0;
        xdnd_message_send(
            source, name, { long(event.window), accepted, finished_action, 0, status ? long(action) : 0 });
    };

    if (is_enter) {
        // A source may start again without having sent XdndLeave; the window entered before must
        // still be told.
        if (m_xdnd.entered)
            drag_leave();
        m_xdnd = {};
        m_xdnd.source = source;
        m_xdnd.window = event.window;
        // The top byte holds the version and bit 0 the long-list flag: 0x05000001 gives version 5
        // with the types in XdndTypeList.
        m_xdnd.version = int(std::min<long>((event.data.l[1] >> 24) & 0xFF, X11_DROP_XDND_VERSION));
        if (event.data.l[1] & 1) {
            // More than three types: the full list is a property of the source window.
            m_xdnd.types = atom_list_property(source, atom_named("XdndTypeList"));
        } else {
            for (int i = 2; i < 5; ++i) {
                if (event.data.l[i] != None)
                    m_xdnd.types.push_back(Atom(event.data.l[i]));
            }
        }
        m_xdnd.actions = atom_list_property(source, atom_named("XdndActionList"));
        return true;
    }
    if (source != m_xdnd.source || event.window != m_xdnd.window)
        return true; // a message of another drag

    if (is_leave) {
        if (m_xdnd.entered)
            drag_leave();
        m_xdnd = {};
        return true;
    }

    if (is_position) {
        // Root coordinates are packed into one value, x in the high half: 0x012C00C8 is x 300, y
        // 200.
        m_xdnd.point = { int((event.data.l[2] >> 16) & 0xFFFF), int(event.data.l[2] & 0xFFFF) };
        if (m_xdnd.version >= 1)
            m_xdnd.time = Time(event.data.l[3]);
        Atom requested = m_xdnd.version >= 2 ? Atom(event.data.l[4]) : copy;
        // Every source can copy; the action it asks for is allowed besides, and so is each action the
        // source lists in XdndActionList.
        m_xdnd.allowed = DROPEFFECT_COPY | (requested == move ? DROPEFFECT_MOVE : 0)
            | (requested == link ? DROPEFFECT_LINK : 0);
        for (Atom action : m_xdnd.actions)
            m_xdnd.allowed |= action == move ? DROPEFFECT_MOVE : action == link ? DROPEFFECT_LINK : 0;
        ::Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        // XdndPosition carries no buttons or modifiers, so the server is asked. The drop reuses
        // this stored state, since by then the button has been released.
        XQueryPointer(m_display, m_root, &root, &child, &rx, &ry, &wx, &wy, &mask);
        m_xdnd.key_state = ((mask & Button1Mask) ? MK_LBUTTON : 0) | ((mask & Button3Mask) ? MK_RBUTTON : 0)
            | ((mask & Button2Mask) ? MK_MBUTTON : 0) | ((mask & ShiftMask) ? MK_SHIFT : 0)
            | ((mask & ControlMask) ? MK_CONTROL : 0);
        std::uint32_t effect = DROPEFFECT_NONE;
        // XdndEnter has no coordinates, so drag_enter waits for the first position; `entered` then
        // records that a leave or drop is owed.
        if (!m_xdnd.entered) {
            const std::vector<unsigned long> types(m_xdnd.types.begin(), m_xdnd.types.end());
            std::vector<std::uint32_t> formats = drop_formats_of(types, selection_atoms());
            auto data = std::make_shared<DropData>(
                std::move(formats), [this](std::uint32_t format) { return xdnd_fetch(format); });
            m_xdnd.entered = true;
            effect = drag_enter(std::move(data), m_xdnd.point, m_xdnd.key_state, m_xdnd.allowed);
        } else {
            effect = drag_over(m_xdnd.point, m_xdnd.key_state, m_xdnd.allowed);
        }
        // Bit 1 asks for a position message on every move, so that each child window has its say.
        reply("XdndStatus", (effect != DROPEFFECT_NONE ? 1 : 0) | 2, action_of(effect));
        return true;
    }

    // The drop.
    if (m_xdnd.version >= 1)
        m_xdnd.time = Time(event.data.l[2]);
    // A drop with no position before it reaches no window, yet is still answered, as refused, so
    // that the source need not wait for its timeout.
    std::uint32_t effect = DROPEFFECT_NONE;
    if (m_xdnd.entered)
        effect = drag_drop(m_xdnd.point, m_xdnd.key_state, m_xdnd.allowed);
    reply("XdndFinished", effect != DROPEFFECT_NONE ? 1 : 0, action_of(effect));
    // Cleared last: drag_drop may fetch data through m_xdnd, and the reply reads its version.
    m_xdnd = {};
    return true;
}

} // namespace os::detail
