#pragma once

#include "framework/containers/array.h"
#include "framework/containers/hash_table.h"
#include "framework/core/memory_stream.h"
#include "framework/core/string.h"
#include "framework/core/var.h"
#include "framework/drawing/recorded_drawing.h"
#include "framework/help/yrf_canvas.h"
#include "framework/help/yrf_command.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <vector>

class ByteReader;
class ByteWriter;
class YRFLayout;
struct YRFOpenList;
struct YRFOpenTable;

inline constexpr int32_t YRF_TOPIC_NONE = 0x7FFFFFFF; // "no topic" in keyword and section records

// Nesting limit of sources compiled or run inside others (\parse, \load): a source that includes itself,
// directly or through others, stops here instead of recursing without end.
inline constexpr int32_t YRF_NESTING_LIMIT = 32;
// Limit of nested sources in one compile or one topic run: markup that includes itself more than once per
// level would otherwise grow exponentially below the depth limit.
inline constexpr int32_t YRF_NESTED_SOURCES_LIMIT = 10000;

// Compiler warning codes beyond the parser's 1-13 and the compiler's 14-18.
inline constexpr int32_t YRF_WARNING_NESTING = 19;

// The default font of a document: face and size in points (kept within 2..200).
struct YRFFontSpec {
    String face;
    double size = 10.0;
};

// Hash of the keys of the keyword and section tables. Their keys are mostly alike (a common stem and a
// number), which the plain additive byte hash maps to few distinct values; this one mixes every byte.
struct YRFKeyHash {
    static uint32_t hash(const String& key);
    static bool equal(const String& a, const String& b) { return string_bytes_equal(a, b); }
};

struct YRFTOCKeyword {
    int32_t y = 0;
    int32_t topic = YRF_TOPIC_NONE;
    String keyword; // as written
};
CONTAINER_ELEMENT_NAME(YRFTOCKeyword, "struct YRFTOCKeyword");

struct YRFIndexKeyword {
    int32_t y = 0;
    int32_t topic = YRF_TOPIC_NONE;
    String keyword; // as written
    String sort_key; // empty in the document; printing fills it in its own copies
};
CONTAINER_ELEMENT_NAME(YRFIndexKeyword, "struct YRFIndexKeyword");

struct YRFSection {
    String name; // as written
    int32_t start_y = 0;
    int32_t first_topic = YRF_TOPIC_NONE;
    int32_t end_y = 0;
    int32_t last_topic = YRF_TOPIC_NONE; // YRF_TOPIC_NONE while the section is open
};
CONTAINER_ELEMENT_NAME(YRFSection, "struct YRFSection");

struct YRFCompilerWarning {
    int32_t topic = 0;
    int32_t code = 0;
    int32_t position = -1; // in the source; -1 when unknown
    String message;
};
CONTAINER_ELEMENT_NAME(YRFCompilerWarning, "struct YRFCompilerWarning");

// One link of a laid-out topic.
struct YRFLink {
    String target; // as written in \link
    String text; // for a link whose target is exactly "i": the keyword it stands for
    int32_t target_element = -1; // the element holding the printed link target text
    int32_t first_element = -1;
    int32_t last_element = -1;
};
CONTAINER_ELEMENT_NAME(YRFLink, "struct YRFLink");

// What a topic gets when it is laid out: its page (the drawing items the layout wrote), its links and
// the vertical positions of its anchors, keyed "i:", "toc:" or "s:" plus the lower-cased name. Kept apart
// so the many topics of a large document that are never shown cost nothing.
struct YRFTopicLayout {
    RecordedDrawing page;
    std::vector<YRFLink> links;
    HashTable<int32_t, String> anchors;
};

// One topic: its properties, its compiled command stream and what its layout produced.
struct YRFTopic {
    int32_t first_page = 0;
    int32_t jy = 0;
    bool suppress = false;
    bool noprint = false;
    bool ofptoc = false;
    int32_t background = 0xFFFFFF;
    int32_t printed_height = 0; // total printed height, kept by printing
    std::vector<int32_t> page_heights; // heights of the printed pages, kept by printing
    String title;
    MemoryStream properties; // name=value pairs
    MemoryStream body; // the command stream; use YRFDocument::topic_body_get
    // A topic loaded from a compiled file keeps its body in the document's copy of the file until the
    // body is first asked for: the offset there (-1: none) and the length.
    int32_t stored_offset = -1;
    int32_t stored_length = 0;
    std::unique_ptr<YRFTopicLayout> layout; // made by the first layout

