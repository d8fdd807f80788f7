/*
 * Answers two questions from the MIME folders on disk: which type belongs to a file extension, and
 * how that type is described. Both lookups walk the same folder list, the user's before the
 * system's, and stop at the first folder that settles the answer. Files are read anew on every
 * call, so nothing is cached or shared between calls. On failure the output text is left empty and
 * the result is false.
 */
#include "framework/platform/folders.h"
#include "framework/platform/folders_internal.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/registry_store_internal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// The classes view of the registry answers from the shared MIME database (the freedesktop.org one that
// file managers use): "globs2" maps file names to types, "<type>.xml" holds a type's description.
namespace registry_store {
namespace {

    // 4 shifted left by 20 bits is 4,194,304 bytes.
    constexpr size_t MIME_FILE_BYTES_MAX = 4u << 20;

    // The MIME folders, most important first: the user's, then the system's.
    std::vector<std::string> mime_directories()
    {
        std::vector<std::string> out;
        std::string native;
        // A folder whose name cannot be converted is left out, and the search goes on with the
        // others.
        if (path_detail::native_of(data_directory_get_wide(), native))
            out.push_back(native + "/mime");
        for (const String& folder :
            environment_folder_list_get_wide("XDG_DATA_DIRS", u"/usr/local/share:/usr/share"))
            if (path_detail::native_of(folder, native))
                out.push_back(native + "/mime");
        return out;
    }

    // False only when the file cannot be opened. A longer file is cut to the limit, not refused,
    // so callers must cope with text that breaks off in the middle.
    bool read_small_file(const std::string& path, std::string& out)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (out.size() > MIME_FILE_BYTES_MAX)
            out.resize(MIME_FILE_BYTES_MAX);
        return true;
    }

    // Folds ASCII letters alone, whatever the locale, so the bytes of multi-byte UTF-8 characters
    // pass through unchanged.
    char ascii_lower(char c)
    {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }

    // A MIME type is "media/subtype" of plain characters; anything else could walk out of the folder.
    bool is_mime_type(const std::string& type)
    {
        // Exactly one slash with text on both sides is required: "text/plain" passes, while
        // "text/", "/plain" and "a/b/c" fail. The tests below rely on this when they look at the
        // character after the slash.
        size_t slash = type.find('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 == type.size()
            || type.find('/', slash + 1) != std::string::npos)
            return false;
        if (type.find("..") != std::string::npos || type[0] == '.' || type[slash + 1] == '.')
            return false;
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        for (char c : type)
            if (!(isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '+' || c == '-'
                    || c == '_'))
                return false;
        return true;
    }

