// The DNS wire format: building a query, reading a reply into DNS_Response records, and reading
// compressed names. Every field is bounds-checked against the reply; nothing is read outside it.
#include "framework/net/dns_message.h"

#include <cstring>

namespace {

// The wire format puts the high byte first, so the bytes 0x01 0x2C give 300. The length is not
// checked here: callers first make sure, through has_bytes or the header size test, that both
// bytes lie inside the reply.
uint32_t read_u16(const String& reply, int32_t position)
{
    return uint32_t(reply.byte_at(position)) << 8 | reply.byte_at(position + 1);
}

uint32_t read_u32(const String& reply, int32_t position)
{
    // Two big-endian halves are joined: 00 00 0E 10 gives 3600. All four bytes must already be
    // known to exist.
    return read_u16(reply, position) << 16 | read_u16(reply, position + 2);
}

bool has_bytes(const String& reply, int32_t position, int32_t count)
{
    // Subtracting count from the length, rather than adding it to position, keeps the test from
    // overflowing. In a 40-byte reply, 4 bytes at position 36 pass and 4 bytes at position 37
    // fail.
    return position >= 0 && count >= 0 && position <= reply.length() - count;
}

// Drops the record being read when its data is malformed; the records before it stay.
int record_drop(DNS_ResponseList& list, int code)
{
    list.records.remove_last();
    return code;
}

int rcode_result(uint32_t rcode)
{
    // Indexed by the reply's rcode: 3 becomes 16 (DNS_ERROR_NO_SUCH_DOMAIN) and 5 becomes 18
    // (DNS_ERROR_REFUSED). The four-bit values 11 to 15 lie past the table and share
    // DNS_ERROR_RESPONSE_CODE.
    static const int results[] = { 0, 14, 15, 16, 17, 18, 25, 26, 27, 28, 29 };
    return rcode <= 10 ? results[rcode] : DNS_ERROR_RESPONSE_CODE;
}

} // namespace

int32_t dns_response_compare(const void* a, const void* b)
{
    const DNS_Response& left = **static_cast<const DNS_Response* const*>(a);
    const DNS_Response& right = **static_cast<const DNS_Response* const*>(b);
    // Compared instead of subtracted, so extreme values cannot overflow. The lower preference
    // sorts first, which is the order in which mail exchangers are to be tried.
    if (left.preference != right.preference)
        return left.preference < right.preference ? -1 : 1;
    return left.name.compare(right.name);
}

int dns_query_build(uint16_t id, int type, const String& name, String& out)
{
    int32_t length = name.length();
    // The length is taken as written, trailing dot included, so "a.b" is refused. This test also
    // guarantees that text[length - 1] below exists.
    if (length < DNS_NAME_LENGTH_MIN || length > DNS_NAME_LENGTH_MAX)
        return DNS_ERROR_INVALID_DOMAIN;
    const char* text = name.data();
    // A single dot at the very end adds no empty label.
    int32_t end = text[length - 1] == '.' ? length - 1 : length;
    // The message grows in a local string, so out keeps its old content when a bad label ends the
    // build halfway.
    String query;
    uint8_t header[DNS_HEADER_SIZE] = { uint8_t(id >> 8), uint8_t(id), 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0 };
    query.append_bytes(header, DNS_HEADER_SIZE);
    int32_t start = 0;
    // The loop runs up to and including end, so the end of the text closes the last label just as
    // a dot would. "example.com" becomes 7, "example", 3, "com".
    for (int32_t i = 0; i <= end; ++i) {
        if (i < end && text[i] != '.')
            continue;
        int32_t label = i - start;
        // A leading dot or "a..b" gives a label of length 0, whose size byte would end the name
        // early. More than 63 would set the upper bits of the size byte, which readers take for a
        // compression pointer.
        if (label < 1 || label > DNS_LABEL_LENGTH_MAX)
            return DNS_ERROR_INVALID_DOMAIN;
        uint8_t size = uint8_t(label);
        query.append_bytes(&size, 1);
        query.append_bytes(text + start, label);
        start = i + 1;
    }
    // The first zero is the root label that ends the name. Type and class follow as two bytes
    // each; the type's high byte is fixed at 0, so the type must fit in 0 to 255.
    uint8_t tail[5] = { 0, 0, uint8_t(type), 0, 1 };
    query.append_bytes(tail, 5);
    out.take(query);
    return DNS_OK;
}

