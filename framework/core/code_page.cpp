// Conversions between code pages and UTF-16. Map of the flow:
//   multibyte_to_wide:  resolve the code page -> UTF-16 copy | UTF-8 codec | own table | iconv
//   wide_to_multibyte:  resolve -> UTF-16 copy | UTF-8 codec | (compose pairs) own table | iconv, where a
//                       character without a counterpart goes through best fit, then the default character.
// The code-page facts (names, GDI character sets, languages) follow below the conversions.

#include "framework/core/code_page.h"

#include "framework/core/c_string.h"
#include "framework/core/code_page_internal.h"
#include "framework/core/code_page_tables.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

// Converts text between numbered code pages and UTF-16, and looks up facts about code pages, font
// character sets, locales and Unicode blocks. The public converters turn pseudo page numbers into
// real ones, then decode or encode asks codec_for for the method and fills the result through
// Output, which lets source and target be the same String. The String variants check and set the
// text form around that core. The two reverse tables are built on first use and then stay
// unchanged, while iconv converters are opened for each call. UTF-16 units are copied as raw
// memory, hence this check of the byte order.
static_assert(std::endian::native == std::endian::little, "UTF-16 in memory is taken as little-endian");

using namespace code_page_internal;

namespace {

// Given as a length, it means that the text ends at a zero; the entry points replace it with the
// measured length before they use the count.
constexpr int TO_ZERO = 0x7fffffff;
constexpr char16_t REPLACEMENT = 0xFFFD;

// ---- Own single-byte tables ----

using ReverseTable = std::array<int16_t, 65536>;

// Inverts a 256-entry table into one indexed by any 16-bit unit, with -1 where no byte exists. The
// loop runs downwards so that, if two bytes share a unit, the lower byte is written last and wins.
// The entries are int16_t because they must hold both 0 to 255 and -1.
ReverseTable build_reverse(const char16_t* forward)
{
    ReverseTable reverse;
    reverse.fill(-1);
    for (int b = 255; b >= 0; --b)
        reverse[forward[b]] = static_cast<int16_t>(b);
    return reverse;
}

// The static is built once, on the first call, and the language makes concurrent first calls wait
// for it. It takes 128 KB: 65536 entries of two bytes.
const ReverseTable& reverse_1252()
{
    static const ReverseTable table = build_reverse(WINDOWS_1252);
    return table;
}

const ReverseTable& reverse_437()
{
    static const ReverseTable table = build_reverse(OEM_437);
    return table;
}

int latin1_byte(char16_t unit)
{
    return unit <= 0xFF ? unit : -1;
}

int ascii_byte(char16_t unit)
{
    return unit <= 0x7F ? unit : -1;
}

char16_t latin1_unit(int b)
{
    return static_cast<char16_t>(b);
}

// How a (resolved) code page is converted.
enum class Codec { Utf16Le, Utf16Be, Utf8, Table, Iconv };

struct CodePageCodec {
    Codec codec = Codec::Iconv;
    const char16_t* forward = nullptr; // Table: byte -> unit (null: Latin-1)
    int (*reverse)(char16_t) = nullptr; // Table: unit -> byte or -1
};

// Expects a resolved number, since a pseudo number such as CP_ACP would fall to the default case.
// That case does not check that iconv knows the page; this shows later, when an IconvHandle is
// opened. Reading and writing differ for US-ASCII alone.
CodePageCodec codec_for(int code_page, bool reading)
{
    switch (code_page) {
    case CODE_PAGE_UTF16_LE:
        return { Codec::Utf16Le };
    case CODE_PAGE_UTF16_BE:
        return { Codec::Utf16Be };
    case CODE_PAGE_UTF8:
        return { Codec::Utf8 };
    case CODE_PAGE_WINDOWS_1252:
        return { Codec::Table, WINDOWS_1252, windows_1252_byte };
    case CODE_PAGE_OEM_US:
        return { Codec::Table, OEM_437, oem_437_byte };
    case CODE_PAGE_LATIN_1:
        return { Codec::Table, nullptr, latin1_byte };
    case CODE_PAGE_US_ASCII:
        // US-ASCII text is read as 1252 and written as 7-bit ASCII.
        if (reading)
            return { Codec::Table, WINDOWS_1252, windows_1252_byte };
        return { Codec::Table, nullptr, ascii_byte };
    default:
        return { Codec::Iconv };
    }
}

// ---- iconv for the code pages without a table of our own ----

struct IconvName {
    int code_page;
    const char* name;
};

// Code pages whose iconv name is not "CP<number>" or "IBM<number>".
constexpr IconvName ICONV_NAMES[] = {
    { 708, "ASMO-708" },
    { 950, "BIG5" },
    { 1361, "JOHAB" },
    { 10000, "MACINTOSH" },
    { 10007, "MAC-CYRILLIC" },
    { 10017, "MACUKRAINIAN" },
    { 10029, "MAC-CENTRALEUROPE" },
    { 10079, "MAC-IS" },
    { 12000, "UTF-32LE" },
    { 12001, "UTF-32BE" },
    { 20866, "KOI8-R" },
    { 21866, "KOI8-U" },
    { 20932, "EUC-JP" },
    { 20936, "GB2312" },
    { 28592, "ISO-8859-2" },
    { 28593, "ISO-8859-3" },
    { 28594, "ISO-8859-4" },
    { 28595, "ISO-8859-5" },
    { 28596, "ISO-8859-6" },
    { 28597, "ISO-8859-7" },
    { 28598, "ISO-8859-8" },
    { 28599, "ISO-8859-9" },
    { 28603, "ISO-8859-13" },
    { 28605, "ISO-8859-15" },
    { 38598, "ISO-8859-8" },
    { 50220, "ISO-2022-JP" },
    { 50221, "ISO-2022-JP" },
    { 50222, "ISO-2022-JP" },
    { 50225, "ISO-2022-KR" },
    { 50227, "ISO-2022-CN" },
    { 51932, "EUC-JP" },
    { 51936, "EUC-CN" },
    { 51949, "EUC-KR" },
    { 54936, "GB18030" },
    { 65000, "UTF-7" },
    { 20838, "IBM-THAI" },
};

// Opens a converter between UTF-16LE and the code page; (iconv_t)-1 when iconv does not know it.
iconv_t iconv_open_code_page(int code_page, bool to_wide)
{
    // iconv_open takes the target encoding first and the source second, so the lambda swaps the
    // names by direction. Naming the byte order keeps iconv from writing a byte order mark.
    const char* wide = "UTF-16LE";
    auto open = [&](const char* name) { return to_wide ? iconv_open(wide, name) : iconv_open(name, wide); };
    for (const IconvName& entry : ICONV_NAMES) {
        if (entry.code_page == code_page)
            return open(entry.name);
    }
    if (code_page <= 0)
        return reinterpret_cast<iconv_t>(-1);
    char name[32];
    // EBCDIC code pages numbered 20xxx are IBM's xxx.
    int ibm = code_page > 20000 && code_page < 21000 ? code_page - 20000 : code_page;
    // Page 20273 is tried as CP20273 and, if iconv refuses that, as IBM273; page 852 as CP852 and
    // then IBM852.
    std::snprintf(name, sizeof name, "CP%d", code_page);
    iconv_t cd = open(name);
    if (cd != reinterpret_cast<iconv_t>(-1))
        return cd;
    std::snprintf(name, sizeof name, "IBM%d", ibm);
    return open(name);
}

// Owns one converter and closes it on every way out of the scope. Copying is deleted because two
// owners would close the same descriptor twice. An unknown page shows as is_valid() being false,
// which must be tested before get() is used.
class IconvHandle {
public:
    IconvHandle(int code_page, bool to_wide)
        : m_cd(iconv_open_code_page(code_page, to_wide))
    {
    }
    ~IconvHandle()
    {
        if (is_valid())
            iconv_close(m_cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool is_valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
};

// Runs iconv over all of `in`, appending to out. Stops at the first byte (or unit) it cannot take and
// returns how much of the input is left then; 0 when all went through.
size_t iconv_run(iconv_t cd, const char*& in, size_t in_left, std::string& out)
{
    // E2BIG means that only room was lacking, so the loop adds more and goes on from where iconv
    // stopped, with the input already advanced. Other errors, a bad sequence or one cut off by the
    // end, return with `in` at the offending place; what was converted before it stays in out.
    for (;;) {
        size_t old_size = out.size();
        size_t room = in_left * 4 + 16;
        out.resize(old_size + room);
        char* out_pointer = out.data() + old_size;
        size_t out_left = room;
        char* in_pointer = const_cast<char*>(in);
        // With no input left a null pointer is passed, which asks iconv to bring a stateful
        // encoding back to its initial state.
        size_t result = iconv(cd, in_left ? &in_pointer : nullptr, &in_left, &out_pointer, &out_left);
        // Saved at once, since later calls may overwrite errno.
        int error = errno;
        in = in_pointer;
        out.resize(old_size + (room - out_left));
        if (result != static_cast<size_t>(-1))
            return in_left;
        if (error == E2BIG)
            continue;
        return in_left ? in_left : 0;
    }
}

bool iconv_decode(const char* bytes, int count, std::u16string& out, int code_page, int* replaced)
{
    IconvHandle cd(code_page, true);
    if (!cd.is_valid())
        return false;
    std::string wide;
    const char* in = bytes;
    size_t left = static_cast<size_t>(count);
    int bad = 0;
    // Each round converts up to the next unreadable byte and then skips that byte, so the loop
    // always advances. In a page where FF is unassigned, the bytes 41 FF 42 give "A", U+FFFD, "B"
    // and a count of 1.
    while (left) {
        left = iconv_run(cd.get(), in, left, wide);
        if (!left)
            break;
        // A byte the code page cannot read, or a sequence cut off by the end: one U+FFFD, then go on.
        wide.append("\xFD\xFF", 2);
        ++bad;
        ++in;
        --left;
    }
    const char* none = nullptr;
    iconv_run(cd.get(), none, 0, wide);
    out.assign(reinterpret_cast<const char16_t*>(wide.data()), wide.size() / 2);
    if (replaced)
        *replaced = bad;
    return true;
}

// ---- From UTF-16 to a code page: shared steps ----

bool is_high_surrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The length in units of the character at i: 2 for a surrogate pair, else 1.
int char_units(const char16_t* text, int count, int i)
{
    // A surrogate without its partner counts as one unit, so loops can step over it. The bound is
    // tested before the next unit is read, which matters when the text ends in a high surrogate.
    return is_high_surrogate(text[i]) && i + 1 < count && is_low_surrogate(text[i + 1]) ? 2 : 1;
}

char32_t code_point_at(const char16_t* text, int units)
{
    // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The caller passes the units
    // from char_units, so 2 means a valid pair.
    if (units == 2)
        return 0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) + (text[1] - 0xDC00);
    return text[0];
}

// Some nonspacing marks have combining class 0, so the class alone would miss them; the category
// test catches those and the enclosing marks.
bool is_mark(char32_t c)
{
    return u_getCombiningClass(static_cast<UChar32>(c)) != 0
        || (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_MN_MASK | U_GC_ME_MASK)) != 0;
}

// The best-fit stand-in of a character: its compatibility decomposition with the marks left out
// ("Ā" -> "A", "ﬁ" -> "fi", fullwidth "Ａ" -> "A"). Empty when there is none.
std::u16string best_fit_of(char32_t c)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status))
        return {};
    UChar decomposition[32];
    int32_t length = unorm2_getDecomposition(nfkd, static_cast<UChar32>(c), decomposition, 32, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    std::u16string kept;
    // U16_NEXT moves i by one or two units itself, so the loop header has no step.
    for (int32_t i = 0; i < length;) {
        UChar32 part;
        U16_NEXT(decomposition, i, length, part);
        if (is_mark(static_cast<char32_t>(part)))
            continue;
        if (part > 0xFFFF) {
            kept.push_back(static_cast<char16_t>(U16_LEAD(part)));
            kept.push_back(static_cast<char16_t>(U16_TRAIL(part)));
        } else {
            kept.push_back(static_cast<char16_t>(part));
        }
    }
    return kept;
}

