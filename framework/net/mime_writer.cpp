/*
 * Builds the MIME text of an EmailMessage in memory, in one forward pass, and stores it in
 * mime_text. mime_ensure starts the writer only while mime_text is empty; the writer then sends
 * headers, bodies, inline parts and attachments to a MemoryStream. Multiparts nest as mixed around
 * related around alternative, and a non-empty boundary string tells later steps that its multipart
 * is open and must be closed. The part functions write the delimiter before their part but never
 * the closing one, which is left to the caller. Narrow names starting with '|' are UTF-8, others
 * are in the ANSI code page, and the helpers turn both into header text.
 */
#include "framework/net/mime_writer.h"

#include "framework/core/code_page.h"
#include "framework/core/date_time.h"
#include "framework/core/memory_stream.h"
#include "framework/core/random.h"
#include "framework/net/email_message.h"
#include "framework/net/mail_text_internal.h"
#include "framework/net/mime_header.h"
#include "framework/net/zip_archive_writer.h"
#include "framework/platform/codecs/html_text.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/file_spec_list.h"
#include "framework/platform/message_digest.h"
#include "framework/platform/path.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

using mail_text::is_blank_text;
using mail_text::lower_of;
using mail_text::std_of;
using mail_text::string_of;

// Room in bytes for headers and boundary lines, added to the estimated size of the bodies when the
// output buffer is reserved.
constexpr int32_t OUTPUT_RESERVE = 10000;

// A value that goes into a header line of a part: CR, LF and NUL become blanks, and double quotes
// (which would end a quoted parameter) become single quotes.
std::string header_safe(const std::string& text)
{
    // Characters are replaced, not removed, so the length stays the same: a"b, CR, LF, c becomes
    // a'b, two blanks, c. A line break left in a file name would end the header line early and
    // turn the rest of the name into a header of its own.
    std::string out = text;
    for (char& c : out) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
        else if (c == '"')
            c = '\'';
    }
    return out;
}

void put(ByteWriter& stream, const std::string& text)
{
    // Empty text makes no write call, so callers can pass optional pieces without checking them.
    if (!text.empty())
        stream.write(text.data(), int32_t(text.size()));
}

void put(ByteWriter& stream, const String& text)
{
    if (text.length() > 0)
        stream.write(text.data(), text.length());
}

void base64_put(ByteWriter& stream, const String& data)
{
    // Straight into the writer's own buffer when it is a memory stream (the MIME writer's always is).
    if (auto* memory = dynamic_cast<MemoryStream*>(&stream)) {
        base64_encode_append(data.data(), data.length(), *memory, Base64Lines::Every72);
        return;
    }
    // Any other kind of writer gets the same 72-symbol lines, but the whole encoded text is held
    // in a second string first.
    String encoded = data;
    base64_encode_in_place(encoded, Base64Lines::Every72);
    put(stream, encoded);
}

const char* ansi_charset_name()
{
    // A null or empty name from the platform falls back to windows-1252, so the charset parameters
    // built from this are not blank.
    const char* name = ansi_code_page_web_name_get();
    return name && *name ? name : "windows-1252";
}

String wide_of_utf8_path(const String& path)
{
    // The first byte is skipped without a look at it, so the caller must already have seen the
    // leading '|'. An empty path would give a length of -1 here.
    String wide;
    multibyte_to_wide(path.data() + 1, path.length() - 1, wide, CODE_PAGE_UTF8);
    return wide;
}

String mime_writer_utf8_of_wide(const String& wide)
{
    String utf8;
    wide_to_multibyte(wide.data_wide(), wide.length_wide(), utf8, CODE_PAGE_UTF8, "?", 0);
    return utf8;
}

bool has_high_bytes(const String& text)
{
    for (int32_t i = 0; i < text.length(); ++i) {
        if (static_cast<unsigned char>(text[i]) > 127)
            return true;
    }
    return false;
}

