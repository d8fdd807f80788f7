#include "framework/help/yrf_help_window.h"

#include "framework/controls/error_box.h"
#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"
#include "framework/controls/row_layout.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/path.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "framework/window/window_class.h"

#include <algorithm>
#include <cctype>

namespace {

enum DrawerPage : int32_t { PAGE_CONTENTS = 0, PAGE_INDEX = 1, PAGE_SEARCH = 2 };

String wide_of_ansi(const String& text)
{
    String wide;
    wide.assign_widened(text.data(), text.length());
    return wide;
}

String narrow_of_wide(const String& wide)
{
    String out;
    string_wide_to_multibyte(wide, out, 1252, "?", 0);
    return out;
}

} // namespace

void YRFHelpWindow::window_class_register()
{
    if (!window_class_is_registered(YRF_HELP_WINDOW_CLASS))
        window_class_register_wide(window_procedure, YRF_HELP_WINDOW_CLASS, os::IconHandle {}, CLASS_STYLE_DEFAULT);
}

YRFHelpWindow::YRFHelpWindow()
{
    class_name_set(String(YRF_HELP_WINDOW_CLASS));
    window_class_register();

    m_viewer.on_topic_changed = [this] {
        command_states_update();
        toc_locate();
    };
    m_viewer.on_document_loaded = [this] { panes_fill(); };

    m_back.setup("Back", nullptr, yrf_command::BACK, "Go back to the previous topic that was visited.");
    m_back.name_set(String("Back"));
    m_forward.setup("Forward", nullptr, yrf_command::FORWARD,
                    "Go forward to the next topic that was visited (after pressing the Back button).");
    m_forward.name_set(String("Forward"));
    m_previous.setup("Previous", nullptr, yrf_command::PREVIOUS, "Go back to the previous sequential topic.");
    m_previous.name_set(String("Previous"));
    m_next.setup("Next", nullptr, yrf_command::NEXT, "Go forward to the next sequential topic.");
    m_next.name_set(String("Next"));

    m_drawer.name_set(String("Drawer"));
    m_drawer.folder_add(String("Contents"), String(), &m_toc);
    m_drawer.folder_add(String("Index"), String(), &m_index_field);
    m_drawer.folder_add(String("Search"), String(), &m_search_field);

    m_toc_caption.text_set("Table Of Contents");
    m_toc_caption.font_scale_set(1.175);
    m_toc.name_set(String("TOC"));
    m_toc.separator_set(u'\\');
    m_toc.alphabetize_main_set(false);
    m_drawer.controls_add(PAGE_CONTENTS, { { &m_toc_caption, ROW_CENTER }, { &m_toc, ROW_NEW | ROW_STRETCH_VERTICAL } });

    m_index_field.name_set(String("IndexSearch"));
    m_index_field.text_set("");
    m_index_list.name_set(String("IndexList"));
    m_index_list.options_set(listbox_option::SORTED, true);
    m_drawer.controls_add(PAGE_INDEX, { { &m_index_field, 0 }, { &m_index_list, ROW_NEW | ROW_STRETCH_VERTICAL } });

    m_search_field.name_set(String("Search"));
    m_search_field.text_set("");
    m_search_field.balloon_help_set(
        "Search Expression",
        "Enter a search expression.  This supports quoted phrases, the \"or\" and \"and\" keywords, sub-expressions "
        "within parenthesis, and the \"-\" operator for exclusions.  Example:\r\nkeyword1 \"keyword phrase\" and "
        "(-keyword2 or keyword3)",
        nullptr, 0);
    m_search_button.setup(" Search ", nullptr, yrf_command::SEARCH, "Perform the search.");
    m_search_button.name_set(String("SearchButton"));
    m_search_results.name_set(String("SearchResults"));
    m_search_results.options_set(listbox_option::SORTED, true);
    m_drawer.controls_add(PAGE_SEARCH, { { &m_search_field, 0 },
                                         { &m_search_button, ROW_FIXED_WIDTH },
                                         { &m_search_results, ROW_NEW | ROW_STRETCH_VERTICAL } });
}

