// Running markup: the formatting variables of a topic layout, output suppression, the pending text, and
// the loop that reads a command stream, resolves variable references and calls each command's handler.

#include "framework/core/memory_stream.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_stream.h"

namespace {

constexpr int32_t VARIABLE_BUCKETS = 81;

// Names of the formatting variables, in YRFFormatVariable order.
const char* const s_format_names[YRF_FORMAT_VARIABLE_COUNT] = {
    "aligny",
    "b",
    "charset",
    "cellb",
    "colorb",
    "colorf",
    "cx",
    "cy",
    "face",
    "fs",
    "hide",
    "ih",
    "il",
    "ir",
    "it",
    "j",
    "linkcolor",
    "ls",
    "printing",
    "strike",
    "tabd",
    "tabi",
    "ul",
    "doctopic",
    "docpara",
    "docline",
    "docchar",
    "topicpara",
    "topicline",
    "topicchar",
    "paraline",
    "parachar",
    "linechar",
    "tab0",
    "tab1",
    "tab2",
    "tab3",
    "tab4",
    "tab5",
    "tab6",
    "tab7",
    "tab8",
    "tab9",
};

} // namespace

// Resets the layout state and gives every formatting variable its starting value. It also fills
// m_format, whose first entry command_run and commands_run test to see whether this has happened
// yet.
void YRFDocument::format_begin(int32_t topic, bool printing)
{
    // Only a table without buckets is sized. Variables left from an earlier layout are not cleared
    // here; the formatting variables are simply set again below.
    if (m_variables.bucket_count() == 0)
        m_variables.set_bucket_count(VARIABLE_BUCKETS);
    m_current_topic = topic;
    // Constants live only while compiling: from the first layout on, @name means a variable.
    m_constants.set_bucket_count(m_constants.bucket_count());
    m_nesting_depth = 0;
    m_nested_sources = 0;
    m_pending_text.clear();
    m_conditionals.clear();
    m_open_links.clear();
    m_saved_positions.clear();

    // Without a canvas the distance is 1440 / 2 = 720.
    const int32_t tab_distance = (m_canvas ? m_canvas->dpi_x_scaled() : 1440) / 2;
    for (int32_t i = 0; i < YRF_FORMAT_VARIABLE_COUNT; ++i) {
        Var value;
        switch (YRFFormatVariable(i)) {
        case YRF_VAR_B:
        case YRF_VAR_HIDE:
        case YRF_VAR_IT:
        case YRF_VAR_STRIKE:
        case YRF_VAR_UL:
            value.set_bool(0);
            break;
        case YRF_VAR_PRINTING:
            value.set_bool(printing ? 1 : 0);
            break;
        case YRF_VAR_CELLB:
        case YRF_VAR_COLORB:
            value.set_int(-1);
            break;
        case YRF_VAR_FACE:
            value.set_string(m_default_font.face);
            break;
        case YRF_VAR_FS:
            // The variable holds twentieths while the default font holds its size in units 20
            // times larger: a size of 10 becomes 200.
            value.set_double(m_default_font.size * 20.0);
            break;
        case YRF_VAR_IL:
            value.set_int(m_default_indent_left);
            break;
        case YRF_VAR_IR:
            value.set_int(m_default_indent_right);
            break;
        case YRF_VAR_LINKCOLOR:
            value.set_int(0x8000);
            break;
        case YRF_VAR_LS:
            value.set_double(1.0);
            break;
        case YRF_VAR_TABD:
            value.set_int(tab_distance);
            break;
        case YRF_VAR_DOCTOPIC:
            value.set_int(topic);
            break;
        default:
            // The tab variables come last in the enumeration. With a distance of 720, tab0 starts
            // at 720, tab1 at 1440 and tab9 at 7200. Variables not named in the switch start at 0.
            if (i >= YRF_VAR_TAB0)
                value.set_int((i - YRF_VAR_TAB0 + 1) * tab_distance);
            else
                value.set_int(0);
            break;
        }
        // The name table and the enumeration must keep the same order, because i indexes both. A
        // mismatch would tie a reference to the wrong variable.
        m_format[i] = variable_set(String(s_format_names[i]), value);
    }
}