// Composes a base character and the combining marks behind it into a precomposed character where one
// exists and the code page can write it, so a decomposed "é" is written as 1252's é.
std::u16string compose_for(const char16_t* text, int count, int (*byte_of)(char16_t))
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    std::u16string result;
    result.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        char16_t unit = text[i];
        // Merges a mark into the last unit written, so several marks on one base are tried one
        // after another. For 1252, "U" + U+0308 + U+030C first becomes U+00DC, which has a byte;
        // the next composite, U+01D9, has none, so U+030C stays a unit of its own. If ICU gives no
        // NFC data, the text is copied unchanged.
        if (U_SUCCESS(status) && !result.empty() && is_mark(unit) && !is_high_surrogate(result.back())
            && !is_low_surrogate(result.back())) {
            UChar32 composite = unorm2_composePair(nfc, result.back(), unit);
            if (composite >= 0 && composite <= 0xFFFF
                && (!byte_of || byte_of(static_cast<char16_t>(composite)) >= 0)) {
                result.back() = static_cast<char16_t>(composite);
                continue;
            }
        }
        result.push_back(unit);
    }
    return result;
}

// U+0300 is the first combining mark, so the comparison spares plain Latin text the ICU lookup. A
// text without marks also avoids the copy that compose_for makes.
bool needs_composing(const char16_t* text, int count)
{
    for (int i = 0; i < count; ++i) {
        if (text[i] >= 0x300 && is_mark(text[i]))
            return true;
    }
    return false;
}

