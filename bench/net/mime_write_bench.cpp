// Writing a 50 MB MIME message (a text part and five 10 MB attachments) against base64-encoding the
// same 50 MB with coreutils' base64 into /dev/null. The writer should stay within 1.5 times coreutils.
#include "bench/bench_smoke.h"
#include "framework/core/random.h"
#include "framework/net/email_message.h"
#include "framework/net/mime_writer.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Compares building a whole message in memory with a base64 child process that reads a file of the
// same size. Both inputs are random bytes prepared before the timed loop, and both rates count the
// raw bytes, ATTACHMENTS * ATTACHMENT_BYTES or 50,000,000 at full size, not the longer encoded
// text.
const int32_t ATTACHMENT_BYTES = bench_size(10 * 1000 * 1000, 100 * 1000);
constexpr int ATTACHMENTS = 5;

String random_bytes(int32_t length)
{
    String data;
    // The length is set first so that the buffer has room for the fill.
    data.set_length(length);
    random_fill(data.buffer(), length);
    return data;
}

void BM_MimeWrite50MB(benchmark::State& state)
{
    Deque<ConstructedAttachment> attachments;
    for (int i = 0; i < ATTACHMENTS; ++i) {
        ConstructedAttachment item;
        item.name = String(("part" + std::to_string(i) + ".bin").c_str());
        item.data = random_bytes(ATTACHMENT_BYTES);
        attachments.add(item);
    }
    EmailMessage message;
    message.from = "Sender <sender@example.com>";
    message.to = "rita@example.org";
    message.subject = "Benchmark";
    message.text = "See the attachments.";
    message.constructed_attachments = attachments;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mime_message_write(message));
        // The written message is left in mime_text, and reading its length keeps the result in
        // use.
        benchmark::DoNotOptimize(message.mime_text.length());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * ATTACHMENTS * ATTACHMENT_BYTES);
}
BENCHMARK(BM_MimeWrite50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoreutilsBase64_50MB(benchmark::State& state)
{
    char path[] = "/tmp/tembrola_bench_XXXXXX";
    const int fd = mkstemp(path);
    // mkstemp is needed only to create a file with a unique name; the stream below opens it again
    // by path.
    close(fd);
    {
        // The inner block closes the stream, and so flushes it, before base64 reads the file.
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < ATTACHMENTS; ++i) {
            const String data = random_bytes(ATTACHMENT_BYTES);
            out.write(data.data(), data.length());
        }
    }
    const std::string command = std::string("base64 ") + path + " > /dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
    unlink(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * ATTACHMENTS * ATTACHMENT_BYTES);
}
BENCHMARK(BM_CoreutilsBase64_50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
