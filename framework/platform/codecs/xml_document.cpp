/*
 * Reads XML text into a tree of elements, lets callers find, change and exchange values in it, and
 * writes it back with the spacing it was read with. Reading stores the prolog in nodes with their
 * own strings, settles the code page, folds CDATA sections and processing instructions, then
 * parses the rest recursively. Element texts are offset and length spans into one pool, owned by
 * the store together with the elements, so element pointers last only until the store is reset,
 * which each read does first. Writing walks the tree in the order of reading, through a buffer
 * that needs a final flush.
 */
#include "framework/platform/codecs/xml_document.h"

#include "framework/core/byte_stream.h"
#include "framework/core/code_page.h"
#include "framework/core/var.h"
#include "framework/platform/codecs/charset_names.h"
#include "framework/platform/codecs/markup_escape.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"

#include <cstring>

namespace {

constexpr int32_t OUTPUT_FLUSH = 1 << 18;
// The same value that reset() gives m_code_page, so a new document takes the byte branch in
// exchange().
constexpr int CODE_PAGE_BYTES = -1;

// strchr would also find the terminating zero: a zero byte in the text is no stop character.
bool is_one_of(char c, const char* set)
{
    return c != 0 && std::strchr(set, c) != nullptr;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A read position over the whole document text.
struct Cursor {
    // A raw pointer into the store's pool while elements are parsed: nothing may be added to the
    // pool until parsing is done, or the pointer could dangle.
    const char* p = nullptr;
    int32_t n = 0;
    int32_t pos = 0;

    bool at_end() const { return pos >= n; }
    // Gives 0 past the end, so callers can compare with a character without a bounds check; a real
    // zero byte looks the same, which is why at_end() is tested separately where it matters.
    char peek(int32_t ahead = 0) const { return pos + ahead < n ? p[pos + ahead] : 0; }
    bool starts_with(const char* text) const
    {
        const int32_t length = int32_t(std::strlen(text));
        return n - pos >= length && std::memcmp(p + pos, text, size_t(length)) == 0;
    }
    // The offset of text from the position, or -1.
    int32_t find(const char* text) const
    {
        // The result is an index into p, not a distance from pos: with pos at 10 and a match three
        // bytes further on, it is 13.
        const int32_t length = int32_t(std::strlen(text));
        for (int32_t i = pos; i + length <= n; ++i) {
            const void* hit = std::memchr(p + i, text[0], size_t(n - i));
            if (!hit)
                return -1;
            // Jumps to the next byte that equals the first one sought, then compares the whole. In
            // "a--->" the search for "-->" tries index 1, fails, and matches at index 2.
            i = int32_t(static_cast<const char*>(hit) - p);
            if (i + length <= n && std::memcmp(p + i, text, size_t(length)) == 0)
                return i;
        }
        return -1;
    }
    // The span holds offsets, which are right only while the cursor runs over the pool from its
    // first byte. Offsets, unlike pointers, stay valid when the pool grows later.
    XmlText span_to(int32_t end)
    {
        const XmlText span { uint32_t(pos), uint32_t(end - pos) };
        pos = end;
        return span;
    }
    void take_to(int32_t end, String& out)
    {
        out.assign_bytes(p + pos, end - pos);
        pos = end;
    }
    // The position of the first of the stop characters from here (or the end).
    int32_t end_of_run(const char* stops) const
    {
        int32_t end = pos;
        while (end < n && !is_one_of(p[end], stops))
            ++end;
        return end;
    }
};

// Attributes: each takes its leading whitespace; "/", ">" or "?" ends the list, and so does a name
// without "=" and a quoted value (its text then belongs to the tag tail).
template <typename AttributesGet> void attributes_read(Cursor& in, AttributesGet attributes)
{
    for (;;) {
        // Remembered before the whitespace is skipped: each way out restores it, so the whitespace
        // before "/>" or before an unreadable attribute lands in the tag tail and is written back.
        const int32_t start = in.pos;
        while (!in.at_end() && is_space(in.peek()))
            ++in.pos;
        const char c = in.peek();
        if (in.at_end() || c == '/' || c == '>' || c == '?') {
            in.pos = start;
            return;
        }
        int32_t name_end = in.pos;
        while (name_end < in.n && !is_one_of(in.p[name_end], "= \t\r\n>"))
            ++name_end;
        // Stays 0 when the text ends right after the name, which the next test refuses; this also
        // keeps the length given to memchr below from going negative.
        const char quote = name_end + 1 < in.n ? in.p[name_end + 1] : 0;
        if (name_end == in.pos || name_end >= in.n || in.p[name_end] != '='
            || (quote != '"' && quote != '\'')) {
            in.pos = start;
            return;
        }
        // Only the same quote closes the value, so ">" and "/" may stand inside it.
        const void* close = std::memchr(in.p + name_end + 2, quote, size_t(in.n - name_end - 2));
        if (!close) {
            in.pos = start;
            return;
        }
        // The vector is asked for only once an attribute is complete, so an element without
        // attributes never allocates one.
        XmlAttribute& attribute = attributes().emplace_back();
        attribute.leading_space.assign_bytes(in.p + start, in.pos - start);
        attribute.name.assign_bytes(in.p + in.pos, name_end - in.pos);
        const int32_t value_start = name_end + 2;
        const int32_t value_end = int32_t(static_cast<const char*>(close) - in.p);
        // Stored as written, with character references still in place; attributes_write puts it
        // out unchanged as well.
        attribute.value.assign_bytes(in.p + value_start, value_end - value_start);
        attribute.quote = uint8_t(quote);
        in.pos = value_end + 1;
    }
}

// Buffered output: whole blocks go to the writer.
class XmlOutput {
public:
    explicit XmlOutput(ByteWriter& writer)
        : m_writer(writer)
    {
        // The room above the limit lets a small piece cross the threshold before the flush without
        // growing the buffer.
        m_buffer.reserve(OUTPUT_FLUSH + 4096);
    }
    void put(const String& text) { put(text.data(), text.length()); }
    void put(const char* text) { put(text, int32_t(std::strlen(text))); }
    void put(const char* bytes, int32_t length)
    {
        if (length <= 0)
            return;
        m_buffer.append_bytes(bytes, length);
        if (m_buffer.length() >= OUTPUT_FLUSH)
            flush();
    }
    bool flush()
    {
        // After the first failed write nothing more is sent, yet the buffer is still emptied so it
        // can't grow. The failure sticks in m_ok, and the last flush() reports it.
        if (m_ok && m_buffer.length() > 0)
            m_ok = m_writer.write(m_buffer.data(), m_buffer.length());
        m_buffer.empty();
        return m_ok;
    }

private:
    ByteWriter& m_writer;
    String m_buffer;
    bool m_ok = true;
};

void attributes_write(const std::vector<XmlAttribute>& attributes, XmlOutput& out)
{
    for (const XmlAttribute& attribute : attributes) {
        // An attribute made by the program has no leading whitespace of its own; one that was read keeps
        // exactly what it had (even none, right after the previous value's quote).
        if (attribute.quote == 0 && attribute.leading_space.is_empty())
            out.put(" ", 1);
        else
            out.put(attribute.leading_space);
        out.put(attribute.name);
        out.put("=", 1);
        char quote = attribute.quote ? char(attribute.quote) : '"';
        // A value that contains the chosen quote gets the other one: say "hi" is written between
        // single quotes, since the double quote would end it early.
        if (std::memchr(attribute.value.data(), quote, size_t(attribute.value.length())))
            quote = quote == '"' ? '\'' : '"';
        out.put(&quote, 1);
        out.put(attribute.value);
        out.put(&quote, 1);
    }
}

XmlAttribute* attribute_in(std::vector<XmlAttribute>& attributes, const char* name)
{
    const size_t length = std::strlen(name);
    // The first match wins, so of two attributes with the same name the later one is not found.
    // Names are compared byte for byte, with case.
    for (XmlAttribute& attribute : attributes) {
        if (size_t(attribute.name.length()) == length
            && std::memcmp(attribute.name.data(), name, length) == 0)
            return &attribute;
    }
    return nullptr;
}

bool name_equals(const String& name, const char* text, int32_t length)
{
    // The test for zero length keeps memcmp away from the data pointer of an empty string.
    return name.length() == length && (length == 0 || std::memcmp(name.data(), text, size_t(length)) == 0);
}

// Splits "\\a\\b\\c" into its components; false when the path does not start with the separator.
bool path_components(const char* path, char separator, std::vector<String>& components)
{
    if (!path || path[0] != separator)
        return false;
    const char* start = path + 1;
    for (;;) {
        const char* end = std::strchr(start, separator);
        // On success there is at least one component, even for a path that is just the separator
        // (one empty component); element_remove relies on this when it takes the last one.
        String component;
        component.assign_bytes(start, end ? int32_t(end - start) : int32_t(std::strlen(start)));
        components.push_back(component);
        if (!end)
            return true;
        start = end + 1;
    }
}

} // namespace

// ---- Reading and writing elements ----

class XmlParser {
public:
    // EndTag means that no element was read: the text before the end tag is in m_leading of the
    // element passed in, and the caller must deal with the tag itself.
    enum class Result { Ok, EndTag, Error };