const char* default_or_question(const char* default_character)
{
    return default_character && *default_character ? default_character : "?";
}

// Writes UTF-16 text through a single-byte table. Returns how many characters took the default.
int table_encode(const char16_t* text, int count, int (*byte_of)(char16_t), const char* default_character,
    bool best_fit, std::string& out)
{
    const char* fallback = default_or_question(default_character);
    int defaults = 0;
    out.reserve(out.size() + static_cast<size_t>(count));
    for (int i = 0; i < count;) {
        int units = char_units(text, count, i);
        // A surrogate pair skips the table, which is indexed by a single unit.
        if (units == 1) {
            int b = byte_of(text[i]);
            if (b >= 0) {
                out.push_back(static_cast<char>(b));
                ++i;
                continue;
            }
        }
        bool written = false;
        bool lone_surrogate = units == 1 && (is_high_surrogate(text[i]) || is_low_surrogate(text[i]));
        if (best_fit && !lone_surrogate) {
            std::u16string stand_in = best_fit_of(code_point_at(text + i, units));
            std::string bytes;
            bool all = !stand_in.empty();
            for (char16_t part : stand_in) {
                int b = byte_of(part);
                if (b < 0) {
                    all = false;
                    break;
                }
                bytes.push_back(static_cast<char>(b));
            }
            if (all) {
                out += bytes;
                written = true;
            }
        }
        if (!written) {
            // The default may be several bytes long and still counts once. A surrogate pair takes
            // it once too, as the step below covers both units.
            out += fallback;
            ++defaults;
        }
        i += units;
    }
    return defaults;
}

// Writes UTF-16 text through iconv. Returns how many characters took the default, or -1 when iconv does
// not know the code page.
int iconv_encode(const char16_t* text, int count, int code_page, const char* default_character, bool best_fit,
    std::string& out)
{
    IconvHandle cd(code_page, false);
    if (!cd.is_valid())
        return -1;
    // The default character is text of the ANSI code page: it goes through the converter too, so that a
    // stateful or EBCDIC code page writes it correctly.
    std::u16string fallback;
    for (const char* p = default_or_question(default_character); *p; ++p)
        fallback.push_back(WINDOWS_1252[static_cast<unsigned char>(*p)]);
    // UTF-7 can express U+FFFD, so that marks what the converter refuses, such as a lone
    // surrogate.
    if (code_page == CODE_PAGE_UTF7)
        fallback = u"\uFFFD";
    int defaults = 0;
    const char* in = reinterpret_cast<const char*>(text);
    size_t left = static_cast<size_t>(count) * 2;
    while (left) {
        // iconv_run leaves `in` at the character it refused, with everything before it already in
        // out. The code below deals with that one character, steps over it and lets the converter
        // continue.
        left = iconv_run(cd.get(), in, left, out);
        if (!left)
            break;
        const char16_t* at = reinterpret_cast<const char16_t*>(in);
        int remaining = static_cast<int>(left / 2);
        int units = char_units(at, remaining, 0);
        bool lone_surrogate = units == 1 && (is_high_surrogate(at[0]) || is_low_surrogate(at[0]));
        bool written = false;
        if (best_fit && !lone_surrogate) {
            std::u16string stand_in = best_fit_of(code_point_at(at, units));
            if (!stand_in.empty()) {
                std::string bytes;
                const char* part = reinterpret_cast<const char*>(stand_in.data());
                if (iconv_run(cd.get(), part, stand_in.size() * 2, bytes) == 0) {
                    out += bytes;
                    written = true;
                }
            }
        }
        if (!written) {
            const char* part = reinterpret_cast<const char*>(fallback.data());
            // If the converter cannot take even the default text, a plain '?' byte is the last
            // resort.
            if (iconv_run(cd.get(), part, fallback.size() * 2, out) != 0)
                out.push_back('?');
            ++defaults;
        }
        in += units * 2;
        left -= static_cast<size_t>(units) * 2;
    }
    // Closes the text: in a page such as ISO-2022-JP this may append the escape sequence that
    // returns to ASCII.
    const char* none = nullptr;
    iconv_run(cd.get(), none, 0, out);
    return defaults;
}

