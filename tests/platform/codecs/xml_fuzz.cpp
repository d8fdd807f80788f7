// The XML reader on arbitrary bytes. A document without prolog nodes must be written back byte for
// byte (one that is not UTF-8 gains the declaration of its code page in front), unless it holds CDATA
// sections or processing instructions, which the reader folds into text or leaves out; with prolog
// nodes, what was written must read again. (A folded document of junk, where leaving an instruction out
// joins a '<' to what followed it, may not read again: the reader refuses it then, it does not crash.)
// The archive face is walked over whatever was read.

#include "framework/core/memory_stream.h"
#include "framework/core/var.h"
#include "framework/platform/codecs/xml_document.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool same_bytes(const char* a, size_t a_length, const String& b)
{
    return a_length == size_t(b.length()) && std::memcmp(a, b.data(), a_length) == 0;
}

// The written bytes are the read ones, or those with a declaration of the code page (and a line break
// unless the document began with one) in front.
bool written_back(const String& out, const String& text)
{
    if (same_bytes(out.data(), size_t(out.length()), text))
        return true;
    static const char prefix[] = "<?xml version=\"1.0\" encoding=\"";
    const char* data = out.data();
    const size_t length = size_t(out.length());
    if (length < sizeof prefix - 1 || std::memcmp(data, prefix, sizeof prefix - 1) != 0)
        return false;
    const char* end = static_cast<const char*>(std::memchr(data, '>', length));
    if (!end || end == data || end[-1] != '?')
        return false;
    size_t rest = size_t(end + 1 - data);
    if (same_bytes(data + rest, length - rest, text))
        return true;
    return length - rest >= 2 && data[rest] == '\r' && data[rest + 1] == '\n'
        && same_bytes(data + rest + 2, length - rest - 2, text);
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
    const std::string_view bytes(text.data(), size_t(text.length()));
    const bool folded
        = bytes.find("<?") != std::string_view::npos || bytes.find("<![CDATA[") != std::string_view::npos;
    if (document.prolog().empty() && !folded)
        check(written_back(out.buffer(), text));
    XML_Reader again;
    check(again.read_text(out.buffer()) || folded);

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
