/*
 * Identifies a CD by the track times in its table of contents and asks a CDDB server over HTTP for
 * its artist, album and titles. A lookup makes two requests: a "query" sends the disc id and track
 * offsets, and its reply is split into matches; a "read" sends the category and disc id of the
 * chosen match, and its reply is parsed into the album. Downloads, error boxes and the chooser
 * come from the session, so one lookup leaves no state here for the next. The album becomes valid
 * after the parse, so a lookup that returns false leaves it cleared.
 */
#include "app/audio/cd/cddb.h"

#include "app/audio/cd/cdrom_toc.h"
#include "app/audio/cd/http_fetch.h"
#include "framework/core/format.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char PLACEHOLDER_HOST[] = "localhost";
// Index 98 is track 99, the highest track number on a CD. It also bounds how far a TTITLE line can
// grow the title list.
constexpr int32_t MAXIMUM_TRACK_INDEX = 98;
constexpr char URL_RESERVED[] = "/%?&\"#<>()[];:@=+\\|~^'*!";

// Bytes below 33 and the URL's delimiter and reserved characters become %XX.
void url_encode_append(String& out, const String& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    for (int32_t i = 0; i < text.length(); ++i) {
        const uint8_t c = text.byte_at(i);
        // The test for 33 and above must come first: strchr also finds the terminating zero, so a
        // zero byte would count as reserved by accident rather than by rule. A blank (0x20)
        // becomes "%20" and '/' becomes "%2F"; bytes from 128 up pass through unchanged.
        if (c >= 33 && !std::strchr(URL_RESERVED, c)) {
            out.append_bytes(&c, 1);
        } else {
            const char escape[3] = { '%', HEX[c >> 4], HEX[c & 15] };
            out.append_bytes(escape, 3);
        }
    }
}

constexpr char BLANKS[] = " \t\r\n";

bool is_blank(uint8_t c)
{
    // Zero is excluded explicitly because strchr would match it with the terminator of BLANKS.
    return c != 0 && std::strchr(BLANKS, c);
}

String trimmed(const char* text, int32_t length)
{
    String out;
    out.assign_bytes(text, length);
    out.trim_start_chars(BLANKS);
    out.trim_end_chars(BLANKS);
    return out;
}

// Adds the decimal digits: 182 gives 1 + 8 + 2 = 11. Zero and negative values give 0, so a track
// without an entry (-1 seconds) adds nothing to the disc id.
int32_t digit_sum(int32_t value)
{
    int32_t sum = 0;
    for (; value > 0; value /= 10)
        sum += value % 10;
    return sum;
}

// The integer at the start of text, as strtol reads it, kept within int32_t.
int32_t leading_integer(const char* text)
{
    // strtoll saturates at the limits of long long, so an overlong number still ends up clamped
    // below, and text without digits gives 0.
    const long long value = std::strtoll(text, nullptr, 10);
    return value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : int32_t(value));
}

String failure_text(int32_t status)
{
    String text("Failed to fetch album information.\r\n\r\n");
    text.append(http_fetch_status_text(status));
    return text;
}

} // namespace

void CddbAlbum::clear()
{
    disc_id.clear();
    artist.clear();
    album.clear();
    year = 0;
    genre.clear();
    titles.clear();
    valid = false;
}

// The base has no window, so progress_text goes unused. http_fetch never returns
// HTTP_CLIENT_ABORTED; that status has to come from a session that lets the user cancel.
int32_t CddbSession::download(const String& url, const char* progress_text, String& body)
{
    return http_fetch(url, body, "Tembrola");
}

uint32_t cddb_disc_id_compute(const CDROM_TOC& toc, String* query)
{
    const int32_t first = toc.FirstTrack;
    const int32_t last = toc.LastTrack;
    const int32_t count = last >= first ? last - first + 1 : 0;
    uint32_t n = 0;
    for (int32_t t = first; t <= last; ++t)
        n += uint32_t(digit_sum(toc.seconds(t)));
    const int32_t lead_out = toc.seconds(last + 1);
    const int32_t disc_seconds = toc.seconds(first) >= 0 && lead_out >= 0 ? lead_out - toc.seconds(first) : 0;
    // The id packs the digit sum modulo 255 into the top byte, the playing time in seconds into
    // the middle 16 bits and the track count into the low byte. One track starting at second 2
    // with the lead-out at second 182 gives n = 2, 180 seconds and count 1, so 0200b401.
    const uint32_t id = (n % 255) << 24 | uint32_t(disc_seconds) << 8 | uint32_t(count & 0xFF);
    if (query) {
        *query = string_format("%08x %d", id, count);
        // After id and count come the start of each track in frames and the lead-out in seconds,
        // with the 2-second lead-in included in both. The disc of the example above yields
        // "0200b401 1 150 182".
        for (int32_t t = first; t <= last; ++t)
            query->append(string_format(" %d", toc.frames(t)));
        query->append(string_format(" %d", lead_out));
    }
    return id;
}

