// Drop targets, the drag from outside as both backends report it, and the file-list formats.

#include "framework/os/window/drop.h"

#include "framework/os/utf16_bytes.h"
#include "framework/os/window/window_system_internal.h"

#include <algorithm>
#include <cstring>

namespace os {

using namespace detail;

// ---- Dragged data ---------------------------------------------------------------------------------

DropData::DropData(const std::vector<ClipboardItem>& items)
{
    // Formats and bytes are both filled here, so get finds every offered format in m_cache and
    // never needs m_fetch, which stays empty for this kind of data.
    for (const ClipboardItem& item : items) {
        if (m_cache.count(item.format))
            continue; // the first item of a format is the one a reader gets
        m_formats.push_back(item.format);
        m_cache[item.format] = item.data;
    }
}

DropData::DropData(std::vector<std::uint32_t> formats, Fetch fetch)
    : m_formats(std::move(formats))
    , m_fetch(std::move(fetch))
{
}

bool DropData::has(std::uint32_t format) const
{
    return std::find(m_formats.begin(), m_formats.end(), format) != m_formats.end();
}

// Const to its callers, yet it writes the mutable m_cache, so two threads must not call it on the
// same object at once.
std::optional<std::string> DropData::get(std::uint32_t format) const
{
    if (!has(format))
        return std::nullopt;
    // A cached entry may itself be empty: that is a fetch that failed earlier, and it is answered
    // without asking the source again.
    if (auto it = m_cache.find(format); it != m_cache.end())
        return it->second;
    std::optional<std::string> data = m_fetch ? m_fetch(format) : std::nullopt;
    // Failures are stored as well as bytes, so the source is asked at most once for a format that
    // has been answered.
    m_cache[format] = data;
    return data;
}

// ---- Registration ---------------------------------------------------------------------------------

namespace {

    // Searches depth first and stops at the first registered window; the record itself counts, and
    // a child handle without a record is passed over.
    bool tree_has_target(const WindowRecord& record)
    {
        if (record.drop_target)
            return true;
        for (WindowHandle child : record.children) {
            if (const WindowRecord* c = record_get(child); c && tree_has_target(*c))
                return true;
        }
        return false;
    }

    // Must run after drop_target was changed, because it reads the tree as it now stands. The
    // whole top-level tree is searched again since one window's change does not settle the answer:
    // with two targets in a tree, revoking one still reports true.
    void target_changed(State& s, WindowHandle window)
    {
        if (WindowRecord* top = record_get(window_top_level_get(window)))
            s.backend->drop_target_changed(*top, tree_has_target(*top));
    }

    // The registered window under a screen point: the deepest window there, or its nearest parent that is
    // registered.
    WindowHandle target_at(Point screen)
    {
        WindowRecord* r = record_get(window_from_point(screen));
        while (r && !r->drop_target)
            r = record_get(r->parent);
        return r ? r->handle : WindowHandle {};
    }

    // The drag state keeps a window handle, not a target pointer, and resolves it here at each
    // use. A window that has lost its record or its registration in the meantime gives null, which
    // callers treat as nobody there.
    DropTarget* target_of(WindowHandle window)
    {
        WindowRecord* r = record_get(window);
        return r ? r->drop_target : nullptr;
    }

    // Follows the pointer to the registered window under it: leaves the previous target and enters the
    // new one, or tells the same target that the pointer moved. The effect the target accepts.
    std::uint32_t drag_answer(State& s, Point screen, std::uint32_t key_state, std::uint32_t allowed)
    {
        // Moving from window A to window B, A hears drag_leave, B becomes the current target and
        // hears drag_enter; the next move inside B matches the stored handle and becomes
        // drag_over. Over no registered window the handle is empty, and the answer is
        // DROPEFFECT_NONE.
        WindowHandle under = target_at(screen);
        if (under != s.drag.target) {
            if (DropTarget* old = target_of(s.drag.target))
                old->drag_leave();
            s.drag.target = under;
            if (DropTarget* entered = target_of(under)) {
                std::uint32_t effect = allowed;
                entered->drag_enter(*s.drag.data, key_state, screen, effect);
                // The target may write any bits, so its answer is cut to what the source allows:
                // with copy and move allowed (3), an answer of link (4) leaves 0, a refusal.
                return effect & allowed;
            }
            return DROPEFFECT_NONE;
        }
        DropTarget* target = target_of(under);
        if (!target)
            return DROPEFFECT_NONE;
        std::uint32_t effect = allowed;
        target->drag_over(key_state, screen, effect);
        return effect & allowed;
    }

