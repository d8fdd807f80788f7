// Reading a topic's compiled command stream without running it: the text tokens for the search and the
// plain text that is spoken. Commands are skipped and variables are not resolved, so text inside a
// command (a link target, a variable name, a file name) is never part of either.

#include "framework/core/memory_stream.h"
#include "framework/core/search_expression.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_stream.h"

#include <algorithm>

namespace {

enum class Breaks { None, Lines };

// The text tokens of a topic body, each followed by a line feed (search) or, with line breaks, the
// body's text with "\r\n" for each command that ends a line.
void body_text(MemoryStream& body, String& text, Breaks breaks)
{
    const int32_t saved = body.position();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(body.buffer().data());
    const int32_t size = body.size();
    int32_t position = 0;
    YRFCommand command;
    while (position < size) {
        // Text tokens, most of a topic, are taken straight from the stream.
        if (int32_t length = 0, start = 0; yrf_text_token_at(bytes, size, position, start, length)) {
            text.append_bytes(bytes + start, length);
            if (breaks == Breaks::None)
                text.append_bytes("\n", 1);
            position = start + length;
            continue;
        }
        body.seek(position);
        if (!yrf_command_read(body, command))
            break;
        position = body.position();
        switch (command.id) {
        case YRF_CMD_GET: {
            const YRFParameter* parameter = command.parameter(0);
            if (!parameter || parameter->is_reference() || parameter->value.storage() != VAR_STORAGE_TEXT)
                break;
            text.append(parameter->value.text_string());
            if (breaks == Breaks::None)
                text.append("\n");
            break;
        }
        case YRF_CMD_CR:
        case YRF_CMD_FF:
        case YRF_CMD_LB:
        case YRF_CMD_TAB:
        case YRF_CMD_PARA:
        case YRF_CMD_TC:
        case YRF_CMD_LI:
            if (breaks == Breaks::Lines)
                text.append("\r\n");
            break;
        default:
            break;
        }
    }
    body.seek(saved);
}

} // namespace

void YRFDocument::search(const String& expression, std::vector<String>& results)
{
    if (topic_count() == 0)
        return;
    MemoryStream scanner;
    scanner.buffer() = expression;
    SearchExpression compiled;
    if (!compiled.parse(scanner))
        return;
    String text;
    for (int32_t n = 0; n < topic_count(); ++n) {
        // A topic's title is its Table Of Contents entry; one without is never listed.
        const String& entry = topic_get(n)->title;
        if (entry.is_empty())
            continue;
        MemoryStream* body = topic_body_get(n);
        if (!body)
            continue;
        text.empty();
        body_text(*body, text, Breaks::None);
        if (compiled.evaluate(text.data(), text.length()) == 2) {
            String link("toc:");
            link.append(entry);
            results.push_back(std::move(link));
        }
    }
}

void YRFDocument::topic_text(int32_t n, String& text)
{
    text.empty();
    if (MemoryStream* body = topic_body_get(n))
        body_text(*body, text, Breaks::Lines);
}

std::vector<YRFSearchEntry> yrf_search_entries(const std::vector<String>& results)
{
    std::vector<YRFSearchEntry> entries;
    entries.reserve(results.size());
    for (const String& link : results) {
        const int32_t colon = link.find_char(':');
        YRFSearchEntry entry;
        entry.shown.assign_bytes(link.data() + colon + 1, link.length() - colon - 1);
        entry.link = link;
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
        [](const YRFSearchEntry& a, const YRFSearchEntry& b) { return a.shown.compare_nocase(b.shown) < 0; });
    return entries;
}
