/*
 * Writes zip archives through minizip, taking entries from files or from memory. An archive is
 * opened, entries are added and close finishes it; the wide route builds the archive in a
 * temporary file and puts it in the target's place only at closing. file_add and data_add_wide
 * work out a name, time and attributes, and both end in entry_write, which cleans the name and
 * streams the content. Plain entries are compressed by minizip, while entries with a password are
 * deflated and encrypted here and passed on raw. Paths are handled inside as UTF-8 std::string and
 * converted at the edges.
 */
#include "framework/net/zip_archive_writer.h"

#include "framework/core/code_page.h"
#include "framework/core/random.h"
#include "framework/platform/file_operations.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <minizip/zip.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Both the size of one read or memory slice in entry_write and the size of its deflate output
// buffer.
constexpr int32_t DATA_BLOCK = 8192;
constexpr int32_t CRC_BLOCK = 32768;
// Made by Unix (host 3), zip version 3.6: readers then take the UTF-8 flag and the Unix modes at their
// word (an archive "made by MS-DOS" has its names read in the DOS code page by unzip).
constexpr int VERSION_MADE_BY = (3 << 8) | 36;
constexpr uint32_t DATA_ENTRY_MODE = S_IFREG | 0644;
// Bit 11 of the general-purpose flags (1 << 11).
constexpr uLong FLAG_UTF8_NAMES = 2048;
constexpr uint32_t ATTRIBUTE_READ_ONLY = 0x1;
constexpr uint32_t ATTRIBUTE_ARCHIVE = 0x20;

// A native (UTF-8) path from the framework's narrow form.
std::string native_of_narrow(const String& path)
{
    // Behind the '|' the bytes are UTF-8 already and are taken unchanged; other paths go from the
    // ANSI code page through UTF-16.
    if (path.length() > 0 && path[0] == '|')
        return std::string(path.data() + 1, size_t(path.length() - 1));
    String wide;
    multibyte_to_wide(path.data(), path.length(), wide, CP_ACP);
    String utf8;
    wide_to_multibyte(wide.data_wide(), wide.length_wide(), utf8, CODE_PAGE_UTF8, "?", 0);
    return std::string(utf8.data(), size_t(utf8.length()));
}

std::string utf8_of_wide(const String& wide)
{
    String utf8;
    wide_to_multibyte(wide.data_wide(), wide.length_wide(), utf8, CODE_PAGE_UTF8, "?", 0);
    return std::string(utf8.data(), size_t(utf8.length()));
}

String wide_of_utf8(const std::string& text)
{
    String wide;
    multibyte_to_wide(text.data(), int(text.size()), wide, CODE_PAGE_UTF8);
    return wide;
}

// A relative path is joined to base, or to the current directory when base is empty: "a.txt" with
// "/tmp" gives "/tmp/a.txt". If the current directory can't be read, the path stays relative.
std::string absolute_of(const std::string& path, const std::string& base)
{
    if (!path.empty() && path[0] == '/')
        return path;
    std::string folder = base;
    if (folder.empty()) {
        char current[PATH_MAX];
        if (getcwd(current, sizeof current))
            folder = current;
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + path;
}

// The closing '/' is kept, so folder and file name can simply be joined: "/a/b.zip" gives "/a/". A
// path without '/' gives an empty folder.
std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string file_name_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An entry name an extractor can only place inside its own folder: '/' and '\\' both separate, and
// empty, "." and ".." parts and a leading drive ("C:") are left out. Empty when nothing is left.
std::string entry_name_contained(const std::string& name)
{
    std::string out;
    size_t start = 0;
    bool first = true;
    // With <= the part behind a closing separator is still visited; it is empty and adds nothing.
    // Dot parts are dropped, not resolved: "C:\\dir\\..\\a.txt" gives "dir/a.txt".
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        const bool is_drive = first && part.size() == 2 && part[1] == ':'
            && ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
        // Empty parts don't use up the first place, so "/C:/x" still loses its drive and gives
        // "x".
        if (!part.empty())
            first = false;
        if (!part.empty() && part != "." && part != ".." && !is_drive) {
            if (!out.empty())
                out.push_back('/');
            out += part;
        }
        start = end + 1;
    }
    return out;
}

// The last part of a name, as entry_name_contained reads its parts.
std::string entry_file_name(const std::string& name)
{
    const std::string contained = entry_name_contained(name);
    return file_name_of(contained);
}