    // Keeps the answer beside the target, because drag_drop reuses it when the pointer is still
    // over the same window.
    std::uint32_t drag_track(State& s, Point screen, std::uint32_t key_state, std::uint32_t allowed)
    {
        s.drag.effect = drag_answer(s, screen, key_state, allowed);
        return s.drag.effect;
    }

} // namespace

std::int32_t drop_target_register(WindowHandle window, DropTarget* target)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r || !target)
        return DRAGDROP_E_INVALIDHWND;
    // A second registration is refused even with the same target pointer; the window must be
    // revoked first.
    if (r->drop_target)
        return DRAGDROP_E_ALREADYREGISTERED;
    r->drop_target = target;
    target_changed(*s, window);
    return DROP_S_OK;
}

std::int32_t drop_target_revoke(WindowHandle window)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r)
        return DRAGDROP_E_INVALIDHWND;
    if (!r->drop_target)
        return DRAGDROP_E_NOTREGISTERED;
    // A target revoked in the middle of a drag is told to leave while it is still registered. The
    // drag itself stays active, so the next move looks for a target again and can enter a
    // registered parent.
    if (s->drag.target == window) {
        r->drop_target->drag_leave();
        s->drag.target = {};
    }
    r->drop_target = nullptr;
    target_changed(*s, window);
    return DROP_S_OK;
}

// ---- The drag from outside --------------------------------------------------------------------------

namespace detail {

    std::uint32_t drag_enter(
        std::shared_ptr<DropData> data, Point screen, std::uint32_t key_state, std::uint32_t allowed)
    {
        State* s = state_get();
        if (!s || !data)
            return DROPEFFECT_NONE;
        // An unfinished drag is closed first, so that its target hears drag_leave before the new
        // data replace the old.
        if (s->drag.active)
            drag_leave();
        s->drag.active = true;
        // With no current target, drag_track sees any registered window under the pointer as new
        // and calls its drag_enter rather than drag_over.
        s->drag.target = {};
        s->drag.data = std::move(data);
        return drag_track(*s, screen, key_state, allowed);
    }

    std::uint32_t drag_over(Point screen, std::uint32_t key_state, std::uint32_t allowed)
    {
        State* s = state_get();
        if (!s || !s->drag.active)
            return DROPEFFECT_NONE;
        return drag_track(*s, screen, key_state, allowed);
    }

    void drag_leave()
    {
        State* s = state_get();
        if (!s || !s->drag.active)
            return;
        WindowHandle target = s->drag.target;
        // The state is cleared before the target is called: a nested drag_leave then returns at
        // once, and a target that revokes itself from inside the call is not told to leave a
        // second time.
        s->drag.active = false;
        s->drag.target = {};
        if (DropTarget* t = target_of(target))
            t->drag_leave();
        s->drag.data.reset();
    }

    std::uint32_t drag_drop(Point screen, std::uint32_t key_state, std::uint32_t allowed)
    {
        State* s = state_get();
        if (!s || !s->drag.active)
            return DROPEFFECT_NONE;
        // The drop goes where the last move went, with the answer given there.
        std::uint32_t effect = target_at(screen) == s->drag.target
            ? s->drag.effect
            : drag_track(*s, screen, key_state, allowed);
        // The local shared pointer keeps the data alive through the target's drop call, although
        // the drag state lets go of them before it.
        std::shared_ptr<DropData> data = s->drag.data;
        WindowHandle target = s->drag.target;
        s->drag.active = false;
        s->drag.target = {};
        s->drag.data.reset();
        DropTarget* t = target_of(target);
        if (!t)
            return DROPEFFECT_NONE;
        if (effect == DROPEFFECT_NONE) {
            // The target refused at the last position: the drop does not happen.
            t->drag_leave();
            return DROPEFFECT_NONE;
        }
        // The target chooses afresh at the drop, starting from all allowed effects and not from
        // its answer to the last move; that earlier answer only decided whether the drop happens
        // at all.
        effect = allowed;
        t->drop(*data, key_state, screen, effect);
        return effect & allowed;
    }

} // namespace detail