void cddb_url_build(String& out, const String& argument, const char* command, const CddbSettings& settings)
{
    // The hello field is a list separated by blanks, so blanks inside the client name become
    // underscores; the one appended next then separates name from version.
    String client = settings.client_name;
    for (int32_t i = 0; i < client.length(); ++i)
        if (client.byte_at(i) == ' ')
            client.set_byte_at(i, '_');
    client.append_cstrs(" ", settings.client_version.data(), nullptr);

    out.clear();
    out.append_cstrs("http://", settings.server.data(), "/~cddb/cddb.cgi?cmd=cddb+", command, "+", nullptr);
    // Only the values are encoded. The '+' signs written as literals separate the fields, and an
    // encoded '+' ("%2B") in a value cannot be confused with them.
    url_encode_append(out, argument);
    out.append_cstrs("&hello=", nullptr);
    url_encode_append(out, settings.user.is_empty() ? String("guest") : settings.user);
    out.append_cstrs("+", nullptr);
    url_encode_append(out, settings.host.is_empty() ? String(PLACEHOLDER_HOST) : settings.host);
    out.append_cstrs("+", nullptr);
    url_encode_append(out, client);
    out.append_cstrs("&proto=6", nullptr);
}

void cddb_matches_split(const String& reply, Deque<String>& matches)
{
    matches.clear();
    const char* text = reply.data();
    const int32_t length = reply.length();
    if (length >= 4 && std::memcmp(text, "200 ", 4) == 0) {
        // The text after the code is kept whole, including a closing line break; cddb_lookup later
        // cuts the match after its disc id.
        String match;
        match.assign_bytes(text + 4, length - 4);
        matches.add(match);
        return;
    }
    if (length < 4 || (std::memcmp(text, "210 ", 4) != 0 && std::memcmp(text, "211 ", 4) != 0))
        return;
    bool status_line = true;
    int32_t start = 0;
    // The loop runs one step past the text so that a last line without a break is still added.
    // "210 Found\r\nrock 0200b401 A / B\r\n.\r\n" gives the single match "rock 0200b401 A / B".
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != '\r' && text[i] != '\n')
            continue;
        const int32_t line_length = i - start;
        // The status line ends at the first break; what follows is one match a line.
        if (status_line) {
            status_line = false;
        } else if (line_length > 0 && !(line_length == 1 && text[start] == '.')) {
            String match;
            match.assign_bytes(text + start, line_length);
            matches.add(match);
        }
        start = i + 1;
        // CR LF counts as one break: i moves onto the LF, and the next line starts behind it.
        if (i < length && text[i] == '\r' && i + 1 < length && text[i + 1] == '\n')
            start = ++i + 1;
    }
}

