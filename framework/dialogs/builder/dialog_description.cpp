// The dialog description language: the scanner and the property conversions.
//
// A description is a sequence of elements separated by ';'. An element is either a quoted text (a text
// element) or a type name with an optional property block "{ name=value; name; ... }". Values are
// numbers or texts in ticks, where two ticks stand for one. The scanner stops at the first error and
// reports its byte offset; the elements before it have been created already.

#include "framework/core/memory_stream.h"
#include "framework/core/text_search.h"
#include "framework/dialogs/builder/dialog_description_internal.h"

namespace dialog_description {

namespace {

    constexpr int32_t PROPERTY_BUCKETS = 13;

    constexpr uint32_t FLAG_NEW_ROW = 0x400000;
    constexpr uint32_t FLAG_INDENT = 0x8000000;
    constexpr uint32_t FLAG_FIXED_WIDTH = 0x1000000;
    // The group number is multiplied by this unit and so fills the three bits from 0x10000 to
    // 0x40000: group 5 is 0x50000, and 7 is the highest that fits below FLAG_FIXED_WIDTH without
    // touching other bits.
    constexpr uint32_t FLAG_WIDTH_GROUP_UNIT = 0x10000;

    constexpr uint32_t QUOTED_FLAGS = MemoryStream::DELIMITED_DOUBLED_CLOSE | MemoryStream::DELIMITED_STRIP;

    // Answers false so that a caller can fail and return in one statement. The stream is moved to
    // the reported position, which matters when the error lies before the point already read.
    bool fail(MemoryStream& stream, DescriptionFailure& failure, int32_t position, const String& message)
    {
        failure.position = position;
        failure.message = message;
        stream.seek(position);
        return false;
    }

    // Reads the property block after its '{' up to and including its '}'.
    bool properties_read(MemoryStream& stream, DescriptionProperties& properties, DescriptionFailure& failure)
    {
        stream.skip_blanks();
        // Accepts an empty block, "{}" or "{ }", before the loop starts to insist on a property
        // name.
        if (stream.match_char('}'))
            return true;
        for (;;) {
            String name;
            if (!stream.read_identifier(name))
                return fail(stream, failure, stream.position(), "Property name expected");
            stream.skip_blanks();
            // Stays empty when no '=' follows. The name is stored all the same, so has() finds
            // "samerow" without a value, while boolean_get reads an empty value as false.
            String value;
            if (stream.match_char('=')) {
                stream.skip_blanks();
                // An unterminated quoted value leaves the position behind its opening tick.
                if (!stream.read_quoted('\'', value, QUOTED_FLAGS) && !stream.read_number_text(value, true))
                    return fail(
                        stream, failure, stream.position(), "Expected a property value inside tick marks.");
            }
            properties.set(name, value);
            stream.skip_blanks();
            if (stream.match_char('}'))
                return true;
            if (!stream.match_char(';'))
                return fail(stream, failure, stream.position(), "Expected a semi-colon or closing brace.");
            // A semicolon may also stand after the last property: in "{ a=1; }" the block ends
            // here instead of failing for want of another name.
            stream.skip_blanks();
            if (stream.match_char('}'))
                return true;
        }
    }