// Two cursors are at work: offset walks the labels and follows pointers, while position ends up
// just behind the name where it began. Malformed names are not reported. Text read so far stays in
// out, and a name cut short without a pointer leaves position at the reply's end, so the caller's
// next has_bytes fails.
void dns_name_read(const String& reply, int32_t& position, String* out)
{
    if (out)
        out->empty();
    int32_t offset = position;
    // Pointers may lead backwards, even to themselves, so without a budget a crafted name would
    // loop forever. Reading stops at the hundredth pointer.
    int32_t budget = DNS_POINTER_BUDGET;
    bool jumped = false;
    const int32_t size = reply.length();
    while (offset >= 0 && offset < size) {
        uint8_t byte = reply.byte_at(offset);
        if (byte == 0) {
            ++offset;
            break;
        }
        // A size byte with either of its top two bits set is read as a pointer, which leaves 63 as
        // the longest plain label.
        if (byte & 0xC0) {
            if (offset + 1 >= size) {
                offset = size;
                break;
            }
            // Only the first pointer decides where the name ends in its record: two bytes after
            // that pointer's start. Later jumps happen elsewhere in the reply and must not move
            // position.
            if (!jumped) {
                position = offset + 2;
                jumped = true;
            }
            // The low six bits and the next byte form an offset from the start of the reply: C0 0C
            // gives 12, the first byte behind the header, where the question's name usually
            // stands.
            offset = int32_t(byte & 0x3F) << 8 | reply.byte_at(offset + 1);
            if (--budget <= 0)
                break;
            continue;
        }
        int32_t label = byte;
        if (offset + 1 + label > size) {
            offset = size;
            break;
        }
        if (out) {
            // The dot goes before each label except the first, so the text has no trailing dot and
            // the root name stays empty.
            if (!out->is_empty())
                out->append_bytes(".", 1);
            out->append_bytes(reply.data() + offset + 1, label);
        }
        offset += 1 + label;
    }
    if (!jumped)
        position = offset < size ? offset : size;
}

bool dns_question_read(const String& reply, String& name, int& type, int& record_class)
{
    // The length test must come first, because the question count is read from bytes 4 and 5. On a
    // later false, name may already hold text.
    if (reply.length() < DNS_HEADER_SIZE || read_u16(reply, 4) < 1)
        return false;
    int32_t position = DNS_HEADER_SIZE;
    dns_name_read(reply, position, &name);
    if (!has_bytes(reply, position, 4))
        return false;
    type = int(read_u16(reply, position));
    record_class = int(read_u16(reply, position + 2));
    return true;
}

// Works front to back: result code, question count, questions, then answers. A failure in a later
// answer leaves the earlier records in the list, so an error result does not mean that the list is
// empty.
int dns_response_parse(const String& reply, DNS_ResponseList& list)
{
    if (reply.length() < DNS_HEADER_SIZE)
        return DNS_ERROR_SHORT_REPLY;
    // Tested before the counts, so an error reply without answers reports its own code and not
    // DNS_ERROR_NO_INFORMATION.
    int rcode = rcode_result(read_u16(reply, 2) & 0x0F);
    if (rcode != DNS_OK)
        return rcode;
    uint32_t questions = read_u16(reply, 4);
    if (questions > uint32_t(DNS_COUNT_MAX))
        return DNS_ERROR_QUESTION_COUNT;
    int32_t position = DNS_HEADER_SIZE;
    for (uint32_t i = 0; i < questions; ++i) {
        dns_name_read(reply, position, nullptr);
        if (!has_bytes(reply, position, 4))
            return DNS_ERROR_INVALID_RESPONSE;
        position += 4;
    }
    uint32_t answers = read_u16(reply, 6);
    if (answers == 0)
        return DNS_ERROR_NO_INFORMATION;
    if (answers > uint32_t(DNS_COUNT_MAX))
        return DNS_ERROR_ANSWER_COUNT;
    for (uint32_t i = 0; i < answers; ++i) {
        dns_name_read(reply, position, nullptr);
        // The fixed part behind the name is 10 bytes: type 2, class 2, TTL 4 and data length 2.
        if (!has_bytes(reply, position, 10))
            return DNS_ERROR_INVALID_RESPONSE;
        int type = int(read_u16(reply, position));
        uint32_t ttl = read_u32(reply, position + 4);
        int32_t rdlength = int32_t(read_u16(reply, position + 8));
        position += 10;
        if (rdlength == 0 || !has_bytes(reply, position, rdlength))
            return DNS_ERROR_INVALID_RESPONSE;
        const int32_t rdata = position;
        // The next record starts here however much of the data a case below consumes; position is
        // set from it after the switch.
        const int32_t rdata_end = position + rdlength;
        // The record joins the list before its data is checked, so each failing path below has to
        // leave through record_drop.
        DNS_Response* record = list.records.add_new();
        record->type = type;
        record->ttl = ttl;
        int32_t cursor = rdata;
        switch (type) {
        case DNS_TYPE_A:
            if (rdlength < 4)
                return record_drop(list, DNS_ERROR_INVALID_RESPONSE);
            std::memcpy(record->address.bytes, reply.data() + rdata, 4);
            break;
        case DNS_TYPE_NS:
        case DNS_TYPE_CNAME:
        case DNS_TYPE_PTR:
            // The name is bounded by the whole reply and not by rdata_end, since a compressed name
            // continues at an earlier place in the message.
            dns_name_read(reply, cursor, &record->name);
            break;
        case DNS_TYPE_MX:
            // Two bytes of preference and at least one byte of name.
            if (rdlength < 3)
                return record_drop(list, DNS_ERROR_INVALID_RESPONSE);
            record->preference = int(read_u16(reply, rdata));
            cursor += 2;
            dns_name_read(reply, cursor, &record->name);
            break;
        case DNS_TYPE_SOA:
            dns_name_read(reply, cursor, &record->name);
            dns_name_read(reply, cursor, &record->mailbox);
            // The five numbers take 20 bytes, and where they start is known only after both names
            // have moved cursor.
            if (cursor > rdata_end - 20)
                return record_drop(list, DNS_ERROR_INVALID_RESPONSE);
            record->serial = read_u32(reply, cursor);
            record->refresh = read_u32(reply, cursor + 4);
            record->retry = read_u32(reply, cursor + 8);
            record->expire = read_u32(reply, cursor + 12);
            record->minimum = read_u32(reply, cursor + 16);
            break;
        case DNS_TYPE_TXT:
        case DNS_TYPE_SPF:
            while (cursor < rdata_end) {
                int32_t piece = reply.byte_at(cursor);
                // Each string is a size byte and its text, and must end inside this record or it
                // would take in bytes of the next one. The data 3 "abc" 2 "de" gives "abcde", with
                // cursor ending at 7, the data length.
                if (cursor + 1 + piece > rdata_end)
                    return record_drop(list, DNS_ERROR_TXT_FORMAT);
                // The strings of one record are one text, joined with nothing: a long SPF record is
                // cut into 255-byte strings anywhere, even inside a word.
                record->name.append_bytes(reply.data() + cursor + 1, piece);
                cursor += 1 + piece;
            }
            if (cursor != rdata_end)
                return record_drop(list, DNS_ERROR_TXT_FORMAT);
            break;
        // Other types stay in the list with just their type and TTL, and they count toward the
        // limit.
        default:
            break;
        }
        position = rdata_end;
        // Records that were in the list before this call count as well.
        if (list.records.count() >= list.limit)
            break;
    }
    return list.records.count() == 0 ? DNS_ERROR_NO_INFORMATION : DNS_OK;
}

