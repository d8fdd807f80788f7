// yrf-compile: compiles a YRF source document into a compiled ".yrfc" document, as the build does for
// the program's help. Every compiler message is printed; any message fails the run, so a document with
// a mistake never ships.
//
//   yrf-compile SOURCE.yrf OUTPUT.yrfc

#include "framework/core/memory_stream.h"
#include "framework/drawing/canvas.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_drawing_canvas.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: yrf-compile SOURCE.yrf OUTPUT.yrfc\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "yrf-compile: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MemoryStream source;
    source.buffer().assign_bytes(text.data(), int32_t(text.size()));

    // Compiling measures nothing: a canvas without a device serves for the pictures it converts.
    Canvas canvas;
    YRFDrawingCanvas measuring(canvas);
    YRFDocument document;
    document.set_canvas(&measuring);
    document.set_source(&source);
    const bool compiled = document.compile();
    for (const YRFCompilerWarning& warning : document.warnings()) {
        std::fprintf(stderr, "%s: topic %d, offset %d: warning %d: %s\n", argv[1], warning.topic,
            warning.position, warning.code, warning.message.data());
    }
    if (!compiled || !document.warnings().empty())
        return 1;

    MemoryStream output;
    if (!document.compiled_write(output)) {
        std::fprintf(stderr, "yrf-compile: the document cannot be written in the compiled form\n");
        return 1;
    }
    const std::string temporary = std::string(argv[2]) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(output.buffer().data(), output.buffer().length());
        if (!out) {
            std::fprintf(stderr, "yrf-compile: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "yrf-compile: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("yrf-compile: %s: %d topics\n", argv[2], document.topic_count());
    return 0;
}
