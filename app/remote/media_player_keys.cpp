/*
 * Finds a media player's window from a class or caption, types keystrokes into it, and builds the
 * rows of a window chooser. Both jobs draw on the same list of top-level windows, this program's
 * first and other programs' after them. Sending follows a fixed order: parse the keys, find the
 * window, restore and activate it, pause, then type. The chooser fills one process-wide handle
 * list, reads class and caption of each handle, drops duplicates and sorts the rest; that list has
 * no lock, so two enumerations must not overlap.
 */
#include "app/remote/media_player_keys.h"

#include "app/remote/remote_protocol.h"
#include "framework/os/utf.h"
#include "framework/os/window/window_system.h"
#include "framework/window/keyboard.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

// The player gets a moment to come to the front before the first key.
constexpr uint32_t ACTIVATION_PAUSE_MS = 75;

// Only A to Z change. The bytes of non-ASCII UTF-8 characters are all 0x80 or above and pass
// through untouched, so "É" and "é" still differ.
std::string lower_ascii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string utf8_of(const std::u16string& text)
{
    return os::utf16_to_utf8(text);
}

std::vector<os::WindowHandle> top_level_windows()
{
    std::vector<os::WindowHandle> list = os::windows_top_level_get();
    std::vector<os::WindowHandle> others = os::windows_foreign_get({});
    list.insert(list.end(), others.begin(), others.end());
    return list;
}

// wanted_lower must already be lower case, because only the window's side is folded here: the
// caption "Song - MPV" is found by "mpv" but not by "MPV".
bool window_matches(os::WindowHandle window, const std::string& wanted_lower, bool by_class)
{
    if (by_class)
        return lower_ascii(utf8_of(os::window_class_name_get(window))) == wanted_lower;
    return lower_ascii(utf8_of(os::window_text_get(window))).find(wanted_lower) != std::string::npos;
}

std::string application_name(os::WindowHandle window)
{
    const int32_t pid = os::window_process_id_get(window);
    if (pid <= 0)
        return {};
    char target[PATH_MAX];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink writes no terminating NUL, so the string below is built from the returned length. A
    // process that has ended or whose link may not be read gives an empty name.
    ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    std::string path(target, size_t(length));
    // "/usr/bin/mpv" gives "mpv". Without a slash, npos + 1 wraps to 0 and the whole text is
    // returned.
    return path.substr(path.rfind('/') + 1);
}

} // namespace

os::WindowHandle media_player_window_find(const std::string& text, bool by_class)
{
    // Every caption contains the empty text, so without this test an empty setting would select
    // the first window listed.
    if (remote_trim(text).empty())
        return {};
    std::u16string wide = os::utf8_to_utf16(text);
    if (os::WindowHandle exact
        = by_class ? os::window_find(wide.c_str(), nullptr) : os::window_find(nullptr, wide.c_str());
        exact != os::WindowHandle {})
        return exact;
    const std::string wanted = lower_ascii(text);
    for (os::WindowHandle window : top_level_windows())
        if (window_matches(window, wanted, by_class))
            return window;
    return {};
}

KeystrokeResult media_player_keystrokes_send(const std::string& text, bool by_class, const std::string& keys,
    std::string& message, const MessagePump& pump)
{
    std::vector<KeyStroke> list;
    key_list_parse(list, String(remote_utf8_to_ansi(keys).c_str()));
    // Checked before the window search, so a key text that yields no strokes neither restores nor
    // activates a window.
    if (list.empty()) {
        message = "No keystrokes are defined for that function.";
        return KeystrokeResult::NoKeys;
    }
    os::WindowHandle window = media_player_window_find(text, by_class);
    if (window == os::WindowHandle {}) {
        message = std::string("Window ") + (by_class ? "class" : "caption") + " \"" + text + "\" not found.";
        return KeystrokeResult::WindowNotFound;
    }
    if (os::window_is_minimized(window))
        os::window_show(window, os::SW_RESTORE);
    os::window_foreground_set(window);
    if (pump)
        pump(ACTIVATION_PAUSE_MS);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ACTIVATION_PAUSE_MS));
    // The message is left empty here, so the result alone tells the caller that typing failed.
    if (!key_list_type(window, list)) {
        message.clear();
        return KeystrokeResult::SendFailed;
    }
    return KeystrokeResult::Sent;
}

// ---- The window chooser ----

std::vector<os::WindowHandle>& window_handles_list()
{
    // Allocated once and not deleted, so the list stays usable while static objects are destroyed
    // at exit.
    static auto* const list = new std::vector<os::WindowHandle>;
    return *list;
}

bool window_handles_collect(os::WindowHandle window, uint32_t flags)
{
    window_handles_list().push_back(window);
    if (flags & WINDOW_CHOOSER_CHILDREN) {
        // One of the two lists is empty: a window of this program has no foreign children, and the
        // children of another program's window are not ours.
        for (os::WindowHandle child : os::window_children_get(window))
            window_handles_collect(child, flags);
        for (os::WindowHandle child : os::windows_foreign_get(window))
            window_handles_collect(child, flags);
    }
    return true;
}

std::vector<WindowChooserRow> window_chooser_rows_get(uint32_t flags)
{
    window_handles_list().clear();
    for (os::WindowHandle window : top_level_windows())
        window_handles_collect(window, flags);
    std::vector<WindowChooserRow> rows;
    std::set<std::string> listed;
    for (os::WindowHandle window : window_handles_list()) {
        WindowChooserRow row;
        row.class_name = utf8_of(os::window_class_name_get(window));
        row.caption = utf8_of(os::window_text_get(window));
        if ((flags & WINDOW_CHOOSER_WITH_CAPTION) && row.caption.empty())
            continue;
        // The first window with a given class and caption keeps the row: two "xterm" windows
        // captioned "shell" give one row holding the first one's handle.
        std::string line(remote_trim_end(row.class_name + "\t" + row.caption));
        if (line.empty() || !listed.insert(line).second)
            continue;
        row.application = application_name(window);
        row.window = window;
        rows.push_back(std::move(row));
    }
    auto by = [](auto field) {
        return [field](const WindowChooserRow& a, const WindowChooserRow& b) {
            return lower_ascii(a.*field) < lower_ascii(b.*field);
        };
    };
    // With both sort flags set the caption wins; with neither, rows stay in enumeration order. The
    // stable sort also keeps that order among equal texts.
    if (flags & WINDOW_CHOOSER_BY_CAPTION)
        std::stable_sort(rows.begin(), rows.end(), by(&WindowChooserRow::caption));
    else if (flags & WINDOW_CHOOSER_BY_CLASS)
        std::stable_sort(rows.begin(), rows.end(), by(&WindowChooserRow::class_name));
    return rows;
}
