// Source compilation: the scan over a source text that turns text, line breaks and tabs into command
// records, hands every other backslash to the parser, and carries out the commands that act at compile
// time (topic boundaries, keywords, sections, constants, inline markup, included files, picture
// conversion). Every other command is written into the current topic's command stream.

#include "framework/core/text_search.h"
#include "framework/core/var.h"
#include "framework/help/yrf_codec_internal.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_stream.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"

#include <vector>

namespace {

constexpr int32_t CONSTANT_BUCKETS = 126;
constexpr int32_t KEYWORD_BUCKETS = 251;

// Guards the direct text_string() calls below: a number has another storage, and a reference has
// no value yet at compile time.
bool is_text_parameter(const YRFCommand& command, int32_t n)
{
    const YRFParameter* parameter = command.parameter(n);
    return parameter && !parameter->is_reference() && parameter->value.storage() == VAR_STORAGE_TEXT;
}

// Accepts a value of any kind as long as it is known now. Commands whose parameter is a reference
// have to wait for the run of the topic.
bool is_literal(const YRFCommand& command, int32_t n)
{
    const YRFParameter* parameter = command.parameter(n);
    return parameter && !parameter->is_reference();
}

// The empty test comes first so that byte_at(0) has a byte to read. With folder "/docs", the name
// "pics/a.bmp" is joined to the folder, while "/pics/a.bmp" comes back unchanged.
String absolute_against(const String& folder, const String& name)
{
    if (name.is_empty() || name.byte_at(0) == '/' || folder.is_empty())
        return name;
    return path_join(folder, name);
}

} // namespace

// The result tells whether the scan reached the end, not whether the source was free of mistakes:
// many warnings leave it true. A caller that needs a faultless document also checks warnings(), as
// yrf-compile does.
bool YRFDocument::compile()
{
    // Without a canvas or a source nothing is touched: earlier topics and warnings stay, and the
    // result is true.
    if (!m_canvas || !m_source)
        return true;
    // Topics and pending keyword lists may still refer to offsets in m_compiled, so both are
    // dropped together with those bytes.
    topics_clear();
    records_drop();
    m_compiled.clear();
    YRFTopic& first = topic_append();
    first.body.buffer().reserve(m_source->size());
    // m_output points into the topic object, which m_topics only holds by pointer, so it stays
    // valid while the list of topics grows.
    m_output = &first.body;
    m_constants.set_bucket_count(CONSTANT_BUCKETS);
    m_index_keywords.set_bucket_count(KEYWORD_BUCKETS);
    m_toc_keywords.set_bucket_count(KEYWORD_BUCKETS);
    m_sections.set_bucket_count(KEYWORD_BUCKETS);
    m_warnings.clear();
    m_nesting_depth = 0;
    m_nested_sources = 0;

    m_source->seek(0);
    const bool result = source_compile();

    // A \topic command closes a topic and opens the next, so a source that ends with one leaves an
    // empty topic behind. An empty source ends with no topic at all.
    if (!m_topics.empty() && m_topics.back()->body.size() == 0)
        m_topics.pop_back();
    for (auto& topic : m_topics)
        topic->layout.reset();
    // m_output may point into the topic just removed, so it must not survive. With m_source
    // cleared, another compile() does nothing until a source is set again.
    m_output = nullptr;
    m_source = nullptr;
    return result;
}

bool YRFDocument::nesting_exceeded(const char* command_name, bool at_run_time)
{
    // Two limits are needed: depth stops a file that includes itself, and the total stops many
    // includes at shallow depth from multiplying. A refusal comes as soon as either counter has
    // reached its limit.
    if (m_nesting_depth < YRF_NESTING_LIMIT && m_nested_sources < YRF_NESTED_SOURCES_LIMIT)
        return false;
    static const char* const MESSAGE = "Nested markup exceeds its limits (%d levels, %d sources in all): the "
                                       "\\%s command was not carried out.";
    if (at_run_time)
        runtime_error(MESSAGE, YRF_NESTING_LIMIT, YRF_NESTED_SOURCES_LIMIT, command_name);
    else
        warning_add(YRF_WARNING_NESTING, MESSAGE, YRF_NESTING_LIMIT, YRF_NESTED_SOURCES_LIMIT, command_name);
    return true;
}