// Folds only the ASCII letters; bytes of other UTF-8 characters have to match exactly.
bool starts_with_nocase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char a = char(text[i] >= 'A' && text[i] <= 'Z' ? text[i] + 32 : text[i]);
        const char b = char(prefix[i] >= 'A' && prefix[i] <= 'Z' ? prefix[i] + 32 : prefix[i]);
        if (a != b)
            return false;
    }
    return true;
}

// Zip times carry no time zone, so local time is stored. minizip counts months from 0 as struct tm
// does, but wants the full year, hence the 1900.
void zip_time_of(int64_t seconds, zip_fileinfo& info)
{
    const time_t moment = time_t(seconds);
    struct tm local { };
    localtime_r(&moment, &local);
    info.tmz_date.tm_sec = uInt(local.tm_sec);
    info.tmz_date.tm_min = uInt(local.tm_min);
    info.tmz_date.tm_hour = uInt(local.tm_hour);
    info.tmz_date.tm_mday = uInt(local.tm_mday);
    info.tmz_date.tm_mon = uInt(local.tm_mon);
    info.tmz_date.tm_year = uInt(local.tm_year + 1900);
    // Zero makes minizip build the DOS date from tmz_date.
    info.dosDate = 0;
    info.internal_fa = 0;
}

// Reads from the descriptor's current position to the end, then rewinds to the start, because
// entry_write reads the same descriptor a second time for the content. A failed rewind therefore
// counts as a failure.
bool crc_of_descriptor(int fd, uint32_t& crc)
{
    uLong value = crc32(0, Z_NULL, 0);
    std::string block(size_t(CRC_BLOCK), '\0');
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        value = crc32(value, reinterpret_cast<const Bytef*>(block.data()), uInt(n));
    }
    crc = uint32_t(value);
    return lseek(fd, 0, SEEK_SET) == 0;
}

// The traditional zip encryption ("ZipCrypto"). Debian's minizip encrypts with keys that neither its
// own reader nor other readers accept, so entries with a password are deflated and encrypted here and
// handed to minizip as raw data.
class ZipCrypto {
public:
    // The password bytes only stir the keys and produce no output. The keys then run on through
    // the whole entry, so each entry needs a fresh object, and header and data must pass through
    // it in their order in the archive.
    explicit ZipCrypto(const String& password)
    {
        for (int32_t i = 0; i < password.length(); ++i)
            update(static_cast<uint8_t>(password[i]));
    }
    uint8_t encrypt(uint8_t plain)
    {
        // The mask byte comes from the keys as the earlier plain bytes left them. update follows
        // with the plain byte, not the cipher byte, since a reader can do the same once it has
        // decrypted it. temp is at most 0xFFFF, so the product fits in 32 bits.
        const uint32_t temp = (m_keys[2] & 0xFFFF) | 2;
        const auto cipher = uint8_t(plain ^ uint8_t((temp * (temp ^ 1)) >> 8));
        update(plain);
        return cipher;
    }
    void encrypt_block(const uint8_t* in, size_t length, std::string& out)
    {
        for (size_t i = 0; i < length; ++i)
            out.push_back(char(encrypt(in[i])));
    }

private:
    static uint32_t crc_step(uint32_t crc, uint8_t byte)
    {
        const Bytef one = byte;
        // crc32 of one byte continued from crc, without the pre- and post-inversion.
        return ~uint32_t(crc32(~crc & 0xFFFFFFFFu, &one, 1));
    }
    void update(uint8_t byte)
    {
        // The order matters: each key is computed from the new value of the one before it.
        m_keys[0] = crc_step(m_keys[0], byte);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
        m_keys[2] = crc_step(m_keys[2], uint8_t(m_keys[1] >> 24));
    }
    // The starting keys are fixed by the zip format; other values would make entries unreadable
    // elsewhere.
    uint32_t m_keys[3] = { 0x12345678u, 0x23456789u, 0x34567890u };
};

} // namespace

// An archive still open is finished as by close, including the replacement of the target, but the
// result is lost. Callers who need to know whether it worked call close themselves.
ZipArchiveWriter::~ZipArchiveWriter()
{
    if (m_handle)
        (void)close();
}

// Lets a writer be opened again: the previous archive is completed first and its result dropped.
void ZipArchiveWriter::close_quietly()
{
    if (m_handle)
        (void)close();
}