    // The parts between commas, as they stand.
    std::vector<String> comma_parts(const String& value)
    {
        std::vector<String> parts;
        const char* data = value.data();
        const int32_t length = value.length();
        int32_t start = 0;
        // Runs one step past the last byte, so that the end of the text closes the last part as a
        // comma would. "a,b" gives "a" and "b", "a," gives "a" and an empty part, and an empty
        // text gives one empty part.
        for (int32_t i = 0; i <= length; ++i) {
            if (i < length && data[i] != ',')
                continue;
            parts.push_back(value.mid(start, i - start));
            start = i + 1;
        }
        return parts;
    }

} // namespace

// ---- Property table ----

DescriptionProperties::DescriptionProperties()
{
    m_table.set_bucket_count(PROPERTY_BUCKETS);
}

void DescriptionProperties::set(const String& name, const String& value)
{
    m_table.set(name, value);
}

const String* DescriptionProperties::find(const char* name) const
{
    // Null stands for a property that was not given. One given without a value yields a pointer to
    // an empty text, a difference that text_get does not show.
    return m_table.find(String(name));
}

bool DescriptionProperties::has(const char* name) const
{
    return find(name) != nullptr;
}

String DescriptionProperties::text_get(const char* name) const
{
    const String* value = find(name);
    return value ? *value : String();
}

int32_t DescriptionProperties::number_get(const char* name, int32_t absent) const
{
    const String* value = find(name);
    // The substitute is for a missing property alone. One that is present goes through to_int,
    // even when its value is empty.
    return value ? value->to_int() : absent;
}

bool DescriptionProperties::boolean_get(const char* name) const
{
    const String* value = find(name);
    return value && description_boolean(*value);
}

// ---- Scanner ----

bool description_scan(MemoryStream& stream, DescriptionSink& sink, DescriptionFailure& failure)
{
    for (;;) {
        // This is also the way out after a trailing semicolon, because the blanks behind it are
        // skipped before the loop comes back here.
        if (stream.at_end())
            return true;
        stream.skip_blanks();
        // Made anew in each round, so that properties of one element do not leak into the next.
        DescriptionElement element;
        int32_t type_end = 0;
        String quoted;
        if (stream.read_quoted('\'', quoted, QUOTED_FLAGS)) {
            // A quoted text is short for a text element: 'Hello' is handled just like text {
            // text='Hello' }, so the sink needs no separate case.
            element.type = "text";
            element.properties.set("text", quoted);
            type_end = stream.position();
        } else {
            // A tick without its closing tick was taken; the type name is looked for behind it.
            if (!stream.read_name(element.type))
                return fail(stream, failure, stream.position(), "Type name expected");
            type_end = stream.position();
            stream.skip_blanks();
            if (stream.match_char('{')) {
                if (!properties_read(stream, element.properties, failure))
                    return false;
            } else if (!stream.at_end() && stream.peek_byte() != ';') {
                return fail(stream, failure, stream.position(), "'{' or ';' expected after type name.");
            }
        }
        // Worked out before the sink is called, so the sink can pass the flags on without knowing
        // the property names behind them.
        element.layout_flags = description_layout_flags(element.properties);
        String refusal;
        if (!sink.element_create(element, refusal)) {
            // A sink that refuses without giving a reason is taken not to know the type, and the
            // message then names it.
            if (refusal.is_empty()) {
                refusal = "Invalid type: ";
                refusal.append(element.type);
            }
            // The error is placed right behind the type name, not behind the property block that
            // has been read since. For "foo { a=1 }" at the start of the stream that is offset 3.
            return fail(stream, failure, type_end, refusal);
        }
        stream.skip_blanks();
        if (stream.match_char(';')) {
            stream.skip_blanks();
            continue;
        }
        // The last element needs no semicolon. Elements that follow one another with just blanks
        // between them are refused.
        if (stream.at_end())
            return true;
        return fail(stream, failure, stream.position(), "Expected a semi-colon.");
    }
}

String description_error_report(const String& message, const String& text, int32_t position)
{
    // The position is brought into the text first, so that both mid calls get valid ranges. With
    // "ab;cd" and position 3 the text part of the report reads "ab; <!ERROR!> cd".
    if (position < 0)
        position = 0;
    if (position > text.length())
        position = text.length();
    String report(message);
    report.append("\r\n\r\n");
    report.append(text.mid(0, position));
    report.append(" <!ERROR!> ");
    report.append(text.mid(position, text.length() - position));
    return report;
}

// ---- Conversions ----

String description_trimmed(const String& text)
{
    const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    int32_t begin = 0;
    int32_t end = text.length();
    const char* data = text.data();
    while (begin < end && is_blank(data[begin]))
        ++begin;
    // If the text is all blanks, begin has already reached end, so this loop does not run and the
    // result is empty.
    while (end > begin && is_blank(data[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

uint32_t description_layout_flags(const DescriptionProperties& properties)
{
    // A new row is the default. Just the presence of the name counts here, so "samerow=0" keeps
    // the element in the row as well.
    uint32_t flags = properties.has("samerow") ? 0 : FLAG_NEW_ROW;
    if (properties.has("indent"))
        flags |= FLAG_INDENT;
    if (const String* group = properties.find("widthgroup")) {
        const int32_t n = group->to_int();
        // A number from 1 to 7 selects that width group, so 3 gives 0x30000, or 0x430000 together
        // with the new row. Other numbers, such as 0 or 8, ask for a fixed width instead, which
        // also keeps them from spilling into neighbouring flags.
        flags |= (n >= 1 && n <= 7) ? uint32_t(n) * FLAG_WIDTH_GROUP_UNIT : FLAG_FIXED_WIDTH;
    }
    return flags;
}

bool description_boolean(const String& value)
{
    const String word = description_trimmed(value);
    // Whatever is not listed counts as true, including "2" and "off". Blanks around the word and
    // its case do not matter, so " No " is false.
    static const char* const FALSE_WORDS[] = { "", "0", "n", "no", "f", "false" };
    for (const char* false_word : FALSE_WORDS)
        if (word.equals_cstr_nocase(false_word))
            return false;
    return true;
}

int32_t description_storage(const String& value)
{
    // The answer is the position in this list, "text" giving 2, so the order must not change. The
    // loop's limit of 5 has to grow with the list. The value is not trimmed, so a blank before the
    // keyword gives -1.
    static const char* const KEYWORDS[] = { "index", "id", "text", "alias", "all" };
    for (int32_t i = 0; i < 5; ++i)
        if (value.equals_cstr_nocase(KEYWORDS[i]))
            return i;
    return -1;
}

std::vector<String> description_entries_split(const String& value)
{
    std::vector<String> items;
    // An empty value means no entries. Without this test the final push below would answer one
    // empty entry.
    if (value.is_empty())
        return items;
    const char* data = value.data();
    const int32_t length = value.length();
    String item;
    for (int32_t i = 0; i < length; ++i) {
        if (data[i] != ',') {
            item.append_bytes(data + i, 1);
            continue;
        }
        // A doubled comma stands for a comma inside the entry, and the second one is skipped.
        // "a,,b, c" gives "a,b" and "c". An empty entry in the middle therefore needs a blank
        // between its commas.
        if (i + 1 < length && data[i + 1] == ',') {
            item.append_bytes(",", 1);
            ++i;
            continue;
        }
        items.push_back(description_trimmed(item));
        item.clear();
    }
    // The last entry has no comma behind it to close it. After a trailing comma this adds an empty
    // one.
    items.push_back(description_trimmed(item));
    return items;
}

uint32_t description_feature_buttons(const String& value)
{
    uint32_t buttons = 0;
    // The words must match exactly, in lower case and without blanks: "add,move" sets both bits,
    // but "add, move" sets just ADD. Unknown words are passed over.
    for (const String& part : comma_parts(value)) {
        if (part.equals_cstr("add"))
            buttons |= feature_button::ADD;
        else if (part.equals_cstr("delete"))
            buttons |= feature_button::DELETE;
        else if (part.equals_cstr("move"))
            buttons |= feature_button::MOVE;
        else if (part.equals_cstr("rename"))
            buttons |= feature_button::RENAME;
    }
    return buttons;
}

std::vector<double> description_numbers(const String& value)
{
    std::vector<double> numbers;
    for (const String& part : comma_parts(value)) {
        const String number = description_trimmed(part);
        // Blank parts are left out, so "10, ,20" gives two numbers and 20 moves up to index 1. The
        // result can thus be shorter than the list written.
        if (!number.is_empty())
            numbers.push_back(number.to_double_at(0));
    }
    return numbers;
}

uint32_t description_font_filter(const String& value)
{
    struct Word {
        const char* text;
        uint32_t bits;
    };
    static const Word WORDS[]
        = { { "fixed", 8 }, { "variable", 0x10 }, { "raster", 2 }, { "device", 4 }, { "truetype", 1 } };
    uint32_t filter = 0;
    // Searches the whole value for each word, so separators and case are free: "Fixed TrueType"
    // gives 8 | 1 = 9. The answer is 0 when none of the words occurs.
    for (const Word& word : WORDS)
        if (value.find(word.text, 0, FIND_NOCASE) >= 0)
            filter |= word.bits;
    return filter;
}

} // namespace dialog_description