// The nested text is written to the same m_output as the text around it. A \topic inside it
// therefore closes the outer topic, and the rest of the outer source continues in the new one.
bool YRFDocument::compile_nested(MemoryStream& source, const char* command_name)
{
    if (nesting_exceeded(command_name, false))
        return false;
    // This count is not lowered afterwards, unlike the depth: it totals the nested sources of the
    // whole compilation.
    ++m_nested_sources;
    MemoryStream* saved = m_source;
    m_source = &source;
    source.seek(0);
    ++m_nesting_depth;
    const bool result = source_compile();
    --m_nesting_depth;
    // Restored after failure as well, since the nested stream is usually a local of the caller and
    // ends soon after.
    m_source = saved;
    return result;
}

bool YRFDocument::text_emit(const char* text, int32_t length)
{
    // An empty run, as between two adjacent commands, makes no record and counts as success.
    if (length <= 0 || !m_output)
        return true;
    // Plain text is stored as a \get command: the id byte, a parameter count of 1, then the text
    // as a binary value.
    const uint8_t head[2] = { YRF_CMD_GET, 1 };
    return m_output->write(head, 2) && var_binary_write_text(text, length, *m_output);
}

bool YRFDocument::command_emit(const YRFCommand& command)
{
    return m_output && yrf_command_write(command, *m_output);
}