bool ZipArchiveWriter::open(const String& path, const char* folder, uint32_t flags)
{
    // A '|' in front of either argument sends both through open_wide, and so through a temporary
    // file. Without it the archive is written directly at its path.
    if ((path.length() > 0 && path[0] == '|') || (folder && folder[0] == '|')) {
        const String wide_path = wide_of_utf8(native_of_narrow(path));
        const String wide_folder = folder ? wide_of_utf8(native_of_narrow(String(folder))) : String();
        return open_wide(wide_path, wide_folder, flags);
    }
    close_quietly();
    m_entry_count = 0;
    m_total_size = 0;
    const std::string native = native_of_narrow(path);
    // A path that is empty or only blanks is refused before anything is created.
    if (native.find_first_not_of(" \t\r\n") == std::string::npos)
        return false;
    return open_native(
        absolute_of(native, std::string()), folder && *folder ? native_of_narrow(String(folder)) : "", flags);
}

bool ZipArchiveWriter::open_native(const std::string& native, const std::string& folder, uint32_t flags)
{
    struct stat info { };
    // Appending needs an existing file; when there is none, the flag is ignored and a new archive
    // is created.
    const bool append = (flags & ZIP_OPEN_APPEND) && stat(native.c_str(), &info) == 0;
    m_handle = zipOpen(native.c_str(), append ? APPEND_STATUS_CREATEAFTER : APPEND_STATUS_CREATE);
    if (!m_handle)
        return false;
    // The base folder is what file_add resolves relative paths against and cuts from the front of
    // entry names. Without a given folder it is the archive's own.
    const std::string base = folder.empty() ? folder_of(native) : folder;
    m_base_folder = String(("|" + base).c_str());
    m_base_folder_wide = wide_of_utf8(base);
    return true;
}

bool ZipArchiveWriter::open_wide(const String& path, const String& folder, uint32_t flags)
{
    close_quietly();
    m_entry_count = 0;
    m_total_size = 0;
    std::string target = utf8_of_wide(path);
    if (target.find_first_not_of(" \t\r\n") == std::string::npos)
        return false;
    target = absolute_of(target, std::string());
    // Names on this system are UTF-8 throughout, so the temporary file always lies beside the target.
    const String temporary_wide = temp_file_name_get_wide(wide_of_utf8(folder_of(target)), String(), 0);
    if (temporary_wide.is_empty())
        return false;
    const std::string temporary = utf8_of_wide(temporary_wide);
    if (!open_native(temporary, folder.is_empty() ? folder_of(target) : utf8_of_wide(folder), flags)) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Set only once the archive is open: a filled m_target_path is what tells close to move the
    // temporary file into place.
    m_temporary_path = String(("|" + temporary).c_str());
    m_target_path = wide_of_utf8(target);
    return true;
}

// Without an open archive this succeeds and does nothing. The entry count and total size stay
// readable afterwards, until the next opening resets them.
bool ZipArchiveWriter::close()
{
    int code = ZIP_OK;
    if (m_handle)
        code = zipClose(static_cast<zipFile>(m_handle), nullptr);
    m_handle = nullptr;
    m_base_folder.clear();
    m_base_folder_wide.clear();
    // Taken while the members still hold the paths; they are cleared below whatever the outcome,
    // so the next archive starts without them.
    const std::string temporary
        = m_temporary_path.is_empty() ? std::string() : native_of_narrow(m_temporary_path);
    // If zipClose fails, the temporary file is removed and the target isn't touched. An archive
    // opened without a temporary file stays where it is.
    if (code != ZIP_OK) {
        if (!temporary.empty())
            ::unlink(temporary.c_str());
    } else if (!m_target_path.is_empty()) {
        String error;
        if (!file_replace_wide(m_target_path, wide_of_utf8(temporary), &error, FILE_REPLACE_KEEP_SECURITY)) {
            code = ZIP_ERROR_REPLACE;
            ::unlink(temporary.c_str());
        }
    }
    m_temporary_path.clear();
    m_target_path.clear();
    return code == ZIP_OK;
}

