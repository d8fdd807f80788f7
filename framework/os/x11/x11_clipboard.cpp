// The clipboard over the CLIPBOARD selection. While we own it, other programs ask our hidden selection
// window for targets and we answer from the items in memory: Unicode text as UTF-8 (UTF8_STRING and
// text/plain;charset=utf-8), file lists as text/uri-list, bitmaps as image/bmp and image/png,
// registered formats under their registered name; answers larger than one request go out in increments
// (INCR). Reading from another owner converts the selection into a property of that window and waits for
// the answer, reading large answers in increments.

#include "framework/os/utf16_bytes.h"
#include "framework/os/window/message_registry.h"
#include "framework/os/x11/backend_x11_internal.h"
#include "framework/os/x11/x11_selection_values.h"

#include <X11/Xatom.h>
#include <algorithm>
#include <chrono>
#include <poll.h>
#include <unordered_map>

namespace os::detail {

namespace {

    // How long each further piece of an incoming INCR transfer may take. The wait for the owner's
    // first answer is set by the caller of selection_convert instead.
    constexpr int SELECTION_TIMEOUT_MS = 1000;
    // The largest piece of an answer sent in increments.
    constexpr std::size_t INCREMENT_PIECE_BYTES = std::size_t(4) << 20;
    // A transfer in increments whose requestor has taken nothing for this long was given up.
    constexpr auto INCREMENT_ABANDONED = std::chrono::seconds(10);

    // Matches the property events of the window that `window` points at.
    Bool property_event_of(Display*, XEvent* event, XPointer window)
    {
        // Xlib calls this predicate while it walks the event queue, so it must not call any Xlib
        // function itself. The window arrives through the untyped argument as a pointer to its id,
        // which must stay alive during the call.
        return event->type == PropertyNotify && event->xproperty.window == *reinterpret_cast<Window*>(window);
    }

} // namespace

// Gathers the atoms that clipboard_formats needs to translate another owner's target list back
// into formats.
SelectionAtoms X11Backend::selection_atoms()
{
    SelectionAtoms atoms;
    atoms.utf8_string = atom(Atom_UTF8_STRING);
    atoms.text_plain_utf8 = atom(Atom_TEXT_PLAIN_UTF8);
    atoms.uri_list = atom_named("text/uri-list");
    atoms.image_bmp = atom_named("image/bmp");
    atoms.image_png = atom_named("image/png");
    return atoms;
}

// Asks the server each time rather than keeping a flag, because another program can take the
// selection at any moment. Costs one round trip.
bool X11Backend::selection_is_ours()
{
    return XGetSelectionOwner(m_display, atom(Atom_CLIPBOARD)) == m_selection_window;
}

// Gives the one target that stands for a format: text and bitmaps have a second target, which
// targets_of, clipboard_has and clipboard_get add themselves. None means the format is neither
// built in here nor registered under a name.
Atom X11Backend::format_target(std::uint32_t format)
{
    if (format == CF_UNICODETEXT)
        return atom(Atom_UTF8_STRING);
    if (format == CF_HDROP)
        return atom_named("text/uri-list");
    if (format == CF_DIB)
        return atom_named("image/bmp");
    if (std::optional<std::string> name = registered_name_get(format))
        return XInternAtom(m_display, name->c_str(), False);
    return None;
}

// Text and a bitmap, in that order, give UTF8_STRING, text/plain;charset=utf-8, image/bmp,
// image/png. Items whose format has no target are left out, so the result can be shorter than the
// items, or empty.
std::vector<Atom> X11Backend::targets_of(const std::vector<ClipboardItem>& items)
{
    std::vector<Atom> targets;
    for (const ClipboardItem& item : items) {
        if (item.format == CF_UNICODETEXT) {
            targets.push_back(atom(Atom_UTF8_STRING));
            targets.push_back(atom(Atom_TEXT_PLAIN_UTF8));
        } else if (item.format == CF_DIB) {
            targets.push_back(atom_named("image/bmp"));
            targets.push_back(atom_named("image/png"));
        } else if (Atom target = format_target(item.format); target != None) {
            targets.push_back(target);
        }
    }
    return targets;
}

bool X11Backend::clipboard_set(const std::vector<ClipboardItem>& items)
{
    // The items are in place before the ownership is asked for, since requests are answered from
    // them as soon as the selection is ours.
    m_clipboard = items;
    XSetSelectionOwner(m_display, atom(Atom_CLIPBOARD), m_selection_window, CurrentTime);
    XSync(m_display, False);
    // XSetSelectionOwner reports no result, so only reading the owner back tells whether it
    // worked. On failure the items are dropped again, as nobody can ask us for them.
    if (!selection_is_ours()) {
        m_clipboard.clear();
        return false;
    }
    // Clearing the clipboard takes two steps: becoming the owner above ends the previous owner's
    // hold on it, and giving the selection up here leaves it with no owner at all.
    if (items.empty()) {
        XSetSelectionOwner(m_display, atom(Atom_CLIPBOARD), None, CurrentTime);
        XFlush(m_display);
    }
    return true;
}

// Answers one conversion request. The data goes into a property on the requestor's window first,
// and the notice follows; any request that can't be served still gets a notice, with the property
// None.
void X11Backend::selection_request(XSelectionRequestEvent& request)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None is the refusal. It stays so unless a branch below has really written the property.
    reply.xselection.property = None;
    // Older clients may send no property; ICCCM then has the owner use the target atom as the
    // property's name.
    Atom property = request.property != None ? request.property : request.target;
    // Xlib gives request sizes in units of four bytes, and the extended size is 0 when the server
    // lacks big requests, so the larger of the two counts. 1024 bytes are kept back for the
    // request's own fields. With 65535 units, this gives 65535 * 4 - 1024 = 261116 bytes.
    long max_bytes = std::max(XExtendedMaxRequestSize(m_display), XMaxRequestSize(m_display)) * 4 - 1024;

