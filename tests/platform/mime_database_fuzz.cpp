// Any bytes as the shared MIME database of the user's data folder, in a home folder of the target's
// own: the first line names an extension to look up, the rest up to a line "--" is the "globs2" file,
// and what follows is the description file of whatever type the globs give. The type found must be a
// plain "media/subtype" (it names a file of the database's folder, so it may not lead out of it); the
// description must come from inside a <comment> element, without its tags.
#include "framework/platform/registry_store_internal.h"
#include "tests/support/fuzz_home.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool is_plain_type(const std::u16string& type)
{
    const size_t slash = type.find(u'/');
    if (slash == std::u16string::npos || slash == 0 || slash + 1 == type.size()
        || type.find(u'/', slash + 1) != std::u16string::npos || type.find(u"..") != std::u16string::npos
        || type[0] == u'.' || type[slash + 1] == u'.')
        return false;
    for (char16_t c : type)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'/'
                || c == u'.' || c == u'+' || c == u'-' || c == u'_'))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line_end = input.find('\n');
    const std::string extension_text = input.substr(0, line_end);
    const std::string rest = line_end == std::string::npos ? std::string() : input.substr(line_end + 1);
    const size_t split = rest.find("\n--\n");
    const std::string globs = rest.substr(0, split);
    const std::string description = split == std::string::npos ? std::string() : rest.substr(split + 4);

    fuzz_home_write(".local/share/mime/globs2", globs);
    std::u16string extension;
    for (unsigned char c : extension_text)
        extension.push_back(char16_t(c));
    std::u16string type;
    const bool found = registry_store::mime_type_of_extension(extension, type);
    if (found != !type.empty() || (found && !is_plain_type(type)))
        std::abort();
    if (!found)
        return 0;

    std::string file;
    for (char16_t c : type)
        file.push_back(c >= u'A' && c <= u'Z' ? char(c - u'A' + u'a') : char(c));
    fuzz_home_write(".local/share/mime/" + file + ".xml", description);
    std::u16string comment;
    if (registry_store::mime_type_comment(type, comment)) {
        if (description.find("<comment>") == std::string::npos
            || description.find("</comment>") == std::string::npos
            || comment.find(u"</comment>") != std::u16string::npos)
            std::abort();
    } else if (!comment.empty()) {
        std::abort();
    }
    // The description file goes again, so that the next input starts from the globs alone.
    std::remove(fuzz_home_at(".local/share/mime/" + file + ".xml").c_str());
    return 0;
}
