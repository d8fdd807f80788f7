// The XML reader on arbitrary bytes. A document without prolog nodes must be written back byte for
// byte; with prolog nodes, what was written must read again. The archive face is walked over whatever
// was read.

#include "framework/platform/codecs/xml_document.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/core/memory_stream.h"
#include "framework/core/var.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    String text;
    text.assign_bytes(data, int32_t(size));
    XML_Reader document;
    if (!document.read_text(text))
        return 0;
    MemoryStream out;
    check(document.write(out));
    if (document.prolog().empty()) {
        check(out.buffer().length() == text.length()
              && std::memcmp(out.buffer().data(), text.data(), size_t(text.length())) == 0);
    }
    XML_Reader again;
    check(again.read_text(out.buffer()));

    XmlElement& root = document.root_element();
    if (root.first_child()) {
        const String name = root.first_child()->name();
        Var value;
        document.exchange(name.data(), value);
        if (document.group_enter(name.data()))
            document.group_leave();
        document.storing_set(true);
        document.exchange(name.data(), value);
        String path("\\");
        path.append(name);
        document.element_remove(path.data());
    }
    MemoryStream second;
    check(document.write(second));
    return 0;
}
