/*
 * Builds and parses the texts that the remote-control client and server exchange. A command
 * travels as prefix, tag, argument and suffix: remote_frame_build makes it, RemoteFrameReader
 * gathers the received bytes until the suffix appears, and remote_query_get and
 * remote_request_parse then sort the bare message by its leading tag. Free-space and volume
 * replies use the same prefix and suffix, while the hello reply is plain lines after its tag.
 * Apart from the reader's buffer the functions keep no state, and malformed input shows in the
 * return value.
 */
#include "app/remote/remote_protocol.h"

#include "framework/core/code_page.h"
#include "framework/core/number_text.h"
#include "framework/os/utf.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr std::string_view HELLO_HEADING
    = "The following MAC addresses were detected on the remote computer:\r\n\r\n";

// substr shortens the count to what is there, so a text shorter than the start compares unequal
// instead of reading past its end.
bool starts_with(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

bool contains_nocase(std::string_view text, std::string_view part)
{
    if (part.size() > text.size())
        return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        size_t k = 0;
        // The casts matter: tolower is undefined for negative values, which a plain char may hold
        // for bytes above 127.
        while (k < part.size()
            && std::tolower(static_cast<unsigned char>(text[i + k]))
                == std::tolower(static_cast<unsigned char>(part[k])))
            ++k;
        if (k == part.size())
            return true;
    }
    return false;
}

// Twelve hexadecimal digits with no separators, such as "001A2B3C4D5E"; the hello reply's parser
// knows an address line by this form alone.
bool is_mac_line(std::string_view line)
{
    if (line.size() != 12)
        return false;
    for (char c : line)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Lines ended by CR, LF, CR LF or LF CR.
std::vector<std::string_view> lines_split(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        ++i;
        // A second, different end character belongs to the same line end, but a repeated one
        // starts another: CR LF is one end, LF LF is two with an empty line between them.
        if (i < text.size() && (text[i] == '\r' || text[i] == '\n') && text[i] != c)
            ++i;
        start = i;
    }
    // A last line without an end still counts, while a text that finishes with a line end gets no
    // extra empty line.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

struct TagEntry {
    std::string_view tag;
    RemoteCommand command;
};

// The executor's order: "<VOLUME>" before the play tags, and each tag ends in '>' so that none is taken
// for the start of another ("<PLAY SINGLE>" against "<PLAY SINGLE W>", "<VOLUME>" against "<VOLUME FETCH>").
constexpr TagEntry EXECUTOR_TAGS[] = {
    { TAG_VOLUME, RemoteCommand::Volume },
    { TAG_PLAY_SINGLE, RemoteCommand::PlaySingle },
    { TAG_PLAY_SINGLE_W, RemoteCommand::PlaySingleWide },
    { TAG_PLAY_LIST, RemoteCommand::PlayList },
    { TAG_PLAY_LIST_W, RemoteCommand::PlayListWide },
    { TAG_SHUTDOWN, RemoteCommand::Shutdown },
    { TAG_REBOOT, RemoteCommand::Reboot },
    { TAG_HIBERNATE, RemoteCommand::Hibernate },
    { TAG_SUSPEND, RemoteCommand::Suspend },
    { TAG_UNPLUG, RemoteCommand::Unplug },
    { TAG_KEYSTROKE, RemoteCommand::Keystroke },
};

} // namespace

// Converts by way of UTF-16, reading the bytes as Windows code page 1252. A failed conversion
// gives an empty string, which callers cannot tell from empty input.
std::string remote_ansi_to_utf8(std::string_view text)
{
    String wide;
    if (!multibyte_to_wide(text.data(), int(text.size()), wide, 1252))
        return {};
    return os::utf16_to_utf8(std::u16string_view(wide.data_wide(), size_t(wide.length_wide())));
}

std::string remote_utf8_to_ansi(std::string_view text)
{
    std::u16string wide = os::utf8_to_utf16(text);
    String narrow;
    if (!wide_to_multibyte(wide.data(), int(wide.size()), narrow, 1252, nullptr, 0))
        return {};
    return std::string(narrow.data(), size_t(narrow.length()));
}

bool remote_is_blank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

std::string_view remote_trim(std::string_view text)
{
    while (!text.empty() && remote_is_blank(text.front()))
        text.remove_prefix(1);
    return remote_trim_end(text);
}