YRFHelpWindow::~YRFHelpWindow() { controls_release_and_close(); }

void YRFHelpWindow::menus_build()
{
    struct Entry {
        const char* text;
        int32_t id;
    };
    auto menu_fill = [this](const char* title, std::initializer_list<Entry> entries) {
        Menu* menu = m_menu_bar.menu_add(String(title), nullptr);
        for (const Entry& entry : entries)
            menu->option_add(String(entry.text), entry.id, nullptr, 0);
    };
    menu_fill("&File", { { "&Open\tCtrl+O", yrf_command::OPEN }, { "E&xit\tCtrl+F4", yrf_command::EXIT } });
    menu_fill("&History", { { "&Back\tAlt+Left", yrf_command::BACK }, { "&Forward\tAlt+Right", yrf_command::FORWARD } });
    menu_fill("&Topic", { { "&Locate in Table Of Contents\tCtrl+L", yrf_command::TOC_LOCATE },
                          { "&Previous topic\tAlt+Up", yrf_command::PREVIOUS },
                          { "&Next topic\tAlt+Down", yrf_command::NEXT } });
    m_menu_bar.window_menu_add();
}

void YRFHelpWindow::hotkeys_add()
{
    hotkey_add('O', INPUT_CTRL, yrf_command::OPEN);
    hotkey_add('O', INPUT_CTRL | INPUT_SHIFT, yrf_command::OPEN);
    hotkey_add('B', INPUT_CTRL, yrf_command::BACK);
    hotkey_add('F', INPUT_CTRL, yrf_command::FORWARD);
    hotkey_add('N', INPUT_CTRL, yrf_command::NEXT);
    hotkey_add('P', INPUT_CTRL, yrf_command::PREVIOUS);
    hotkey_add('L', INPUT_CTRL, yrf_command::TOC_LOCATE);
    hotkey_add(KEY_LEFT, INPUT_ALT, yrf_command::BACK);
    hotkey_add(KEY_RIGHT, INPUT_ALT, yrf_command::FORWARD);
    hotkey_add(KEY_UP, INPUT_ALT, yrf_command::PREVIOUS);
    hotkey_add(KEY_DOWN, INPUT_ALT, yrf_command::NEXT);
}

bool YRFHelpWindow::create()
{
    if (has_handle())
        return true;
    if (!m_built) {
        m_built = true;
        menus_build();
        menu_bar_set(&m_menu_bar);
        hotkeys_add();
    }
    if (!open(OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MINIMIZE_BOX | OPEN_MAXIMIZE_BOX | OPEN_SIZABLE))
        return false;
    // 0.8 of the screen by default.
    const Rect work = work_area_get();
    client_size_set(Size { int32_t(0.8 * work.width()), int32_t(0.8 * work.height()) });
    center_current();
    command_states_update();
    return true;
}

void YRFHelpWindow::build()
{
    Window::build();
    for (Control* control : std::initializer_list<Control*> { &m_drawer, &m_back, &m_forward, &m_previous, &m_next,
                                                                &m_viewer })
        control->window_set(this);
}

void YRFHelpWindow::layout()
{
    const Rect content = content_rect_get();
    const int32_t split = content.left + int32_t(0.3 * content.width());
    m_drawer.rect_set(Rect(content.left, content.top, split - 1, content.bottom));
    m_drawer.shown_set(true);
    m_drawer.layout();
    const int32_t gap = std::max(2, gap_get());
    int32_t x = split + gap;
    int32_t row_bottom = content.top;
    for (ButtonControl* button : { &m_back, &m_forward, &m_previous, &m_next }) {
        const int32_t width = button->width_preferred_get();
        const int32_t height = button->height_preferred_get(width);
        button->rect_set(Rect(x, content.top + gap, x + width - 1, content.top + gap + height - 1));
        button->shown_set(true);
        x += width + gap;
        row_bottom = std::max(row_bottom, content.top + gap + height - 1);
    }
    m_viewer.rect_set(Rect(split + gap, row_bottom + 2, content.right, content.bottom));
    m_viewer.shown_set(true);
    m_viewer.layout();
    Window::layout();
}