// A file name as header text: a '|' name is UTF-8 and any other is in the ANSI code page; a name with
// characters beyond ASCII goes out as encoded words, never as raw 8-bit bytes.
String header_name_of(const String& name)
{
    if (name.length() > 0 && name[0] == '|') {
        String out;
        mime_header_text_encode_wide(wide_of_utf8_path(name), out);
        return out;
    }
    // Plain ASCII needs no encoding and goes back unchanged. That also lets a name that has been
    // through here once pass through again, as happens when mime_attachment_part_write hands its
    // encoded name to mime_content_type_write.
    if (!has_high_bytes(name))
        return name;
    String wide;
    multibyte_to_wide(name.data(), name.length(), wide, CP_ACP);
    String out;
    mime_header_text_encode_wide(wide, out);
    return out;
}

// The UTF-8 bytes of a file name: a '|' name's own, any other's converted from the ANSI code page.
std::string utf8_name_of(const String& name)
{
    if (name.length() > 0 && name[0] == '|')
        return std::string(name.data() + 1, size_t(name.length() - 1));
    String wide;
    multibyte_to_wide(name.data(), name.length(), wide, CP_ACP);
    return std_of(mime_writer_utf8_of_wide(wide));
}

// An extended parameter value (RFC 2231): charset, empty language, and the bytes outside the attribute
// characters as %XX; written without quotes.
std::string extended_value_of(const std::string& utf8)
{
    // Example: a name whose UTF-8 bytes are C3 A9 2E 74 78 74 comes out as utf-8''%C3%A9.txt.
    // Blanks, quotes and the percent sign itself are escaped too, which is why the value needs no
    // quotes round it. The loop variable is unsigned, so c >> 4 stays between 0 and 15 as an index
    // into HEX.
    static const char HEX[] = "0123456789ABCDEF";
    std::string out = "utf-8''";
    for (unsigned char c : utf8) {
        const bool attribute_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::strchr("!#$&+-.^_`|~", c) != nullptr;
        // strchr also finds the terminating zero of its list, so a zero byte would count as an
        // attribute character; the extra test sends it to the %00 branch.
        if (attribute_char && c != 0) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

const char* transfer_encoding_line(uint32_t encoding)
{
    // An unknown encoding value is announced as quoted-printable, and body_encode treats it the
    // same way. The two switches must stay in step, or a part would be labelled with an encoding
    // its body does not have.
    switch (encoding) {
    case MAIL_ENCODING_7BIT:
        return "Content-Transfer-Encoding: 7bit\r\n";
    case MAIL_ENCODING_8BIT:
        return "Content-Transfer-Encoding: 8bit\r\n";
    case MAIL_ENCODING_BASE64:
        return "Content-Transfer-Encoding: base64\r\n";
    default:
        return "Content-Transfer-Encoding: quoted-printable\r\n";
    }
}

void body_encode(String& text, uint32_t encoding)
{
    switch (encoding) {
    case MAIL_ENCODING_7BIT:
    case MAIL_ENCODING_8BIT:
        return;
    case MAIL_ENCODING_BASE64:
        base64_encode_in_place(text, Base64Lines::Every72);
        return;
    default:
        quoted_printable_encode(text, QuotedPrintableMode::Body);
    }
}

// Every lone CR, lone LF and LF CR becomes CR LF.
void line_breaks_normalize(String& text)
{
    const int32_t length = text.length();
    const char* p = text.data();
    // A first scan that changes nothing: it steps over the LF of an accepted CR LF with the extra
    // ++i and stops at the first break it does not accept. If it reaches the end, the text is left
    // alone and no second buffer is built.
    bool clean = true;
    for (int32_t i = 0; i < length && clean; ++i) {
        if (p[i] == '\r')
            clean = i + 1 < length && p[i + 1] == '\n' && !(i > 0 && p[i - 1] == '\n');
        else if (p[i] == '\n')
            clean = i > 0 && p[i - 1] == '\r';
        if (clean && p[i] == '\r')
            ++i;
    }
    if (clean)
        return;
    std::string out;
    // A lone break grows by one byte when rewritten, so 2% is kept spare: 10000 bytes reserve
    // 10200, enough for 200 lone breaks before the string has to grow.
    out.reserve(size_t(length) + size_t(length) / 50);
    for (int32_t i = 0; i < length; ++i) {
        const char c = p[i];
        if (c == '\r' || c == '\n') {
            // Two different break characters in a row count as one break, two equal ones as two.
            // So a, LF, CR, b gives a single CR LF, while LF LF gives two and a blank line
            // survives.
            if (i + 1 < length && (p[i + 1] == '\r' || p[i + 1] == '\n') && p[i + 1] != c)
                ++i;
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    text = string_of(out);
}

// A file name of a UTF-16 path, with an MD5 name when it holds characters that do not travel well.
String safe_inline_name_wide(const String& path_wide)
{
    const String name = path_file_name_get_wide(path_wide);
    bool simple = true;
    for (int32_t i = 0; i < name.length_wide() && simple; ++i) {
        const char16_t c = name.wide_at(i);
        // The range test comes first for two reasons: the cast to char then loses nothing, and a
        // zero character never reaches strchr, which would match it against the end of the list. A
        // blank is below 33, so a name with a space is not simple.
        simple = c >= 33 && c <= 126 && !std::strchr("?%&_<>,:;'|", char(c));
    }
    if (simple) {
        String narrow;
        wide_to_multibyte(name.data_wide(), name.length_wide(), narrow, CP_ACP, "?", 0);
        return narrow;
    }
    // 32 hex digits and the terminator. The hash is taken from the file name, not from the path or
    // the contents, so the same name gives the same result each time and equal names in different
    // folders collide.
    char digest[33];
    md5_hex_digest(name.data(), name.length(), digest);
    std::string result = digest;
    // Searching from the end finds the last dot, so the extension is kept and the content type can
    // still be looked up from it: "my photo.png" becomes 32 hex digits followed by ".png". A name
    // without a dot becomes the digits alone.
    for (int32_t i = name.length_wide() - 1; i >= 0; --i) {
        if (name.wide_at(i) == u'.') {
            String extension;
            const String tail = name.mid_wide(i, name.length_wide() - i);
            wide_to_multibyte(tail.data_wide(), tail.length_wide(), extension, CP_ACP, "?", 0);
            result += std_of(extension);
            break;
        }
    }
    return string_of(result);
}

void file_list_expand(
    const String& list, const String& folder, Deque<String>& names, String& report, bool wide)
{
    // Problems with single entries are collected in report for the caller to log. The wide flag
    // must match the form of list and folder; the resulting names are in the same form, so wide
    // results are read with the wide file functions.
    const uint32_t flags = FILE_SPEC_ALLOW_DUPLICATES | FILE_SPEC_COMMENTS | FILE_SPEC_NO_MESSAGES;
    if (wide)
        file_spec_list_expand_wide(list, names, folder, &report, nullptr, nullptr, flags, nullptr);
    else
        file_spec_list_expand(list, names, folder, &report, nullptr, nullptr, flags, nullptr);
}

} // namespace

void mime_boundary_make(String& out, int32_t& counter)
{
    char text[64];
    // Counter 0 gives ----=_NextPart_000_0012 and counter 1 gives ----=_NextPart_001_0013. The
    // characters "=_" cannot occur in Base64 or quoted-printable output, so bodies encoded that
    // way cannot contain the boundary.
    std::snprintf(text, sizeof text, "----=_NextPart_%03d_%04d", counter, counter + 12);
    ++counter;
    out = String(text);
}

void mime_content_type_write(
    ByteWriter& stream, const String& name, const char* content_type, const char* charset)
{
    // A null or empty content_type means that the type is looked up from the name. A null or empty
    // charset leaves the parameter out, which is how inline_part_write calls this.
    std::string type = content_type && *content_type ? content_type : mime_type_of_file(name);
    const String shown = header_name_of(name);
    std::string line = "Content-Type: " + header_safe(type) + "; name=\"" + header_safe(std_of(shown)) + "\"";
    if (charset && *charset)
        line += "; charset=\"" + header_safe(charset) + "\"";
    put(stream, line + "\r\n");
}

void mime_attachment_part_write(ByteWriter& stream, const String& name, const String& data,
    const String& boundary, const String& content_id, const String& content_type, const String& charset)
{
    std::string chosen_charset = std_of(charset);
    // The type is taken from the name as passed in, before header_name_of can turn it into an
    // encoded word; such a word ends in "?=" and no longer shows the file's extension.
    const std::string type = content_type.is_empty() ? mime_type_of_file(name) : std_of(content_type);
    // Only text types without a given charset are examined. The byte order mark decides: FF FE is
    // little-endian UTF-16, FE FF is big-endian UTF-16 under its Windows name, EF BB BF is UTF-8,
    // and data without a mark is declared as the ANSI code page. The length tests come first so
    // that data of one or two bytes is not read past its end.
    if (chosen_charset.empty() && type.compare(0, 5, "text/") == 0) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        if (data.length() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
            chosen_charset = "utf-16";
        else if (data.length() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
            chosen_charset = "unicodeFFFE";
        else if (data.length() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            chosen_charset = "utf-8";
        else
            chosen_charset = ansi_charset_name();
    }
    const String shown = header_name_of(name);
    put(stream, "\r\n--" + std_of(boundary) + "\r\n");
    mime_content_type_write(stream, shown, type.c_str(), chosen_charset.c_str());
    put(stream,
        "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\""
            + header_safe(std_of(shown)) + "\"\r\n");
    // The id is written as given, without added angle brackets, whereas inline_part_write puts
    // them round its own id.
    if (!content_id.is_empty())
        put(stream, "Content-ID: " + header_safe(std_of(content_id)) + "\r\n");
    put(stream, std::string("\r\n"));
    base64_put(stream, data);
    put(stream, std::string("\r\n"));
}

void mime_attachment_part_write_wide(ByteWriter& stream, const String& name_wide, const String& data,
    const String& boundary, const String& content_id, const String& content_type, const String& charset)
{
    String name;
    mime_header_text_encode_wide(name_wide, name);
    String type = content_type;
    // The type has to be settled here, from the UTF-8 form of the name, because the narrow
    // function below receives only the encoded header form. An unknown extension still gives a
    // non-empty type, so the narrow function does not look it up again.
    if (type.is_empty()) {
        const String utf8 = mime_writer_utf8_of_wide(name_wide);
        type = String(mime_type_of_file(utf8));
    }
    mime_attachment_part_write(stream, name, data, boundary, content_id, type, charset);
}

bool EmailMessage::inline_part_write(
    ByteWriter& stream, const String& name, const String& data, const String& boundary, const String& id)
{
    // Nothing at all is written for a blank name or empty data, not even the delimiter, so a
    // skipped part leaves no trace in the multipart. The test also makes sure that name[0] exists
    // further down.
    if (is_blank_text(name) || data.is_empty())
        return false;
    put(stream, "\r\n--" + std_of(boundary) + "\r\n");
    mime_content_type_write(stream, name, nullptr, nullptr);
    put(stream, std::string("Content-Transfer-Encoding: base64\r\n"));
    // The HTML refers to a part by its Content-ID, as in cid:logo.png, so a part without an id of
    // its own can be reached by its file name.
    String shown_id = id.is_empty() ? name : id;
    if (shown_id.length() > 0 && shown_id[0] == '|') {
        shown_id = wide_of_utf8_path(shown_id);
        mime_header_encode_utf8(shown_id);
    }
    put(stream, "Content-ID: <" + header_safe(std_of(shown_id)) + ">\r\n");
    const std::string base = header_safe(std_of(content_location_base));
    // A plain ASCII name fits the ordinary quoted filename parameter. Any other name uses the
    // extended form filename*=, whose percent-encoded value must stand without quotes.
    if (name[0] != '|' && !has_high_bytes(name)) {
        put(stream, "Content-Disposition: inline; filename=\"" + header_safe(std_of(name)) + "\"\r\n");
        if (!base.empty())
            put(stream, "Content-Location: " + base + header_safe(std_of(name)) + "\r\n");
    } else {
        put(stream,
            "Content-Disposition: inline; filename*=" + extended_value_of(utf8_name_of(name)) + "\r\n");
        if (!base.empty())
            put(stream, "Content-Location: " + base + header_safe(std_of(header_name_of(name))) + "\r\n");
    }
    put(stream, std::string("\r\n"));
    base64_put(stream, data);
    put(stream, std::string("\r\n"));
    return true;
}

bool mime_message_write(EmailMessage& message)
{
    // Prebuilt text replaces the whole build: no headers are added and neither bodies nor
    // attachments are looked at.
    if (!message.mime_prebuilt.is_empty()) {
        message.mime_text = message.mime_prebuilt;
        return true;
    }
    random_seed_from_tick();
    char suffix[32];
    const uint32_t first_random = uint32_t(random_next64());
    const uint32_t second_random = uint32_t(random_next64());
    std::snprintf(suffix, sizeof suffix, "_%08X.%08X", first_random, second_random);
    // The random suffix is drawn once per run and shared, so the boundaries of one message differ
    // by their counter alone. They are numbered in the order in which multiparts are opened: with
    // attachments, mixed gets 000 and related 001; without them, related gets 000.
    int32_t boundary_counter = 0;
    auto boundary_next = [&] {
        String boundary;
        mime_boundary_make(boundary, boundary_counter);
        boundary.append(String(suffix));
        return std_of(boundary);
    };

    // The estimate only avoids repeated growth of the buffer. Files on disk are not counted, and
    // data that will be zipped is taken at a quarter of its size.
    int64_t estimate = 0;
    for (int32_t i = 0; i < message.constructed_attachments.count(); ++i) {
        const int64_t length = message.constructed_attachments.at(i)->data.length();
        estimate += message.zip_name.is_empty() ? length : length / 4;
    }
    estimate += message.html.length() + message.text.length();
    for (int32_t i = 0; i < message.embedded_data.count(); ++i)
        estimate += message.embedded_data.at(i)->data.length();
    MemoryStream out;
    // Base64 with a CR LF every 72 symbols makes 1.37 times the bytes.
    const int64_t reserve = OUTPUT_RESERVE + int64_t(double(estimate) * 1.38);
    if (reserve < INT32_MAX / 2)
        (void)out.buffer().try_reserve(int32_t(reserve));

    const bool charset_given = !message.header_charset.is_empty();
    const std::string charset = charset_given ? std_of(message.header_charset) : ansi_charset_name();
    const bool eight = message.headers_8bit != 0;
    auto header = [&](const char* name, const String& value) {
        mime_header_write(out, name, value, charset.c_str(), charset_given, eight);
    };
    header("Reply-To", message.reply_to);
    header("From", message.from);
    if (!message.to_hidden)
        header("To", message.to);
    header("CC", message.cc);
    header("BCC", message.bcc);
    header("Subject", message.subject);
    // A Date among the extra headers takes precedence, and leaving out the generated one keeps the
    // message from having two.
    if (!mime_header_field_exists(message.extra_headers, "Date"))
        put(out, "Date: " + std_of(date_text_mail()) + "\r\n");
    if (message.message_id_enabled)
        header("Message-ID", message.message_id_get());
    put(out, std::string("MIME-Version: 1.0\r\n"));
    if (!message.expires.date.is_invalid()) {
        // A copy is adjusted, so message.expires keeps its value. A negative hour, minute or
        // second means that no usable time is set, and the date then counts from midnight.
        DateTime moment = message.expires;
        if (moment.time.hour < 0 || moment.time.minute < 0 || moment.time.second < 0)
            moment.time.set(0, 0, 0);
        put(out, "Expires: " + std_of(moment.format("dd M yy HH:ii:ss b")) + "\r\n");
    }
    header("Disposition-Notification-To", message.disposition_notification_to);
    String unsubscribe;
    message.list_unsubscribe_get(unsubscribe);
    header("List-Unsubscribe", unsubscribe);
    {
        const std::string extra = std_of(message.extra_headers);
        size_t from = 0;
        while (from < extra.size()) {
            // CR and LF each end a line, so a CR LF pair yields an extra empty line, which has no
            // colon and is dropped. "X-A: 1", CR LF, "X-B: 2" therefore gives two headers. A line
            // with no colon, or with nothing before it, is left out.
            size_t end = extra.find_first_of("\r\n", from);
            if (end == std::string::npos)
                end = extra.size();
            const std::string line = extra.substr(from, end - from);
            const size_t colon = line.find(':');
            if (colon != std::string::npos && colon > 0) {
                size_t value_start = colon + 1;
                while (value_start < line.size() && (line[value_start] == ' ' || line[value_start] == '\t'))
                    ++value_start;
                header(line.substr(0, colon).c_str(), string_of(line.substr(value_start)));
            }
            from = end + 1;
        }
    }

    // The top header block is still open at this point. The next Content-Type written belongs to
    // it, whether that comes from a multipart or directly from a single body. Opening a multipart
    // also writes its first delimiter, so the Content-Type after that already belongs to the first
    // inner part.
    std::string mixed;
    if (!message.attachments.is_empty() || !message.attachments_wide.is_empty()
        || message.constructed_attachments.count() > 0) {
        mixed = boundary_next();
        put(out,
            "Content-Type: multipart/mixed;\r\n\tboundary=\"" + mixed
                + "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n--" + mixed + "\r\n");
    }
    const bool has_html = !is_blank_text(message.html);
    const bool has_text = !is_blank_text(message.text);
    Deque<String> inline_files;
    std::string related;
    if (has_html) {
        if (!message.embedded_files.is_empty()) {
            Deque<String> expanded;
            String report;
            file_list_expand(message.embedded_files, message.embedded_folder, expanded, report, false);
            if (!report.is_empty())
                message.log_format(">HTML embedded files errors:\r\n%s", report.data());
            // The expansion lets duplicates through, and the set drops them here while keeping the
            // order of first appearance. Paths are compared byte by byte, so spellings that differ
            // in case count as different files. The attachment lists further down are not filtered
            // like this.
            std::set<std::string> seen;
            for (int32_t i = 0; i < expanded.count(); ++i) {
                if (seen.insert(std_of(*expanded.at(i))).second)
                    inline_files.add(*expanded.at(i));
            }
        }
        if (inline_files.count() > 0 || message.embedded_data.count() > 0 || message.force_related) {
            related = boundary_next();
            put(out,
                "Content-Type: multipart/related;\r\n\tboundary=\"" + related + "\"\r\n\r\n\r\n--" + related
                    + "\r\n");
        }
    }
    std::string alternative;
    // The plain text is written before the HTML because the parts of an alternative go from the
    // simplest to the richest, and mail readers prefer the last one they can show.
    if (message.force_alternative || (has_text && has_html)) {
        alternative = boundary_next();
        put(out,
            "Content-Type: multipart/alternative;\r\n\tboundary=\"" + alternative + "\"\r\n\r\n\r\n--"
                + alternative + "\r\n");
    }
    if (has_text) {
        String body = message.text;
        if (message.text_encoding == MAIL_ENCODING_7BIT) {
            // A 7bit body is not encoded later on, so bytes above 127 are overwritten here with
            // 0x7F to keep the announced encoding true.
            for (int32_t i = 0; i < body.length(); ++i) {
                if (static_cast<unsigned char>(body[i]) > 127)
                    body[i] = 0x7F;
            }
        }
        body_encode(body, message.text_encoding);
        // Normalising comes after encoding so that it also covers the breaks the encoder puts in.
        // In a Base64 body the text's own breaks are already encoded by then and stay as they
        // were.
        line_breaks_normalize(body);
        std::string head
            = std::string("Content-Type: text/") + (message.text_enriched == 1 ? "enriched" : "plain");
        if (!is_blank_text(message.text_charset))
            head += ";\r\n\tcharset=\"" + header_safe(lower_of(std_of(message.text_charset))) + "\"";
        put(out, head + "\r\n" + transfer_encoding_line(message.text_encoding) + "\r\n");
        put(out, body);
    }
    if (has_html) {
        if (!alternative.empty())
            put(out, "\r\n--" + alternative + "\r\n");
        std::string html_charset = std_of(message.html_charset);
        // "(auto)" in any case means that the charset declared in the HTML itself is used. If none
        // is found, the Content-Type goes out without a charset.
        if (lower_of(html_charset) == "(auto)")
            html_charset = std_of(html_meta_charset_find(message.html));
        std::string head = "Content-Type: text/html";
        if (!html_charset.empty())
            head += ";\r\n\tcharset=\"" + header_safe(lower_of(html_charset)) + "\"";
        put(out, head + "\r\n" + transfer_encoding_line(message.html_encoding) + "\r\n");
        String body = message.html;
        body_encode(body, message.html_encoding);
        line_breaks_normalize(body);
        put(out, body);
    }
    if (!alternative.empty())
        put(out, "\r\n--" + alternative + "--\r\n");

    if (!related.empty()) {
        for (int32_t i = 0; i < inline_files.count(); ++i) {
            const String& path = *inline_files.at(i);
            String name;
            if (message.embedded_names_wide) {
                String wide;
                if (path.length() > 0 && path[0] == '|')
                    wide = wide_of_utf8_path(path);
                else
                    multibyte_to_wide(path.data(), path.length(), wide, CP_ACP);
                name = safe_inline_name_wide(wide);
            } else {
                name = path_file_name_get(path);
            }
            bool given_as_data = false;
            // Data supplied in memory wins over a file on disk with the same name, ignoring case.
            // The file is then not even read, and the loop over embedded_data below writes the
            // part once.
            for (int32_t k = 0; k < message.embedded_data.count() && !given_as_data; ++k) {
                const EmbeddedData& entry = *message.embedded_data.at(k);
                given_as_data = (entry.file || !entry.data.is_empty())
                    && lower_of(std_of(entry.name)) == lower_of(std_of(name));
            }
            if (given_as_data)
                continue;
            String data;
            if (file_read_all(path, data) != FILE_OK) {
                message.log_format(">Failed to load HTML embedded file: %s\r\n", path.data());
                // A missing inline file gives up the whole message, and mime_text keeps its
                // previous value. The temporary zip file is created further down, so nothing has
                // to be cleaned up here.
                return false;
            }
            (void)message.inline_part_write(out, name, data, String(related.c_str()), name);
        }
        for (int32_t i = 0; i < message.embedded_data.count(); ++i) {
            EmbeddedData& entry = *message.embedded_data.at(i);
            if (entry.file) {
                String data;
                // The file is rewound first, so an earlier read does not shorten the part. An
                // entry with neither a file nor data adds nothing.
                if (entry.file->seek(0) && entry.file->read_all(data))
                    (void)message.inline_part_write(
                        out, entry.name, data, String(related.c_str()), entry.content_id);
            } else if (!entry.data.is_empty()) {
                (void)message.inline_part_write(
                    out, entry.name, entry.data, String(related.c_str()), entry.content_id);
            }
        }
        put(out, "\r\n--" + related + "--\r\n");
    }

    if (!mixed.empty()) {
        const String boundary(mixed.c_str());
        ZipArchiveWriter zip;
        String zip_path_wide;
        bool zipping = !message.zip_name.is_empty();
        if (zipping) {
            zip.password = message.zip_password;
            zip_path_wide = temp_file_name_get_wide(String(), String(), 0);
            // The archive writer takes a narrow path, so the UTF-16 path is passed as UTF-8 behind
            // a '|'.
            const String zip_path = String(("|" + std_of(mime_writer_utf8_of_wide(zip_path_wide))).c_str());
            if (zip_path_wide.is_empty() || !zip.open(zip_path, nullptr, 0)) {
                if (!zip_path_wide.is_empty())
                    file_delete_wide(zip_path_wide, 0);
                zipping = false;
                // Without an archive the attachments go out as separate parts. Clearing zip_name
                // makes the change last: a later run on this message will not try to zip either.
                message.zip_name.clear();
                message.log_append(">Failed to create temporary zip file.\r\n");
            }
        }
        if (!message.attachments.is_empty()) {
            Deque<String> files;
            String report;
            file_list_expand(message.attachments, message.attachment_folder, files, report, false);
            if (!report.is_empty())
                message.log_format(">Attached files errors:\r\n%s", report.data());
            for (int32_t i = 0; i < files.count(); ++i) {
                const String& path = *files.at(i);
                if (zipping) {
                    if (!zip.file_add(path, ZIP_ADD_BARE_NAME, String()))
                        message.log_format(">Failed to zip attachment: %s\r\n", path.data());
                    continue;
                }
                String data;
                // Unlike an inline file, an attachment that cannot be read is logged and left out,
                // and the message is still completed.
                if (file_read_all(path, data) != FILE_OK) {
                    message.log_format(">Failed to load attachment: %s\r\n", path.data());
                    continue;
                }
                mime_attachment_part_write(
                    out, path_file_name_get(path), data, boundary, String(), String(), String());
            }
        }
        if (!message.attachments_wide.is_empty()) {
            Deque<String> files;
            String report;
            file_list_expand(message.attachments_wide, message.attachment_folder_wide, files, report, true);
            if (!report.is_empty())
                message.log_format(">Attached files errors:\r\n%s", report.data());
            for (int32_t i = 0; i < files.count(); ++i) {
                const String& path = *files.at(i);
                // The log takes narrow text, so the UTF-16 path is converted for the messages
                // only; reading and zipping use the path itself.
                const String utf8 = mime_writer_utf8_of_wide(path);
                if (zipping) {
                    if (!zip.file_add(path, ZIP_ADD_BARE_NAME | ZIP_ADD_WIDE, String()))
                        message.log_format(">Failed to zip attachment: %s\r\n", utf8.data());
                    continue;
                }
                String data;
                if (file_read_all_wide(path, data) != FILE_OK) {
                    message.log_format(">Failed to load attachment: %s\r\n", utf8.data());
                    continue;
                }
                mime_attachment_part_write_wide(
                    out, path_file_name_get_wide(path), data, boundary, String(), String(), String());
            }
        }
        for (int32_t i = 0; i < message.constructed_attachments.count(); ++i) {
            const ConstructedAttachment& item = *message.constructed_attachments.at(i);
            std::string name = std_of(item.name);
            const size_t first = name.find_first_not_of(" \t\r\n");
            const size_t last = name.find_last_not_of(" \t\r\n");
            // Blanks and line breaks round the name are cut off. A name made up of nothing else
            // gives npos and becomes empty instead of reaching substr with a bad position.
            name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
            if (zipping) {
                String data = item.data;
                // A zip entry has no Content-Type to carry the charset, so UTF-8 data is marked
                // with the three bytes EF BB BF at its front: the single byte 41 becomes EF BB BF
                // 41.
                if (lower_of(std_of(item.charset)) == "utf-8")
                    data.replace_bytes(0, 0, "\xEF\xBB\xBF", 3);
                if (!zip.data_add(data, name.c_str()))
                    message.log_format(">Failed to zip constructed attachment: %s\r\n", name.c_str());
                continue;
            }
            mime_attachment_part_write(
                out, string_of(name), item.data, boundary, item.content_id, item.content_type, item.charset);
        }
        if (zipping) {
            // The archive must be closed before it is read back, since a zip file gets its
            // directory at the end. An archive with no entries adds no part. The temporary file is
            // deleted whatever the outcome.
            const bool closed = zip.close();
            if (closed && zip.entry_count() > 0) {
                String data;
                if (file_read_all_wide(zip_path_wide, data) != FILE_OK)
                    message.log_format(
                        ">Failed to load zip file: %s\r\n", "the temporary file could not be read");
                else
                    mime_attachment_part_write(
                        out, message.zip_name, data, boundary, String(), String("application/zip"), String());
            }
            file_delete_wide(zip_path_wide, 0);
        }
        put(out, "\r\n--" + mixed + "--\r\n");
    }

    // The size is read before the stream gives up its buffer. The buffer can be longer than what
    // was written, so the text is then cut to that size.
    const int32_t written = out.size();
    String text;
    text.take(out.buffer());
    text.keep_range(0, written < text.length() ? written : text.length());
    // Every line break is CR LF already: the bodies were normalised as they were written, header values
    // cannot hold line breaks, and the writer's own lines and the Base64 lines end in CR LF.
    text.compact();
    message.mime_text.take(text);
    return true;
}

bool EmailMessage::mime_ensure()
{
    // Existing text is reused as it is. A change to the message after the first build shows up
    // only if mime_text is emptied or mime_message_write is called directly.
    return !mime_text.is_empty() || mime_message_write(*this);
}
