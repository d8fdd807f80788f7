// Laying out a whole topic: the prologue of topic 0, the reset of the topic's page, links and anchors,
// the run of its body and the checks at its end; and the questions the viewer asks of a laid-out page.

#include "framework/help/yrf_document.h"
#include "framework/help/yrf_layout_internal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t ANCHOR_BUCKETS = 63;

} // namespace

// The first layout of a document calls this method for topic 0 before laying out n. The nested
// call takes the n == 0 path, so it goes no deeper. A bad topic number or an unset width returns
// false before any state changes.
bool YRFDocument::topic_layout(int32_t n, bool printing)
{
    if (m_layout_width <= 0 || n < 0 || n >= topic_count())
        return false;
    if (!m_layout)
        m_layout = std::make_unique<YRFLayout>(*this);
    YRFPageBuilder* const saved_page = m_page;
    m_page = m_layout.get();

    // Must be read before format_begin(), which may itself fill the variables and so hide that the
    // prologue has not run yet.
    const bool first_layout = m_variables.count() == 0;
    format_begin(n, printing);
    if (first_layout && n != 0) {
        // Topic 0 is the document's prologue: what it defines holds in every topic.
        topic_layout(0, printing);
        m_page = m_layout.get();
        // The indents the prologue leaves in force become the document's defaults. The cursor goes
        // back to 0,0 and the topic number to n, because the prologue's run moved them.
        set_default_indents(format_var(YRF_VAR_IL).to_int(), format_var(YRF_VAR_IR).to_int());
        format_var(YRF_VAR_CX).set_int(0);
        format_var(YRF_VAR_CY).set_int(0);
        format_var(YRF_VAR_DOCTOPIC).set_int(n);
    }
    // Set only now, because the nested prologue run ends by putting -1 here.
    m_current_topic = n;

    YRFTopic& topic = *topic_get(n);
    YRFTopicLayout& layout = topic.layout_get();
    layout.links.clear();
    layout.anchors.set_bucket_count(ANCHOR_BUCKETS);
    m_pending_text.empty();
    m_conditionals.clear();
    m_open_links.clear();
    m_saved_positions.clear();
    m_layout->topic_begin(layout.page);

    if (MemoryStream* body = topic_body_get(n))
        stream_run(*body);

    if (!m_saved_positions.empty())
        runtime_error("The \"%s\" command was called more times than the \"%s\" command.", "pushxy", "popxy");
    if (!m_conditionals.empty())
        runtime_error("Error: unclosed \\%s command.  There must be one \\%s tag for every \\%s tag.", "if",
            "endif", "if");
    if (!m_open_links.empty())
        runtime_error("Unclosed \\%s command.", "link");
    if (m_layout->list_open())
        runtime_error("Unclosed \\%s command.", "list");
    // Text still pending has to reach the page before the last line is closed.
    flush();
    // The last line of a topic ends as if the text ended with a line break, so that its alignment applies.
    m_layout->line_end_if_content();
    m_current_topic = -1;
    m_page = saved_page;
    return true;
}

// The point is in layout units and both edges of an item count as inside. Where links overlap, the
// earlier one wins. The result points into the topic's link list, which the next topic_layout()
// clears, so it must not be kept across a layout.
const YRFLink* YRFDocument::link_hit_test(int32_t n, Point point)
{
    YRFTopic* topic = topic_get(n);
    if (!topic || !topic->layout)
        return nullptr;
    const RecordedDrawing& page = topic->layout->page;
    for (const YRFLink& link : topic->layout->links) {
        const int32_t last = std::min(link.last_element, page.item_count() - 1);
        for (int32_t k = std::max(link.first_element, 0); k <= last; ++k) {
            const DrawItem& item = page.item_get(k);
            if (item.kind >= DRAW_TEXT && point.x >= item.rect.left && point.x <= item.rect.right
                && point.y >= item.rect.top && point.y <= item.rect.bottom)
                return &link;
        }
    }
    return nullptr;
}

// A link broken over two lines gives one rectangle round both pieces. If nothing matches, the
// result stays inverted, with left greater than right.
Rect YRFDocument::link_bounds(const YRFLink& link, int32_t n)
{
    Rect bounds(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    YRFTopic* topic = topic_get(n);
    if (!topic || !topic->layout)
        return bounds;
    const RecordedDrawing& page = topic->layout->page;
    const int32_t last = std::min(link.last_element, page.item_count() - 1);
    for (int32_t k = std::max(link.first_element, 0); k <= last; ++k) {
        const DrawItem& item = page.item_get(k);
        if (item.kind < DRAW_TEXT)
            continue;
        bounds.left = std::min(bounds.left, item.rect.left);
        bounds.top = std::min(bounds.top, item.rect.top);
        bounds.right = std::max(bounds.right, item.rect.right);
        bounds.bottom = std::max(bounds.bottom, item.rect.bottom);
    }
    return bounds;
}

// Only the recorded pages go; links and anchors stay until topic_layout() rebuilds them.
void YRFDocument::pages_clear()
{
    for (int32_t n = 0; n < topic_count(); ++n) {
        YRFTopic* topic = topic_get(n);
        if (topic->layout)
            topic->layout->page.clear();
    }
}

int32_t yrf_justify_offset(int32_t mode, int32_t topic_height, int32_t view_height)
{
    // Widened to 64 bits so that the subtraction cannot overflow. With a view of 1000 and a topic
    // of 400, mode 1 gives 300 and mode 2 gives 600; a topic taller than the view gives 0.
    const int64_t room = int64_t(view_height) - topic_height;
    int64_t offset = 0;
    if (mode == 1)
        offset = room >> 1;
    else if (mode == 2)
        offset = room;
    return offset < 0 ? 0 : int32_t(std::min<int64_t>(offset, INT32_MAX));
}

YRFLinkKind yrf_link_kind(const String& target, String& rest)
{
    static const struct {
        const char* prefix;
        YRFLinkKind kind;
    } prefixes[] = {
        { "i:", YRFLinkKind::Keyword },
        { "s:", YRFLinkKind::Section },
        { "toc:", YRFLinkKind::Toc },
        { "topic:", YRFLinkKind::Topic },
        { "file:", YRFLinkKind::Document },
        { "mailto:", YRFLinkKind::External },
        { "http:", YRFLinkKind::External },
        { "https:", YRFLinkKind::External },
    };
    for (const auto& entry : prefixes) {
        if (!target.starts_with(entry.prefix))
            continue;
        // An external address keeps its scheme, which the opener needs, while "topic:12" leaves
        // just "12".
        const int32_t skip = entry.kind == YRFLinkKind::External ? 0 : int32_t(std::strlen(entry.prefix));
        rest.assign_bytes(target.data() + skip, target.length() - skip);
        return entry.kind;
    }
    rest.empty();
    return YRFLinkKind::Invalid;
}