    static Result element_read(XmlElement& element, Cursor& in, int32_t depth)
    {
        const int32_t open = in.find("<");
        if (open < 0)
            return Result::Error;
        // Text belongs to the element that follows it. In <a>x<b/>y</a> the "x" becomes the
        // leading text of b, while "y", which precedes an end tag, becomes the inner text of a.
        element.m_leading = in.span_to(open);
        if (in.peek(1) == '/')
            return Result::EndTag; // the position stays on the "<" of the end tag
        ++in.pos;
        if (in.starts_with("!--")) {
            in.pos += 3;
            const int32_t end = in.find("-->");
            if (end < 0)
                return Result::Error;
            // Comments are kept as children in their place, so they are written back where they
            // stood; lookups by name skip them by their kind.
            element.m_kind = XmlElement::Comment;
            element.m_inner = in.span_to(end);
            in.pos += 3;
            return Result::Ok;
        }
        element.m_name = in.span_to(in.end_of_run(" \t\r\n/>"));
        if (element.m_name.length == 0)
            return Result::Error;
        attributes_read(in, [&element]() -> std::vector<XmlAttribute>& { return element.attributes(); });
        element.m_tag_tail = in.span_to(in.end_of_run("/>"));
        if (in.at_end())
            return Result::Error;
        if (in.peek() == '/') {
            if (in.peek(1) != '>')
                return Result::Error;
            in.pos += 2;
            // Returns before the depth test, so a self-closing element is still accepted at the
            // deepest level, while one with an end tag is refused there.
            element.m_self_closing = true;
            return Result::Ok;
        }
        ++in.pos; // ">"
        // Each level of nesting is one level of recursion here and again in element_write, so the
        // limit bounds the stack that a deeply nested document can use.
        if (depth >= XML_DEPTH_MAX)
            return Result::Error;
        XmlStore& store = *element.m_store;
        for (;;) {
            // Made before it is known whether a child follows. The last attempt in each element
            // meets the end tag and is undone.
            XmlElement* child = store.element_new(&element);
            const Result result = element_read(*child, in, depth + 1);
            if (result == Result::Error)
                return Result::Error;
            if (result == Result::EndTag) {
                element.m_inner = child->m_leading;
                // The undo works because this child is still the newest element: a read that ends
                // in EndTag returns before creating any of its own. Its leading text must be
                // copied first, as the undo clears it.
                store.element_new_undo(child);
                break;
            }
            element.child_link(child);
        }
        if (!in.starts_with("</"))
            return Result::Error;
        in.pos += 2;
        const int32_t name_start = in.pos;
        while (!in.at_end() && !is_one_of(in.peek(), "> \t\r\n"))
            ++in.pos;
        // The end tag must repeat the start tag's name exactly, so crossed tags such as
        // <a><b></a></b> make the whole read fail.
        if (!store.equals(element.m_name, in.p + name_start, in.pos - name_start))
            return Result::Error;
        const int32_t close = in.find(">");
        if (close < 0)
            return Result::Error;
        // Whatever stands between the name and ">" is kept, so </a > comes back with its blank.
        element.m_end_tail = in.span_to(close);
        ++in.pos;
        return Result::Ok;
    }
};

// The counterpart of element_read: it puts the spans out in the order in which they were cut from
// the text, so an unchanged element gives its own bytes again, apart from attribute quoting.
class XmlWriter {
public:
    static void element_write(const XmlElement& element, XmlOutput& out)
    {
        const XmlStore& store = *element.m_store;
        const auto put = [&](XmlText text) { out.put(store.data(text), int32_t(text.length)); };
        put(element.m_leading);
        if (element.m_kind == XmlElement::Comment) {
            out.put("<!--");
            put(element.m_inner);
            out.put("-->");
            return;
        }
        out.put("<");
        put(element.m_name);
        if (element.m_attributes)
            attributes_write(*element.m_attributes, out);
        put(element.m_tag_tail);
        if (element.m_self_closing) {
            out.put("/>");
            return;
        }
        out.put(">");
        for (const XmlElement* child = element.m_first_child; child; child = child->m_next_sibling)
            element_write(*child, out);
        // Comes after the children because it is the text before the end tag; for an element
        // without children it is the whole content.
        put(element.m_inner);
        out.put("</");
        put(element.m_name);
        put(element.m_end_tail);
        out.put(">");
    }
};

// ---- XmlStore ----

void XmlStore::reset()
{
    // Frees each element and the text of each span at once. Pointers and spans from before are
    // invalid afterwards, so owners must drop them too, as XML_Reader::reset does.
    m_pool.clear();
    m_blocks.clear();
    m_block_size = 0;
    m_used_in_last = 0;
}

void XmlStore::text_take(String& text)
{
    m_pool.take(text);
}

XmlText XmlStore::text_add(const char* bytes, int32_t length)
{
    // The offset is taken before appending: with 100 bytes in the pool, four new ones get the span
    // 100, 4. A text that this one replaces is not reclaimed; it stays in the pool until reset().
    const XmlText text { uint32_t(m_pool.length()), uint32_t(length > 0 ? length : 0) };
    if (length > 0)
        m_pool.append_bytes(bytes, length);
    return text;
}

String XmlStore::string(XmlText text) const
{
    String out;
    out.assign_bytes(data(text), int32_t(text.length));
    return out;
}

bool XmlStore::equals(XmlText text, const char* bytes, int32_t length) const
{
    return int32_t(text.length) == length
        && (length == 0 || std::memcmp(data(text), bytes, size_t(length)) == 0);
}

XmlElement* XmlStore::element_new(XmlElement* parent)
{
    // Also true at the very start, when both are 0. Blocks double in size up to the maximum, and
    // growing m_blocks moves only the block pointers, so elements keep their addresses.
    if (m_used_in_last == m_block_size) {
        m_block_size = m_block_size == 0            ? BLOCK_ELEMENTS_FIRST
            : m_block_size * 2 > BLOCK_ELEMENTS_MAX ? BLOCK_ELEMENTS_MAX
                                                    : m_block_size * 2;
        m_blocks.push_back(std::make_unique<XmlElement[]>(size_t(m_block_size)));
        m_used_in_last = 0;
    }
    XmlElement* element = &m_blocks.back()[size_t(m_used_in_last++)];
    element->m_store = this;
    // The parent is only noted here. The element is not among the parent's children until
    // child_link puts it there, which is what lets the parser discard one.
    element->m_parent = parent;
    return element;
}

void XmlStore::element_new_undo(XmlElement* element)
{
    // Only the newest element can be given back; for another one the call does nothing. A count
    // that falls to 0 is fine, because the next element_new takes slot 0 of the same block.
    if (m_used_in_last == 0 || element != &m_blocks.back()[size_t(m_used_in_last - 1)])
        return;
    // The slot is handed out again without being constructed anew, so it must not keep texts,
    // attributes or links. clear() leaves the parent and sibling links alone, hence the two lines
    // after it.
    element->clear();
    element->m_parent = nullptr;
    element->m_next_sibling = nullptr;
    --m_used_in_last;
}

// ---- XmlElement ----

std::vector<XmlAttribute>& XmlElement::attributes()
{
    if (!m_attributes)
        m_attributes = std::make_unique<std::vector<XmlAttribute>>();
    return *m_attributes;
}

void XmlElement::child_link(XmlElement* child)
{
    child->m_parent = this;
    // The element becomes the last one, so a link left from an earlier place must not drag old
    // siblings along.
    child->m_next_sibling = nullptr;
    // m_first_child and m_last_child are null together or set together; the last pointer makes
    // appending independent of the number of children.
    if (m_last_child)
        m_last_child->m_next_sibling = child;
    else
        m_first_child = child;
    m_last_child = child;
}

int32_t XmlElement::child_count() const
{
    int32_t count = 0;
    // Comments count too, as in child_at and child_index, so the three agree on positions.
    for (const XmlElement* child = m_first_child; child; child = child->m_next_sibling)
        ++count;
    return count;
}

XmlElement* XmlElement::child_at(int32_t index) const
{
    XmlElement* child = m_first_child;
    // A negative index skips the loop and fails the test below; one past the end runs out of
    // children. Both give null.
    for (; child && index > 0; --index)
        child = child->m_next_sibling;
    return index == 0 ? child : nullptr;
}

XmlElement* XmlElement::child_append(const char* child_name)
{
    XmlElement* child = m_store->element_new(this);
    // Starts the new element on a line of its own. With a null name the element stays unnamed, and
    // the caller has to name it before writing.
    child->leading_text_set(String("\r\n"));
    if (child_name)
        child->name_set(String(child_name));
    child_link(child);
    return child;
}

XmlElement* XmlElement::child_find(const char* child_name, int32_t length)
{
    // Gives the first element of that name among the direct children; deeper levels are not
    // searched.
    for (XmlElement* child = m_first_child; child; child = child->m_next_sibling) {
        if (child->m_kind == Element && child->name_is(child_name, length))
            return child;
    }
    return nullptr;
}

XmlElement* XmlElement::child_find(const char* child_name)
{
    return child_find(child_name, int32_t(std::strlen(child_name)));
}

int32_t XmlElement::child_index(const char* child_name) const
{
    const int32_t length = int32_t(std::strlen(child_name));
    int32_t index = 0;
    // The index moves on for comments as well, though they never match: with a comment first and
    // the wanted element second the result is 1, which child_at accepts.
    for (const XmlElement* child = m_first_child; child; child = child->m_next_sibling, ++index) {
        if (child->m_kind == Element && child->name_is(child_name, length))
            return index;
    }
    return -1;
}

String XmlElement::child_text(const char* child_name, bool* found)
{
    const XmlElement* child = child_find(child_name);
    // Tells a missing child from one with empty text, as both return an empty string. Character
    // references are not decoded here, unlike in exchange().
    if (found)
        *found = child != nullptr;
    return child ? child->inner_text() : String();
}

bool XmlElement::child_remove(const char* child_name)
{
    const int32_t length = int32_t(std::strlen(child_name));
    XmlElement* previous = nullptr;
    for (XmlElement* child = m_first_child; child; previous = child, child = child->m_next_sibling) {
        if (child->m_kind != Element || !child->name_is(child_name, length))
            continue;
        (previous ? previous->m_next_sibling : m_first_child) = child->m_next_sibling;
        // When the last child goes, the one before it becomes the last, or null if none is left;
        // otherwise the next child_link would hang its element on the removed one.
        if (m_last_child == child)
            m_last_child = previous;
        // Only unlinked: the memory belongs to the store and stays until its reset, so a pointer
        // to the removed element does not dangle before then. Later children of the same name
        // remain.
        child->m_parent = nullptr;
        return true;
    }
    return false;
}

void XmlElement::children_clear()
{
    // The elements stay in the store, and the element's own inner text is kept.
    m_first_child = nullptr;
    m_last_child = nullptr;
}

XmlAttribute* XmlElement::attribute_find(const char* attribute_name)
{
    return m_attributes ? attribute_in(*m_attributes, attribute_name) : nullptr;
}

XmlAttribute* XmlElement::attribute_append(const char* attribute_name, const String& value)
{
    // Does not look for an existing attribute of that name. The returned pointer holds only until
    // the next attribute is added, since the vector may then move its contents.
    XmlAttribute& attribute = attributes().emplace_back();
    attribute.name = attribute_name;
    attribute.value = value;
    return &attribute;
}

void XmlElement::clear()
{
    // Leaves m_store, m_parent and m_next_sibling as they are, so an element that is linked in the
    // tree keeps its place while its content goes.
    m_kind = Element;
    m_leading = m_name = m_tag_tail = m_inner = m_end_tail = XmlText {};
    m_attributes.reset();
    m_first_child = m_last_child = nullptr;
    m_self_closing = false;
}

XmlAttribute* XmlPrologNode::attribute_find(const char* attribute_name)
{
    return attribute_in(attributes, attribute_name);
}

namespace {

// Decides only which code page an undeclared document gets. C0, C1 and F5 to FF are refused as
// lead bytes; empty text passes.
bool utf8_is_valid(const char* p, int32_t n)
{
    const auto* s = reinterpret_cast<const uint8_t*>(p);
    for (int32_t i = 0; i < n;) {
        const uint8_t c = s[i];
        int32_t more = 0;
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if ((c & 0xF0) == 0xE0)
            more = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3;
        else
            return false;
        // Refuses a sequence cut off by the end before its bytes are read: E2 82 as the last two
        // bytes needs two more after the lead but has one, and 2 <= 2 fails it.
        if (n - i <= more)
            return false;
        for (int32_t k = 1; k <= more; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += more + 1;
    }
    return true;
}

bool content_has_markup_to_fold(const Cursor& in)
{
    // A "<?" inside a comment counts as well; that costs a needless copy, but the fold keeps
    // comments unchanged.
    Cursor probe = in;
    return probe.find("<![CDATA[") >= 0 || probe.find("<?") >= 0;
}

// The content from the cursor on, with each CDATA section's text escaped in its place and each processing
// instruction left out; comments are kept as they are.
String content_markup_fold(const Cursor& in)
{
    // For example <a><![CDATA[x<y]]></a> becomes <a>x&lt;y</a>, which element_read can take as
    // ordinary text.
    std::string out;
    out.reserve(size_t(in.n - in.pos));
    const char* p = in.p;
    int32_t i = in.pos;
    while (i < in.n) {
        const char* hit = static_cast<const char*>(std::memchr(p + i, '<', size_t(in.n - i)));
        const int32_t open = hit ? int32_t(hit - p) : in.n;
        out.append(p + i, size_t(open - i));
        i = open;
        if (i >= in.n)
            break;
        Cursor at { p, in.n, i };
        const char* closer = nullptr;
        // Length of the opening mark, used below also to tell the kinds apart: 4 is a comment, 9 a
        // CDATA section, 2 a processing instruction, whose text is simply not copied.
        int32_t skip = 0;
        if (at.starts_with("<!--")) {
            closer = "-->";
            skip = 4;
        } else if (at.starts_with("<![CDATA[")) {
            closer = "]]>";
            skip = 9;
        } else if (at.starts_with("<?")) {
            closer = "?>";
            skip = 2;
        }
        if (!closer) {
            // An ordinary tag: only its "<" is copied here, and the next round copies the rest up
            // to the following "<".
            out.push_back('<');
            ++i;
            continue;
        }
        // Searching behind the opening mark keeps its own dashes from counting as the end, as they
        // would in "<!-->".
        at.pos = i + skip;
        const int32_t end = at.find(closer);
        // A section that is never closed runs to the end of the text. Inside the root it swallows
        // the end tags, or stays an open comment, so the parse that follows fails.
        const int32_t stop = end < 0 ? in.n : end;
        if (skip == 4) {
            out.append(p + i, size_t((end < 0 ? in.n : end + 3) - i)); // a comment stays
        } else if (skip == 9) {
            for (int32_t k = i + skip; k < stop; ++k) {
                switch (p[k]) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                default:
                    out.push_back(p[k]);
                }
            }
        }
        i = end < 0 ? in.n : end + int32_t(std::strlen(closer));
    }
    String folded;
    folded.assign_bytes(out.data(), int32_t(out.size()));
    return folded;
}

} // namespace

// ---- XML_Reader ----

XML_Reader::XML_Reader()
    : m_store(std::make_unique<XmlStore>())
{
    reset();
}

XML_Reader::~XML_Reader() = default;

void XML_Reader::empty_root()
{
    // Gives the document a root at all times outside of a read, so that lookups and write() can
    // use m_root without a null test.
    m_root = m_store->element_new(nullptr);
    m_root->leading_text_set(String("\r\n"));
    m_root->name_set(String("root"));
    m_root->inner_text_set(String("\r\n"));
}

void XML_Reader::reset()
{
    m_prolog.clear();
    m_version.clear();
    m_encoding.clear();
    m_trailing.clear();
    m_code_page = -1;
    // Must not outlive the store's elements, which the next call frees. empty_root() comes last
    // because it allocates from the emptied store.
    m_current = nullptr;
    m_store->reset();
    empty_root();
}

bool XML_Reader::read(ByteReader& reader)
{
    String text;
    reader.read_rest(text);
    return read_text_take(text);
}

bool XML_Reader::read_text(const String& text)
{
    // The reading works on a string it may change, so a const text is copied first.
    String copy = text;
    return read_text_take(copy);
}

bool XML_Reader::read_text_take(String& text)
{
    reset();
    // reset() has just put the empty root and its texts into the store. They go again, so that the
    // document starts at pool offset 0 and cursor positions equal pool offsets.
    m_store->reset();
    m_store->text_take(text);
    // The root made by reset() no longer exists. Each failure below calls reset() again, so a
    // failed read leaves an empty document, not a half-read one.
    m_root = nullptr;
    Cursor in { m_store->pool_data(), m_store->pool_size(), 0 };
    // The prolog: comments, declarations and processing instructions before the root element.
    for (;;) {
        const int32_t start = in.pos;
        const int32_t open = in.find("<");
        // No tag left, as in empty text: element_read then finds nothing either, and the read
        // fails there.
        if (open < 0)
            break;
        XmlPrologNode node;
        node.leading_text.assign_bytes(in.p + start, open - start);
        in.pos = open + 1;
        if (in.starts_with("!--")) {
            in.pos += 3;
            const int32_t end = in.find("-->");
            if (end < 0) {
                reset();
                return false;
            }
            node.kind = XmlPrologNode::Comment;
            in.take_to(end, node.text);
            in.pos += 3;
        } else if (in.peek() == '!') {
            ++in.pos;
            const int32_t end = in.find(">");
            if (end < 0) {
                reset();
                return false;
            }
            node.kind = XmlPrologNode::Declaration;
            in.take_to(end, node.text);
            ++in.pos;
        } else if (in.peek() == '?') {
            ++in.pos;
            node.kind = XmlPrologNode::Instruction;
            // For <?xml version="1.0" encoding="utf-8"?> the text is "xml", followed by two
            // attributes and an empty tail.
            in.take_to(in.end_of_run(" \t\r\n?"), node.text);
            attributes_read(in, [&node]() -> std::vector<XmlAttribute>& { return node.attributes; });
            const int32_t end = in.find("?>");
            if (end < 0) {
                reset();
                return false;
            }
            in.take_to(end, node.tail);
            in.pos += 2;
        } else {
            // The root's start tag: going back before the whitespace makes it the root's leading
            // text, and this unfinished node is dropped.
            in.pos = start;
            break;
        }
        m_prolog.push_back(std::move(node));
    }
    for (XmlPrologNode& node : m_prolog) {
        if (node.kind != XmlPrologNode::Instruction || !name_equals(node.text, "xml", 3))
            continue;
        if (const XmlAttribute* version = node.attribute_find("version"))
            m_version = version->value;
        if (const XmlAttribute* encoding = node.attribute_find("encoding")) {
            m_encoding = encoding->value;
            m_code_page = charset_code_page_get(m_encoding.data());
            // A declared but unknown encoding falls back to the ANSI code page, so the read goes
            // on.
            if (m_code_page < 0)
                m_code_page = ansi_code_page_get();
        }
    }
    if (m_encoding.is_empty()) {
        // No declared encoding: XML 1.0 says UTF-8. Text that is no valid UTF-8 is taken in the ANSI code
        // page, as the documents this program wrote before it declared their encoding.
        m_code_page = utf8_is_valid(in.p + in.pos, in.n - in.pos) ? CODE_PAGE_UTF8 : -1;
    }
    // CDATA sections become escaped text and processing instructions inside the content go, so the
    // elements read as any XML reader sees them.
    if (content_has_markup_to_fold(in)) {
        // Folds from the cursor on only: the prolog nodes hold copies of their text, so the pool
        // can start afresh with the content.
        String folded = content_markup_fold(in);
        // Must follow the fold, which still reads from the old pool, and come before the first
        // element is made, as the reset would free it and shift its offsets.
        m_store->reset();
        m_store->text_take(folded);
        in = Cursor { m_store->pool_data(), m_store->pool_size(), 0 };
    }
    m_root = m_store->element_new(nullptr);
    if (XmlParser::element_read(*m_root, in, 0) != XmlParser::Result::Ok) {
        reset();
        return false;
    }
    // Whatever follows the root, comments included, is kept as plain bytes and written back after
    // it.
    m_trailing.assign_bytes(in.p + in.pos, in.n - in.pos);
    return true;
}

bool XML_Reader::write(ByteWriter& writer) const
{
    XmlOutput out(writer);
    // A document without a declaration is UTF-8 to every reader: one in the ANSI code page says so.
    bool declared = false;
    for (const XmlPrologNode& node : m_prolog)
        declared = declared || (node.kind == XmlPrologNode::Instruction && name_equals(node.text, "xml", 3));
    if (!declared && m_code_page != CODE_PAGE_UTF8) {
        const char* charset = ansi_code_page_web_name_get();
        out.put("<?xml version=\"1.0\" encoding=\"");
        out.put(charset && *charset ? charset : "windows-1252");
        out.put("\"?>");
        // The line break is left out when the root brings its own: an untouched new document has a
        // root whose leading text is already CR LF.
        if (m_prolog.empty() && !m_root->leading_text().starts_with("\r\n"))
            out.put("\r\n");
    }
    for (const XmlPrologNode& node : m_prolog) {
        out.put(node.leading_text);
        switch (node.kind) {
        case XmlPrologNode::Comment:
            out.put("<!--");
            out.put(node.text);
            out.put("-->");
            break;
        case XmlPrologNode::Declaration:
            out.put("<!");
            out.put(node.text);
            out.put(">");
            break;
        case XmlPrologNode::Instruction:
            out.put("<?");
            out.put(node.text);
            attributes_write(node.attributes, out);
            out.put(node.tail);
            out.put("?>");
            break;
        }
        out.put("\r\n");
    }
    XmlWriter::element_write(*m_root, out);
    out.put(m_trailing);
    // Sends the rest of the buffer and also reports a write that failed earlier; without this call
    // the last block would be lost.
    return out.flush();
}

int32_t XML_Reader::file_read(const String& path)
{
    String text;
    const int32_t code = file_read_all(path, text);
    if (code != FILE_OK)
        return code;
    // Text that can't be parsed gets the same code as a damaged file; xml_file_element_remove
    // turns it into 3.
    return read_text_take(text) ? FILE_OK : FILE_ERROR_CORRUPTED;
}

int32_t XML_Reader::file_write(const String& path) const
{
    FileObject temp;
    // The new content goes to a temporary file beside the target, which is replaced only after
    // everything has been written and closed, so a failed write leaves the old file as it was.
    const int32_t code = temp.open(path, FILE_NAME_TEMP_BESIDE | FILE_CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (code != FILE_OK)
        return code;
    const String temp_path = temp.path();
    if (!write(temp) || !temp.close()) {
        // When write() failed, the file is still open here and has to be closed before it can be
        // deleted.
        temp.close();
        file_delete(temp_path, 0);
        return FILE_ERROR_CORRUPTED;
    }
    if (!file_replace(path, temp_path, nullptr, 0)) {
        file_delete(temp_path, 0);
        return FILE_ERROR_CORRUPTED;
    }
    return FILE_OK;
}

XmlElement* XML_Reader::element_find(const char* path)
{
    std::vector<String> components;
    if (!path_components(path, m_separator, components))
        return nullptr;
    // The path starts below the root, whose own name is not part of it: with "\" as separator,
    // "\a\b" is the child b of the root's child a.
    XmlElement* element = m_root;
    for (const String& component : components) {
        element = element->child_find(component.data(), component.length());
        if (!element)
            return nullptr;
    }
    return element;
}

// Returns 0 when removed, 5 when the path is malformed or a parent on it is missing, and 6 when
// only the last element is missing. The root itself can't be removed this way.
int XML_Reader::element_remove(const char* path)
{
    std::vector<String> components;
    if (!path_components(path, m_separator, components))
        return 5;
    XmlElement* parent = m_root;
    // Written as i + 1 < size to walk down to the parent only; the last component is left for
    // child_remove.
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        parent = parent->child_find(components[i].data(), components[i].length());
        if (!parent)
            return 5;
    }
    if (!parent->child_remove(components.back().data()))
        return 6;
    m_current = nullptr; // the current element may have been inside what went
    return 0;
}

bool XML_Reader::root()
{
    m_current = nullptr;
    return true;
}

bool XML_Reader::exchange(const char* name, Var& value)
{
    XmlElement* element = current();
    XmlElement* child = element->child_find(name);
    // One call serves both directions. Loading returns false for a missing child and leaves value
    // untouched, so a default set by the caller survives; storing creates the child and returns
    // true.
    if (!m_storing) {
        if (!child)
            return false;
        String text = child->inner_text();
        // Has to use the same code page as the escaping below, or characters stored as references
        // would not come back as they were.
        html_entities_decode(text, m_code_page);
        value.set_string(text);
        return true;
    }
    if (!child)
        child = element->child_append(name);
    String text = value.text_string();
    if (m_code_page == CODE_PAGE_BYTES)
        xml_escape(text, XML_ESCAPE_CONTROLS);
    else
        xml_escape_cp(text, m_code_page);
    child->inner_text_set(text);
    return true;
}

void XML_Reader::group_leave()
{
    if (m_current)
        m_current = m_current->parent() == m_root ? nullptr : m_current->parent();
}

bool XML_Reader::child_remove(const char* name)
{
    // Works on the current group's direct children; the group itself stays current.
    return current()->child_remove(name);
}

bool XML_Reader::group_enter(const char* name)
{
    XmlElement* element = current();
    XmlElement* child = element->child_find(name);
    // When loading, a missing group gives false and the current element does not change, so
    // group_leave() must be called only after a successful enter, or it climbs one level too far.
    if (!child) {
        if (!m_storing)
            return false;
        child = element->child_append(name);
        // Puts the end tag on its own line: with one child x the group is written as <g>, CR LF,
        // the child, CR LF, </g>.
        child->inner_text_set(String("\r\n"));
    }
    m_current = child;
    return true;
}

void XML_Reader::children_clear()
{
    current()->children_clear();
}

int xml_file_element_remove(const String& file_path, const char* element_path)
{
    // Result codes: 0 for done, 1 invalid name, 2 another read error, 3 not readable as XML, 4
    // locked, 5 and 6 from element_remove, 7 when writing fails.
    XML_Reader document;
    switch (document.file_read(file_path)) {
    case FILE_OK:
        break;
    case FILE_ERROR_INVALID_NAME:
        return 1;
    case FILE_ERROR_LOCKED:
        return 4;
    case FILE_ERROR_CORRUPTED:
        return 3;
    default:
        return 2;
    }
    // The file is written only after a successful removal, so a path that isn't found leaves it
    // untouched.
    if (const int removed = document.element_remove(element_path))
        return removed;
    return document.file_write(file_path) == FILE_OK ? 0 : 7;
}