    // The clipboard's items, or those of the drag we are the source of.
    const std::vector<ClipboardItem>* items = nullptr;
    if (request.selection == atom(Atom_CLIPBOARD))
        items = &m_clipboard;
    else if (request.selection == atom_named("XdndSelection") && m_drag.active)
        items = &m_drag.items;
    // Dereferences items, so it may be called only after the null check below.
    auto item_of = [&](std::uint32_t format) -> const ClipboardItem* {
        for (ClipboardItem const& item : *items) {
            if (item.format == format)
                return &item;
        }
        return nullptr;
    };
    if (items && !items->empty()) {
        if (request.target == atom(Atom_TARGETS)) {
            std::vector<Atom> targets { atom(Atom_TARGETS) };
            for (Atom target : targets_of(*items))
                targets.push_back(target);
            // Format 32 data is passed to Xlib as an array of longs, whatever their width. Atom is
            // an unsigned long, so the vector can be handed over as it is.
            XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(targets.data()), int(targets.size()));
            reply.xselection.property = property;
        } else {
            std::string data;
            bool found = false;
            if (request.target == atom(Atom_UTF8_STRING) || request.target == atom(Atom_TEXT_PLAIN_UTF8)) {
                if (const ClipboardItem* item = item_of(CF_UNICODETEXT)) {
                    data = utf16_to_utf8(utf16_from_le_bytes(item->data));
                    found = true;
                }
            } else if (request.target == atom_named("text/uri-list")) {
                if (const ClipboardItem* item = item_of(CF_HDROP)) {
                    // A conversion that fails leaves found false, and the requestor gets a refusal
                    // instead of empty data.
                    if (auto paths = drop_files_to_file_list(item->data)) {
                        data = file_list_to_uri_list(*paths);
                        found = true;
                    }
                }
            } else if (request.target == atom_named("image/bmp")
                || request.target == atom_named("image/png")) {
                if (const ClipboardItem* item = item_of(CF_DIB)) {
                    std::optional<std::string> image = request.target == atom_named("image/bmp")
                        ? dib_to_bmp_file(item->data)
                        : dib_to_png(item->data);
                    if (image) {
                        data = std::move(*image);
                        found = true;
                    }
                }
            } else {
                // Registered formats are matched by comparing the atom of their name with the
                // target, and their bytes go out unchanged.
                for (const ClipboardItem& item : *items) {
                    if (item.format >= REGISTERED_MESSAGE_FIRST
                        && format_target(item.format) == request.target) {
                        data = item.data;
                        found = true;
                        break;
                    }
                }
            }
            if (found && long(data.size()) <= max_bytes) {
                XChangeProperty(m_display, request.requestor, property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
                reply.xselection.property = property;
            } else if (found && data.size() <= SELECTION_SIZE_MAX) {
                // In increments: the property first holds the size with the type INCR; each time the
                // requestor deletes it, the next piece follows, and an empty piece ends the transfer.
                // The requestor's deletions reach us through its property events, added to those we
                // already take from that window.
                auto now = std::chrono::steady_clock::now();
                // A new transfer replaces an unfinished one to the same window and property;
                // otherwise increment_continue would find the old entry first and send its data.
                // Transfers given up by their requestors are removed here too.
                std::erase_if(m_increments, [&](const OutgoingIncrements& transfer) {
                    return now - transfer.last > INCREMENT_ABANDONED
                        || (transfer.requestor == request.requestor && transfer.property == property);
                });
                // XSelectInput replaces this client's whole event mask on the window, so the
                // present mask is read first and extended.
                XWindowAttributes attributes {};
                long mask = XGetWindowAttributes(m_display, request.requestor, &attributes)
                    ? attributes.your_event_mask
                    : 0;
                // Must come before the INCR property is written, or a quick deletion by the
                // requestor could go unnoticed and the transfer would never start.
                XSelectInput(m_display, request.requestor, mask | PropertyChangeMask);
                long size = long(data.size());
                XChangeProperty(m_display, request.requestor, property, atom(Atom_INCR), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
                // With max_bytes at 261116, pieces have that size; with a limit of 16 MiB, they
                // stop at 4 MiB. The lower bound of 1024 keeps the size positive, as a piece of 0
                // bytes would end the transfer.
                std::size_t piece_bytes
                    = std::min(INCREMENT_PIECE_BYTES, std::size_t(std::max(max_bytes, 1024L)));
                // Nothing of the data has been sent yet: the first piece goes out from
                // increment_continue when the requestor deletes the INCR property.
                m_increments.push_back(
                    { request.requestor, property, request.target, std::move(data), 0, piece_bytes, now });
                reply.xselection.property = property;
            }
        }
    }
    // Sent after the property is written, because the requestor reads the property as soon as the
    // notice arrives.
    XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
    XFlush(m_display);
}

bool X11Backend::increment_continue(const XPropertyEvent& event)
{
    // Our own writes to the property also raise events, with the state PropertyNewValue; only a
    // deletion asks for more.
    if (event.state != PropertyDelete)
        return false;
    auto transfer = std::find_if(m_increments.begin(), m_increments.end(),
        [&](const OutgoingIncrements& t) { return t.requestor == event.window && t.property == event.atom; });
    if (transfer == m_increments.end())
        return false;
    // For 600000 bytes in pieces of 261116, successive deletions bring 261116, 261116, 77768 and
    // then 0 bytes.
    std::size_t piece = std::min(transfer->data.size() - transfer->sent, transfer->piece_bytes);
    XChangeProperty(m_display, transfer->requestor, transfer->property, transfer->target, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(transfer->data.data() + transfer->sent), int(piece));
    XFlush(m_display);
    transfer->sent += piece;
    transfer->last = std::chrono::steady_clock::now();
    // The entry outlives the last piece with data, since the deletion of that piece must still be
    // answered with the empty one that marks the end.
    if (piece == 0)
        m_increments.erase(transfer);
    return true;
}

// Blocks the caller until the answer is complete, refused or late. Events of other kinds that
// arrive meanwhile stay in Xlib's queue for the normal event handling.
std::optional<std::string> X11Backend::selection_convert(
    Atom target, Atom selection, Time time, int first_answer_ms)
{
    Atom property = atom(Atom_CORVANE_SELECTION);
    // Removes what an earlier conversion may have left, so that it can't be taken for this answer.
    XDeleteProperty(m_display, m_selection_window, property);
    XConvertSelection(m_display, selection != None ? selection : atom(Atom_CLIPBOARD), target, property,
        m_selection_window, time);
    XFlush(m_display);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(first_answer_ms);
    // Takes only events of the given type on the selection window. It reads deadline by reference,
    // so moving the deadline after each piece extends the later waits.
    auto wait_event = [&](int type, XEvent& event) -> bool {
        for (;;) {
            if (XCheckTypedWindowEvent(m_display, m_selection_window, type, &event))
                return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0)
                return false;
            pollfd fd { ConnectionNumber(m_display), POLLIN, 0 };
            // Sleeps at most 50 ms at a time, then looks at the queue again, so an event that was
            // read from the connection elsewhere is noticed too.
            poll(&fd, 1, int(std::min<long>(left, 50)));
            XEventsQueued(m_display, QueuedAfterReading);
        }
    };
    XEvent event;
    if (!wait_event(SelectionNotify, event) || event.xselection.property == None)
        return std::nullopt;
    // The owner wrote the answer before it sent the notice, so the property event of that writing is
    // already queued; in increments, each piece comes with a property event after we have taken the
    // piece before, and the stale one would read as the empty piece that ends the transfer.
    Window selection_window = m_selection_window;
    XEvent stale;
    while (
        XCheckIfEvent(m_display, &stale, property_event_of, reinterpret_cast<XPointer>(&selection_window))) {
    }