// ---- Filling the output String ----

// Where a conversion writes: straight into the caller's String, reusing its block, unless that block
// holds the source; then into a fresh String that replaces the output at the end.
class Output {
public:
    Output(String& out, const void* source, size_t bytes)
        : m_out(out)
    {
        const char* block = out.buffer();
        const char* from = static_cast<const char*>(source);
        // Writing directly is allowed if the source ends at or before the block, or starts at or
        // after its end. The capacity is compared, not the length, because the result may grow
        // into any part of the block.
        m_direct = !block || from + bytes <= block || from >= block + out.capacity();
    }
    String& target() { return m_direct ? m_out : m_fresh; }
    // Must follow the last write. When the result was built aside, out keeps its old text until
    // this call, so the source stays readable during the conversion; without the call the result
    // would be lost.
    void finish()
    {
        if (!m_direct)
            m_out.take(m_fresh);
    }

private:
    String& m_out;
    String m_fresh;
    bool m_direct = false;
};

void assign_units(String& out, const char16_t* units, int count)
{
    Output output(out, units, static_cast<size_t>(count > 0 ? count : 0) * 2);
    String& result = output.target();
    if (count > 0) {
        char* block = result.set_length(count * 2);
        std::memcpy(block, units, static_cast<size_t>(count) * 2);
    } else {
        result.clear();
    }
    output.finish();
}

void assign_bytes(String& out, const char* bytes, size_t count)
{
    Output output(out, bytes, count);
    String& result = output.target();
    if (count > 0) {
        char* block = result.set_length(static_cast<int32_t>(count));
        std::memcpy(block, bytes, count);
    } else {
        result.clear();
    }
    output.finish();
}

void assign_swapped(String& out, const char* bytes, int count)
{
    Output output(out, bytes, static_cast<size_t>(count > 0 ? count : 0));
    String& result = output.target();
    if (count > 0) {
        char* block = result.set_length(count);
        std::memcpy(block, bytes, static_cast<size_t>(count));
        // The bytes are swapped in place after the copy. With an odd count the last byte is copied
        // but not swapped: 5 bytes hold two units.
        memory_swap_bytes(block, block, count / 2);
    } else {
        result.clear();
    }
    output.finish();
}

// Decodes into out; *replaced counts units made for unreadable input. False: code page unknown.
bool decode(const char* text, int count, String& out, int code_page, int* replaced)
{
    // Set first because the UTF-16 and table paths do not touch it.
    if (replaced)
        *replaced = 0;
    CodePageCodec codec = codec_for(code_page, true);
    switch (codec.codec) {
    case Codec::Utf16Le:
        assign_bytes(out, text, static_cast<size_t>(count));
        return true;
    case Codec::Utf16Be:
        assign_swapped(out, text, count);
        return true;
    case Codec::Utf8: {
        // Keeps count * 2 within int32_t: 0x3fffffff * 2 is 0x7ffffffe. Longer text is refused
        // with the same false as an unknown page.
        if (count > 0x3fffffff)
            return false;
        Output output(out, text, static_cast<size_t>(count));
        String& result = output.target();
        // Valid UTF-8 makes at most one unit per byte (four bytes make two units), so this is room
        // for the longest result. The second set_length cuts it to the units made.
        char16_t* block = reinterpret_cast<char16_t*>(result.set_length(count * 2));
        int units = utf8_to_utf16(text, count, block, replaced);
        result.set_length(units * 2);
        output.finish();
        return true;
    }
    case Codec::Table: {
        if (count > 0x3fffffff)
            return false;
        Output output(out, text, static_cast<size_t>(count));
        String& result = output.target();
        char16_t* block = reinterpret_cast<char16_t*>(result.set_length(count * 2));
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
        for (int i = 0; i < count; ++i)
            block[i] = codec.forward ? codec.forward[bytes[i]] : latin1_unit(bytes[i]);
        output.finish();
        return true;
    }
    case Codec::Iconv: {
        std::u16string units;
        if (!iconv_decode(text, count, units, code_page, replaced))
            return false;
        assign_units(out, units.data(), static_cast<int>(units.size()));
        return true;
    }
    }
    return false;
}

