#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bytes two copies of the program exchange for the remote control. A client opens one TCP connection
// per command and writes one frame: the prefix, a tag, the tag's argument and the suffix, with nothing in
// between and no length field. Only three tags get a reply on the same connection. Everything here is
// plain byte work without sockets, so both sides and the fuzz target share it.
//
// Copies on other machines speak exactly these bytes: tags, prefix and suffix are matched byte for byte.

inline constexpr int REMOTE_PORT_DEFAULT = 53172;

inline constexpr std::string_view REMOTE_PREFIX = "<TEMBROLA REMOTE COMMAND PREFIX>";
inline constexpr std::string_view REMOTE_SUFFIX = "<TEMBROLA REMOTE COMMAND SUFFIX>";

inline constexpr std::string_view TAG_PLAY_SINGLE = "<PLAY SINGLE>";
inline constexpr std::string_view TAG_PLAY_SINGLE_W = "<PLAY SINGLE W>";
inline constexpr std::string_view TAG_PLAY_LIST = "<PLAY LIST>";
inline constexpr std::string_view TAG_PLAY_LIST_W = "<PLAY LIST W>";
inline constexpr std::string_view TAG_SHUTDOWN = "<SHUTDOWN>";
inline constexpr std::string_view TAG_UNPLUG = "<UNPLUG>";
inline constexpr std::string_view TAG_VOLUME = "<VOLUME>";
inline constexpr std::string_view TAG_KEYSTROKE = "<KEYSTROKE>";
inline constexpr std::string_view TAG_HELLO = "<HELLO>";
inline constexpr std::string_view TAG_FREESPACE = "<FREESPACE>";
inline constexpr std::string_view TAG_REBOOT = "<REBOOT>";
inline constexpr std::string_view TAG_BY_CLASS = "<BY CLASS>";
inline constexpr std::string_view TAG_VOLUME_FETCH = "<VOLUME FETCH>";
inline constexpr std::string_view TAG_SUSPEND = "<SUSPEND>";
inline constexpr std::string_view TAG_HIBERNATE = "<HIBERNATE>";

// Reading limits of one connection on the server.
inline constexpr int32_t REMOTE_READ_CHUNK = 4096;
inline constexpr uint32_t REMOTE_READ_TIMEOUT_MS = 1000;
inline constexpr uint32_t REMOTE_MESSAGE_DEADLINE_MS = 4000;
// A frame larger than this is not taken in: a playlist of tens of thousands of songs stays well below it.
inline constexpr size_t REMOTE_MESSAGE_MAX = size_t(8) << 20;
// The largest reply a client takes in.
inline constexpr size_t REMOTE_REPLY_MAX = 16384;

// The commands a queued message can carry, in the order the executor tries them.
enum class RemoteCommand {
    None,
    Volume,
    PlaySingle,
    PlaySingleWide,
    PlayList,
    PlayListWide,
    Shutdown,
    Reboot,
    Hibernate,
    Suspend,
    Unplug,
    Keystroke,
};

// The three messages answered at once on the connection.
enum class RemoteQuery { None, Hello, FreeSpace, VolumeFetch };

// prefix + tag + argument + suffix.
std::string remote_frame_build(std::string_view tag, std::string_view argument);

// Collects the bytes of one connection and cuts the message out of them once the suffix arrived.
class RemoteFrameReader {
public:
    // Appends received bytes; false when the buffer would pass REMOTE_MESSAGE_MAX (the bytes are not taken).
    bool feed(std::string_view bytes);
    // True once the suffix is in the buffer.
    bool is_complete() const { return m_suffix_at != std::string::npos; }
    // The message: the bytes before the first suffix, with everything up to and including the first
    // prefix among them removed (a message without the prefix is kept whole). Empty when no suffix came.
    std::string message_get() const;
    size_t size() const { return m_buffer.size(); }

private:
    std::string m_buffer;
    size_t m_suffix_at = std::string::npos;
};

// The query a message asks for, compared at its start byte for byte.
RemoteQuery remote_query_get(std::string_view message);

// A queued message split into its command and argument: blanks (space, CR, LF, tab) are removed at both
// ends, then the tags are tried in the executor's order; the first match is removed. None for an empty
// message or one that matches no tag.
struct RemoteRequest {
    RemoteCommand command = RemoteCommand::None;
    std::string argument;
};
RemoteRequest remote_request_parse(std::string_view message);

// The volume argument as a C integer (leading blanks and a sign, up to the first non-digit, 0 when
// there is none) limited to 0..65535.
int32_t remote_volume_parse(std::string_view argument);

// The keystroke argument: "<BY CLASS>" when the window is named by its class, the keys, LF, the window's
// caption or class, LF.
struct RemoteKeystrokes {
    std::string keys;
    std::string window;
    bool by_class = false;
};
std::string remote_keystroke_argument_build(const RemoteKeystrokes& keystrokes);
// The first line is the keys and the second the window, each with trailing blanks removed.
RemoteKeystrokes remote_keystroke_argument_parse(std::string_view argument);

// ---- Replies ----

// One network interface as the "<HELLO>" reply lists it.
struct RemoteInterface {
    std::string physical_address; // 12 hexadecimal digits for an Ethernet adapter; blank ones are left out
    std::string description;
};
// "<HELLO>" alone when the interface table could not be read (interfaces absent).
std::string remote_hello_reply_build(const std::optional<std::vector<RemoteInterface>>& interfaces);
// The server's MAC addresses from a "<HELLO>" reply; nothing when the reply does not begin with "<HELLO>".
std::optional<std::vector<RemoteInterface>> remote_hello_reply_parse(std::string_view reply);
// Equal addresses listed once, keeping the entry with the shorter description (the earlier when equal).
std::vector<RemoteInterface> remote_interfaces_unique(const std::vector<RemoteInterface>& list);

// One mounted file system of the free-space report.
struct RemoteDrive {
    std::string mount_point; // 8-bit text
    int64_t free_bytes = 0; // available to the user
    int64_t total_bytes = 0;
};
// "Drive\tFree\tCapacity\n" and one line per drive: mount point, free space with its whole percentage of
// the capacity (0 when the capacity is unknown), capacity.
std::string remote_drive_report_build(const std::vector<RemoteDrive>& drives);
// The framed "<FREESPACE>" reply: "Free space on \\\\host\n\n" (left out for a blank host name), then the
// drive report.
std::string remote_free_space_reply_build(std::string_view host_name, const std::vector<RemoteDrive>& drives);
std::string remote_volume_reply_build(int32_t volume);
// The text between prefix and suffix of a framed reply; nothing when either is missing.
std::optional<std::string> remote_framed_reply_parse(std::string_view reply);
// The volume of a "<VOLUME FETCH>" reply; nothing for an invalid reply.
std::optional<int32_t> remote_volume_reply_parse(std::string_view reply);

// ---- Small text helpers shared by both sides ----
// Text in the ANSI code page (Windows-1252) and UTF-8, both ways.
std::string remote_ansi_to_utf8(std::string_view text);
std::string remote_utf8_to_ansi(std::string_view text);
bool remote_is_blank(char c);
std::string_view remote_trim(std::string_view text);
std::string_view remote_trim_end(std::string_view text);
