// Builds a well-formed scanner pattern from the first part of the input and runs it, and every other
// scanner operation, over the rest. No input may crash, read outside the data or loop without end.
#include "framework/core/memory_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The limit is tested between elements, so a pattern can end a little longer: the element in
// progress and its closing parentheses are still written.
constexpr size_t MAX_PATTERN = 256;
// Groups nest at most four deep; an element at that depth writes a digit class instead of opening
// another group, which bounds the recursion.
constexpr int MAX_DEPTH = 4;

class PatternBuilder {
public:
    PatternBuilder(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    std::string build()
    {
        alternatives(0);
        return m_pattern;
    }
    size_t used() const { return m_next; }

private:
    // Used-up input reads as zeros. The builder can therefore stop at any point and still close
    // each literal and group it has opened.
    uint8_t next() { return m_next < m_size ? m_data[m_next++] : 0; }
    bool more() const { return m_next < m_size && m_pattern.size() < MAX_PATTERN; }

    // Writes one to three alternatives of up to three elements. An alternative may stay empty, so
    // forms such as "(|'a')" come up too.
    void alternatives(int depth)
    {
        const int count = 1 + next() % 3;
        for (int a = 0; a < count; ++a) {
            if (a > 0)
                m_pattern += '|';
            const int elements = next() % 4;
            for (int e = 0; e < elements && more(); ++e)
                element(depth);
        }
    }

    // Writes prefixes, one body and an optional suffix. A first byte of 0xA0, for example, has
    // bits 0x80 and 0x20 set and gives the prefixes "o:".
    void element(int depth)
    {
        const uint8_t choice = next();
        if (choice & 0x80)
            m_pattern += 'o';
        if (choice & 0x40)
            m_pattern += '!';
        if (choice & 0x20)
            m_pattern += ':';
        static const char CLASSES[] = "#$?alusenN_";
        switch (next() % 6) {
        case 0: {
            m_pattern += '\'';
            const int n = 1 + next() % 3;
            for (int i = 0; i < n; ++i) {
                // Setting the low bit keeps the byte from being zero, which would cut the pattern
                // short at c_str(). An apostrophe is still possible and is doubled to stay inside
                // the literal.
                const char c = static_cast<char>(next() | 1);
                m_pattern += c;
                if (c == '\'')
                    m_pattern += '\'';
            }
            m_pattern += '\'';
            break;
        }
        case 1:
            if (depth < MAX_DEPTH) {
                m_pattern += '(';
                alternatives(depth + 1);
                m_pattern += ')';
            } else {
                m_pattern += '#';
            }
            break;
        case 2:
            m_pattern += 'c';
            m_pattern += std::to_string(next());
            break;
        case 3: {
            m_pattern += 'd';
            const char delimiter = static_cast<char>(next() | 1);
            // A backtick stands for the apostrophe as a delimiter, as the "d`" row of the scanner
            // tests shows.
            m_pattern += delimiter == '\'' ? '`' : delimiter;
            break;
        }
        default:
            m_pattern += CLASSES[next() % (sizeof CLASSES - 1)];
            break;
        }
        switch (next() % 5) {
        case 0:
            m_pattern += '*';
            break;
        case 1:
            m_pattern += '+';
            break;
        case 2:
            m_pattern += '&';
            m_pattern += CLASSES[next() % (sizeof CLASSES - 1)];
            break;
        default:
            break;
        }
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_next = 0;
    std::string m_pattern;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 14)
        return 0;
    // The split is below size, so both parts stay inside the data. With size 10 and a first byte
    // of 13 it is 3: the pattern is built from bytes 1 to 3 and the text is bytes 3 to 9.
    const size_t split = data[0] % (size < 64 ? size : 64);
    PatternBuilder builder(data + 1, split);
    const std::string pattern = builder.build();

    MemoryStream stream;
    (void)stream.write(data + split, static_cast<int32_t>(size - split));
    String taken;
    while (!stream.at_end()) {
        const int32_t before = stream.tell();
        // A pattern such as "#*" can succeed without taking anything, so a byte is skipped
        // whenever the position did not move; otherwise the loop would not end.
        if (!stream.read_pattern(taken, pattern.c_str()) || stream.tell() == before)
            stream.skip(1);
    }

    stream.seek(0);
    String text;
    int32_t value = 0;
    while (!stream.at_end()) {
        const int32_t before = stream.tell();
        stream.skip_blanks();
        stream.match_line_break();
        (void)stream.read_int(value, true);
        (void)stream.read_name(text);
        (void)stream.read_delimited('"', '"', text, MemoryStream::DELIMITED_DOUBLED_CLOSE);
        (void)stream.read_quoted('\'', text, MemoryStream::DELIMITED_STRIP);
        (void)stream.find(";", &text, MemoryStream::FIND_INCLUDE_MATCH);
        // All the calls above may fail on the same byte, so progress is forced here as well.
        if (stream.tell() == before)
            stream.skip(1);
    }
    stream.seek(0);
    // Nothing forces progress here: the loop ends only when read_line_trimmed reports failure, so
    // a call that kept succeeding at the end of the data would show up as a hang.
    while (stream.read_line_trimmed(text, 80)) { }
    return 0;
}