// Encodes into out; returns the number of characters that took the default, or -1 when the code page is
// unknown.
int encode(
    const char16_t* text, int count, String& out, int code_page, const char* default_character, int flags)
{
    CodePageCodec codec = codec_for(code_page, false);
    bool best_fit = (flags & WIDE_NO_BEST_FIT) == 0;
    switch (codec.codec) {
    case Codec::Utf16Le:
        assign_bytes(out, reinterpret_cast<const char*>(text), static_cast<size_t>(count) * 2);
        return 0;
    case Codec::Utf16Be:
        assign_swapped(out, reinterpret_cast<const char*>(text), count * 2);
        return 0;
    case Codec::Utf8: {
        // One pass into room for the worst case (3 bytes a unit), measured exactly only for long texts
        // whose worst case would not fit a String.
        int64_t room = static_cast<int64_t>(count) * 3;
        // At three bytes a unit the limit is passed above 715,827,881 units. The exact size may
        // still fit; if not, -1 is returned, as for an unknown page.
        if (room > 0x7ffffffd) {
            room = utf16_utf8_size(text, count);
            if (room > 0x7ffffffd)
                return -1;
        }
        Output output(out, text, static_cast<size_t>(count) * 2);
        String& result = output.target();
        char* block = result.set_length(static_cast<int32_t>(room));
        // The encoder runs as the argument, so the bytes are written before the String is cut to
        // their number.
        result.set_length(utf16_to_utf8(text, count, block));
        output.finish();
        return 0;
    }
    case Codec::Table: {
        std::u16string composed;
        // text and count now refer to composed, which must live until the encoding is done.
        // Passing codec.reverse limits composing to characters the table can write.
        if (needs_composing(text, count)) {
            composed = compose_for(text, count, codec.reverse);
            text = composed.data();
            count = static_cast<int>(composed.size());
        }
        std::string bytes;
        int defaults = table_encode(text, count, codec.reverse, default_character, best_fit, bytes);
        assign_bytes(out, bytes.data(), bytes.size());
        return defaults;
    }
    case Codec::Iconv: {
        std::u16string composed;
        bool plain = code_page == CODE_PAGE_UTF7;
        if (!plain && needs_composing(text, count)) {
            // There is no byte test for iconv pages, so any composite within 16 bits is accepted,
            // and one that iconv refuses goes on to best fit. UTF-7 is written uncomposed, without
            // best fit or the caller's default.
            composed = compose_for(text, count, nullptr);
            text = composed.data();
            count = static_cast<int>(composed.size());
        }
        std::string bytes;
        int defaults = iconv_encode(
            text, count, code_page, plain ? nullptr : default_character, best_fit && !plain, bytes);
        if (defaults < 0)
            return -1;
        assign_bytes(out, bytes.data(), bytes.size());
        return defaults;
    }
    }
    return -1;
}

int resolved(int code_page)
{
    if (code_page == CODE_PAGE_SYSTEM_ANSI)
        code_page = CP_ACP;
    code_page_resolve(&code_page);
    return code_page;
}

} // namespace

namespace code_page_internal {

int windows_1252_byte(char16_t unit)
{
    return reverse_1252()[unit];
}

int oem_437_byte(char16_t unit)
{
    return reverse_437()[unit];
}

} // namespace code_page_internal

// ---- To UTF-16 ----

bool multibyte_to_wide(const char* text, int byte_count, String& out, int code_page)
{
    if (byte_count == TO_ZERO)
        byte_count = cstr_length(text);
    // Empty or null text succeeds before the code page is looked at, so an unknown page is not
    // reported for it.
    if (byte_count <= 0 || !text) {
        out.clear();
        return true;
    }
    // A failure leaves out empty. If out is also the source, the original text is gone.
    if (!decode(text, byte_count, out, resolved(code_page), nullptr)) {
        out.clear();
        return false;
    }
    out.form_set(TextForm::wide, CV_TEXT_CALLER);
    return true;
}

bool string_multibyte_to_wide(const String& source, String& out, int code_page)
{
    source.form_expect(TextForm::narrow, CV_TEXT_CALLER);
    const bool done = multibyte_to_wide(source.data(), source.length(), out, code_page);
    out.form_set(TextForm::wide, CV_TEXT_CALLER);
    return done;
}

bool string_multibyte_to_wide_in_place(String& text, int code_page)
{
    text.form_expect(TextForm::narrow, CV_TEXT_CALLER);
    // The String is both source and target; Output notices the overlap and builds the result
    // aside. The form is set to wide even after a failure, when the text is empty.
    const bool done = multibyte_to_wide(text.data(), text.length(), text, code_page);
    text.form_set(TextForm::wide, CV_TEXT_CALLER);
    return done;
}

bool bom_text_to_wide(const char* bytes, int byte_count, String& out, int code_page)
{
    if (byte_count == TO_ZERO)
        byte_count = cstr_length(bytes);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    // A byte order mark decides the encoding and code_page is then ignored. The mark is skipped
    // and an odd last byte dropped: of 7 bytes, 5 follow the mark and 4 are used, giving two
    // units.
    if (bytes && byte_count >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        assign_bytes(out, bytes + 2, static_cast<size_t>((byte_count - 2) & ~1));
        return true;
    }
    if (bytes && byte_count >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        assign_swapped(out, bytes + 2, (byte_count - 2) & ~1);
        return true;
    }
    if (bytes && byte_count >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return multibyte_to_wide(bytes + 3, byte_count - 3, out, CODE_PAGE_UTF8);
    return multibyte_to_wide(bytes, byte_count, out, code_page);
}

bool string_bom_text_to_wide(const String& text, String& out, int code_page)
{
    text.form_expect(TextForm::narrow, CV_TEXT_CALLER);
    const bool done = bom_text_to_wide(text.data(), text.length(), out, code_page);
    out.form_set(TextForm::wide, CV_TEXT_CALLER);
    return done;
}

bool char_to_wide_char(int byte, char16_t* out, int code_page)
{
    // The cast turns a negative value from a signed char into its byte, so -97 becomes 159.
    unsigned char b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
        *out = b;
        return true;
    }
    String wide;
    int replaced = 0;
    char text[1] = { static_cast<char>(b) };
    // The length alone would not show a failure: the lead byte 0x81 of page 932 decodes on its own
    // to one U+FFFD. The replaced count tells that apart from a real character.
    if (decode(text, 1, wide, resolved(code_page), &replaced) && replaced == 0 && wide.length_wide() == 1) {
        *out = wide.data_wide()[0];
        return true;
    }
    *out = u'?';
    return false;
}