Var& YRFDocument::format_var(YRFFormatVariable which)
{
    // command_run makes sure the references exist before any handler runs.
    return *m_format[which];
}

bool YRFDocument::is_suppressed() const
{
    // The null test lets this be called before format_begin has made the variables.
    if (m_format[YRF_VAR_HIDE] && m_format[YRF_VAR_HIDE]->to_bool())
        return true;
    if (m_conditionals.empty())
        return false;
    // Looking at the innermost block is enough. Its parent flag was computed when it opened and
    // already covers the blocks around it.
    const YRFConditional& innermost = m_conditionals.back();
    return !(innermost.taken && innermost.parent);
}

// Handlers call this before they change formatting or read the cursor, so that text collected so
// far is laid out under the old state. Without a page the text is discarded, though an index link
// still collects it.
void YRFDocument::flush()
{
    if (m_pending_text.is_empty())
        return;
    // Text inside a link to the index stands for the keyword the link leads to.
    if (!m_open_links.empty() && m_open_links.back().target.equals_cstr("i"))
        m_open_links.back().text.append(m_pending_text);
    if (m_page)
        m_page->text_lay_out(m_pending_text);
    m_pending_text.empty();
}

// Returning false makes commands_run stop at this command. That happens for an unknown id, a
// reference to a variable that does not exist, or a handler that returns false. A known command
// without a handler is accepted and does nothing.
bool YRFDocument::command_run(YRFCommand& command)
{
    const YRFCommandInfo* info = yrf_command_by_id(command.id);
    if (!info)
        return false;
    if (!m_format[0])
        format_begin(m_current_topic, false);
    // These two commands may name a variable that does not exist yet, so for them a failed lookup
    // is not an error.
    const bool creates = command.id == YRF_CMD_VAR || command.id == YRF_CMD_FONTSEL;
    for (int32_t i = 0; i < command.count(); ++i) {
        YRFParameter& parameter = *command.parameter(i);
        if (!parameter.is_reference())
            continue;
        // The variable's current value is copied into the parameter, while its symbol stays.
        // Handlers can thus read the value and still find the variable by name.
        const Var* variable = creates ? variable_find(parameter.symbol) : variable_get(parameter.symbol);
        if (variable)
            parameter.value = *variable;
        else if (!creates)
            return false;
    }
    return info->handler ? info->handler(*this, command) : true;
}

// Does not flush at the end: text still pending stays for the caller. This lets the output of a
// nested run, as in yrf_handle_parse, join the text around it.
bool YRFDocument::commands_run(MemoryStream& stream)
{
    // Runs can nest, so the outer stream is kept here and put back after the loop, whether the run
    // ended normally or by a failure.
    MemoryStream* const saved_stream = m_current_stream;
    m_current_stream = &stream;
    if (!m_format[0])
        format_begin(m_current_topic, false);
    YRFCommand command;
    bool ran = true;
    while (stream.position() < stream.size()) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stream.buffer().data());
        // Text, most of a topic, goes straight to the pending text, as the get command would put it.
        const int32_t position = stream.position();
        // The token's start and length leave out the record's other bytes, so the stream is moved
        // past the text with start + length. Suppressed text is skipped in the same way without
        // being kept.
        if (int32_t start = 0, length = 0; yrf_text_token_at(bytes, stream.size(), position, start, length)) {
            if (!is_suppressed())
                m_pending_text.append_bytes(bytes + start, length);
            stream.seek(start + length);
            continue;
        }
        // A record that cannot be read ends the execution there.
        if (!yrf_command_read(stream, command) || !command_run(command)) {
            ran = false;
            break;
        }
    }
    m_current_stream = saved_stream;
    return ran;
}

// Runs the stream from its beginning. The flush comes even after a failed run, so text read before
// the failure is still laid out.
bool YRFDocument::stream_run(MemoryStream& stream)
{
    stream.seek(0);
    const bool ran = commands_run(stream);
    flush();
    return ran;
}