    // Reads and deletes the property in one request. During increments the deletion is also the
    // signal for the owner to write the next piece. The length is given in units of four bytes,
    // hence the division.
    auto read_property = [&](Atom& type, bool& ok) -> std::string {
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        ok = XGetWindowProperty(m_display, m_selection_window, property, 0, long(SELECTION_SIZE_MAX / 4),
                 True, AnyPropertyType, &type, &format, &items, &after, &data)
            == Success;
        std::string bytes;
        if (ok && data) {
            std::optional<std::string> value = property_value_bytes(format, items, data);
            ok = value.has_value();
            if (ok)
                bytes = std::move(*value);
        }
        if (data)
            XFree(data);
        return bytes;
    };
    Atom type = None;
    bool ok = false;
    std::string bytes = read_property(type, ok);
    if (!ok)
        return std::nullopt;
    // Reading the INCR value above has already deleted it, which starts the transfer.
    if (type != atom(Atom_INCR))
        return bytes;
    // Increments: each new value of the property is the next piece; an empty one ends the transfer.
    IncrementalTransfer transfer;
    for (;;) {
        if (!wait_event(PropertyNotify, event))
            return std::nullopt;
        // Our own deletions show up here as PropertyDelete and are passed over without extending
        // the deadline.
        if (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue)
            continue;
        std::string piece = read_property(type, ok);
        if (!ok)
            return std::nullopt;
        const IncrementalTransfer::Step step = transfer.piece_add(piece);
        if (step == IncrementalTransfer::Step::Done)
            return transfer.value();
        if (step == IncrementalTransfer::Step::TooLarge)
            return std::nullopt;
        // The time limit holds for each piece, not for the whole, so a large transfer may go on as
        // long as pieces keep coming.
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SELECTION_TIMEOUT_MS);
    }
}

