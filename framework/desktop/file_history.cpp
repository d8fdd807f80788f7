/*
 * Keeps the list of recently used files, shows it as menu options and loads or stores it with the
 * settings; it also composes the feedback mail. add keeps the list free of repeats and within
 * FILE_HISTORY_MAX, normally with the latest file first, and menu_build turns the head of it into
 * numbered commands. m_empty_mark records that a menu was built from an empty list, until a new
 * path or a load clears it. The feedback functions form a separate chain: the product description
 * becomes the subject of a mailto link, which the shell opens.
 */
#include "framework/desktop/file_history.h"

#include "framework/core/settings_archive.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/os_version.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/registry_key.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

bool is_blank(const String& text)
{
    // Empty text counts as blank. The cast matters because isspace is undefined for negative char
    // values, which bytes above 127 can be.
    for (int32_t i = 0; i < text.length(); ++i)
        if (!std::isspace(static_cast<unsigned char>(text.data()[i])))
            return false;
    return true;
}

// The same file: the same length in bytes and equal ignoring case.
bool same_file(const String& a, const String& b)
{
    // Equal lengths also keep the loop below inside both strings. Only the spelling is compared,
    // so a relative and a full path to one file count as different.
    if (a.length() != b.length())
        return false;
    for (int32_t i = 0; i < a.length(); ++i)
        if (std::tolower(static_cast<unsigned char>(a.data()[i]))
            != std::tolower(static_cast<unsigned char>(b.data()[i])))
            return false;
    return true;
}

String wide_of(const std::u16string& text)
{
    String out;
    // The String's length is in bytes, two for each UTF-16 unit.
    if (!text.empty())
        std::memcpy(out.set_length(int32_t(text.size() * 2)), text.data(), text.size() * 2);
    return out;
}

} // namespace

void FileHistory::add(const String& path, uint32_t flags, bool closing)
{
    if (is_blank(path))
        return;
    for (int32_t i = 0; i < m_entries.count(); ++i) {
        if (same_file(*m_entries.at(i), path)) {
            // A known path moves to the front whatever the flags: adding c to a, b, c gives c, a,
            // b. No notice is sent for it.
            if (i > 0)
                m_entries.add_front(m_entries.take_at(i));
            return;
        }
    }
    if ((flags & FILE_HISTORY_APPEND) != 0)
        m_entries.add(path);
    else
        m_entries.add_front(path);
    // Entries leave from the end. With FILE_HISTORY_APPEND the new path is itself the last, so a
    // list that was already full stays as it was.
    while (m_entries.count() > FILE_HISTORY_MAX)
        m_entries.take_at(m_entries.count() - 1);
    m_empty_mark = false;
    if ((flags & FILE_HISTORY_NO_NOTICE) == 0 && !closing && on_notify)
        on_notify();
}

void FileHistory::remove(int32_t index)
{
    if (index >= 0 && index < m_entries.count())
        m_entries.take_at(index);
}

bool FileHistory::remove_path(const String& path)
{
    for (int32_t i = 0; i < m_entries.count(); ++i) {
        if (same_file(*m_entries.at(i), path)) {
            m_entries.take_at(i);
            return true;
        }
    }
    return false;
}

void FileHistory::clear()
{
    m_entries.clear();
}

const String* FileHistory::entry_get(int32_t index)
{
    return m_entries.get_or_null(index);
}

void FileHistory::wide_get(Deque<String>& list)
{
    // Appends to `list` without emptying it first.
    for (int32_t i = 0; i < m_entries.count(); ++i) {
        String wide;
        path_to_wide(*m_entries.at(i), wide, 0);
        list.add(wide);
    }
}

String file_history_option_text_wide(int32_t index, const String& path_wide)
{
    std::u16string path(path_wide.data_wide(), size_t(path_wide.length_wide()));
    // Keeps the end of the path, where the file name is: 80 units become three dots and the last
    // 57, 60 in all.
    if (path.size() > 60)
        path = u"..." + path.substr(path.size() - 57);
    // Index 0 gives "&1" and two spaces; the ampersand makes the digit the access key.
    const std::string number = "&" + std::to_string(index + 1) + "  ";
    return wide_of(std::u16string(number.begin(), number.end()) + path);
}

void FileHistory::menu_build(std::vector<MenuEntry>& menu)
{
    // 1. The options of an earlier build go, whatever the list holds now.
    std::erase_if(menu, [](const MenuEntry& e) {
        return e.command >= COMMAND_FILE_HISTORY_FIRST && e.command <= COMMAND_FILE_HISTORY_LAST;
    });
    // 2.
    if (m_entries.count() == 0) {
        // The separator of an earlier build stays in the menu in this case, since only the options
        // were erased.
        m_empty_mark = true;
        return;
    }
    // 3. One separator.
    if (menu.empty() || !(menu.back().command == 0 && menu.back().text.is_empty()))
        menu.push_back(MenuEntry {});
    // 4. The first nine, with access keys 1 to 9.
    const int32_t shown = std::min(m_entries.count(), FILE_HISTORY_SHOWN);
    for (int32_t i = 0; i < shown; ++i) {
        String wide;
        path_to_wide(*m_entries.at(i), wide, 0);
        MenuEntry entry;
        entry.text = file_history_option_text_wide(i, wide);
        // The command's offset from the first is the list index, so a chosen command finds its
        // file only while the list is unchanged since the build.
        entry.command = COMMAND_FILE_HISTORY_FIRST + i;
        entry.flags = 0x210 | MENU_ENTRY_WIDE;
        menu.push_back(entry);
    }
}

void FileHistory::exchange(SettingsArchive& archive)
{
    archive.string_list_exchange("FileHistory", m_entries);
    // The call above works in both directions; what follows concerns a list just loaded, which may
    // be longer than the limit.
    if (archive.is_storing())
        return;
    while (m_entries.count() > FILE_HISTORY_MAX)
        m_entries.take_at(m_entries.count() - 1);
    m_empty_mark = false;
}

String product_description_get()
{
    const ProductIdentity& identity = product_identity();
    String system;
    os_version_text_get(system, 0);
    String ie;
    ie_version_get(ie);
    // Identity texts may be null, and building a std::string from null is undefined.
    const auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
    std::string out = text(identity.product_name) + " " + text(identity.version) + " "
        + text(identity.edition_text) + " (" + std::string(system.data(), size_t(system.length()));
    if (!ie.is_empty())
        out += ", IE " + std::string(ie.data(), size_t(ie.length()));
    out += ")";
    return String(out.c_str());
}

String feedback_link_make(const String& address)
{
    // A blank address falls back to the product's support address; if that is null too, the link
    // has no recipient.
    std::string to = is_blank(address)
        ? std::string(product_identity().support_mail != nullptr ? product_identity().support_mail : "")
        : std::string(address.data(), size_t(address.length()));
    const String description = product_description_get();
    // The description contains spaces and parentheses, so the subject is encoded before it goes
    // into the link.
    const String subject = url_encode(
        String(("Feedback - " + std::string(description.data(), size_t(description.length()))).c_str()), 0);
    return String(
        ("mailto:" + to + "?subject=" + std::string(subject.data(), size_t(subject.length()))).c_str());
}

bool feedback_mail_open(const String& address)
{
    String link = feedback_link_make(address);
    String wide;
    path_to_wide(link, wide, 0);
    return shell_open_wide(wide, String());
}
