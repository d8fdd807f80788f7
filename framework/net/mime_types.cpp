/*
 * Maps file names and extensions to MIME types through a fixed table. A file name is reduced to
 * the text behind its last dot, which is then normalised and compared with the table entries in
 * order. The extension lookup reports an unknown extension as null, while the file name lookup
 * replaces that with the general type for binary data, so its result is never null. Both return
 * pointers to constant strings that live as long as the program; the caller must not free them.
 */
#include "framework/net/mime_writer.h"

#include <cstring>
#include <string>

namespace {

// The extension must be written in lower case and without a dot, because the lookup normalises its
// input that way and then compares exactly. An entry such as "PDF" would never match.
struct ExtensionType {
    const char* extension;
    const char* type;
};

// 116 extensions; the first equal entry wins.
constexpr ExtensionType EXTENSION_TYPES[] = {
    { "7z", "application/x-7z-compressed" },
    { "aac", "audio/x-aac" },
    { "ace", "application/x-ace-compressed" },
    { "apk", "application/vnd.android.package-archive" },
    { "asc", "application/pgp-signature" },
    { "sig", "application/pgp-signature" },
    { "avi", "video/x-msvideo" },
    { "bmp", "image/bmp" },
    { "chm", "application/vnd.ms-htmlhelp" },
    { "class", "application/java-vm" },
    { "css", "text/css" },
    { "csv", "text/csv" },
    { "doc", "application/msword" },
    { "dot", "application/msword" },
    { "docm", "application/vnd.ms-word.document.macroenabled.12" },
    { "dotm", "application/vnd.ms-word.template.macroenabled.12" },
    { "eml", "message/rfc822" },
    { "msg", "message/rfc822" },
    { "rfc822", "message/rfc822" },
    { "mime", "message/rfc822" },
    { "f4v", "application/x-f4v" },
    { "flv", "application/x-flv" },
    { "gif", "image/gif" },
    { "hlp", "application/winhlp" },
    { "htm", "text/html" },
    { "html", "text/html" },
    { "ico", "image/vnd.microsoft.icon" },
    { "iso", "application/x-iso9660-image" },
    { "img", "application/x-iso9660-image" },
    { "jar", "application/java-archive" },
    { "java", "text/x-java-source" },
    { "jpg", "image/jpeg" },
    { "jpeg", "image/jpeg" },
    { "jpe", "image/jpeg" },
    { "js", "application/javascript" },
    { "json", "application/json" },
    { "mdb", "application/x-msaccess" },
    { "mid", "audio/midi" },
    { "midi", "audio/midi" },
    { "kar", "audio/midi" },
    { "rmi", "audio/midi" },
    { "mp3", "audio/mpeg" },
    { "m2a", "audio/mpeg" },
    { "mp2", "audio/mpeg" },
    { "mp2a", "audio/mpeg" },
    { "m3a", "audio/mpeg" },
    { "mpga", "audio/mpeg" },
    { "mp4", "video/mp4" },
    { "mpkg", "application/vnd.apple.installer+xml" },
    { "mpg", "video/mpeg" },
    { "mpe", "video/mpeg" },
    { "mpeg", "video/mpeg" },
    { "m1v", "video/mpeg" },
    { "m2v", "video/mpeg" },
    { "ogg", "audio/ogg" },
    { "oga", "audio/ogg" },
    { "spx", "audio/ogg" },
    { "ogv", "video/ogg" },
    { "p7b", "application/x-pkcs7-certificates" },
    { "p7m", "application/pkcs7-mime" },
    { "p7r", "application/x-pkcs7-certreqresp" },
    { "p7s", "application/pkcs7-signature" },
    { "p8", "application/pkcs8" },
    { "p10", "application/pkcs10" },
    { "p12", "application/x-pkcs12" },
    { "pcx", "image/x-pcx" },
    { "pdf", "application/pdf" },
    { "pgp", "application/pgp-encrypted" },
    { "png", "image/png" },
    { "ppt", "application/vnd.ms-powerpoint" },
    { "pot", "application/vnd.ms-powerpoint" },
    { "ppa", "application/vnd.ms-powerpoint" },
    { "pps", "application/vnd.ms-powerpoint" },
    { "psd", "image/vnd.adobe.photoshop" },
    { "pst", "application/vnd.ms-outlook" },
    { "pub", "application/x-mspublisher" },
    { "qxd", "application/vnd.quark.quarkxpress" },
    { "qt", "video/quicktime" },
    { "rar", "application/x-rar-compressed" },
    { "rtf", "text/rtf" },
    { "ser", "application/java-serialized-object" },
    { "sit", "application/x-stuffit" },
    { "swf", "application/x-shockwave-flash" },
    { "svg", "image/svg+xml" },
    { "svgz", "image/svg+xml" },
    { "tar", "application/x-tar" },
    { "tif", "image/tiff" },
    { "tiff", "image/tiff" },
    { "tga", "image/x-targa" },
    { "torrent", "application/x-bittorrent" },
    { "tsv", "text/tab-separated-values" },
    { "ttf", "application/x-font-ttf" },
    { "ttc", "application/x-font-ttf" },
    { "txt", "text/plain" },
    { "log", "text/plain" },
    { "vcf", "text/x-vcard" },
    { "wav", "audio/x-wav" },
    { "wcm", "application/vnd.ms-works" },
    { "wdb", "application/vnd.ms-works" },
    { "wks", "application/vnd.ms-works" },
    { "wps", "application/vnd.ms-works" },
    { "wma", "audio/x-ms-wma" },
    { "wmv", "video/x-ms-wmv" },
    { "wpd", "application/vnd.wordperfect" },
    { "xap", "application/x-silverlight-app" },
    { "xht", "application/xhtml+xml" },
    { "xhtml", "application/xhtml+xml" },
    { "xls", "application/vnd.ms-excel" },
    { "xla", "application/vnd.ms-excel" },
    { "xlc", "application/vnd.ms-excel" },
    { "xlm", "application/vnd.ms-excel" },
    { "xlt", "application/vnd.ms-excel" },
    { "xlw", "application/vnd.ms-excel" },
    { "xml", "text/xml" },
    { "xps", "application/vnd.ms-xpsdocument" },
    { "zip", "application/zip" },
};
// Adding or removing an entry stops the build until this count is changed too, which catches a
// line lost or doubled by accident.
static_assert(sizeof EXTENSION_TYPES / sizeof EXTENSION_TYPES[0] == 116);

} // namespace