    // Reads the property text and applies each known name; unknown names are ignored. A malformed text
    // keeps what was applied before the error; with error_text it is also described there (the text
    // with a marker at the error position) and false is returned.
    bool properties_parse(String* error_text);
    YRFTopicLayout& layout_get();
};

// The formatting variables every topic layout defines, in this order (yrf_format.cpp).
enum YRFFormatVariable : int32_t {
    YRF_VAR_ALIGNY,
    YRF_VAR_B,
    YRF_VAR_CHARSET,
    YRF_VAR_CELLB,
    YRF_VAR_COLORB,
    YRF_VAR_COLORF,
    YRF_VAR_CX,
    YRF_VAR_CY,
    YRF_VAR_FACE,
    YRF_VAR_FS,
    YRF_VAR_HIDE,
    YRF_VAR_IH,
    YRF_VAR_IL,
    YRF_VAR_IR,
    YRF_VAR_IT,
    YRF_VAR_J,
    YRF_VAR_LINKCOLOR,
    YRF_VAR_LS,
    YRF_VAR_PRINTING,
    YRF_VAR_STRIKE,
    YRF_VAR_TABD,
    YRF_VAR_TABI,
    YRF_VAR_UL,
    YRF_VAR_DOCTOPIC,
    YRF_VAR_DOCPARA,
    YRF_VAR_DOCLINE,
    YRF_VAR_DOCCHAR,
    YRF_VAR_TOPICPARA,
    YRF_VAR_TOPICLINE,
    YRF_VAR_TOPICCHAR,
    YRF_VAR_PARALINE,
    YRF_VAR_PARACHAR,
    YRF_VAR_LINECHAR,
    YRF_VAR_TAB0,
    YRF_FORMAT_VARIABLE_COUNT = YRF_VAR_TAB0 + 10,
};

// One open \if block.
struct YRFConditional {
    bool taken = false; // this branch is active
    bool parent = false; // the enclosing block is active
    bool plain = true; // no \elseif seen yet
    bool pending = false; // no branch taken yet
};

// One open \link.
struct YRFOpenLink {
    int32_t first_element = 0;
    String target;
    String text;
    bool saved_ul = false;
    int32_t saved_colorf = 0;
};

// One help document in memory: topics with their command streams, the table-of-contents keywords, index
// keywords and sections, constants and variables, the compiler's warnings, and the working state of
// compiling and running markup. Main thread only. The canvas, the page builder and the source stream are
// borrowed: their owner keeps them alive while the document uses them.
class YRFDocument {
public:
    YRFDocument();
    YRFDocument(const YRFDocument&) = delete;
    YRFDocument& operator=(const YRFDocument&) = delete;
    ~YRFDocument();

    // ---- Model (yrf_document.cpp) ----
    void reset();
    bool is_empty() const { return m_empty; }
    void set_empty(bool empty) { m_empty = empty; }
    void set_canvas(YRFCanvas* canvas) { m_canvas = canvas; }
    YRFCanvas* canvas() const { return m_canvas; }
    void set_page_builder(YRFPageBuilder* builder) { m_page = builder; }
    void set_source(MemoryStream* source) { m_source = source; }
    MemoryStream* source() const { return m_source; }
    void set_document_path(const String& path) { m_document_path = path; }

    int32_t topic_count() const { return int32_t(m_topics.size()); }
    YRFTopic* topic_get(int32_t n);
    MemoryStream* topic_body_get(int32_t n);
    // The topic's page: the drawing items its layout wrote (the page builder writes them here).
    RecordedDrawing* topic_page_get(int32_t n);
    std::vector<YRFLink>* topic_links_get(int32_t n);
    // False only when topic n exists and its page holds no items: such a topic still has to be laid out.
    bool topic_page_ready(int32_t n) const;

