#include "framework/platform/codecs/xml_document.h"

#include <cstring>

#include "framework/core/byte_stream.h"
#include "framework/core/code_page.h"
#include "framework/core/var.h"
#include "framework/platform/codecs/charset_names.h"
#include "framework/platform/codecs/markup_escape.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"

namespace {

constexpr int32_t OUTPUT_FLUSH = 1 << 18;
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
    const char* p = nullptr;
    int32_t n = 0;
    int32_t pos = 0;

    bool at_end() const { return pos >= n; }
    char peek(int32_t ahead = 0) const { return pos + ahead < n ? p[pos + ahead] : 0; }
    bool starts_with(const char* text) const
    {
        const int32_t length = int32_t(std::strlen(text));
        return n - pos >= length && std::memcmp(p + pos, text, size_t(length)) == 0;
    }
    // The offset of text from the position, or -1.
    int32_t find(const char* text) const
    {
        const int32_t length = int32_t(std::strlen(text));
        if (length == 1) {
            const void* hit = pos < n ? std::memchr(p + pos, text[0], size_t(n - pos)) : nullptr;
            return hit ? int32_t(static_cast<const char*>(hit) - p) : -1;
        }
        for (int32_t i = pos; i + length <= n; ++i) {
            const void* hit = std::memchr(p + i, text[0], size_t(n - i));
            if (!hit)
                return -1;
            i = int32_t(static_cast<const char*>(hit) - p);
            if (i + length <= n && std::memcmp(p + i, text, size_t(length)) == 0)
                return i;
        }
        return -1;
    }
    void take_to(int32_t end, String& out)
    {
        out.assign_bytes(p + pos, end - pos);
        pos = end;
    }
    // Takes the text up to the first of the stop characters (or the end).
    void take_until_any(const char* stops, String& out)
    {
        int32_t end = pos;
        while (end < n && !is_one_of(p[end], stops))
            ++end;
        take_to(end, out);
    }
};

// Attributes: each takes its leading whitespace; "/", ">" or "?" ends the list, and so does a name
// without "=" and a quoted value (its text then belongs to the tag tail).
void attributes_read(Cursor& in, std::vector<XmlAttribute>& attributes)
{
    for (;;) {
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
        const char quote = name_end + 1 < in.n ? in.p[name_end + 1] : 0;
        if (name_end == in.pos || name_end >= in.n || in.p[name_end] != '=' || (quote != '"' && quote != '\'')) {
            in.pos = start;
            return;
        }
        const void* close = std::memchr(in.p + name_end + 2, quote, size_t(in.n - name_end - 2));
        if (!close) {
            in.pos = start;
            return;
        }
        XmlAttribute& attribute = attributes.emplace_back();
        attribute.leading_space.assign_bytes(in.p + start, in.pos - start);
        attribute.name.assign_bytes(in.p + in.pos, name_end - in.pos);
        const int32_t value_start = name_end + 2;
        const int32_t value_end = int32_t(static_cast<const char*>(close) - in.p);
        attribute.value.assign_bytes(in.p + value_start, value_end - value_start);
        attribute.quote = uint8_t(quote);
        in.pos = value_end + 1;
    }
}

enum class ReadResult { Ok, EndTag, Error };

ReadResult element_read(XmlElement& element, Cursor& in, int32_t depth)
{
    const int32_t open = in.find("<");
    if (open < 0)
        return ReadResult::Error;
    in.take_to(open, element.leading_text);
    if (in.peek(1) == '/')
        return ReadResult::EndTag; // the position stays on the "<" of the end tag
    ++in.pos;
    if (in.starts_with("!--")) {
        in.pos += 3;
        const int32_t end = in.find("-->");
        if (end < 0)
            return ReadResult::Error;
        element.kind = XmlElement::Comment;
        in.take_to(end, element.inner_text);
        in.pos += 3;
        return ReadResult::Ok;
    }
    in.take_until_any(" \t\r\n/>", element.name);
    if (element.name.is_empty())
        return ReadResult::Error;
    attributes_read(in, element.attributes);
    in.take_until_any("/>", element.tag_tail);
    if (in.at_end())
        return ReadResult::Error;
    if (in.peek() == '/') {
        if (in.peek(1) != '>')
            return ReadResult::Error;
        in.pos += 2;
        element.self_closing = true;
        return ReadResult::Ok;
    }
    ++in.pos; // ">"
    if (depth >= XML_DEPTH_MAX)
        return ReadResult::Error;
    for (;;) {
        auto child = std::make_unique<XmlElement>();
        child->parent = &element;
        const ReadResult result = element_read(*child, in, depth + 1);
        if (result == ReadResult::Error)
            return ReadResult::Error;
        if (result == ReadResult::EndTag) {
            element.inner_text.take(child->leading_text);
            break;
        }
        element.children.push_back(std::move(child));
    }
    if (!in.starts_with("</"))
        return ReadResult::Error;
    in.pos += 2;
    const int32_t name_start = in.pos;
    while (!in.at_end() && !is_one_of(in.peek(), "> \t\r\n"))
        ++in.pos;
    const int32_t name_length = in.pos - name_start;
    if (name_length != element.name.length() || std::memcmp(in.p + name_start, element.name.data(), size_t(name_length)) != 0)
        return ReadResult::Error;
    const int32_t close = in.find(">");
    if (close < 0)
        return ReadResult::Error;
    in.take_to(close, element.end_tag_tail);
    ++in.pos;
    return ReadResult::Ok;
}