    // Works in one pass from left to right and never rereads its own output: "&amp;lt;" becomes
    // "&lt;", not "<". An entity outside the table, such as a numeric one, is copied as it stands.
    std::string xml_unescaped(const std::string& text)
    {
        static const std::pair<const char*, char> ENTITIES[]
            = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' } };
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            bool replaced = false;
            if (text[i] == '&') {
                for (const auto& [entity, c] : ENTITIES) {
                    size_t length = strlen(entity);
                    if (text.compare(i, length, entity) == 0) {
                        out.push_back(c);
                        // One less than the entity's length, because the loop's own increment
                        // steps over the last character.
                        i += length - 1;
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced)
                out.push_back(text[i]);
        }
        return out;
    }

} // namespace

// The extension comes with its dot, as in ".txt"; an empty text or a lone dot is refused. The
// first folder with a valid match wins, even if a later one holds a heavier pattern.
bool mime_type_of_extension(const std::u16string& extension, std::u16string& type)
{
    type.clear();
    std::string native;
    if (extension.size() < 2 || !path_detail::native_of(path_detail::string_of(extension), native))
        return false;
    // The folded copy serves ordinary patterns; the original spelling is kept for the
    // case-sensitive ones, where ".C" and ".c" can differ.
    std::string lower;
    for (char c : native)
        lower.push_back(ascii_lower(c));
    for (const std::string& directory : mime_directories()) {
        std::string globs;
        if (!read_small_file(directory + "/globs2", globs))
            continue;
        // Lines "weight:type:pattern[:flags]", heaviest first; "cs" marks a case-sensitive pattern.
        size_t start = 0;
        // Below any real weight, so that a pattern of weight 0 can still be chosen.
        int best_weight = -1;
        std::string best;
        while (start < globs.size()) {
            size_t end = globs.find('\n', start);
            // The last line may lack its line break; start then moves past the end of the text and
            // the loop stops.
            if (end == std::string::npos)
                end = globs.size();
            std::string line = globs.substr(start, end - start);
            start = end + 1;
            if (line.empty() || line[0] == '#')
                continue;
            size_t first = line.find(':');
            size_t second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos)
                continue;
            // For "50:text/plain:*.txt:cs" the colons are at 2, 13 and 19, so the pattern is the 5
            // characters from 14, "*.txt", and the flags are "cs". Without a third colon the
            // pattern runs to the end of the line.
            size_t third = line.find(':', second + 1);
            std::string pattern = line.substr(
                second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
            std::string flags = third == std::string::npos ? "" : line.substr(third + 1);
            // Only "*" followed by the whole extension can match: ".gz" has 3 characters, so
            // "*.gz" with 4 passes and "*.tar.gz" with 8 does not.
            if (pattern.size() != native.size() + 1 || pattern[0] != '*')
                continue;
            bool case_sensitive = flags.find("cs") != std::string::npos;
            std::string tail = pattern.substr(1);
            bool match = case_sensitive ? tail == native : [&] {
                std::string folded_tail;
                for (char c : tail)
                    folded_tail.push_back(ascii_lower(c));
                return folded_tail == lower;
            }();
            int weight = atoi(line.substr(0, first).c_str());
            // Strictly greater, so among equal weights the earliest line is kept.
            if (match && weight > best_weight) {
                best_weight = weight;
                best = line.substr(first + 1, second - first - 1);
            }
        }
        // A malformed type name is not returned; the search goes on in the next folder.
        if (best_weight >= 0 && is_mime_type(best)) {
            type = path_detail::wide_of(path_detail::wide_of_native(best.data(), best.size()));
            return true;
        }
    }
    return false;
}

bool mime_type_comment(const std::u16string& type, std::u16string& comment)
{
    comment.clear();
    std::string native;
    if (!path_detail::native_of(path_detail::string_of(type), native))
        return false;
    for (char& c : native)
        c = ascii_lower(c);
    // Must come before the type is put into a file path below, as its slash separates folder and
    // file there.
    if (!is_mime_type(native))
        return false;
    for (const std::string& directory : mime_directories()) {
        std::string xml;
        if (!read_small_file(directory + "/" + native + ".xml", xml))
            continue;
        // The untranslated description: the first <comment> element without a language attribute.
        size_t at = 0;
        // Also finds opening tags with attributes, such as a language; the nine-character
        // comparison below tells the plain tag from those.
        while ((at = xml.find("<comment", at)) != std::string::npos) {
            size_t close = xml.find('>', at);
            if (close == std::string::npos)
                break;
            bool plain = xml.compare(at, 9, "<comment>") == 0;
            size_t end = xml.find("</comment>", close);
            if (end == std::string::npos)
                break;
            if (plain) {
                std::string text = xml_unescaped(xml.substr(close + 1, end - close - 1));
                comment = path_detail::wide_of(path_detail::wide_of_native(text.data(), text.size()));
                return true;
            }
            // Continues from the closing tag, which does not itself contain "<comment", so the
            // next hit is a later element.
            at = end;
        }
        // The first folder that has the type's file decides; without a plain description in it,
        // later folders are not consulted.
        return false;
    }
    return false;
}

} // namespace registry_store
