#pragma once

#include "framework/core/settings_archive.h"
#include "framework/core/string.h"

#include <cstdint>
#include <memory>
#include <vector>

class ByteReader;
class ByteWriter;
class Var;
class XmlElement;

// XML text loaded into a tree that keeps what is needed to write it back nearly as it was: the
// whitespace between and inside tags, comments, processing instructions and attribute quoting. A tolerant
// reader of well-formed, tag-structured XML, not a validating parser: no DTD processing, no namespaces,
// character references decoded only where values are taken through the archive face.
//
// Memory: a library file holds millions of small elements, so an element keeps its texts as pieces of
// one text pool per document (the text that was read, plus what the program sets later) and the
// elements themselves live in blocks owned by the document. An element removed from the tree keeps its
// memory until the document is reset or read again. Elements belong to their document: never keep one
// past the document's next read or reset.
//
// Reading refuses elements nested deeper than XML_DEPTH_MAX, so a hostile file cannot exhaust the stack.

inline constexpr int32_t XML_DEPTH_MAX = 1000;

struct XmlAttribute {
    String leading_space; // the blanks before the name
    String name;
    String value; // as written between the quotes; references not decoded
    uint8_t quote = 0; // the quote that was read, 0 for a new attribute (written with a double quote)
};

// A piece of a document's text pool.
struct XmlText {
    uint32_t offset = 0;
    uint32_t length = 0;
};

// The texts of one document, and the blocks its elements live in.
class XmlStore {
public:
    XmlStore() = default;
    XmlStore(const XmlStore&) = delete;
    XmlStore& operator=(const XmlStore&) = delete;

    void reset();
    void text_take(String& text); // the pool becomes this text (read in place)
    XmlText text_add(const char* bytes, int32_t length);
    XmlText text_add(const String& text) { return text_add(text.data(), text.length()); }
    const char* data(XmlText text) const { return m_pool.data() + text.offset; }
    const char* pool_data() const { return m_pool.data(); }
    int32_t pool_size() const { return m_pool.length(); }
    String string(XmlText text) const;
    bool equals(XmlText text, const char* bytes, int32_t length) const;
    XmlElement* element_new(XmlElement* parent);
    // Gives the newest element back (the reader's try at a child that turned out to be an end tag).
    void element_new_undo(XmlElement* element);

private:
    // Blocks start small (a settings file has a few elements) and double up to the largest size.
    static constexpr int32_t BLOCK_ELEMENTS_FIRST = 16;
    static constexpr int32_t BLOCK_ELEMENTS_MAX = 4096;
    String m_pool;
    std::vector<std::unique_ptr<XmlElement[]>> m_blocks;
    int32_t m_block_size = 0;
    int32_t m_used_in_last = 0;
};

class XmlElement {
public:
    enum Kind : uint8_t { Element = 0, Comment = 1 };

    XmlElement() = default;
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    // ---- Texts (copies out of the document's pool; setters add to it) ----
    String leading_text() const { return m_store->string(m_leading); }
    String name() const { return m_store->string(m_name); }
    String tag_tail() const { return m_store->string(m_tag_tail); }
    String inner_text() const { return m_store->string(m_inner); }
    String end_tag_tail() const { return m_store->string(m_end_tail); }
    bool name_is(const char* text, int32_t length) const { return m_store->equals(m_name, text, length); }
    void leading_text_set(const String& text) { m_leading = m_store->text_add(text); }
    void name_set(const String& text) { m_name = m_store->text_add(text); }
    void tag_tail_set(const String& text) { m_tag_tail = m_store->text_add(text); }
    void inner_text_set(const String& text) { m_inner = m_store->text_add(text); }
    void end_tag_tail_set(const String& text) { m_end_tail = m_store->text_add(text); }

    Kind kind() const { return m_kind; }
    void kind_set(Kind kind) { m_kind = kind; }
    bool is_self_closing() const { return m_self_closing; }
    void self_closing_set(bool on) { m_self_closing = on; }
    XmlElement* parent() const { return m_parent; }