// ---- From UTF-16 ----

bool wide_to_multibyte(const char16_t* text, int unit_count, String& out, int code_page,
    const char* default_character, int flags)
{
    if (unit_count == TO_ZERO)
        unit_count = wcstr_length(text);
    if (unit_count <= 0 || !text) {
        out.clear();
        return true;
    }
    code_page = resolved(code_page);
    // Both encodings can write all of Unicode, so the caller's default character and flags are
    // dropped.
    if (code_page == CODE_PAGE_UTF7 || code_page == CODE_PAGE_UTF8) {
        default_character = nullptr;
        flags = 0;
    }
    // Zero or more is success; how many characters took the default is not passed on.
    if (encode(text, unit_count, out, code_page, default_character, flags) < 0) {
        out.clear();
        return false;
    }
    out.form_set(TextForm::narrow, CV_TEXT_CALLER);
    return true;
}

bool string_wide_to_multibyte(
    const String& source, String& out, int code_page, const char* default_character, int flags)
{
    source.form_expect(TextForm::wide, CV_TEXT_CALLER);
    const bool done = wide_to_multibyte(
        source.data_wide(), source.length_wide(), out, code_page, default_character, flags);
    out.form_set(TextForm::narrow, CV_TEXT_CALLER);
    return done;
}

bool string_wide_to_multibyte_in_place(String& text, int code_page, const char* default_character, int flags)
{
    text.form_expect(TextForm::wide, CV_TEXT_CALLER);
    const bool done
        = wide_to_multibyte(text.data_wide(), text.length_wide(), text, code_page, default_character, flags);
    text.form_set(TextForm::narrow, CV_TEXT_CALLER);
    return done;
}

bool string_any_to_multibyte(
    const String& source, String& out, int code_page, const char* default_character, int flags)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(source.data());
    int n = source.length();
    String wide;
    // A byte order mark selects the conversion. Text without one is taken to be multibyte already
    // and is copied unchanged, with code_page unused. The UTF-16 goes into a String of its own, so
    // source and out may be the same.
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        assign_bytes(wide, source.data() + 2, static_cast<size_t>((n - 2) & ~1));
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        assign_swapped(wide, source.data() + 2, (n - 2) & ~1);
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        if (!multibyte_to_wide(source.data() + 3, n - 3, wide, CODE_PAGE_UTF8)) {
            out.clear();
            return false;
        }
    } else {
        if (&out != &source)
            assign_bytes(out, source.data(), static_cast<size_t>(n));
        return true;
    }
    return string_wide_to_multibyte(wide, out, code_page, default_character, flags);
}

bool utf8_to_code_page(String& text, int code_page, const char* default_character)
{
    // The separate String leaves text as it was if the first step fails; a failure of the second
    // step empties it.
    String wide;
    if (!string_multibyte_to_wide(text, wide, CODE_PAGE_UTF8))
        return false;
    return string_wide_to_multibyte(wide, text, code_page, default_character, 0);
}

bool wide_char_to_char(int unit, char* out, int code_page)
{
    char16_t u = static_cast<char16_t>(unit);
    if (u < 0x80) {
        *out = static_cast<char>(u);
        return true;
    }
    code_page = resolved(code_page);
    String bytes;
    // Best fit is on, so U+0100 gives 'A' in 1252 and counts as success. U+FB01 gives the two
    // bytes "fi", which do not fit one char, so the result is '?' and false.
    int defaults = encode(&u, 1, bytes, code_page, nullptr, 0);
    if (defaults == 0 && bytes.length() == 1 && code_page != CODE_PAGE_UTF8 && code_page != CODE_PAGE_UTF7) {
        *out = bytes.data()[0];
        return true;
    }
    *out = '?';
    return false;
}

// ---- Code pages ----

int ansi_code_page_get()
{
    return CODE_PAGE_WINDOWS_1252;
}

int oem_code_page_get()
{
    return CODE_PAGE_OEM_US;
}

void code_page_resolve(int* code_page)
{
    // The system pages are fixed by the program, 1252 for ANSI and 437 for OEM, and do not depend
    // on the host. Other numbers pass unchanged, even those no converter knows.
    switch (*code_page) {
    case CODE_PAGE_SYSTEM_ANSI:
    case CP_ACP:
        *code_page = ansi_code_page_get();
        break;
    case CP_OEMCP:
        *code_page = oem_code_page_get();
        break;
    case CP_MACCP:
        *code_page = mac_code_page_get();
        break;
    case CP_THREAD_ACP:
        *code_page = thread_code_page_get();
        break;
    default:
        break;
    }
}