// Buffered output: whole blocks go to the writer.
class XmlOutput {
public:
    explicit XmlOutput(ByteWriter& writer) : m_writer(writer) { m_buffer.reserve(OUTPUT_FLUSH + 4096); }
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
        if (std::memchr(attribute.value.data(), quote, size_t(attribute.value.length())))
            quote = quote == '"' ? '\'' : '"';
        out.put(&quote, 1);
        out.put(attribute.value);
        out.put(&quote, 1);
    }
}

void element_write(const XmlElement& element, XmlOutput& out)
{
    out.put(element.leading_text);
    if (element.kind == XmlElement::Comment) {
        out.put("<!--");
        out.put(element.inner_text);
        out.put("-->");
        return;
    }
    out.put("<");
    out.put(element.name);
    attributes_write(element.attributes, out);
    out.put(element.tag_tail);
    if (element.self_closing) {
        out.put("/>");
        return;
    }
    out.put(">");
    for (const auto& child : element.children)
        element_write(*child, out);
    out.put(element.inner_text);
    out.put("</");
    out.put(element.name);
    out.put(element.end_tag_tail);
    out.put(">");
}

XmlAttribute* attribute_in(std::vector<XmlAttribute>& attributes, const char* name)
{
    for (XmlAttribute& attribute : attributes) {
        if (attribute.name.length() == int32_t(std::strlen(name)) && std::memcmp(attribute.name.data(), name, std::strlen(name)) == 0)
            return &attribute;
    }
    return nullptr;
}

bool name_equals(const String& name, const char* text, int32_t length)
{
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
        String component;
        component.assign_bytes(start, end ? int32_t(end - start) : int32_t(std::strlen(start)));
        components.push_back(component);
        if (!end)
            return true;
        start = end + 1;
    }
}

} // namespace

// ---- XmlElement ----

XmlElement* XmlElement::child_append(const char* child_name)
{
    auto child = std::make_unique<XmlElement>();
    child->parent = this;
    child->leading_text = "\r\n";
    if (child_name)
        child->name = child_name;
    children.push_back(std::move(child));
    return children.back().get();
}

XmlElement* XmlElement::child_find(const char* child_name, int32_t length)
{
    for (const auto& child : children) {
        if (child->kind == Element && name_equals(child->name, child_name, length))
            return child.get();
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
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i]->kind == Element && name_equals(children[i]->name, child_name, length))
            return int32_t(i);
    }
    return -1;
}

const String* XmlElement::child_text(const char* child_name)
{
    const XmlElement* child = child_find(child_name);
    return child ? &child->inner_text : nullptr;
}

bool XmlElement::child_remove(const char* child_name)
{
    const int32_t index = child_index(child_name);
    if (index < 0)
        return false;
    children.erase(children.begin() + index);
    return true;
}

XmlAttribute* XmlElement::attribute_find(const char* attribute_name)
{
    return attribute_in(attributes, attribute_name);
}

XmlAttribute* XmlElement::attribute_append(const char* attribute_name, const String& value)
{
    XmlAttribute& attribute = attributes.emplace_back();
    attribute.name = attribute_name;
    attribute.value = value;
    return &attribute;
}

void XmlElement::clear()
{
    kind = Element;
    leading_text.clear();
    name.clear();
    attributes.clear();
    tag_tail.clear();
    inner_text.clear();
    children.clear();
    end_tag_tail.clear();
    self_closing = false;
}

XmlAttribute* XmlPrologNode::attribute_find(const char* attribute_name)
{
    return attribute_in(attributes, attribute_name);
}

// ---- XML_Reader ----

XML_Reader::XML_Reader()
{
    reset();
}

XML_Reader::~XML_Reader() = default;