std::string_view remote_trim_end(std::string_view text)
{
    while (!text.empty() && remote_is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The argument goes in unchanged. The reader ends a message at the first suffix it meets, so an
// argument must not contain the suffix itself.
std::string remote_frame_build(std::string_view tag, std::string_view argument)
{
    std::string frame;
    frame.reserve(REMOTE_PREFIX.size() + tag.size() + argument.size() + REMOTE_SUFFIX.size());
    frame.append(REMOTE_PREFIX).append(tag).append(argument).append(REMOTE_SUFFIX);
    return frame;
}

bool RemoteFrameReader::feed(std::string_view bytes)
{
    // Written as a subtraction so that the sum of the two sizes cannot wrap. On false the buffer
    // is left as it was, without the new bytes.
    if (bytes.size() > REMOTE_MESSAGE_MAX - m_buffer.size())
        return false;
    // The suffix may straddle the old end: search again from just before it.
    size_t from = m_buffer.size() >= REMOTE_SUFFIX.size() ? m_buffer.size() - REMOTE_SUFFIX.size() + 1 : 0;
    m_buffer.append(bytes);
    // Once found, the position stays: later bytes are stored but do not move the end of the
    // message.
    if (m_suffix_at == std::string::npos)
        m_suffix_at = m_buffer.find(REMOTE_SUFFIX, from);
    return true;
}

// Gives the text between the prefix and the first suffix. Bytes ahead of the prefix are dropped,
// and without a prefix everything up to the suffix is returned. Until the suffix has arrived the
// result is empty.
std::string RemoteFrameReader::message_get() const
{
    if (m_suffix_at == std::string::npos)
        return {};
    std::string_view message(m_buffer.data(), m_suffix_at);
    size_t prefix = message.find(REMOTE_PREFIX);
    if (prefix != std::string_view::npos)
        message.remove_prefix(prefix + REMOTE_PREFIX.size());
    return std::string(message);
}

// Compares with the very start of the message and trims nothing, unlike remote_request_parse, so a
// leading blank makes the result None.
RemoteQuery remote_query_get(std::string_view message)
{
    if (starts_with(message, TAG_HELLO))
        return RemoteQuery::Hello;
    if (starts_with(message, TAG_FREESPACE))
        return RemoteQuery::FreeSpace;
    if (starts_with(message, TAG_VOLUME_FETCH))
        return RemoteQuery::VolumeFetch;
    return RemoteQuery::None;
}

RemoteRequest remote_request_parse(std::string_view message)
{
    // Trimming the whole message also takes trailing blanks off the argument: "<VOLUME> 500"
    // followed by CR LF yields the argument " 500". An unknown tag leaves the request with its
    // default values.
    message = remote_trim(message);
    RemoteRequest request;
    if (message.empty())
        return request;
    for (const TagEntry& entry : EXECUTOR_TAGS) {
        if (starts_with(message, entry.tag)) {
            request.command = entry.command;
            request.argument = std::string(message.substr(entry.tag.size()));
            break;
        }
    }
    return request;
}

// Reads a number as far as its digits go and limits it to 0 to 65535: "12abc" gives 12, "-5" gives
// 0, and text without digits gives 0.
int32_t remote_volume_parse(std::string_view argument)
{
    size_t i = 0;
    while (i < argument.size() && (argument[i] == ' ' || (argument[i] >= '\t' && argument[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < argument.size() && (argument[i] == '+' || argument[i] == '-')) {
        negative = argument[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < argument.size() && argument[i] >= '0' && argument[i] <= '9'; ++i) {
        value = value * 10 + (argument[i] - '0');
        // Holding the running value at 65536 keeps it from overflowing however many digits follow.
        // "700000" reaches 70000, is set back to 65536, becomes 655360 with the next digit, is set
        // back again and comes out as 65535.
        if (value > 65535)
            value = 65536; // anything past the top is limited to it anyway
    }
    if (negative)
        value = -value;
    return int32_t(value < 0 ? 0 : value > 65535 ? 65535 : value);
}

// Writes the keys and the window on a line each, after the class tag if it is wanted. The parser
// splits at the first line feed, so keys holding one would spill into the window's line.
std::string remote_keystroke_argument_build(const RemoteKeystrokes& keystrokes)
{
    std::string argument;
    if (keystrokes.by_class)
        argument.append(TAG_BY_CLASS);
    argument.append(keystrokes.keys).append(1, '\n').append(keystrokes.window).append(1, '\n');
    return argument;
}

RemoteKeystrokes remote_keystroke_argument_parse(std::string_view argument)
{
    RemoteKeystrokes keystrokes;
    if (starts_with(argument, TAG_BY_CLASS)) {
        keystrokes.by_class = true;
        argument.remove_prefix(TAG_BY_CLASS.size());
    }
    // The line feeds may be gone, because remote_request_parse trims the message's end: with an
    // empty window only the keys arrive. find then gives npos, substr takes all that is left and
    // the window stays empty.
    size_t end = argument.find('\n');
    // Only the end is trimmed, which removes the CR of a CR LF as well as trailing blanks; leading
    // blanks remain part of the keys.
    keystrokes.keys = std::string(remote_trim_end(argument.substr(0, end)));
    if (end != std::string_view::npos) {
        std::string_view rest = argument.substr(end + 1);
        keystrokes.window = std::string(remote_trim_end(rest.substr(0, rest.find('\n'))));
    }
    return keystrokes;
}

// Without a list the reply is the bare tag, which the parser reads as a valid reply with no
// interfaces. Each entry is an address line followed directly by its description line, the order
// the parser depends on.
std::string remote_hello_reply_build(const std::optional<std::vector<RemoteInterface>>& interfaces)
{
    std::string reply(TAG_HELLO);
    if (!interfaces)
        return reply;
    reply.append(HELLO_HEADING);
    for (const RemoteInterface& entry : *interfaces) {
        if (remote_trim(entry.physical_address).empty() || contains_nocase(entry.description, "loopback"))
            continue;
        reply.append(entry.physical_address).append("\r\n");
        reply.append(entry.description).append("\r\n");
    }
    return reply;
}

std::optional<std::vector<RemoteInterface>> remote_hello_reply_parse(std::string_view reply)
{
    if (!starts_with(reply, TAG_HELLO))
        return std::nullopt;
    std::vector<RemoteInterface> list;
    // Set after an address line, so that the very next line becomes its description, even an empty
    // one. Other lines, the heading among them, are passed over. list.back() is therefore reached
    // only when the list has an entry.
    bool wants_description = false;
    for (std::string_view line : lines_split(reply.substr(TAG_HELLO.size()))) {
        line = remote_trim(line);
        if (is_mac_line(line)) {
            list.push_back({ std::string(line), std::string() });
            wants_description = true;
        } else if (wants_description) {
            list.back().description = std::string(line);
            wants_description = false;
        }
    }
    return list;
}

// Entries keep the order in which their address first appeared, each with the shortest description
// seen; on equal length the earlier one stays. Addresses are compared exactly, so a difference in
// letter case makes two entries.
std::vector<RemoteInterface> remote_interfaces_unique(const std::vector<RemoteInterface>& list)
{
    std::vector<RemoteInterface> unique;
    for (const RemoteInterface& entry : list) {
        bool seen = false;
        for (RemoteInterface& kept : unique) {
            if (kept.physical_address != entry.physical_address)
                continue;
            seen = true;
            if (entry.description.size() < kept.description.size())
                kept.description = entry.description;
            break;
        }
        if (!seen)
            unique.push_back(entry);
    }
    return unique;
}

std::string remote_drive_report_build(const std::vector<RemoteDrive>& drives)
{
    std::string report = "Drive\tFree\tCapacity\n";
    for (const RemoteDrive& drive : drives) {
        char free_text[32];
        char total_text[32];
        format_byte_size(drive.free_bytes, free_text);
        format_byte_size(drive.total_bytes, total_text);
        int64_t percent = drive.total_bytes > 0 ? drive.free_bytes * 100 / drive.total_bytes : 0;
        if (drive.total_bytes > 0 && drive.free_bytes > INT64_MAX / 100)
            percent = int64_t(double(drive.free_bytes) / double(drive.total_bytes) * 100.0);
        char percent_text[32];
        // The percentage shares the Free column, with the tab after it, so each row has the three
        // columns of the heading.
        std::snprintf(percent_text, sizeof percent_text, " (%d%%)\t", int(percent));
        report.append(drive.mount_point).append(1, '\t').append(free_text).append(percent_text);
        report.append(total_text).append(1, '\n');
    }
    return report;
}

std::string remote_free_space_reply_build(std::string_view host_name, const std::vector<RemoteDrive>& drives)
{
    std::string text;
    // A blank host name leaves the heading out, and the reply starts with the drive table.
    if (!remote_trim(host_name).empty())
        text.append("Free space on \\\\").append(host_name).append("\n\n");
    text.append(remote_drive_report_build(drives));
    return std::string(REMOTE_PREFIX) + text + std::string(REMOTE_SUFFIX);
}

std::string remote_volume_reply_build(int32_t volume)
{
    return std::string(REMOTE_PREFIX) + std::to_string(volume) + std::string(REMOTE_SUFFIX);
}

// Strict where RemoteFrameReader is lenient: the prefix must be the first bytes and the suffix the
// last, so anything before or after them makes the reply invalid.
std::optional<std::string> remote_framed_reply_parse(std::string_view reply)
{
    // The length is tested first: it keeps the subtractions from wrapping below zero and stops a
    // short reply from using the same bytes for both prefix and suffix.
    if (reply.size() < REMOTE_PREFIX.size() + REMOTE_SUFFIX.size() || !starts_with(reply, REMOTE_PREFIX)
        || reply.substr(reply.size() - REMOTE_SUFFIX.size()) != REMOTE_SUFFIX)
        return std::nullopt;
    return std::string(
        reply.substr(REMOTE_PREFIX.size(), reply.size() - REMOTE_PREFIX.size() - REMOTE_SUFFIX.size()));
}

std::optional<int32_t> remote_volume_reply_parse(std::string_view reply)
{
    std::optional<std::string> text = remote_framed_reply_parse(reply);
    if (!text)
        return std::nullopt;
    // The server writes -1 when it cannot read its volume: the sign is kept.
    std::string_view digits = remote_trim(*text);
    bool negative = !digits.empty() && digits.front() == '-';
    if (negative || (!digits.empty() && digits.front() == '+'))
        digits.remove_prefix(1);
    int64_t value = 0;
    // Stops after the first digit that takes the value past 65535, so the result fits 32 bits:
    // "700000" gives 70000. The value is not limited to the volume range here, and a framed text
    // without digits gives 0.
    for (size_t i = 0; i < digits.size() && digits[i] >= '0' && digits[i] <= '9' && value <= 65535; ++i)
        value = value * 10 + (digits[i] - '0');
    return int32_t(negative ? -value : value);
}