std::optional<std::string> X11Backend::clipboard_get(std::uint32_t format)
{
    // Our own data must come from memory: selection_convert waits only for the notice and would
    // leave our own SelectionRequest unanswered in the queue until the time ran out.
    if (selection_is_ours()) {
        for (const ClipboardItem& item : m_clipboard) {
            if (item.format == format)
                return item.data;
        }
        return std::nullopt;
    }
    if (format == CF_UNICODETEXT) {
        // The second target is tried after a refusal and after a timeout alike, so an owner that
        // doesn't respond can cost two full waits.
        std::optional<std::string> text = selection_convert(atom(Atom_UTF8_STRING));
        if (!text)
            text = selection_convert(atom(Atom_TEXT_PLAIN_UTF8));
        if (!text)
            return std::nullopt;
        // Callers get text as little-endian UTF-16 bytes, the same form in which selection_request
        // reads it from our own items.
        return utf16_to_le_bytes(utf8_to_utf16(*text));
    }
    if (format == CF_HDROP) {
        std::optional<std::string> list = selection_convert(atom_named("text/uri-list"));
        if (!list)
            return std::nullopt;
        std::vector<std::u16string> paths = uri_list_to_file_list(*list);
        if (paths.empty())
            return std::nullopt;
        return file_list_to_drop_files(paths);
    }
    if (format == CF_DIB) {
        // PNG is asked for only when the BMP request brings no data. Once BMP data has come, the
        // result of its conversion is final.
        if (std::optional<std::string> bmp = selection_convert(atom_named("image/bmp")))
            return bmp_file_to_dib(*bmp);
        if (std::optional<std::string> png = selection_convert(atom_named("image/png")))
            return png_to_dib(*png);
        return std::nullopt;
    }
    Atom target = format_target(format);
    if (target == None)
        return std::nullopt;
    return selection_convert(target);
}

