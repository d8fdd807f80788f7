#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/settings_archive.h"
#include "framework/core/string.h"

class ByteReader;
class ByteWriter;
class Var;

// XML text loaded into a tree that keeps what is needed to write it back nearly as it was: the
// whitespace between and inside tags, comments, processing instructions and attribute quoting. A tolerant
// reader of well-formed, tag-structured XML, not a validating parser: no DTD processing, no namespaces,
// character references decoded only where values are taken through the archive face.
//
// Reading refuses elements nested deeper than XML_DEPTH_MAX, so a hostile file cannot exhaust the stack.

inline constexpr int32_t XML_DEPTH_MAX = 1000;

struct XmlAttribute {
    String leading_space; // the blanks before the name
    String name;
    String value; // as written between the quotes; references not decoded
    uint8_t quote = 0; // the quote that was read, 0 for a new attribute (written with a double quote)
};

class XmlElement {
public:
    enum Kind : int { Element = 0, Comment = 1 };

    XmlElement() = default;
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    XmlElement* child_append(const char* name); // the new child's leading text is CR LF
    XmlElement* child_find(const char* name, int32_t length);
    XmlElement* child_find(const char* name);
    int32_t child_index(const char* name) const; // -1 when none
    const String* child_text(const char* name);
    bool child_remove(const char* name); // the first child of that name
    XmlAttribute* attribute_find(const char* name);
    XmlAttribute* attribute_append(const char* name, const String& value);
    void clear(); // kind 0, no attributes, no children, empty texts

    int kind = Element;
    String leading_text;
    String name;
    std::vector<XmlAttribute> attributes;
    String tag_tail;   // inside the start tag after the last attribute, before ">" or "/>"
    String inner_text; // after the last child, or the whole content; a comment's text
    std::vector<std::unique_ptr<XmlElement>> children;
    String end_tag_tail; // between the end tag's name and its ">"
    XmlElement* parent = nullptr;
    bool self_closing = false;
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
    XmlElement& root_element() { return m_root; }
    XmlElement* current() { return m_current ? m_current : &m_root; }
    const String& version() const { return m_version; }
    const String& encoding() const { return m_encoding; }
    const String& trailing_text() const { return m_trailing; }
    int code_page() const { return m_code_page; }
    void code_page_set(int code_page) { m_code_page = code_page; }

private:
    std::vector<XmlPrologNode> m_prolog;
    XmlElement m_root;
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
