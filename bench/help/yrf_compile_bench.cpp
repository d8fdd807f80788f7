// A generated 10 MB markup source (5,000 topics of formatted text with keywords, links, sections,
// variables, conditionals and shapes): compiling it (reference: under 1 s), and loading its compiled
// file against reading the file's bytes (reference: loading within 2x of reading). A loaded document
// fills its keyword and section tables when they are first used: a benchmark shows that too. Searching
// the whole document for an expression (reference: under 100 ms).
#include "bench/bench_smoke.h"
#include "framework/core/memory_stream.h"
#include "framework/help/yrf_document.h"
#include "framework/platform/file_operations.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int TOPICS = bench_size(5000, 100);
const size_t SOURCE_BYTES = bench_size<size_t>(10 * 1024 * 1024, 256 * 1024);

// Measures nothing and draws nothing: compiling needs a canvas only for fonts and pictures.
class NullCanvas : public YRFCanvas {
public:
    bool font_face_installed(const String&) override { return true; }
    int32_t dpi_x_scaled() override { return 1440; }
    bool image_dib_to_png(const String&, String&) override { return false; }
    YRFImageResult image_file_png(const String&, bool, String&) override { return YRF_IMAGE_UNREADABLE; }
    bool image_to_dib(const String&, String&) override { return false; }
    const FontData* font_measure(const FontSpec&) override { return nullptr; }
};

const std::string& source_text()
{
    static const std::string text = [] {
        std::string out;
        out.reserve(SOURCE_BYTES + 4096);
        const std::string paragraph
            = "The quick brown fox jumps over the lazy dog while the \\b+ bold\\b- and \\it+ italic\\it- "
              "words "
              "keep their formatting, a \\link\"topic:other\" link\\link leads on, and\ttabs separate "
              "columns "
              "of text that goes on for a while so that the paragraph is of a realistic length.\r\n";
        const size_t per_topic = SOURCE_BYTES / TOPICS;
        for (int topic = 0; topic < TOPICS; ++topic) {
            const std::string n = std::to_string(topic);
            out += "\\toc\"Topic " + n + "\"\\index\"Keyword " + n + "\"\\section\"Section " + n + "\"\r\n";
            out += "\\fs280\\b+ Heading " + n + "\\b-\\fs0\r\n\\var@count,0\\add@count," + n + "\r\n";
            out += "\\ifgt@count,100 Many\\else Few\\endif\\rect-50,20\\pen1,\"#808080\",0\r\n";
            out += "\\* a comment that the compiler skips *\\\\colorf\"#0000FF\" blue\\colorf\r\n";
            size_t start = out.size();
            while (out.size() - start + 200 < per_topic)
                out += paragraph;
            out += "\\section\\topic\"jy=0\"\r\n";
        }
        return out;
    }();
    return text;
}

// The compiled file of the source, written once into a folder of its own that goes at exit.
class CompiledFile {
public:
    CompiledFile()
    {
        char pattern[] = "/tmp/cv-yrf-bench-XXXXXX";
        m_folder = mkdtemp(pattern);
        m_path = m_folder + "/bench.yrfc";
        NullCanvas canvas;
        YRFDocument document;
        document.set_canvas(&canvas);
        MemoryStream source;
        source.buffer().assign_bytes(source_text().data(), int32_t(source_text().size()));
        document.set_source(&source);
        MemoryStream file;
        if (document.compile() && document.compiled_write(file))
            (void)file_write_bytes(String(m_path.c_str()), file.data(), file.size());
    }
    ~CompiledFile()
    {
        unlink(m_path.c_str());
        rmdir(m_folder.c_str());
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

const std::string& compiled_path()
{
    static const CompiledFile file;
    return file.path();
}

void BM_CompileSource(benchmark::State& state)
{
    NullCanvas canvas;
    MemoryStream source;
    source.buffer().assign_bytes(source_text().data(), int32_t(source_text().size()));
    for (auto _ : state) {
        YRFDocument document;
        document.set_canvas(&canvas);
        document.set_source(&source);
        if (!document.compile() || document.topic_count() != TOPICS)
            state.SkipWithError("the source did not compile");
        benchmark::DoNotOptimize(document.topic_count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source_text().size()));
}
BENCHMARK(BM_CompileSource)->Unit(benchmark::kMillisecond);

// The reference of loading: the compiled file's bytes read into memory.
void BM_ReadCompiledBytes(benchmark::State& state)
{
    const String path(compiled_path().c_str());
    for (auto _ : state) {
        String bytes;
        if (file_read_all(path, bytes) != 0)
            state.SkipWithError("the compiled file could not be read");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadCompiledBytes)->Unit(benchmark::kMillisecond);

// Loading only: the document a round loaded is taken down outside the timing.
void BM_LoadCompiledFile(benchmark::State& state)
{
    const String path(compiled_path().c_str());
    for (auto _ : state) {
        auto document = std::make_unique<YRFDocument>();
        if (!document->compiled_load_file(path) || document->topic_count() != TOPICS)
            state.SkipWithError("the compiled file did not load");
        benchmark::DoNotOptimize(document->topic_count());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadCompiledFile)->Unit(benchmark::kMillisecond);

// Loading and then a first lookup in each keyword and section table, which puts the file's lists into
// their tables: what opening a document and following its first link costs.
void BM_LoadCompiledFileAndFindKeywords(benchmark::State& state)
{
    const String path(compiled_path().c_str());
    for (auto _ : state) {
        auto document = std::make_unique<YRFDocument>();
        if (!document->compiled_load_file(path) || !document->toc_keyword_find("topic 1")
            || !document->index_keyword_find("keyword 1") || !document->section_find("section 1"))
            state.SkipWithError("the compiled file did not load with its keywords");
        benchmark::DoNotOptimize(document->topic_count());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadCompiledFileAndFindKeywords)->Unit(benchmark::kMillisecond);

// A search over every topic's text, as the help viewer's Search page runs it: a word that most topics
// hold, one that none holds, and an expression combining them.
void BM_SearchDocument(benchmark::State& state)
{
    static const char* const expressions[]
        = { "realistic", "zanzibar", "quick and (fox or zanzibar) -\"lazy cat\"" };
    const char* expression = expressions[state.range(0)];
    YRFDocument document;
    if (!document.compiled_load_file(String(compiled_path().c_str())))
        state.SkipWithError("the compiled file did not load");
    std::vector<String> results;
    for (auto _ : state) {
        results.clear();
        document.search(String(expression), results);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["results"] = double(results.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source_text().size()));
}
BENCHMARK(BM_SearchDocument)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