void cddb_entry_parse(const String& entry, CddbAlbum& album)
{
    const char* text = entry.data();
    const int32_t length = entry.length();
    int32_t p = 0;
    while (p < length) {
        int32_t end = p;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            ++end;
        // Steps over one CR, LF or CR LF. A line that stops before the end of the text has a break
        // here, so p advances on each round, even for empty lines.
        int32_t next = end;
        if (next < length && text[next] == '\r')
            ++next;
        if (next < length && text[next] == '\n')
            ++next;
        // Returns the text behind the key if the current line begins with it, else null. The
        // length check keeps the comparison inside the line. Lines matching no key, such as the
        // status line, are skipped.
        auto value_of = [&](const char* key) -> const char* {
            const int32_t key_length = int32_t(std::strlen(key));
            if (end - p < key_length || std::memcmp(text + p, key, size_t(key_length)) != 0)
                return nullptr;
            return text + p + key_length;
        };
        const char* value = nullptr;
        if ((value = value_of("DISCID="))) {
            album.disc_id = trimmed(value, int32_t(text + end - value));
        } else if ((value = value_of("DTITLE="))) {
            const int32_t value_length = int32_t(text + end - value);
            // The first slash separates artist from album: "A / B / C" gives artist "A" and album
            // "B / C". Without a slash the whole value is the album and the artist stays as it
            // was.
            const void* slash = std::memchr(value, '/', size_t(value_length));
            if (slash) {
                const int32_t before = int32_t(static_cast<const char*>(slash) - value);
                album.artist = trimmed(value, before);
                album.album = trimmed(value + before + 1, value_length - before - 1);
            } else {
                album.album = trimmed(value, value_length);
            }
        } else if ((value = value_of("DYEAR="))) {
            const String rest = trimmed(value, int32_t(text + end - value));
            const char* number = rest.data();
            // Skips text before the number, so "c. 1994" gives 1994; a value without a digit or
            // sign gives 0.
            while (*number && !(*number >= '0' && *number <= '9') && *number != '-' && *number != '+')
                ++number;
            album.year = *number ? leading_integer(number) : 0;
        } else if ((value = value_of("DGENRE="))) {
            album.genre = trimmed(value, int32_t(text + end - value));
        } else if ((value = value_of("TTITLE"))) {
            String rest;
            // The copy ends with the line, so the search for '=' cannot run on into the following
            // lines.
            rest.assign_bytes(value, int32_t(text + end - value));
            const uint32_t n = uint32_t(leading_integer(rest.data()));
            const char* equals = std::strchr(rest.data(), '=');
            // The cast to unsigned lets one comparison reject negative numbers too: -1 becomes
            // 4294967295. For "TTITLE3=Song" the list grows to four entries, with empty titles for
            // tracks not seen yet, and lines may arrive in a different order.
            if (n <= uint32_t(MAXIMUM_TRACK_INDEX) && equals) {
                while (album.titles.count() <= int32_t(n))
                    album.titles.add(String());
                String title;
                title.assign_bytes(equals + 1, int32_t(rest.data() + rest.length() - equals - 1));
                *album.titles.at(int32_t(n)) = title;
            }
        }
        p = next;
    }
}

bool cddb_lookup(
    CddbSession& session, const CDROM_TOC& toc, CddbAlbum& album, bool silent, const CddbSettings& settings)
{
    album.clear();
    String query;
    cddb_disc_id_compute(toc, &query);
    String url;
    cddb_url_build(url, query, "query", settings);

    String reply;
    int32_t status = session.download(url, "Finding album...", reply);
    session.messages_pump();
    // A cancelled download shows no error box, since the user already knows about it.
    if (status != 200 || reply.is_empty()) {
        if (!silent && status != HTTP_CLIENT_ABORTED)
            session.error_show(failure_text(status));
        return false;
    }
    Deque<String> matches;
    cddb_matches_split(reply, matches);
    if (matches.count() == 0) {
        if (!silent)
            session.error_show(String("Invalid reponse from the CDDB server.\r\n\r\n") + reply);
        return false;
    }
    // A single match is taken without asking, whichever status code it came with.
    int32_t chosen = 0;
    if (matches.count() > 1) {
        chosen = session.album_choose("Choose Album",
            "This could be one of several albums.  Please choose the correct one below.", matches);
        // Covers the -1 of a cancelled choice as well as an index outside the list; neither shows
        // an error.
        if (chosen < 0 || chosen >= matches.count())
            return false;
        silent = false;
        session.messages_pump();
    }

    // Category and disc id: the match up to its second blank.
    String argument = *matches.at(chosen);
    // "rock 0200b401 A / B" is cut to "rock 0200b401", the argument of the "read" command. A match
    // with fewer than two blanks is sent as it is.
    const char* first_blank = std::strchr(argument.data(), ' ');
    const char* second_blank = first_blank ? std::strchr(first_blank + 1, ' ') : nullptr;
    if (second_blank)
        argument.keep_range(0, int32_t(second_blank - argument.data()));
    cddb_url_build(url, argument, "read", settings);
    status = session.download(url, "Looking up track information...", reply);
    session.messages_pump();
    if (status != 200 || reply.is_empty()) {
        if (!silent && status != HTTP_CLIENT_ABORTED)
            session.error_show(failure_text(status));
        return false;
    }
    // Only "210" carries an entry; any other status (401 not found, 402 server error, 403 database entry
    // corrupt, 409 no handshake) would leave every field empty and was taken for an album.
    if (reply.length() < 4 || std::memcmp(reply.data(), "210", 3) != 0
        || !is_blank(uint8_t(reply.data()[3]))) {
        if (!silent)
            session.error_show(String("Invalid reponse from the CDDB server.\r\n\r\n") + reply);
        return false;
    }
    cddb_entry_parse(reply, album);
    album.valid = true;
    return true;
}