void XML_Reader::reset()
{
    m_prolog.clear();
    m_version.clear();
    m_encoding.clear();
    m_trailing.clear();
    m_code_page = -1;
    m_current = nullptr;
    m_root.clear();
    m_root.leading_text = "\r\n";
    m_root.name = "root";
    m_root.inner_text = "\r\n";
}

bool XML_Reader::read(ByteReader& reader)
{
    String text;
    reader.read_rest(text);
    return read_text(text);
}

bool XML_Reader::read_text(const String& text)
{
    reset();
    Cursor in{text.data(), text.length(), 0};
    // The prolog: comments, declarations and processing instructions before the root element.
    for (;;) {
        const int32_t start = in.pos;
        const int32_t open = in.find("<");
        if (open < 0)
            break;
        XmlPrologNode node;
        node.leading_text.assign_bytes(in.p + start, open - start);
        in.pos = open + 1;
        if (in.starts_with("!--")) {
            in.pos += 3;
            const int32_t end = in.find("-->");
            if (end < 0)
                return false;
            node.kind = XmlPrologNode::Comment;
            in.take_to(end, node.text);
            in.pos += 3;
        } else if (in.peek() == '!') {
            ++in.pos;
            const int32_t end = in.find(">");
            if (end < 0)
                return false;
            node.kind = XmlPrologNode::Declaration;
            in.take_to(end, node.text);
            ++in.pos;
        } else if (in.peek() == '?') {
            ++in.pos;
            node.kind = XmlPrologNode::Instruction;
            in.take_until_any(" \t\r\n?", node.text);
            attributes_read(in, node.attributes);
            const int32_t end = in.find("?>");
            if (end < 0)
                return false;
            in.take_to(end, node.tail);
            in.pos += 2;
        } else {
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
            if (m_code_page < 0)
                m_code_page = ansi_code_page_get();
        }
    }
    m_root.clear();
    if (element_read(m_root, in, 0) != ReadResult::Ok) {
        reset();
        return false;
    }
    m_trailing.assign_bytes(in.p + in.pos, in.n - in.pos);
    return true;
}

bool XML_Reader::write(ByteWriter& writer) const
{
    XmlOutput out(writer);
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
    element_write(m_root, out);
    out.put(m_trailing);
    return out.flush();
}

int32_t XML_Reader::file_read(const String& path)
{
    String text;
    const int32_t code = file_read_all(path, text);
    if (code != FILE_OK)
        return code;
    return read_text(text) ? FILE_OK : FILE_ERROR_CORRUPTED;
}

int32_t XML_Reader::file_write(const String& path) const
{
    FileObject temp;
    const int32_t code = temp.open(path, FILE_NAME_TEMP_BESIDE | FILE_CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (code != FILE_OK)
        return code;
    const String temp_path = temp.path();
    if (!write(temp) || !temp.close()) {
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
    XmlElement* element = &m_root;
    for (const String& component : components) {
        element = element->child_find(component.data(), component.length());
        if (!element)
            return nullptr;
    }
    return element;
}

int XML_Reader::element_remove(const char* path)
{
    std::vector<String> components;
    if (!path_components(path, m_separator, components))
        return 5;
    XmlElement* parent = &m_root;
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        parent = parent->child_find(components[i].data(), components[i].length());
        if (!parent)
            return 5;
    }
    const String& last = components.back();
    for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
        if ((*it)->kind == XmlElement::Element && name_equals((*it)->name, last.data(), last.length())) {
            if (m_current)
                m_current = nullptr; // the current element may be inside what goes
            parent->children.erase(it);
            return 0;
        }
    }
    return 6;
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
    if (!m_storing) {
        if (!child)
            return false;
        String text = child->inner_text;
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
    child->inner_text.take(text);
    return true;
}

void XML_Reader::group_leave()
{
    if (m_current)
        m_current = m_current->parent == &m_root ? nullptr : m_current->parent;
}

bool XML_Reader::child_remove(const char* name)
{
    return current()->child_remove(name);
}

bool XML_Reader::group_enter(const char* name)
{
    XmlElement* element = current();
    XmlElement* child = element->child_find(name);
    if (!child) {
        if (!m_storing)
            return false;
        child = element->child_append(name);
        child->inner_text = "\r\n";
    }
    m_current = child;
    return true;
}

void XML_Reader::children_clear()
{
    current()->children.clear();
}

int xml_file_element_remove(const String& file_path, const char* element_path)
{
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
    if (const int removed = document.element_remove(element_path))
        return removed;
    return document.file_write(file_path) == FILE_OK ? 0 : 7;
}