// Bytes from start to pos are plain text not yet written. Each branch writes that run first, then
// handles what stopped the scan, and leaves start and the stream position just behind it. Output
// always goes through m_output, never a saved copy, because \topic and nested sources move it to
// another topic.
bool YRFDocument::source_compile()
{
    if (!m_output || !m_source)
        return false;
    MemoryStream& source = *m_source;
    const int32_t size = source.size();
    if (size == 0)
        return true;
    // Source positions of the \link commands not yet closed in this pass.
    std::vector<int32_t> links;
    int32_t start = 0;
    YRFCommand command;
    source.seek(0);
    for (;;) {
        // The buffer may not move while scanning: nothing writes into the source.
        const char* data = reinterpret_cast<const char*>(source.data());
        int32_t pos = source.position();
        while (pos < size && data[pos] != '\r' && data[pos] != '\n' && data[pos] != '\t' && data[pos] != '\\')
            ++pos;
        // Links are local to one pass, so a link opened inside \parse text or a loaded file must
        // be closed there too. When one is open, the stream stands at the innermost one while the
        // warning is added, and the last run of text is not written.
        if (pos >= size) {
            source.seek(size);
            if (!links.empty()) {
                source.seek(links.back());
                warning_add(16, "Unexpected \\%s command.", "link");
                source.seek(size);
                return false;
            }
            return text_emit(data + start, size - start);
        }
        const char c = data[pos];
        if (c == '\r' || c == '\n') {
            if (!text_emit(data + start, pos - start))
                return false;
            // The record of a command without parameters is just its id and a zero count.
            static const uint8_t para[2] = { YRF_CMD_PARA, 0 };
            m_output->write(para, 2);
            // The stream is put on the break itself so that match_line_break decides how many
            // bytes belong to it.
            source.seek(pos);
            source.match_line_break();
            start = source.position();
            continue;
        }
        if (c == '\t') {
            if (!text_emit(data + start, pos - start))
                return false;
            static const uint8_t tab[2] = { YRF_CMD_TAB, 0 };
            m_output->write(tab, 2);
            source.seek(pos + 1);
            start = pos + 1;
            continue;
        }
        // A backslash.
        const char next = pos + 1 < size ? data[pos + 1] : '\0';
        if (next == '\\' && pos + 1 < size) {
            if (!text_emit(data + start, pos + 1 - start))
                return false;
            source.seek(pos + 2);
            start = pos + 2;
            continue;
        }
        if (next == '*' && pos + 1 < size) {
            if (!text_emit(data + start, pos - start))
                return false;
            source.seek(pos + 2);
            source.find("*\\", nullptr, FIND_SKIP_QUOTED); // without an end, only "\*" is dropped
            start = source.position();
            continue;
        }
        // The text must go out before the command acts: \topic would otherwise send it into the
        // next topic.
        if (!text_emit(data + start, pos - start))
            return false;
        source.seek(pos + 1);
        if (!command_parse(command))
            return false;

        // Commands are written unless a case clears this. Index, TOC, section and link commands
        // thus act now and also stay in the stream.
        bool write = true;
        switch (command.id) {
        case YRF_CMD_INDEX:
            if (is_text_parameter(command, 0))
                index_keyword_add(command.value(0)->text_string(), current_topic_index());
            break;
        case YRF_CMD_TOC:
            if (is_text_parameter(command, 0)) {
                const String& keyword = command.value(0)->text_string();
                toc_keyword_add(keyword, current_topic_index());
                // The first TOC keyword of a topic names it; later ones leave the title alone.
                if (m_topics.back()->title.is_empty())
                    m_topics.back()->title = keyword;
            }
            break;
        case YRF_CMD_SECTION:
            if (is_text_parameter(command, 0) && !command.value(0)->text_string().is_empty()) {
                if (YRFSection* section = section_add(command.value(0)->text_string()))
                    section->first_topic = current_topic_index();
            } else if (!command.parameter(0) || !command.parameter(0)->is_reference()) {
                // A missing, empty or non-text literal ends the last section at this topic. A
                // reference does neither, as its text is not known yet.
                if (YRFSection* last = m_sections.last())
                    last->last_topic = current_topic_index();
            }
            break;
        case YRF_CMD_LINK:
            // A parameter makes \link an opening and none makes it a closing, so links may nest.
            // The stored position is that of the backslash.
            if (command.count() > 0) {
                links.push_back(pos);
            } else if (links.empty()) {
                warning_add(15, "Unexpected \\%s termination.", "link");
                return false;
            } else {
                links.pop_back();
            }
            break;
        case YRF_CMD_TOPIC: {
            write = false;
            // The properties belong to the topic that ends here, so they are set before
            // topic_append() makes another one the last. A malformed text only gives a warning,
            // and compilation goes on.
            YRFTopic& topic = *m_topics.back();
            topic.properties.clear();
            topic.properties.buffer() = command.text_get(0);
            String error;
            if (!topic.properties_parse(&error))
                warning_add(14, "Illegal property specification for the \\%s command:\r\n\r\n%s", "topic",
                    error.data());
            m_output = &topic_append().body;
            break;
        }
        case YRF_CMD_CONST:
            write = false;
            if (command.parameter(0) && command.parameter(0)->is_reference() && command.value(1))
                constant_set(command.parameter(0)->symbol, *command.value(1));
            break;
        case YRF_CMD_PARSE:
            // Text known now is compiled in place of the command. A reference is written to the
            // stream instead, for the run of the topic. A failure inside the nested text does not
            // stop this pass, and what it wrote before stays.
            if (is_literal(command, 0)) {
                write = false;
                MemoryStream nested;
                nested.buffer() = command.text_get(0);
                (void)compile_nested(nested, "parse");
            }
            break;
        case YRF_CMD_LOAD:
            if (is_literal(command, 0)) {
                write = false;
                // Relative names start from the folder of m_document_path, which nested
                // compilation leaves alone. A file loaded from a subfolder therefore resolves its
                // own \load commands against the same folder.
                String path = absolute_against(path_directory_get(m_document_path), command.text_get(0));
                path_default_extension_add(path, "yrf");
                MemoryStream nested;
                // A file that cannot be read includes nothing.
                (void)file_read_all(path, nested.buffer());
                (void)compile_nested(nested, "load");
            }
            break;
        case YRF_CMD_BITMAP:
            // The parameters are changed in place before the record is written. The result is not
            // needed: a picture left unconverted is written as it came.
            bitmap_convert(command);
            break;
        default:
            break;
        }
        if (write && !command_emit(command)) {
            warning_add(7, "The command \"%s\" received %d parameters, but only %d are allowed.",
                command.name.data(), command.count(), YRF_PARAMETERS_MAX);
            return false;
        }
        // The local source is still the outer stream after a nested compilation, so scanning
        // resumes right behind the command.
        start = source.position();
    }
}

