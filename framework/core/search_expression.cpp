// Search expressions: parsing from the text scanner and three-valued evaluation.

#include "framework/core/search_expression.h"

#include "framework/core/memory_stream.h"
#include "framework/core/text_search.h"

// In these helpers 0 is false, 2 is true and anything else counts as undecided. A single false
// settles an "and", even beside an undecided value.
int32_t ternary_and(int32_t a, int32_t b)
{
    if (a == 0 || b == 0)
        return 0;
    if (a == 2 && b == 2)
        return 2;
    return 1;
}

// The mirror of ternary_and: a single true settles it, and an undecided value beside a false one
// stays undecided.
int32_t ternary_or(int32_t a, int32_t b)
{
    if (a == 2 || b == 2)
        return 2;
    if (a != 0 || b != 0)
        return 1;
    return 0;
}

int32_t ternary_not(int32_t a)
{
    if (a == 2)
        return 0;
    if (a == 0)
        return 2;
    return 1;
}

int32_t ternary_normalize(int32_t a)
{
    return a == 0 || a == 2 ? a : 1;
}

namespace {

bool is_space(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A word runs up to whitespace or ',' (both taken) or ')' (left for the caller).
void read_word(MemoryStream& scanner, String& word)
{
    // Emptied first because parse may hand over a string that a failed quoted read has already
    // touched.
    word.clear();
    while (!scanner.at_end()) {
        const uint8_t c = scanner.peek_byte();
        if (c == ')')
            break;
        scanner.skip(1);
        if (is_space(c) || c == ',')
            break;
        const char ch = static_cast<char>(c);
        word.append_bytes(&ch, 1);
    }
}

} // namespace

// Reads one group and calls itself for each nested '('. In "+red (blue or green)" the first child
// is the word red with MODE_REQUIRE, the second a group of two words of which blue carries
// or_flag. The result is false when no child was kept, which tells the calling level to drop the
// empty group.
bool SearchExpression::parse(MemoryStream& scanner)
{
    clear();
    while (true) {
        scanner.skip_blanks();
        if (scanner.at_end())
            break;
        // Ends the current group. At the outermost level it ends the whole parse, and what follows
        // stays unread.
        if (scanner.match_char(')'))
            break;
        // Added before it is known to hold anything, so the paths for an empty group or an empty
        // word, such as a lone ',', have to remove it again.
        SearchExpression* child = add_ptr(nullptr);
        if (scanner.match_char('+'))
            child->mode = MODE_REQUIRE;
        if (scanner.match_char('-'))
            child->mode = MODE_EXCLUDE;
        if (scanner.match_char('(')) {
            if (!child->parse(scanner)) {
                remove_last();
                continue;
            }
        } else {
            if (scanner.peek_byte() == '"') {
                // Remembered so that reading can go back to just behind the quote: an unclosed
                // "red car becomes the two words red and car.
                const int32_t quote = scanner.position();
                if (!scanner.read_quoted('"', child->text, 0x60000)) {
                    // Without a closing quote the text after the quote is read as a word.
                    scanner.seek(quote + 1);
                    read_word(scanner, child->text);
                }
            } else {
                read_word(scanner, child->text);
            }
            if (child->text.length() == 0) {
                remove_last();
                continue;
            }
        }
        scanner.skip_blanks();
        // The flag sits on the left operand and joins it to the next child. "and" is merely passed
        // over, being the default between neighbours. The blank in both patterns keeps a word such
        // as "orange" from being split.
        if (scanner.match_cstr("or "))
            child->or_flag = 1;
        else
            static_cast<void>(scanner.match_cstr("and "));
    }
    return count() > 0;
}

int32_t SearchExpression::evaluate(const char* subject, int32_t length)
{
    int32_t value;
    if (count() > 0) {
        value = evaluate_group(subject, length);
    } else {
        const int32_t n = length == 0x7fffffff ? -1 : length;
        value = text_find(subject, n, text.data(), text.length(), 0, FIND_NOCASE) >= 0 ? 2 : 0;
    }
    // Applied last, so an exclusion in front of a group turns round the result of the whole group.
    // MODE_REQUIRE leaves the value as it is.
    return mode == MODE_EXCLUDE ? ternary_not(value) : value;
}

// Combines strictly from left to right, with no precedence: "a or b c" means (a or b) and c, so a
// subject containing only a gives 2, then 0. Every child is evaluated, even when the result is
// already settled.
int32_t SearchExpression::evaluate_group(const char* subject, int32_t length)
{
    // Nothing to test counts as undecided; this also keeps at(0) within the list.
    if (count() == 0)
        return 1;
    int32_t value = at(0)->evaluate(subject, length);
    for (int32_t i = 1; i < count(); ++i) {
        const int32_t next = at(i)->evaluate(subject, length);
        value = at(i - 1)->or_flag ? ternary_or(value, next) : ternary_and(value, next);
    }
    return value;
}