// A file_descriptor of 0 or more is the source of the content and data is ignored; with -1 the
// content is length bytes at data. The archive must be open. A name with nothing left after
// cleaning fails before an entry is begun.
bool ZipArchiveWriter::entry_write(const String& name_wide, int64_t time_seconds, uint32_t attributes,
    uint32_t unix_mode, const void* data, int32_t length, int file_descriptor, int64_t file_size)
{
    auto* handle = static_cast<zipFile>(m_handle);
    const std::string name = entry_name_contained(utf8_of_wide(name_wide));
    if (name.empty())
        return false;
    zip_fileinfo info {};
    zip_time_of(time_seconds, info);
    // The Unix mode sits in the upper 16 bits, the DOS attributes in the lower: a regular file
    // with 0444, archive and read-only bits gives 0x81240021.
    info.external_fa = attributes | (unix_mode << 16);
    uint32_t crc = 0;
    // An encrypted entry needs its checksum before the first data byte, because the header in
    // front of the data carries part of it. The content is thus read twice; for plain entries
    // minizip computes the checksum while writing.
    const bool encrypted = !password.is_empty();
    if (encrypted) {
        if (file_descriptor >= 0) {
            if (!crc_of_descriptor(file_descriptor, crc))
                return false;
        } else {
            crc = zip_data_crc32(data, length);
        }
    }
    // Encrypted entries go to minizip raw: deflated and encrypted here, the encryption header in front.
    if (zipOpenNewFileInZip4(handle, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
            compression_level, encrypted ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
            VERSION_MADE_BY, FLAG_UTF8_NAMES | (encrypted ? 1 : 0))
        != ZIP_OK)
        return false;
    ++m_entry_count;
    m_total_size += int32_t(file_descriptor >= 0 ? file_size : length);
    z_stream deflater {};
    std::unique_ptr<ZipCrypto> crypto;
    bool ok = true;
    std::string sealed;
    if (encrypted) {
        crypto = std::make_unique<ZipCrypto>(password);
        uint8_t header[12];
        random_fill(header, 10);
        // The two upper checksum bytes let a reader test the password early: 0x12345678 puts 0x34
        // and then 0x12 here. The random bytes before them make equal contents encrypt
        // differently.
        header[10] = uint8_t(crc >> 16);
        header[11] = uint8_t(crc >> 24);
        // The encrypted header waits in sealed, so the first feed writes it ahead of the
        // compressed data.
        crypto->encrypt_block(header, sizeof header, sealed);
        // Negative window bits give a bare deflate stream without the zlib header, as zip entries
        // require.
        ok = deflateInit2(&deflater, compression_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
            == Z_OK;
    }
    // Counts bytes before compression; a raw entry must be told this size when it is closed.
    int64_t written = 0;
    // Feeds one block (null at the end) through the deflater and the encryption, or straight to minizip.
    auto feed = [&](const char* bytes, int32_t n, bool last) {
        if (!crypto)
            return n == 0 || zipWriteInFileInZip(handle, bytes, unsigned(n)) == ZIP_OK;
        deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        deflater.avail_in = uInt(n);
        uint8_t out[DATA_BLOCK];
        int code = Z_OK;
        // A full output buffer means deflate may hold more, so it is called again. On the last
        // call the loop also runs until the stream end is reported; stopping earlier would cut the
        // entry short.
        do {
            deflater.next_out = out;
            deflater.avail_out = sizeof out;
            code = deflate(&deflater, last ? Z_FINISH : Z_NO_FLUSH);
            if (code == Z_STREAM_ERROR)
                return false;
            crypto->encrypt_block(out, sizeof out - deflater.avail_out, sealed);
        } while (deflater.avail_out == 0 || (last && code != Z_STREAM_END));
        // deflate may keep small input to itself and give nothing out yet; an empty sealed is
        // therefore a success.
        const bool sent
            = sealed.empty() || zipWriteInFileInZip(handle, sealed.data(), unsigned(sealed.size())) == ZIP_OK;
        sealed.clear();
        return sent;
    };
    if (ok && file_descriptor >= 0) {
        std::string block(size_t(DATA_BLOCK), '\0');
        // Runs to the end of the file and not to file_size, which only feeds the total.
        for (;;) {
            const ssize_t n = ::read(file_descriptor, block.data(), block.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            written += n;
            if (!feed(block.data(), int32_t(n), false)) {
                ok = false;
                break;
            }
        }
    } else if (ok) {
        const auto* bytes = static_cast<const char*>(data);
        // Memory is cut into the same blocks: 20000 bytes go as 8192, 8192 and 3616.
        for (int32_t done = 0; done < length && ok; done += DATA_BLOCK) {
            const int32_t n = length - done < DATA_BLOCK ? length - done : DATA_BLOCK;
            written += n;
            ok = feed(bytes + done, n, false);
        }
    }
    // Flushes what the deflater still holds and ends its stream. Empty content needs this too,
    // since even then the stream must have an end.
    if (ok && crypto)
        ok = feed(nullptr, 0, true);
    if (crypto)
        deflateEnd(&deflater);
    // The entry is closed even after a failure, so that it doesn't stay open in the archive.
    // minizip saw only encrypted bytes of a raw entry, so it gets the original size and checksum
    // from here.
    const bool closed = crypto ? zipCloseFileInZipRaw(handle, uLong(written), crc) == ZIP_OK
                               : zipCloseFileInZip(handle) == ZIP_OK;
    return ok && closed;
}

bool ZipArchiveWriter::file_add(const String& path, uint32_t flags, const String& folder)
{
    if (!m_handle)
        return false;
    std::string native;
    std::string inner_folder;
    if (flags & ZIP_ADD_WIDE) {
        native = utf8_of_wide(path);
        inner_folder = utf8_of_wide(folder);
    } else {
        native = native_of_narrow(path);
        inner_folder = folder.is_empty() ? std::string() : native_of_narrow(folder);
    }
    const std::string base = utf8_of_wide(m_base_folder_wide);
    native = absolute_of(native, base);
    std::string name;
    // A given folder wins over the bare name. Otherwise a path under the base folder loses that
    // part: "/home/u/a/b.txt" with base "/home/u" becomes "a/b.txt". A path elsewhere keeps its
    // folders, so "/etc/x.conf" becomes "etc/x.conf" below.
    if (!inner_folder.empty()) {
        name = inner_folder + "/" + file_name_of(native);
    } else if (flags & ZIP_ADD_BARE_NAME) {
        name = file_name_of(native);
    } else {
        std::string prefix = base;
        if (!prefix.empty() && prefix.back() != '/')
            prefix += '/';
        name = !prefix.empty() && starts_with_nocase(native, prefix) ? native.substr(prefix.size()) : native;
    }
    if (!name.empty() && name[0] == '/')
        name.erase(0, 1);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info { };
    // Checked on the open descriptor, so the file tested is the one that is read. Folders and
    // devices are refused.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // Read-only is derived from the owner's write permission alone.
    const uint32_t attributes = ATTRIBUTE_ARCHIVE | ((info.st_mode & S_IWUSR) ? 0 : ATTRIBUTE_READ_ONLY);
    // Only the nine permission bits are passed on; set-user-ID and similar bits are left out.
    const bool ok = entry_write(wide_of_utf8(name), int64_t(info.st_mtime), attributes,
        uint32_t(S_IFREG | (info.st_mode & 0777)), nullptr, 0, fd, int64_t(info.st_size));
    ::close(fd);
    return ok;
}

bool ZipArchiveWriter::data_add(const String& data, const char* name)
{
    // A name that begins with '|' is UTF-8, as narrow paths are; any other is in the ANSI code page.
    String wide;
    // A null name becomes an empty one, which entry_write refuses.
    if (name && name[0] == '|')
        wide = wide_of_utf8(std::string(name + 1));
    else
        multibyte_to_wide(name ? name : "", 0x7fffffff, wide, CP_ACP);
    return data_add_wide(data.data(), data.length(), wide);
}

// The entry gets the current time and a regular file's mode. "dir\\report.pdf" is stored as
// "report.pdf", while a name such as ".." leaves nothing and fails in entry_write.
bool ZipArchiveWriter::data_add_wide(const void* data, int32_t length, const String& name)
{
    if (!m_handle || length < 0)
        return false;
    // The name comes from outside (an attachment's name): its file name only, never a folder of its own.
    return entry_write(wide_of_utf8(entry_file_name(utf8_of_wide(name))), int64_t(std::time(nullptr)), 0,
        DATA_ENTRY_MODE, data, length, -1, 0);
}

bool zip_file_crc32(const String& path, uint32_t& crc)
{
    const int fd = ::open(native_of_narrow(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = crc_of_descriptor(fd, crc);
    ::close(fd);
    return ok;
}

// Null data or a length of 0 gives 0, the CRC-32 of empty content. entry_write uses it for the
// checksum of encrypted data from memory.
uint32_t zip_data_crc32(const void* data, int32_t length)
{
    uLong value = crc32(0, Z_NULL, 0);
    if (data && length > 0)
        value = crc32(value, static_cast<const Bytef*>(data), uInt(length));
    return uint32_t(value);
}