    // ---- Children, in document order ----
    XmlElement* first_child() const { return m_first_child; }
    XmlElement* next_sibling() const { return m_next_sibling; }
    int32_t child_count() const;
    XmlElement* child_at(int32_t index) const; // null past the end
    XmlElement* child_append(const char* name); // the new child's leading text is CR LF
    XmlElement* child_find(const char* name, int32_t length);
    XmlElement* child_find(const char* name);
    int32_t child_index(const char* name) const; // -1 when none
    String child_text(const char* name, bool* found = nullptr); // the first such child's inner text
    bool child_remove(const char* name); // the first child of that name
    void children_clear();

    // ---- Attributes ----
    int32_t attribute_count() const { return m_attributes ? int32_t(m_attributes->size()) : 0; }
    XmlAttribute& attribute_at(int32_t index) { return (*m_attributes)[size_t(index)]; }
    XmlAttribute* attribute_find(const char* name);
    XmlAttribute* attribute_append(const char* name, const String& value);

    // kind 0, no attributes, no children, empty texts
    void clear();

private:
    friend class XmlStore;
    friend class XmlParser;
    friend class XmlWriter;

    std::vector<XmlAttribute>& attributes();
    void child_link(XmlElement* child);

    XmlStore* m_store = nullptr;
    XmlText m_leading;
    XmlText m_name;
    XmlText m_tag_tail;
    XmlText m_inner; // after the last child, or the whole content; a comment's text
    XmlText m_end_tail;
    std::unique_ptr<std::vector<XmlAttribute>> m_attributes;
    XmlElement* m_parent = nullptr;
    XmlElement* m_first_child = nullptr;
    XmlElement* m_last_child = nullptr;
    XmlElement* m_next_sibling = nullptr;
    Kind m_kind = Element;
    bool m_self_closing = false;
};

struct XmlPrologNode {
    enum Kind : int { Comment = 1, Instruction = 2, Declaration = 3 };

    XmlAttribute* attribute_find(const char* name);

    int kind = Comment;
    String leading_text;
    String text; // the comment, the declaration, or the instruction's name
    std::vector<XmlAttribute> attributes;
    String tail; // an instruction's text before "?>"
};

class XML_Reader : public SettingsArchive {
public:
    XML_Reader();
    ~XML_Reader() override;

    void reset();
    [[nodiscard]] bool read(ByteReader& reader);
    [[nodiscard]] bool read_text(const String& text);
    [[nodiscard]] bool read_text_take(String& text); // the document keeps the text's buffer
    [[nodiscard]] bool write(ByteWriter& writer) const;

    // 0, a file result code, or 14 (FILE_ERROR_CORRUPTED) when the text is no readable document.
    int32_t file_read(const String& path);
    // Writes into a temporary file beside the target and then replaces the target with it, so a crash
    // or a full disk leaves the old file whole: 0, the open's code, or 14 when writing or replacing fails.
    int32_t file_write(const String& path) const;

    // Paths start with the separator and name children from below the root ("\\library\\tracks").
    XmlElement* element_find(const char* path);
    // 0 removed, 6 the last component not found, 5 a bad path or a missing inner component.
    int element_remove(const char* path);

    // ---- SettingsArchive ----
    bool root() override;
    bool exchange(const char* name, Var& value) override;
    void group_leave() override;
    bool child_remove(const char* name) override;
    bool group_enter(const char* name) override;
    void children_clear() override;

    // ---- The document ----
    std::vector<XmlPrologNode>& prolog() { return m_prolog; }
    XmlElement& root_element() { return *m_root; }
    XmlElement* current() { return m_current ? m_current : m_root; }
    const String& version() const { return m_version; }
    const String& encoding() const { return m_encoding; }
    const String& trailing_text() const { return m_trailing; }
    int code_page() const { return m_code_page; }
    void code_page_set(int code_page) { m_code_page = code_page; }

private:
    void empty_root();

    std::vector<XmlPrologNode> m_prolog;
    std::unique_ptr<XmlStore> m_store;
    XmlElement* m_root = nullptr;
    XmlElement* m_current = nullptr;
    String m_version;
    String m_encoding;
    String m_trailing;
    int m_code_page = -1;
};

// Loads the file, removes the element and saves the file (through a temporary file): 0 done; 1 the file
// name is invalid; 4 the file is locked; 3 the file is no readable document; 2 another load failure; 5 or
// 6 as XML_Reader::element_remove (the file untouched); 7 saving failed (the file untouched).
int xml_file_element_remove(const String& file_path, const char* element_path);
