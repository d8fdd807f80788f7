#pragma once
// The list of recently used files that every main window carries, shown in its first menu, kept in
// the program's global settings and shared with the other running instances; and the feedback link
// that opens the user's mail program on a message to the product's support address.
//
// Entries are paths in the narrow path form (a leading '|' marks UTF-8); position 0 is the newest.

#include "framework/containers/deque.h"
#include "framework/core/string.h"

#include <cstdint>
#include <functional>
#include <vector>

class SettingsArchive;

inline constexpr int32_t FILE_HISTORY_MAX = 30;
inline constexpr int32_t FILE_HISTORY_SHOWN = 9;
inline constexpr int32_t COMMAND_FILE_HISTORY_FIRST = 11023; // entry i is this + i
inline constexpr int32_t COMMAND_FILE_HISTORY_LAST = 11031;
// Flags of FileHistory::add.
inline constexpr uint32_t FILE_HISTORY_NO_NOTICE = 0x1; // the other instances are not told
inline constexpr uint32_t FILE_HISTORY_APPEND = 0x2; // at the end instead of the front

// An option of a menu as the history builds it: a separator has command 0 and no text. Option flags
// 0x1000 mark UTF-16 text.
struct MenuEntry {
    String text;
    int32_t command = 0;
    uint32_t flags = 0;
};
inline constexpr uint32_t MENU_ENTRY_WIDE = 0x1000;

// The text of the history option at index (0 for the first): "&1  " and the path in UTF-16, a path of
// more than 60 characters shown as "..." and its last 57.
String file_history_option_text_wide(int32_t index, const String& path_wide);

class FileHistory {
public:
    // Tells the other running instances to reload their shared options (the window's peer notice).
    std::function<void()> on_notify;

    // A blank path changes nothing; the same file (same length, case ignored) moves to the front in
    // its stored spelling; otherwise the path goes in (front or end), the list is cut to 30, the empty
    // mark is cleared and, unless told not to or `closing`, the other instances are told.
    void add(const String& path, uint32_t flags, bool closing = false);
    void remove(int32_t index);
    bool remove_path(const String& path);
    void clear();
    int32_t count() const { return m_entries.count(); }
    const String* entry_get(int32_t index);
    // Every entry as UTF-16, appended in order.
    void wide_get(Deque<String>& list);
    // Whether the last menu build found nothing to show (no history section is built while set).
    bool empty_mark_get() const { return m_empty_mark; }
    void empty_mark_set(bool mark) { m_empty_mark = mark; }

    // Rebuilds the history section at the end of a menu.
    void menu_build(std::vector<MenuEntry>& menu);
    // Stores or loads the list as "FileHistory" (count and entries); loading cuts it to 30.
    void exchange(SettingsArchive& archive);

private:
    Deque<String> m_entries;
    bool m_empty_mark = false;
};

// "<product> <version> <edition> (<system>[, IE <version>])".
String product_description_get();
// The mailto: link of the feedback message: the address (the support address when blank) and the
// subject "Feedback - " with the product description, percent-encoded.
String feedback_link_make(const String& address);
// Opens the link with the desktop's mail handler; true when it started.
bool feedback_mail_open(const String& address);