// Accepts the extension with or without its dot and in any ASCII letter case: ".PDF" becomes "pdf"
// and gives "application/pdf". Callers must be ready for null.
const char* mime_type_of_extension(const String& extension)
{
    std::string lower(extension.data(), size_t(extension.length()));
    // One leading dot is removed, not several: "..pdf" becomes ".pdf" and finds nothing. The empty
    // check comes first, so an empty extension passes through and matches no entry.
    if (!lower.empty() && lower[0] == '.')
        lower.erase(0, 1);
    for (char& c : lower)
        c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // A linear scan, where order matters only if two entries share an extension.
    for (const auto& entry : EXTENSION_TYPES) {
        if (lower == entry.extension)
            return entry.type;
    }
    return nullptr;
}

const char* mime_type_of_file(const String& name)
{
    const std::string text(name.data(), size_t(name.length()));
    // The last dot decides, so "a.tar.gz" is looked up as "gz", which has no entry, and gets the
    // general type.
    const size_t dot = text.rfind('.');
    const size_t slash = text.find_last_of("/\\");
    // A dot before the last slash belongs to a directory: in "dir.d/file" the dot is at 3 and the
    // slash at 5, so the file has no extension. Both kinds of slash count on every platform.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "application/octet-stream";
    // A name ending in a dot gives an empty extension and so the general type. A name that is just
    // ".txt" has its dot at 0 and is treated as a text file.
    const char* type = mime_type_of_extension(String(text.substr(dot + 1).c_str()));
    return type ? type : "application/octet-stream";
}