bool X11Backend::clipboard_has(std::uint32_t format)
{
    if (selection_is_ours())
        return std::any_of(m_clipboard.begin(), m_clipboard.end(),
            [&](const ClipboardItem& i) { return i.format == format; });
    // Asks for the list of targets only, so no clipboard data is transferred to answer the
    // question.
    std::optional<std::string> targets = selection_convert(atom(Atom_TARGETS));
    if (!targets)
        return false;
    // Stays empty for a format without a target, and then nothing in the owner's list can match.
    std::vector<Atom> wanted;
    if (format == CF_UNICODETEXT) {
        wanted = { atom(Atom_UTF8_STRING), atom(Atom_TEXT_PLAIN_UTF8) };
    } else if (format == CF_DIB) {
        wanted = { atom_named("image/bmp"), atom_named("image/png") };
    } else if (Atom target = format_target(format); target != None) {
        wanted = { target };
    }
    for (unsigned long target : atom_list_of(*targets)) {
        if (std::find(wanted.begin(), wanted.end(), Atom(target)) != wanted.end())
            return true;
    }
    return false;
}

std::vector<std::uint32_t> X11Backend::clipboard_formats()
{
    std::vector<std::uint32_t> formats;
    // Skips format 0 and repeats, keeping the order in which formats first appear.
    auto add = [&](std::uint32_t format) {
        if (format && std::find(formats.begin(), formats.end(), format) == formats.end())
            formats.push_back(format);
    };
    if (selection_is_ours()) {
        for (const ClipboardItem& item : m_clipboard)
            add(item.format);
        return formats;
    }
    std::optional<std::string> targets = selection_convert(atom(Atom_TARGETS));
    if (!targets)
        return formats;
    // Registered formats travel under their names: the names of the table, as far as it goes.
    std::unordered_map<unsigned long, std::uint32_t> registered;
    // Stops at the first id that isn't registered, so it relies on ids being given out without
    // gaps from REGISTERED_MESSAGE_FIRST. The map runs from atom to id, the reverse of
    // format_target.
    for (std::uint32_t id = REGISTERED_MESSAGE_FIRST; id <= REGISTERED_MESSAGE_LAST && is_registered(id);
         ++id) {
        if (std::optional<std::string> name = registered_name_get(id))
            registered.emplace(XInternAtom(m_display, name->c_str(), False), id);
    }
    return clipboard_formats_of(atom_list_of(*targets), selection_atoms(), registered);
}

} // namespace os::detail