std::uint32_t drop_simulate(const std::vector<Point>& path, const std::vector<ClipboardItem>& items,
    std::uint32_t key_state, std::uint32_t allowed_effects, bool cancel)
{
    if (path.empty() || !state_get())
        return DROPEFFECT_NONE;
    drag_enter(std::make_shared<DropData>(items), path.front(), key_state, allowed_effects);
    // The first point was used by drag_enter, so a path of three points gives one enter, two moves
    // and a drop at the third. A path of one point enters and drops at the same place.
    for (std::size_t i = 1; i < path.size(); ++i)
        drag_over(path[i], key_state, allowed_effects);
    if (cancel) {
        drag_leave();
        return DROPEFFECT_NONE;
    }
    return drag_drop(path.back(), key_state, allowed_effects);
}

// ---- File lists ---------------------------------------------------------------------------------------

namespace {

    constexpr std::size_t DROPFILES_SIZE = 20;

    // Reads little-endian whatever the machine's byte order: 14 00 00 00 gives 20. The cast to
    // unsigned char keeps bytes from 0x80 up from being sign-extended over the others. The caller
    // must make sure that four bytes exist from `at`.
    std::uint32_t read32(std::string_view bytes, std::size_t at)
    {
        auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[at + i])); };
        return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
    }

    void write32(std::string& bytes, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes += char((value >> (8 * i)) & 0xFF);
    }

    int hex_value(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Decodes each character in full, since well-formed lead and continuation bytes are not
    // enough. E2 82 AC starts as 0x2, becomes 0x82 and then 0x20AC, which passes.
    bool utf8_is_valid(std::string_view text)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            std::size_t length = c < 0x80 ? 1
                : (c >> 5) == 0x6         ? 2
                : (c >> 4) == 0xE         ? 3
                : (c >> 3) == 0x1E        ? 4
                                          : 0;
            // Covers a stray continuation byte or impossible lead byte (length 0) and a character
            // cut off by the end of the text; the loop below can then read its bytes without
            // further checks.
            if (length == 0 || i + length > text.size())
                return false;
            char32_t code = length == 1 ? c
                : length == 2           ? (c & 0x1F)
                : length == 3           ? (c & 0x0F)
                                        : (c & 0x07);
            for (std::size_t k = 1; k < length; ++k) {
                unsigned char next = static_cast<unsigned char>(text[i + k]);
                if ((next >> 6) != 0x2)
                    return false;
                code = (code << 6) | (next & 0x3F);
            }
            // Indexed by length, the least code that needs that many bytes. C0 AF decodes to 0x2F,
            // below 0x80, and is refused as overlong; ED A0 80 gives the surrogate 0xD800 and is
            // refused too.
            constexpr char32_t smallest[5] = { 0, 0, 0x80, 0x800, 0x10000 };
            if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            i += length;
        }
        return true;
    }

    // Only `text` is folded, and only its ASCII letters, so `prefix` must be given in lower case.
    bool starts_with_nocase(std::string_view text, std::string_view prefix)
    {
        if (text.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    }

    // The path of one file:// address; nothing for another scheme, a remote host or a bad name.
    std::optional<std::string> uri_path(std::string_view uri)
    {
        if (!starts_with_nocase(uri, "file:"))
            return std::nullopt;
        std::string_view rest = uri.substr(5);
        if (rest.substr(0, 2) == "//") {
            rest.remove_prefix(2);
            std::size_t slash = rest.find('/');
            if (slash == std::string_view::npos)
                return std::nullopt;
            std::string_view host = rest.substr(0, slash);
            if (!host.empty() && !starts_with_nocase(host, "localhost"))
                return std::nullopt;
            // The test above accepts anything that begins with localhost; the limit of nine
            // characters leaves just the name itself.
            if (host.size() > 9)
                return std::nullopt;
            rest.remove_prefix(slash);
        }
        // Reached both with a host part removed and for the short form file:/a, which has none. A
        // relative form such as file:a ends here.
        if (rest.empty() || rest[0] != '/')
            return std::nullopt;
        std::string path;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] != '%') {
                path += rest[i];
                continue;
            }
            // Both hex digits must lie inside the text: in /%41 the sign is at index 1 and the
            // last digit at 3, which just fits a size of 4.
            if (i + 2 >= rest.size())
                return std::nullopt;
            int high = hex_value(rest[i + 1]), low = hex_value(rest[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            path += char(high * 16 + low);
            // Together with the loop's own step this passes the whole escape, so text is decoded
            // only once: %2541 becomes %41, not A.
            i += 2;
        }
        // Checked after decoding, because %00 and broken UTF-8 can be hidden in escapes.
        if (path.find('\0') != std::string::npos || !utf8_is_valid(path))
            return std::nullopt;
        return path;
    }

} // namespace

