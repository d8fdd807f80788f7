// 100,000 parses of a typical reply (a CNAME and two A records, names compressed); the target is under
// one microsecond per parse.
#include "framework/net/dns_message.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

// Builds one reply byte by byte, then times parsing it, each time into a new list. A round is a
// batch of PARSES, so 100 ms per round means one microsecond per parse.
constexpr int PARSES = 100'000;

String typical_reply()
{
    std::vector<uint8_t> bytes = { 0x12, 0x34, 0x81, 0x80, 0, 1, 0, 3, 0, 0, 0, 0 };
    const uint8_t question[]
        = { 3, 'w', 'w', 'w', 7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 3, 'c', 'o', 'm', 0, 0, 1, 0, 1 };
    bytes.insert(bytes.end(), question, question + sizeof question);
    // 0xC0, 12 points back to the question's name, right after the 12-byte header; 0xC0, 16 points
    // at its "example" label, so the target reads edge.example.com.
    const uint8_t cname[] = { 0xC0, 12, 0, 5, 0, 1, 0, 0, 0x0E, 0x10, 0, 7, 4, 'e', 'd', 'g', 'e', 0xC0, 16 };
    bytes.insert(bytes.end(), cname, cname + sizeof cname);
    for (uint8_t last : { 10, 11 }) {
        // The name points at byte 45, the CNAME's target: 12 header + 21 question + 12 record
        // bytes. Changing anything before it moves that offset.
        const uint8_t a[] = { 0xC0, 45, 0, 1, 0, 1, 0, 0, 0x0E, 0x10, 0, 4, 192, 0, 2, last };
        bytes.insert(bytes.end(), a, a + sizeof a);
    }
    String reply;
    reply.assign_bytes(bytes.data(), int32_t(bytes.size()));
    return reply;
}

void BM_DnsReplyParse(benchmark::State& state)
{
    String reply = typical_reply();
    for (auto _ : state) {
        for (int i = 0; i < PARSES; ++i) {
            DNS_ResponseList list;
            int result = dns_response_parse(reply, list);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(list.records.count());
        }
    }
    state.SetItemsProcessed(state.iterations() * PARSES);
}

} // namespace

BENCHMARK(BM_DnsReplyParse)->Unit(benchmark::kMillisecond);