    YRFTOCKeyword* toc_keyword_find(const String& keyword);
    YRFTOCKeyword* toc_keyword_add(const String& keyword, int32_t topic);
    YRFIndexKeyword* index_keyword_find(const String& keyword);
    YRFIndexKeyword* index_keyword_add(const String& keyword, int32_t topic);
    YRFSection* section_add(const String& name);
    // Adds one record of a compiled file's keyword or section list straight from the file's bytes, as
    // toc_keyword_add, index_keyword_add or section_add with the section's name and both topics set.
    // A compiled file's lists go into their tables when a table is first used (see records_unpack).
    enum class RecordList { Toc, Index, Sections };
    bool record_add(RecordList list, const char* text, int32_t length, int32_t topic);
    YRFSection* section_find(const String& name);
    HashTable<YRFTOCKeyword, String, YRFKeyHash>& toc_keywords()
    {
        records_unpack(RecordList::Toc);
        return m_toc_keywords;
    }
    HashTable<YRFIndexKeyword, String, YRFKeyHash>& index_keywords()
    {
        records_unpack(RecordList::Index);
        return m_index_keywords;
    }
    HashTable<YRFSection, String, YRFKeyHash>& sections()
    {
        records_unpack(RecordList::Sections);
        return m_sections;
    }

    Var* constant_get(const String& name) { return m_constants.find(name); }
    void constant_set(const String& name, const Var& value);
    HashTable<Var, String>& constants() { return m_constants; }
    // Exact-name lookup; an unknown name records the run-time error "Unknown variable: %s".
    Var* variable_get(const String& name);
    Var* variable_find(const String& name) { return m_variables.find(name); } // silent
    Var* variable_set(const String& name, const Var& value);
    // Removes a variable; the formatting variables cannot be removed (the layout keeps references to
    // them), and false is returned for those and for unknown names.
    bool variable_kill(const String& name);
    HashTable<Var, String>& variables() { return m_variables; }

    const std::vector<YRFCompilerWarning>& warnings() const { return m_warnings; }
    const YRFCompilerWarning& warning_add(int32_t code, const char* format, ...);
    const YRFCompilerWarning& warning_add_v(int32_t code, const char* format, va_list arguments);
    const String& last_error() const { return m_last_error; }
    int32_t last_error_position() const { return m_last_error_position; }
    void set_last_error_position(int32_t position) { m_last_error_position = position; }
    // Records a run-time error: it becomes the last error and its marker is shown in the page.
    void runtime_error(const char* format, ...);

    // ---- Property texts of lists and tables (yrf_properties.cpp) ----
    // Apply a list's or a table's property text; unknown names are ignored. A malformed text keeps what
    // was applied before the error, records the run-time error "Illegal list specification \"%s\"" (or
    // table) with the text marked at the error, and gives false.
    bool list_properties_parse(YRFOpenList& list, const String& text);
    bool table_properties_parse(YRFOpenTable& table, const String& text);

    const YRFFontSpec& default_font() const { return m_default_font; }
    void set_default_font(const String& face, double size);
    int32_t default_indent_left() const { return m_default_indent_left; }
    int32_t default_indent_right() const { return m_default_indent_right; }
    void set_default_indents(int32_t left, int32_t right);
    int32_t layout_width() const { return m_layout_width; }
    void set_layout_width(int32_t width) { m_layout_width = width; }

    // ---- Parser (yrf_parser.cpp) ----
    // Reads one command from the source stream, positioned just after its backslash; false, with a
    // warning recorded, when it is malformed.
    bool command_parse(YRFCommand& command);
    void number_parse(YRFParameter& parameter);

    // ---- Compiler (yrf_compiler.cpp) ----
    bool compile();
    bool source_compile();
    bool compile_nested(MemoryStream& source, const char* command_name);
    bool command_emit(const YRFCommand& command);
    bool text_emit(const char* text, int32_t length);
    int32_t current_topic_index() const { return int32_t(m_topics.size()) - 1; }