// Reduces the picture forms to two: modes 1 and 2 become 0, and modes 3, 4, 5 and 7 become 6. Work
// is done on a copy of the data, so returning false leaves the command unchanged.
bool YRFDocument::bitmap_convert(YRFCommand& command)
{
    if (!is_literal(command, 2) || !is_literal(command, 3))
        return false;
    const int32_t mode = command.int_get(2);
    String data = command.text_get(3);
    int32_t new_mode = mode;
    switch (mode) {
    case 1:
        base64_decode_in_place(data);
        new_mode = 0;
        break;
    case 2:
        if (!yrf_inflate(data))
            return false;
        new_mode = 0;
        break;
    case 3: {
        base64_decode_in_place(data);
        String png;
        // Base64 is undone first because inflation needs the binary bytes. If a step fails, the
        // picture becomes an empty one in mode 6 and compilation continues.
        if (!yrf_inflate(data) || !m_canvas || !m_canvas->image_dib_to_png(data, png)) {
            warning_add(18, "Unable to convert bitmap \"%s\" to PNG.", "");
            png.clear();
        }
        data.take(png);
        new_mode = 6;
        break;
    }
    case 4:
    case 5: {
        String name(data);
        path_default_extension_add(name, "bmp");
        // The folders of the constant "path", then the program's folder; the name as it stands otherwise.
        const String program_folder = program_directory_get();
        std::vector<String> folders;
        if (const Var* search = constant_get("path")) {
            const String& list = search->text_string();
            int32_t from = 0;
            // For "a;;b" the passes start at 0, 2 and 3: they add "a", skip the empty entry and
            // add "b", then 5 exceeds the length 4 and the loop ends. Relative entries are taken
            // from the program's folder.
            while (from <= list.length()) {
                int32_t end = list.find_char(';', from);
                if (end < 0)
                    end = list.length();
                if (end > from)
                    folders.push_back(absolute_against(program_folder, list.mid(from, end - from)));
                from = end + 1;
            }
        }
        folders.push_back(program_folder);
        String path = name;
        for (const String& folder : folders) {
            // An absolute name ignores the folder, so each round then tests the same path.
            const String joined = absolute_against(folder, name);
            if (file_exists(joined)) {
                path = joined;
                break;
            }
        }
        String png;
        const YRFImageResult result
            = m_canvas ? m_canvas->image_file_png(path, mode == 5, png) : YRF_IMAGE_UNREADABLE;
        // An unreadable file keeps its name and mode in the command, while a file that was read
        // but not converted is replaced by empty data in mode 6.
        if (result == YRF_IMAGE_UNREADABLE) {
            warning_add(17, "Unable to open bitmap \"%s\".", path.data());
            return false;
        }
        if (result == YRF_IMAGE_NOT_CONVERTED) {
            warning_add(18, "Unable to convert bitmap \"%s\" to PNG.", path.data());
            png.clear();
        }
        data.take(png);
        new_mode = 6;
        break;
    }
    case 7:
        high_bit_text_decode_in_place(data);
        new_mode = 6;
        break;
    // Modes 0 and 6 also end here, since they need no conversion; false then only means that
    // nothing changed.
    default:
        return false;
    }
    // Mode and data are replaced together, after the last early return, so the stream cannot get a
    // new mode with old data.
    command.parameter(2)->value.set_int(new_mode);
    command.parameter(3)->value.take_string(data);
    return true;
}