// The numbers are the values of the DNS_ constants; 25 to 29 come from rcode_result. The texts are
// string literals, so callers must not free them.
const char* dns_error_text(int code)
{
    switch (code) {
    case 0:
        return "Success";
    case 1:
        return "Unable to create socket";
    case 2:
        return "Unable to connect to server";
    case 3:
        return "Unable to send request";
    case 4:
        return "No information available for the domain";
    case 5:
    case 6:
    case 7:
        return "Unable to fetch response";
    case 8:
        return "Invalid domain requested";
    case 9:
        return "The DNS server returned an invalid Request ID";
    case 10:
        return "The DNS server returned an invalid Response Code";
    case 11:
        return "The DNS server returned an invalid Question Count";
    case 12:
        return "The DNS server returned a different domain";
    case 13:
        return "The DNS server returned an invalid response";
    case 14:
        return "Format error in request";
    case 15:
        return "The DNS server was unable to process the request due to an internal error";
    case 16:
        return "Domain does not exist";
    case 17:
        return "Function not implemented";
    case 18:
        return "The DNS server has refused to provide information";
    case 19:
        return "The DNS server did not respond with an adequate number of bytes";
    case 20:
        return "No DNS server is set";
    case 21:
        return "Timeout waiting for DNS server to respond";
    case 22:
        return "The DNS server returned an invalid Answer Count";
    case 23:
        return "DNS query aborted by the user";
    case 24:
        return "A TXT record is not in legal format";
    case 25:
        return "A name that should not exist, does exist";
    case 26:
        return "An RRset that should not exist, does exist";
    case 27:
        return "An RRset that should exist does not";
    case 28:
        return "The server is not authoritative for the zone";
    case 29:
        return "A name used in the Prerequisite or Update Section is not within the zone denoted by the Zone "
               "Section";
    case 30:
        return "The DNS server refused a TCP connection";
    case 31:
        return "An unknown error occurred.";
    case 32:
        return "The connection was reset by the remote host";
    case 33:
        return "There is no Internet connection.";
    default:
        return "Unknown";
    }
}

bool dns_error_is_permanent(int code)
{
    // Codes that asking again is not expected to change, such as an invalid name (8) or a domain
    // that does not exist (16). Time-outs (21) and server failures (15) are left out.
    return code == 8 || code == 16 || code == 17 || code == 20 || code == 33;
}

bool result_failed(int code)
{
    return code != 0;
}