    // ---- Compiled documents (yrf_compiled.cpp) ----
    bool compiled_read(ByteReader& reader);
    bool compiled_load(ByteReader& reader);
    // compiled_load of a file, read once into the document.
    bool compiled_load_file(const String& path);
    // Writes the document in the compiled format, for tests and tools; titles longer than 255 bytes and
    // property, keyword and section texts longer than 65,535 bytes are cut.
    [[nodiscard]] bool compiled_write(ByteWriter& writer);

    // ---- Topic layout (yrf_topic_layout.cpp) ----
    // Lays out topic n into its page, links and anchors. The first layout after loading runs topic 0
    // first as a prologue. False when the layout width is 0 or less or there is no topic n.
    bool topic_layout(int32_t n, bool printing);
    // Runs a command stream from its start, then flushes; false when a command stopped it.
    bool stream_run(MemoryStream& stream);
    // The link of topic n with a drawn element under the point (layout units); null when none.
    const YRFLink* link_hit_test(int32_t n, Point point);
    // The union of the rectangles of the link's drawn elements; (0x7FFFFFFF, 0x7FFFFFFF, 0x80000000,
    // 0x80000000) when it has none.
    Rect link_bounds(const YRFLink& link, int32_t n);
    // Empties every topic's page.
    void pages_clear();
    // The text laid out after each link into the document when printing ('?' filled by printing); empty:
    // none.
    const String& link_target_text() const { return m_link_target_text; }
    void set_link_target_text(const String& text) { m_link_target_text = text; }

    // ---- Search and plain text (yrf_search.cpp) ----
    // Appends "toc:" plus the Table Of Contents entry of every topic whose text tokens match the search
    // expression, in topic order. Topics without an entry are never found; an expression that does not
    // compile finds nothing.
    void search(const String& expression, std::vector<String>& results);
    // The topic's text tokens in order, with a line break ("\r\n") for each cr, ff, lb, tab, para, tc
    // and li; no command is run. Empty for a topic that does not exist.
    void topic_text(int32_t n, String& text);

    // ---- Running commands (yrf_format.cpp) ----
    // Defines the formatting variables for a topic layout and takes references to them.
    void format_begin(int32_t topic, bool printing);
    Var& format_var(YRFFormatVariable which);
    bool is_suppressed() const; // hide on, or inside a block of an \if that is not taken
    // Lays out the pending text.
    void flush();
    String& pending_text() { return m_pending_text; }
    // Runs a command stream from its position to its end; false when a command stopped it.
    bool commands_run(MemoryStream& stream);
    // Resolves the command's variable references and calls its handler.
    bool command_run(YRFCommand& command);
    YRFPageBuilder* page_builder() const { return m_page; }
    std::vector<YRFConditional>& conditionals() { return m_conditionals; }
    std::vector<YRFOpenLink>& open_links() { return m_open_links; }
    std::vector<std::pair<int32_t, int32_t>>& saved_positions() { return m_saved_positions; }
    int32_t current_topic() const { return m_current_topic; }
    int32_t& nesting_depth() { return m_nesting_depth; }
    // Records the nesting-limit failure of a \parse or \load; false when the limits allow one more level.
    bool nesting_exceeded(const char* command_name, bool at_run_time);

    // The command stream being run (a topic body, a cell or a nested source); null when none.
    MemoryStream* current_stream() const { return m_current_stream; }
    MemoryStream* output() const { return m_output; }
    void set_output(MemoryStream* output) { m_output = output; }

private:
    // A keyword or section list of the loaded file that has not gone into its table yet: where its
    // records start in m_compiled, how many of them the reader checked, and the count the file gives
    // (which sizes the table).
    struct StoredRecords {
        bool pending = false;
        int32_t offset = 0;
        int32_t checked = 0;
        int32_t expected = 0;
    };

    // Frees a topic made on its own; the topics of a loaded file sit in one block and go with it.
    struct TopicRelease {
        bool in_block = false;
        void operator()(YRFTopic* topic) const
        {
            if (!in_block)
                delete topic;
        }
    };