void YRFHelpWindow::caption_show(const String& caption)
{
    title_set(caption);
    show(true);
    activate();
}

void YRFHelpWindow::panes_fill()
{
    m_filling = true;
    m_toc.clear();
    YRFDocument& document = m_viewer.document();
    // Document order is topic order; keywords of one topic keep the order they were written in.
    std::vector<const YRFTOCKeyword*> entries;
    for (auto* bucket = document.toc_keywords().first_bucket(); bucket; bucket = bucket->next)
        entries.push_back(&bucket->value);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const YRFTOCKeyword* a, const YRFTOCKeyword* b) { return a->topic < b->topic; });
    for (const YRFTOCKeyword* entry : entries) {
        TreeControlBranch* parent = nullptr;
        const String& path = entry->keyword;
        int32_t start = 0;
        for (int32_t i = 0; i <= path.length(); ++i) {
            if (i < path.length() && path.data()[i] != '\\')
                continue;
            if (i > start) {
                String level;
                level.assign_bytes(path.data() + start, i - start);
                parent = m_toc.child_find_or_add(parent, level);
            }
            start = i + 1;
        }
    }
    m_index_list.clear();
    std::vector<String> keywords;
    for (auto* bucket = document.index_keywords().first_bucket(); bucket; bucket = bucket->next)
        keywords.push_back(bucket->value.keyword);
    m_index_list.entries_set(keywords, 0);
    m_search_results.clear();
    m_filling = false;
    invalidate();
}

bool YRFHelpWindow::toc_locate()
{
    const String title = m_viewer.topic_title_get();
    if (title.is_empty())
        return false;
    m_filling = true;
    const bool found = m_toc.branch_select_path(wide_of_ansi(title), 0, TREE_REASON_PROGRAM);
    m_filling = false;
    return found;
}

void YRFHelpWindow::index_search()
{
    const String typed = m_index_field.text_get();
    if (typed.is_empty())
        return;
    int32_t best = -1;
    int32_t best_length = 0;
    for (int32_t i = 0; i < m_index_list.count_get(); ++i) {
        const String entry = m_index_list.entry_text_get(i);
        int32_t shared = 0;
        while (shared < typed.length() && shared < entry.length()
               && std::tolower(uint8_t(typed.data()[shared])) == std::tolower(uint8_t(entry.data()[shared])))
            ++shared;
        if (shared > best_length) {
            best = i;
            best_length = shared;
        }
    }
    if (best >= 0)
        m_index_list.current_set(best, LIST_REASON_PROGRAM);
}

void YRFHelpWindow::search()
{
    m_search_results.clear();
    std::vector<YRFSearchEntry> entries;
    if (!m_viewer.search_run(m_search_field.text_get(), entries))
        return;
    for (const YRFSearchEntry& entry : entries)
        m_search_results.entry_insert(entry.shown, 0, entry.link, 0);
    m_search_results.invalidate();
}

void YRFHelpWindow::list_activate(ListboxControl& list)
{
    const int32_t current = list.current_index_get();
    if (current < 0)
        return;
    if (&list == &m_search_results)
        m_viewer.link_follow(list.entry_alias_get(current), 0);
    else if (&list == &m_index_list)
        m_viewer.keyword_jump(list.entry_text_get(current), 0);
}

