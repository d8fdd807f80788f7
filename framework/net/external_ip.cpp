/*
 * Finds the host name and public address that a web page echoes back for a local address, and
 * keeps the answers in a text file between runs. external_host_name_get takes the process-wide
 * lock and asks the cache, whose lookup loads the file on first use, answers from memory while an
 * entry is fresh and otherwise fetches the page. Entries lie in a vector with a map from local
 * address to position, so the two must grow together. A fetched answer just marks the cache as
 * changed; save, which the destructor also runs, writes it out.
 */
#include "framework/net/external_ip.h"

#include "framework/core/number_text_internal.h"
#include "framework/net/http_request.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/folders.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/std_text_internal.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

using platform_text::std_of;
using platform_text::string_of;

constexpr int64_t FRESH_SECONDS = 86400;
// Holds no ',' or '%', so line_get can write the date without escaping it.
const char* const DATE_PATTERN = "yy/mm/dd HH:ii:ss";

// Turns "a,b%" into "a%2Cb%25". Escaping '%' itself is what lets field_unescaped tell a written
// code from plain text.
std::string field_escaped(const String& value)
{
    std::string out;
    for (int32_t i = 0; i < value.length(); ++i) {
        const char c = value.data()[i];
        if (c == ',' || c == '%' || c == '\r' || c == '\n') {
            // Room for '%', two digits and the closing null.
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", unsigned(static_cast<unsigned char>(c)));
            out += code;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Reverses field_escaped: "%2C" gives 2 * 16 + 12 = 44, the comma. A '%' without two hexadecimal
// digits after it is kept as it stands, so damaged text never fails here.
String field_unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0
            && number_text_internal::hex_value_or_minus(text[i + 1]) >= 0
            && number_text_internal::hex_value_or_minus(text[i + 2]) >= 0) {
            out.push_back(char(number_text_internal::hex_value_or_minus(text[i + 1]) * 16
                + number_text_internal::hex_value_or_minus(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return string_of(out);
}

// The text after the marker up to the next CR or LF, trimmed; false without the marker.
bool marker_value(const std::string& body, const char* marker, std::string& out)
{
    const size_t at = body.find(marker);
    if (at == std::string::npos)
        return false;
    const size_t start = at + std::strlen(marker);
    size_t end = body.find_first_of("\r\n", start);
    if (end == std::string::npos)
        end = body.size();
    out = body.substr(start, end - start);
    // A value of blanks alone has no first character to keep and becomes empty; the marker still
    // counts as found.
    const size_t first = out.find_first_not_of(" \t");
    const size_t last = out.find_last_not_of(" \t");
    out = first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
    return true;
}

uint32_t key_of(const IP_Address& address)
{
    return address.u32_get();
}

std::mutex& lookup_lock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

bool ExternalIP::is_stale_at(const DateTime& now_utc) const
{
    // Exactly 86,400 seconds is still fresh; 86,401 is stale.
    return now_utc.seconds_between(fetched) > FRESH_SECONDS;
}

bool ExternalIP::is_stale() const
{
    return is_stale_at(DateTime::now_utc());
}

void ExternalIP::line_get(String& out) const
{
    std::string line = local_address.is_zero() ? std::string() : std_of(local_address.text_get());
    line += ",";
    line += field_escaped(public_address);
    line += ",";
    line += field_escaped(host_name);
    line += ",";
    line += std_of(fetched.format(DATE_PATTERN));
    out = string_of(line);
}

// Reads one line written by line_get. out is assigned at the very end, so a rejected line leaves
// it untouched.
bool external_ip_line_parse(const String& line, ExternalIP& out)
{
    const std::string text = std_of(line);
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at every comma and keeps empty parts: a line with a leading comma has an empty first
    // part, which stands for the zero local address. Commas inside fields were escaped, so exactly
    // four parts must result.
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 4)
        return false;
    ExternalIP entry;
    if (!parts[0].empty() && !entry.local_address.parse(parts[0].c_str(), true))
        return false;
    entry.public_address = field_unescaped(parts[1]);
    entry.host_name = field_unescaped(parts[2]);
    if (!entry.fetched.parse(parts[3].c_str(), false) || entry.fetched.time.hour < 0)
        return false;
    out = entry;
    return true;
}

ExternalIP_Cache::~ExternalIP_Cache()
{
    save();
}

// Reads the file once; later calls return at once. A path set by the caller before the first load
// is kept.
void ExternalIP_Cache::load()
{
    if (loaded)
        return;
    loaded = true;
    changed = false;
    if (path.is_empty()) {
        path = app_data_maker_directory_get();
        if (path.length() > 0 && path.data()[path.length() - 1] != '/')
            path.append("/");
        path.append("external_ips.dat");
    }
    String text;
    file_read_all(path, text);
    m_entries.clear();
    m_index.clear();
    const std::string all = std_of(text);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = all.size();
        // The empty piece between CR and LF is skipped, so either kind of line end works.
        if (end > start) {
            ExternalIP entry;
            // Lines that do not parse are dropped, and of several lines for one local address the
            // first wins, which keeps one entry per key.
            if (external_ip_line_parse(string_of(all.substr(start, end - start)), entry)
                && m_index.find(key_of(entry.local_address)) == m_index.end()) {
                // The size before push_back is the position the new entry will get.
                m_index[key_of(entry.local_address)] = m_entries.size();
                m_entries.push_back(entry);
            }
        }
        start = end + 1;
    }
}

// Gives the fresh entry, or a stale one when no newer answer can be had, or null when there is
// none at all. The pointer leads into m_entries, so a later lookup that adds an entry can
// invalidate it; copy what is needed while the lock is held.
const ExternalIP* ExternalIP_Cache::lookup(const IP_Address& local_address)
{
    load();
    const auto found = m_index.find(key_of(local_address));
    const ExternalIP* entry = found == m_index.end() ? nullptr : &m_entries[found->second];
    if ((entry && !entry->is_stale()) || fetch_failed)
        return entry;
    const String page = echo_page.is_empty() ? external_ip_echo_page_get() : echo_page;
    HTTP_Request request;
    request.local_address = local_address;
    String body;
    if (request.perform(page, &body, 0, String(), nullptr) != 200) {
        fetch_failed = true;
        return entry;
    }
    std::string host, address;
    const std::string text = std_of(body);
    // Both markers must be on the page, and at least one value must be non-empty. Otherwise the
    // old entry stays as it was.
    if (!marker_value(text, "Your host name: ", host) || !marker_value(text, "Your IP address: ", address)
        || (host.empty() && address.empty()))
        return entry;
    changed = true;
    if (!entry) {
        m_index[key_of(local_address)] = m_entries.size();
        m_entries.push_back(ExternalIP());
    }
    // Looked up again through the index, because push_back may have moved the entries and entry is
    // null for a new address.
    ExternalIP& stored = m_entries[m_index[key_of(local_address)]];
    stored.host_name = string_of(host);
    stored.public_address = string_of(address);
    stored.fetched = DateTime::now_utc();
    stored.local_address = local_address;
    return &stored;
}

// Writes to a ".new" file and renames it over the target, so a failed write leaves the previous
// file whole. changed is cleared after the rename succeeds; until then a later save tries again.
void ExternalIP_Cache::save()
{
    if (!changed || path.is_empty() || m_entries.empty())
        return;
    std::string text;
    for (const ExternalIP& entry : m_entries) {
        String line;
        entry.line_get(line);
        text += std_of(line) + "\r\n";
    }
    const std::string target = std_of(path);
    const std::string temporary = target + ".new";
    const int handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (handle < 0)
        return;
    // A short write counts as a failure, so a cut-off file never replaces the old one.
    const bool written = ::write(handle, text.data(), text.size()) == ssize_t(text.size());
    if (::close(handle) == 0 && written && ::rename(temporary.c_str(), target.c_str()) == 0)
        changed = false;
    else
        ::unlink(temporary.c_str());
}

String external_ip_echo_page_get()
{
    const char* site = product_identity().maker_web_site;
    String page = site ? site : "";
    if (page.is_empty())
        return page;
    // Drops the site's closing slash so that the appended path does not produce two.
    if (page.data()[page.length() - 1] == '/')
        page.set_length(page.length() - 1);
    page.append("/whoami.php");
    return page;
}

ExternalIP_Cache& external_ip_cache()
{
    static ExternalIP_Cache cache;
    return cache;
}

bool external_host_name_get(const IP_Address& local_address, String& out)
{
    // Held through a fetch too, so other callers wait for it and then find its answer in the
    // cache.
    std::lock_guard<std::mutex> hold(lookup_lock());
    const ExternalIP* entry = external_ip_cache().lookup(local_address);
    if (!entry)
        return false;
    // Copied before the lock is released, since the entry may move or change afterwards.
    out = entry->host_name.is_empty() ? entry->public_address : entry->host_name;
    return true;
}