    YRFTopic& topic_append();
    void topics_clear();
    bool compiled_parse(); // compiled_read over m_compiled
    // Puts a list still stored in the loaded file into its table: the records in file order through
    // record_store, as if the reader had added them. The reader has checked them; nothing can fail.
    void records_unpack(RecordList list)
    {
        if (m_stored_records[int32_t(list)].pending)
            records_unpack_stored(list);
    }
    void records_unpack_stored(RecordList list);
    bool record_store(RecordList list, const char* text, int32_t length, int32_t topic);
    // Forgets the lists still stored, for a reset or a compile that empties the tables anyway.
    void records_drop();
    // Empties m_compiled and the topics, whose bodies may lie in it; the lists still stored in it go
    // into their tables first.
    void compiled_clear();
    bool bitmap_convert(YRFCommand& command);

    bool m_empty = true;
    YRFCanvas* m_canvas = nullptr;
    YRFPageBuilder* m_page = nullptr;
    String m_document_path;
    MemoryStream* m_source = nullptr;
    std::unique_ptr<YRFTopic[]> m_topic_block; // the topics of the loaded file
    std::vector<std::unique_ptr<YRFTopic, TopicRelease>> m_topics;
    String m_compiled; // the compiled file the topics were loaded from
    StoredRecords m_stored_records[3]; // by RecordList
    MemoryStream* m_output
        = nullptr; // where compiled commands go: the last topic's body, or a temporary stream
    HashTable<YRFTOCKeyword, String, YRFKeyHash> m_toc_keywords;
    HashTable<YRFIndexKeyword, String, YRFKeyHash> m_index_keywords;
    HashTable<YRFSection, String, YRFKeyHash> m_sections;
    HashTable<Var, String> m_constants;
    HashTable<Var, String> m_variables;
    std::vector<YRFCompilerWarning> m_warnings;
    String m_last_error;
    int32_t m_last_error_position = -1;
    YRFFontSpec m_default_font;
    int32_t m_default_indent_left = 30;
    int32_t m_default_indent_right = 30;
    int32_t m_layout_width = 0;
    int32_t m_nesting_depth = 0;
    int32_t m_nested_sources = 0; // nested sources of this compile or topic run

    // Run state of the topic being laid out.
    std::unique_ptr<YRFLayout> m_layout;
    MemoryStream* m_current_stream = nullptr;
    String m_link_target_text;
    int32_t m_current_topic = -1;
    Var* m_format[YRF_FORMAT_VARIABLE_COUNT] = {};
    String m_pending_text;
    std::vector<YRFConditional> m_conditionals;
    std::vector<YRFOpenLink> m_open_links;
    std::vector<std::pair<int32_t, int32_t>> m_saved_positions;
};

// What a link leads to, by the prefix of its text. Prefixes are compared exactly: "I:" or "HTTP:" lead
// nowhere.
enum class YRFLinkKind {
    Invalid,
    Keyword, // "i:" an index keyword
    Section, // "s:" a named section
    Toc, // "toc:" a Table Of Contents entry
    Topic, // "topic:" a topic by its number
    Document, // "file:" another document, then optionally ';' and a link into it
    External, // "mailto:", "http:" or "https:" an address the desktop opens
};
// The kind of a link text and, in `rest`, what follows its prefix (the whole text for an external
// address).
YRFLinkKind yrf_link_kind(const String& target, String& rest);

// How far down a topic page of the height starts in a view of the height (layout units): mode 1
// centres it, mode 2 puts it at the bottom, any other mode at the top; a page taller than the view
// always starts at the top.
int32_t yrf_justify_offset(int32_t mode, int32_t topic_height, int32_t view_height);

// One line of the search results as the viewer lists them: the Table Of Contents entry shown (the text
// after the first ':') and the link text that opens it.
struct YRFSearchEntry {
    String shown;
    String link;
};
// The results of YRFDocument::search as listed: sorted by the shown text, ignoring case.
std::vector<YRFSearchEntry> yrf_search_entries(const std::vector<String>& results);

// The viewer's keyword test: the index keyword under the lower-cased key, or null.
YRFIndexKeyword* yrf_keyword_exists(YRFDocument& document, const String& keyword);

// The size of a mode-5 picture: widths above 422 pixels shrink to 420 + (w - 420)^0.77, the height by
// the same factor, both rounded half away from zero.
void yrf_image_reduced_size(int32_t width, int32_t height, int32_t& new_width, int32_t& new_height);