namespace {

int max_char_size_of(int code_page)
{
    switch (code_page) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
    case 20932:
    case 20936:
    case 51932:
    case 51936:
    case 51949:
        return 2;
    case 54936:
    case CODE_PAGE_UTF8:
        return 4;
    case CODE_PAGE_UTF7:
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
        return 5;
    default:
        return 1;
    }
}

void lead_bytes_of(int code_page, unsigned char* ranges)
{
    // Each list holds pairs of first and last lead byte and ends with a zero: in page 932 a lead
    // byte lies in 0x81 to 0x9F or 0xE0 to 0xFC.
    static const unsigned char sjis[] = { 0x81, 0x9F, 0xE0, 0xFC, 0 };
    static const unsigned char wide_lead[] = { 0x81, 0xFE, 0 };
    static const unsigned char johab[] = { 0x84, 0xD3, 0xD8, 0xDE, 0xE0, 0xF9, 0 };
    const unsigned char* source = nullptr;
    switch (code_page) {
    case 932:
        source = sjis;
        break;
    case 936:
    case 949:
    case 950:
        source = wide_lead;
        break;
    case 1361:
        source = johab;
        break;
    default:
        return;
    }
    // The closing zero is not copied, so the caller must pass zeroed ranges, as code_page_info_get
    // does.
    for (int i = 0; source[i] && i < 11; ++i)
        ranges[i] = source[i];
}

bool code_page_is_convertible(int code_page)
{
    if (codec_for(code_page, true).codec != Codec::Iconv)
        return true;
    // Opens a converter just to learn whether iconv can read the page; the handle closes it again
    // on return.
    IconvHandle cd(code_page, true);
    return cd.is_valid();
}

} // namespace

bool code_page_info_get(int code_page, CodePageInfo* info)
{
    code_page_resolve(&code_page);
    // The refusals come before the record is written, so false leaves the caller's record
    // untouched. The UTF-16 pages are refused although they can be converted;
    // code_page_name_get_wide names them itself.
    if (!info || code_page == CODE_PAGE_UTF16_LE || code_page == CODE_PAGE_UTF16_BE
        || !code_page_is_convertible(code_page))
        return false;
    *info = CodePageInfo {};
    info->code_page = code_page;
    info->max_char_size = max_char_size_of(code_page);
    info->default_char[0] = '?';
    info->unicode_default_char = REPLACEMENT;
    lead_bytes_of(code_page, info->lead_byte);
    char name[120];
    const char* web_name = code_page_web_name_get(code_page);
    if (web_name)
        std::snprintf(name, sizeof name, "%d (%s)", code_page, web_name);
    else
        std::snprintf(name, sizeof name, "%d", code_page);
    // The name is widened byte by byte. The record was zeroed above, so the copied text ends in a
    // zero.
    for (int i = 0; name[i] && i < 259; ++i)
        info->code_page_name[i] = static_cast<unsigned char>(name[i]);
    return true;
}

int mac_code_page_get()
{
    return CODE_PAGE_MACINTOSH;
}

int thread_code_page_get()
{
    return ansi_code_page_get();
}

String code_page_name_get_wide(int code_page)
{
    // A page that is neither described nor one of the two UTF-16 pages gets an empty name.
    CodePageInfo info;
    String name;
    if (code_page_info_get(code_page, &info)) {
        std::u16string text(info.code_page_name);
        size_t doubled = text.find(u"  ");
        if (doubled != std::u16string::npos)
            text.erase(doubled, 1);
        assign_units(name, text.data(), static_cast<int>(text.size()));
    } else if (code_page == CODE_PAGE_UTF16_LE) {
        assign_units(name, u"Unicode LE", 10);
    } else if (code_page == CODE_PAGE_UTF16_BE) {
        assign_units(name, u"Unicode BE", 10);
    }
    return name;
}

String code_page_name_get(int code_page)
{
    String name = code_page_name_get_wide(code_page);
    string_wide_to_multibyte_in_place(name, CP_ACP, "?", 0);
    return name;
}

int locale_ansi_code_page_get(int locale)
{
    // The low ten bits are the language and the next six the sublanguage. 0x0804 splits into 4 and
    // 2 and gives 936; 0x0404 splits into 4 and 1 and gives 950. A language not listed gives 0,
    // which is no usable ANSI page.
    int language = locale & 0x3FF;
    int sublanguage = (locale >> 10) & 0x3F;
    switch (language) {
    case 0x04: // Chinese: simplified in mainland China and Singapore, traditional elsewhere
        return (sublanguage == 2 || sublanguage == 4) ? 936 : 950;
    case 0x1A: // Croatian, Serbian and Bosnian: Cyrillic forms use 1251
        return (sublanguage == 3 || sublanguage == 7 || sublanguage == 8) ? 1251 : 1250;
    case 0x2C: // Azerbaijani
    case 0x43: // Uzbek
        return sublanguage == 2 ? 1251 : 1254;
    case 0x01:
    case 0x20:
    case 0x29:
        return 1256;
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
    case 0x3F:
    case 0x40:
    case 0x44:
    case 0x50:
        return 1251;
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1B:
    case 0x1C:
    case 0x24:
        return 1250;
    case 0x08:
        return 1253;
    case 0x0D:
        return 1255;
    case 0x11:
        return 932;
    case 0x12:
        return 949;
    case 0x1E:
        return 874;
    case 0x1F:
        return 1254;
    case 0x25:
    case 0x26:
    case 0x27:
        return 1257;
    case 0x2A:
        return 1258;
    case 0x03:
    case 0x06:
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0F:
    case 0x10:
    case 0x13:
    case 0x14:
    case 0x16:
    case 0x1D:
    case 0x21:
    case 0x2D:
    case 0x36:
    case 0x38:
    case 0x3E:
    case 0x41:
    case 0x56:
    case 0x7F:
        return 1252;
    default:
        return 0;
    }
}