void YRFHelpWindow::command_states_update()
{
    const bool navigable = m_viewer.is_navigable();
    m_back.enabled_set(navigable && m_viewer.is_back_possible());
    m_forward.enabled_set(navigable && m_viewer.is_forward_possible());
    const int32_t topic = m_viewer.topic_current();
    m_previous.enabled_set(topic > 1);
    m_next.enabled_set(topic >= 0 && topic < m_viewer.document().topic_count() - 1);
    m_menu_bar.option_enable(yrf_command::BACK, navigable && m_viewer.is_back_possible());
    m_menu_bar.option_enable(yrf_command::FORWARD, navigable && m_viewer.is_forward_possible());
    m_menu_bar.option_enable(yrf_command::PREVIOUS, navigable && topic > 1);
    m_menu_bar.option_enable(yrf_command::NEXT,
                             navigable && topic >= 0 && topic < m_viewer.document().topic_count() - 1);
}

void YRFHelpWindow::document_open_dialog()
{
    String path = m_open_path;
    if (path.is_empty() && m_viewer.document_path().length_wide() > 0)
        path = path_directory_get_wide(m_viewer.document_path());
    if (!file_dialog_run(handle_get(), 0, path, String("YRF Documents (*.yrf;*.yrfc)"), String("yrfc"),
                         String("Open Document")))
        return;
    m_open_path = path;
    m_viewer.history_push();
    m_search_results.clear();
    if (m_viewer.document_open(path))
        command_states_update();
}

bool YRFHelpWindow::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case yrf_command::BACK:
        m_viewer.history_back();
        break;
    case yrf_command::FORWARD:
        m_viewer.history_forward();
        break;
    case yrf_command::PREVIOUS:
        if (m_viewer.topic_current() > 1)
            m_viewer.topic_step(-1);
        break;
    case yrf_command::NEXT:
        m_viewer.topic_step(1);
        break;
    case yrf_command::TOC_LOCATE:
        if (toc_locate())
            m_drawer.folder_set(PAGE_CONTENTS);
        break;
    case yrf_command::SEARCH:
        search();
        break;
    case yrf_command::INDEX_SEARCH:
        index_search();
        break;
    case yrf_command::OPEN:
        document_open_dialog();
        break;
    case yrf_command::EXIT:
        (void)close(0);
        return true;
    default:
        return Window::command(id, argument);
    }
    command_states_update();
    return true;
}

os::LResult YRFHelpWindow::string_message(os::WParam id, const String& text)
{
    if (id != os::WParam(yrf_command::KEYWORD_MESSAGE))
        return 0;
    if (cstr_is_blank(text.data()))
        return 0;
    if (os::window_is_minimized(handle_get()))
        os::window_show(handle_get(), os::SW_RESTORE);
    m_viewer.keyword_jump(text, 0);
    activate();
    return 1;
}

bool YRFHelpWindow::list_notification(Control* list, int32_t reason)
{
    if (reason == LIST_REASON_CLICK || reason == LIST_REASON_DOUBLE_CLICK || reason == LIST_REASON_ENTER) {
        if (list == &m_search_results || list == &m_index_list) {
            list_activate(*static_cast<ListboxControl*>(list));
            return false;
        }
    }
    return Window::list_notification(list, reason);
}

bool YRFHelpWindow::tree_event_notify(Control* tree, int32_t event, void* branch, uint32_t flags)
{
    if (tree == &m_toc && !m_filling && (event == TREE_REASON_KEY || event == TREE_REASON_MOUSE)) {
        TreeControlBranch* current = m_toc.current_get(); // the event carries the branch left
        if (current)
            m_viewer.toc_jump(narrow_of_wide(m_toc.branch_path_get(current, 0)), 0);
        return false;
    }
    return Window::tree_event_notify(tree, event, branch, flags);
}

void YRFHelpWindow::editbox_changed(Control* control)
{
    if (control == &m_index_field)
        index_search();
    Window::editbox_changed(control);
}

bool YRFHelpWindow::control_key(Control* control, int32_t key, uint32_t modifiers)
{
    if (control == &m_search_field && key == KEY_ENTER && modifiers == 0) {
        search();
        return true;
    }
    return Window::control_key(control, key, modifiers);
}