std::string file_list_to_drop_files(const std::vector<std::u16string>& paths)
{
    std::string block;
    write32(block, std::uint32_t(DROPFILES_SIZE)); // offset of the names
    write32(block, 0); // point
    write32(block, 0);
    write32(block, 0); // non-client flag
    write32(block, 1); // wide names
    for (const std::u16string& path : paths)
        block += utf16_to_le_bytes(path);
    // The empty name that ends the list. With no paths the block is 22 bytes, and
    // drop_files_to_file_list reads it back as an empty list.
    block.append(2, '\0');
    return block;
}

std::optional<std::vector<std::u16string>> drop_files_to_file_list(std::string_view block)
{
    // More than 20 bytes also guarantees that the two header reads below, at 0 and 16, stay inside
    // the block.
    if (block.size() <= DROPFILES_SIZE)
        return std::nullopt;
    std::size_t offset = read32(block, 0);
    bool wide = read32(block, 16) != 0;
    if (offset < DROPFILES_SIZE || offset >= block.size())
        return std::nullopt;
    std::vector<std::u16string> paths;
    std::size_t at = offset;
    std::size_t unit = wide ? 2 : 1;
    for (;;) {
        std::u16string name;
        std::string narrow;
        bool terminated = false;
        // A lone last byte in a wide block is not read, as a unit needs two.
        while (at + unit <= block.size()) {
            char16_t c = wide ? char16_t(static_cast<unsigned char>(block[at])
                             | static_cast<unsigned char>(block[at + 1]) << 8)
                              : char16_t(static_cast<unsigned char>(block[at]));
            at += unit;
            if (c == 0) {
                terminated = true;
                break;
            }
            if (wide)
                name += c;
            else
                narrow += char(c);
        }
        // Narrow bytes are gathered first and converted as one whole name.
        if (!wide)
            name = ansi_to_utf16(narrow);
        if (name.empty())
            return paths; // the empty name ends the list (or the block ended right after a name)
        // Tested after the empty name, so a block lacking only the final zero is still accepted,
        // while a name cut off in the middle discards the names read before it too.
        if (!terminated)
            return std::nullopt;
        paths.push_back(std::move(name));
    }
}

std::string file_list_to_uri_list(const std::vector<std::u16string>& paths)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string list;
    for (const std::u16string& path : paths) {
        list += "file://";
        for (char c : utf16_to_utf8(path)) {
            unsigned char b = static_cast<unsigned char>(c);
            // Everything outside this set is escaped byte by byte from the UTF-8 form: a space
            // becomes %20 and é becomes %C3%A9. The percent sign is outside it as well and becomes
            // %25, so uri_path restores it exactly.
            bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
                || std::strchr("/-._~!$&'()*+,;=:@", c) != nullptr;
            // strchr also finds the terminating zero of its string, so a zero byte would count as
            // plain without the second test.
            if (plain && b != 0) {
                list += c;
            } else {
                list += '%';
                list += HEX[b >> 4];
                list += HEX[b & 0xF];
            }
        }
        list += "\r\n";
    }
    return list;
}

std::vector<std::u16string> uri_list_to_file_list(std::string_view list)
{
    std::vector<std::u16string> paths;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find('\n', at);
        // The last line may lack its line feed; `at` then passes the end of the list and the loop
        // stops.
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view line = list.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0'))
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        // An address that uri_path refuses drops only its own line; the other paths are kept in
        // their order.
        if (std::optional<std::string> path = uri_path(line))
            paths.push_back(utf8_to_utf16(*path));
    }
    return paths;
}

} // namespace os