const CodePageName* code_page_table_entry_get(int index)
{
    if (index < 0 || index >= CODE_PAGE_TABLE_SIZE)
        return nullptr;
    return &code_page_tables::CODE_PAGE_NAMES[index];
}

const CodePageName* code_page_table_find(int code_page)
{
    // The first match wins. The pointer leads into the static table, so the caller must not free
    // it.
    for (const CodePageName& entry : code_page_tables::CODE_PAGE_NAMES) {
        if (entry.code_page == code_page)
            return &entry;
    }
    return nullptr;
}

const char* code_page_web_name_get(int code_page)
{
    const CodePageName* entry = code_page_table_find(code_page);
    return entry ? entry->name : nullptr;
}

const char* ansi_code_page_web_name_get()
{
    return code_page_web_name_get(ansi_code_page_get());
}

namespace {

struct CharsetCodePage {
    int charset;
    int code_page;
};

// The character sets of the fonts and their ANSI code pages (2, the symbol set, reads as code page 42).
constexpr CharsetCodePage CHARSET_CODE_PAGES[] = {
    { 0, 1252 },
    { 2, 42 },
    { 128, 932 },
    { 129, 949 },
    { 130, 1361 },
    { 134, 936 },
    { 136, 950 },
    { 161, 1253 },
    { 162, 1254 },
    { 163, 1258 },
    { 177, 1255 },
    { 178, 1256 },
    { 186, 1257 },
    { 204, 1251 },
    { 222, 874 },
    { 238, 1250 },
};

} // namespace

int gdi_charset_code_page_get(int charset)
{
    // These values are answered before the table is searched: 1 follows the current ANSI page, and
    // 77 and 255 have no entry there.
    switch (charset) {
    case 1:
        return ansi_code_page_get();
    case 77:
        return CODE_PAGE_MACINTOSH;
    case 255:
        return CODE_PAGE_OEM_US;
    case -1:
        return -1;
    default:
        break;
    }
    for (const CharsetCodePage& entry : CHARSET_CODE_PAGES) {
        if (entry.charset == charset)
            return entry.code_page;
    }
    return -1;
}

int code_page_gdi_charset_get(int code_page)
{
    if (code_page == CODE_PAGE_MACINTOSH)
        return 77;
    // The number is compared as given, without resolving pseudo pages. Page 437 has no entry, so
    // charset 255 leads to 437 but 437 leads to -1.
    for (const CharsetCodePage& entry : CHARSET_CODE_PAGES) {
        if (entry.code_page == code_page)
            return entry.charset;
    }
    return -1;
}

namespace {

// The user's default locale: the program speaks English (United States).
constexpr int USER_DEFAULT_LCID = 0x0409;

} // namespace

int gdi_charset_language_get(int charset)
{
    // Most results are bare language numbers, but the two Chinese sets return full locale ids,
    // since language 4 alone would not tell simplified from traditional. Fed to
    // locale_ansi_code_page_get, 2052 (0x0804) gives 936 and 1028 (0x0404) gives 950, the pages of
    // charsets 134 and 136. The symbol, Macintosh, OEM and default sets take the user's locale; an
    // unknown set gives 0.
    switch (charset) {
    case 0:
        return 9;
    case 1:
    case 2:
    case 77:
    case 255:
        return USER_DEFAULT_LCID;
    case 128:
        return 17;
    case 129:
    case 130:
        return 18;
    case 134:
        return 2052;
    case 136:
        return 1028;
    case 161:
        return 8;
    case 162:
        return 31;
    case 163:
        return 42;
    case 177:
        return 13;
    case 178:
        return 1;
    case 186:
        return 38;
    case 204:
        return 25;
    case 222:
        return 30;
    case 238:
        return 24;
    default:
        return 0;
    }
}

const CharsetRecord* charset_table_first(CharsetIterator* iterator)
{
    if (!iterator)
        return nullptr;
    // Sets the position that charset_table_next continues from, so a walk must start with this
    // call.
    iterator->index = 0;
    return &code_page_tables::CHARSETS[0];
}

const CharsetRecord* charset_table_next(CharsetIterator* iterator)
{
    // At the last entry the index stays put, so further calls keep returning null.
    if (!iterator || iterator->index < 0 || iterator->index + 1 >= CHARSET_TABLE_SIZE)
        return nullptr;
    ++iterator->index;
    return &code_page_tables::CHARSETS[iterator->index];
}

const CharsetRecord* charset_table_find(const char* name)
{
    if (!name)
        return nullptr;
    for (const CharsetRecord& record : code_page_tables::CHARSETS) {
        if (cstr_equal_nocase(record.name, name))
            return &record;
    }
    return nullptr;
}

const UnicodeBlock* unicode_block_get(int index)
{
    if (index < 0 || index >= UNICODE_BLOCK_COUNT)
        return nullptr;
    return &code_page_tables::UNICODE_BLOCKS[index];
}

void utf8_append(std::string& out, const char16_t* units, int32_t n)
{
    if (n <= 0)
        return;
    const size_t at = out.size();
    // Makes room for three bytes a unit, the most UTF-8 needs, then cuts the string to what was
    // written. "a" followed by U+00E9 gets room for 6 bytes and keeps 3. The write address is
    // taken after this resize, which may move the buffer.
    out.resize(at + size_t(n) * 3);
    out.resize(at + size_t(code_page_internal::utf16_to_utf8(units, n, out.data() + at)));
}
