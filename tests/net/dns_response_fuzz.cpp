// Feeds arbitrary bytes to the DNS reply parser and the name reader, as a reply from a hostile server.
// Nothing may crash or read outside the reply, and a limit of records must hold.
#include "framework/net/dns_message.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65535)
        return 0;
    String reply;
    reply.assign_bytes(data, int32_t(size));
    DNS_ResponseList list;
    list.limit = 50;
    int result = dns_response_parse(reply, list);
    if (list.records.count() > list.limit)
        abort();
    if (result == DNS_OK && list.records.count() == 0)
        abort();
    String name;
    String question;
    int type = 0;
    int record_class = 0;
    (void)dns_question_read(reply, question, type, record_class);
    for (int32_t position = 0; position < reply.length(); position += 7) {
        int32_t cursor = position;
        dns_name_read(reply, cursor, &name);
        if (cursor < 0 || cursor > reply.length())
            abort();
    }
    return 0;
}
