/*
 * Puts a help viewer in a top-level window: a drawer of four pages on the left, a row of buttons
 * and the topic view on the right. Menus, hotkeys, buttons and field events mostly end in
 * command(), which acts on m_viewer and then refreshes the enabled states. The viewer reports back
 * through callbacks set in the constructor; they refill the panes, follow the current topic in the
 * contents tree and save or load the settings kept for each document. m_filling marks selection
 * changes made by the program, so that they do not count as navigation. create() must build the
 * menus and open the window before it is shown. Printing goes through a dialog that adds a topic
 * list to the standard print options.
 */
#include "framework/help/yrf_help_window.h"

#include "framework/controls/error_box.h"
#include "framework/controls/row_layout.h"
#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/print/print_options.h"
#include "framework/dialogs/tools/speech_window.h"
#include "framework/dialogs/windows/about_window.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/drawing/printing.h"
#include "framework/interface_editor/interface_menu.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/ini_archive.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/shell.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "framework/window/window_class.h"

#include <algorithm>
#include <cctype>

namespace {

// The numbers follow the order of the folder_add() calls in the constructor. controls_add() and
// folder_set() address pages by them, so a new page has to take the same position here and there.
enum DrawerPage : int32_t { PAGE_CONTENTS = 0, PAGE_INDEX = 1, PAGE_SEARCH = 2, PAGE_FAVORITES = 3 };

constexpr int32_t DIALOG_OK = 11021;

// The audible answer to a request that could not be met: nothing to copy, a favorite that is
// already listed, or a selection that is not in the index.
void system_hand_play()
{
    (void)sound_system_hand_play();
}

// The print dialog of a help document: the print options with the topics to print.
class YRFPrintDialog : public PrintOptionsWindow {
public:
    // Collects the printable topics once, when the dialog is made. The loop starts at 1, so topic
    // 0 is not offered, and topics marked noprint are left out as well.
    YRFPrintDialog(YRFDocument& document, int32_t current)
        : m_document(document)
        , m_current(current)
    {
        show_font_size = true;
        show_number_format = true;
        show_number_position = true;
        show_contents = true;
        show_index = true;
        show_reverse = true;
        for (int32_t i = 1; i < document.topic_count(); ++i) {
            YRFTopic* topic = document.topic_get(i);
            if (!topic || topic->noprint)
                continue;
            m_topics.push_back(i);
        }
    }

    // When this is false no list is built and m_list stays null, which topic_selected() takes to
    // mean that everything is selected.
    bool topics_shown() const { return m_document.topic_count() > 1 && !m_topics.empty(); }
    // Every topic prints while the list is not shown.
    bool topic_selected(int32_t topic) const
    {
        if (!m_list)
            return true;
        // List entries carry the topic number as their id, so this finds the entry wherever it
        // stands. A topic that was not listed, such as topic 0 or a noprint one, counts as not
        // selected while the list is shown.
        const int32_t index = m_list->entry_find_id(topic);
        return index >= 0 && m_list->entry_selected_get(index);
    }

    // Leaves the dialog without a topic list when there is nothing to choose from. Otherwise each
    // topic is shown under the first contents keyword found for it in the keyword table; a topic
    // with several keywords therefore appears once, under one of them.
    void controls_add(DialogBuilder& builder) override
    {
        if (!topics_shown())
            return;
        builder.label_add(0, String("Topics:"));
        m_list = builder.listbox_add(0);
        m_list->name_set(String("Topics"));
        m_list->options_set(listbox_option::MULTIPLE, true);
        m_list->balloon_help_set("Topics", "Only the topics selected here will be printed.", nullptr, 0);
        for (int32_t topic : m_topics) {
            String title;
            for (auto* bucket = m_document.toc_keywords().first_bucket(); bucket; bucket = bucket->next)
                if (bucket->value.topic == topic) {
                    title = bucket->value.keyword;
                    break;
                }
            // A topic without a contents keyword still needs a readable line: topic 7 is shown as
            // "Topic 7".
            if (cstr_is_blank(title.data()))
                title.assign_format("Topic %d", topic);
            m_list->entry_insert(title, topic, String(), 0);
        }
        // With a current topic only it is chosen; without one all are.
        for (int32_t i = 0; i < m_list->count_get(); ++i)
            m_list->entry_selected_set(i, m_current < 0 || m_list->entry_id_get(i) == m_current);
    }

protected:
    // Refuses OK while the list is shown with no topic selected, and returns without handing OK to
    // the base class. The scan stops at the first selected entry. Without a list there is nothing
    // to check.
    bool ok_pressed() override
    {
        if (m_list) {
            bool any = false;
            for (int32_t i = 0; i < m_list->count_get() && !any; ++i)
                any = m_list->entry_selected_get(i);
            if (!any) {
                error_box_show(this, 0, String("You must select at least one topic to print."), nullptr);
                return true;
            }
        }
        return PrintOptionsWindow::ok_pressed();
    }

private:
    // Held by reference, so the document must outlive the dialog.
    YRFDocument& m_document;
    // Topic number to preselect; a negative value means there is no current topic.
    int32_t m_current;
    std::vector<int32_t> m_topics;
    // Null until controls_add() makes the list, and null for good when topics_shown() is false.
    ListboxControl* m_list = nullptr;
};

// Topic titles are narrow strings, while toc_locate() gives the tree a wide path.
String wide_of_ansi(const String& text)
{
    String wide;
    wide.assign_widened(text.data(), text.length());
    return wide;
}

// The way back from wide_of_ansi(): the path of a chosen tree branch is turned into code page 1252
// before it goes to the viewer as a contents keyword.
String yrf_help_window_narrow_of_wide(const String& wide)
{
    String out;
    string_wide_to_multibyte(wide, out, 1252, "?", 0);
    return out;
}

} // namespace

// Every constructor calls this, so the check keeps a second help window from registering the same
// class again.
void YRFHelpWindow::window_class_register()
{
    if (!window_class_is_registered(YRF_HELP_WINDOW_CLASS))
        window_class_register_wide(
            window_procedure, YRF_HELP_WINDOW_CLASS, os::IconHandle {}, CLASS_STYLE_DEFAULT);
}

YRFHelpWindow::YRFHelpWindow()
{
    class_name_set(String(YRF_HELP_WINDOW_CLASS));
    window_class_register();
    // Escape closes the help window, as it closes the other tool windows.
    state2_set(WINDOW_STATE2_ESCAPE_CLOSES, true);

    // toc_locate() moves the tree to the new topic under m_filling, so the tree does not answer
    // with a jump of its own.
    m_viewer.on_topic_changed = [this] {
        command_states_update();
        toc_locate();
    };
    m_viewer.on_document_loaded = [this] { panes_fill(); };
    m_viewer.on_selection_changed = [this] { command_states_update(); };
    // Saves while side_file_path() still names the file of the document being left; after the
    // change the same call would write into the next document's file.
    m_viewer.on_document_changing = [this] { settings_exchange(false); };
    // The side file has to be set before the load, because settings_exchange() reads its path.
    // Favorites and results are emptied first: settings_exchange() returns early when there is no
    // side file, and the former document's entries would otherwise stay.
    m_viewer.on_document_opened = [this] {
        m_favorites.clear();
        m_search_results.clear();
        m_viewer.side_file_set(m_viewer.document_path());
        settings_exchange(true);
        command_states_update();
    };
    // Built anew each time the menu is asked for, so the index entry appears only while something
    // is selected.
    m_viewer.on_context_menu = [this](Menu& menu) {
        auto add = [&menu](const char* text, int32_t id) { menu.option_add(String(text), id, nullptr, 0); };
        add("&Back\tCtrl+B", yrf_command::BACK);
        add("&Forward\tCtrl+F", yrf_command::FORWARD);
        add("&Previous topic\tCtrl+P", yrf_command::PREVIOUS);
        add("&Next topic\tCtrl+N", yrf_command::NEXT);
        add("&Locate in Table Of Contents\tCtrl+L", yrf_command::TOC_LOCATE);
        if (m_viewer.has_selection())
            add("Locate selection in Index\tCtrl+I", yrf_command::INDEX_LOCATE);
        add("Print", yrf_command::PRINT);
        add("Speak\tAlt+Shift+S", yrf_command::SPEAK);
        menu.separator_add();
    };

    m_back.setup("Back", nullptr, yrf_command::BACK, "Go back to the previous topic that was visited.");
    m_back.name_set(String("Back"));
    m_forward.setup("Forward", nullptr, yrf_command::FORWARD,
        "Go forward to the next topic that was visited (after pressing the Back button).");
    m_forward.name_set(String("Forward"));
    m_previous.setup("Previous", nullptr, yrf_command::PREVIOUS, "Go back to the previous sequential topic.");
    m_previous.name_set(String("Previous"));
    m_next.setup("Next", nullptr, yrf_command::NEXT, "Go forward to the next sequential topic.");
    m_next.name_set(String("Next"));
    m_menu_button.setup("Menu", nullptr, yrf_command::CONTEXT_MENU, "Display a menu of tools and options.");
    m_menu_button.name_set(String("ContextMenu"));

    m_drawer.name_set(String("Drawer"));
    m_drawer.folder_add(String("Contents"), String(), &m_toc);
    m_drawer.folder_add(String("Index"), String(), &m_index_field);
    m_drawer.folder_add(String("Search"), String(), &m_search_field);
    m_drawer.folder_add(String("Favorites"), String(), &m_favorites);

    m_toc_caption.text_set("Table Of Contents");
    m_toc_caption.font_scale_set(1.175);
    m_toc.name_set(String("TOC"));
    // The same character panes_fill() splits keywords at. That is why a branch path such as
    // "Setup\Printers" reads like the keyword it came from and can be passed to toc_jump().
    m_toc.separator_set(u'\\');
    // The top level keeps the topic order in which panes_fill() adds it.
    m_toc.alphabetize_main_set(false);
    m_drawer.controls_add(
        PAGE_CONTENTS, { { &m_toc_caption, ROW_CENTER }, { &m_toc, ROW_NEW | ROW_STRETCH_VERTICAL } });

    m_index_field.name_set(String("IndexSearch"));
    m_index_field.limits_set(1024, 40);
    m_index_field.text_set("");
    m_index_list.name_set(String("IndexList"));
    // Keywords arrive in the order of the keyword table, so the list does the sorting.
    m_index_list.options_set(listbox_option::SORTED, true);
    m_drawer.controls_add(
        PAGE_INDEX, { { &m_index_field, 0 }, { &m_index_list, ROW_NEW | ROW_STRETCH_VERTICAL } });

    m_search_field.name_set(String("Search"));
    m_search_field.limits_set(1024, 40);
    m_search_field.text_set("");
    m_search_field.balloon_help_set("Search Expression",
        "Enter a search expression.  This supports quoted phrases, the \"or\" and \"and\" keywords, "
        "sub-expressions "
        "within parenthesis, and the \"-\" operator for exclusions.  Example:\r\nkeyword1 \"keyword phrase\" "
        "and "
        "(-keyword2 or keyword3)",
        nullptr, 0);
    m_search_button.setup(" Search ", nullptr, yrf_command::SEARCH, "Perform the search.");
    m_search_button.name_set(String("SearchButton"));
    m_search_results.name_set(String("SearchResults"));
    m_search_results.options_set(listbox_option::SORTED, true);
    m_highlight.name_set(String("SearchHilited"));
    m_highlight.text_set("Highlight occurrences");
    m_highlight.checked_set(true, 0);
    m_highlight.balloon_help_set("Highlight Occurrences",
        "If checked, all occurrences of the search keyword are highlighted.", nullptr, 0);
    m_drawer.controls_add(PAGE_SEARCH,
        { { &m_search_field, 0 }, { &m_search_button, ROW_FIXED_WIDTH },
            { &m_search_results, ROW_NEW | ROW_STRETCH_VERTICAL }, { &m_highlight, ROW_NEW } });

    m_favorites.name_set(String("Favorites"));
    m_favorites.options_set(listbox_option::SORTED, true);
    m_fav_topic.name_set(String("FavTopic"));
    m_fav_topic.label_set(String("Current topic: "));
    // The field is filled by command_states_update() with the current topic's title, and
    // favorite_add() reads it from there. It is read-only so that only such titles become
    // favorites.
    m_fav_topic.edit_flags |= editbox_flags::READ_ONLY;
    m_fav_topic.text_set("");
    m_fav_topic.feature_button_add(String("+"), yrf_command::FAVORITE_ADD,
        String("Add the current topic to the list of favorites."), 0, nullptr, String());
    m_drawer.controls_add(
        PAGE_FAVORITES, { { &m_favorites, ROW_STRETCH_VERTICAL }, { &m_fav_topic, ROW_NEW } });
}

// Controls are let go here, while the member controls still exist and virtual calls still reach
// this class. By the time the base destructor runs, the members are already gone.
YRFHelpWindow::~YRFHelpWindow()
{
    controls_release_and_close();
}

// Adds to m_menu_bar without clearing it, so it may run only once for each object; create() sees
// to that through m_built.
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
    menu_fill("&File",
        { { "&Open\tCtrl+O", yrf_command::OPEN }, { "&Print", yrf_command::PRINT },
            { "E&xit\tCtrl+F4", yrf_command::EXIT } });
    menu_fill("&Clipboard",
        { { "Copy\tCtrl+C", yrf_command::COPY }, { "Deselect", yrf_command::DESELECT },
            { "Select all\tCtrl+A", yrf_command::SELECT_ALL } });
    menu_fill("&History",
        { { "&Back\tAlt+Left", yrf_command::BACK }, { "&Forward\tAlt+Right", yrf_command::FORWARD } });
    menu_fill("&Topic",
        { { "Add to favorites", yrf_command::FAVORITE_ADD },
            { "&Locate in Table Of Contents\tCtrl+L", yrf_command::TOC_LOCATE },
            { "Locate selection in &Index\tCtrl+I", yrf_command::INDEX_LOCATE },
            { "&Previous topic\tAlt+Up", yrf_command::PREVIOUS },
            { "&Next topic\tAlt+Down", yrf_command::NEXT }, { "&Speak\tAlt+Shift+S", yrf_command::SPEAK } });
    Menu* options = m_menu_bar.menu_add(String("&Options"), nullptr);
    // The entry with a null text ends the table. The submenu is given the address of
    // m_selection_mode_choice: command() reads the choice from there, and command_states_update()
    // writes the viewer's actual mode back.
    static const MenuRadioChoice modes[]
        = { { "Block", RENDITION_SELECT_BLOCK }, { "Character", RENDITION_SELECT_CHARACTER },
              { "Rectangle", RENDITION_SELECT_RECTANGLE }, { nullptr, 0 } };
    options->radio_submenu_add(
        String("Selection mode"), &m_selection_mode_choice, yrf_command::SELECTION_MODE, nullptr, modes);
    // Steps relative to the normal size. command() clamps to the same range, -2 to 3, so a new
    // size here needs the limits there changed too.
    static const MenuRadioChoice sizes[] = { { "Huge", 3 }, { "Large", 2 }, { "Big", 1 }, { "Normal", 0 },
        { "Small", -1 }, { "Tiny", -2 }, { nullptr, 0 } };
    options->radio_submenu_add(
        String("Font size"), &m_font_step_choice, yrf_command::FONT_SIZE, nullptr, sizes);
    (void)interface_menu_add(m_menu_bar);
    m_menu_bar.window_menu_add();
    String website;
    const char* maker = product_identity().maker_name;
    // A missing or empty maker name gives "Maker's website".
    website.assign_format("%s website", maker && *maker ? maker : "Maker's");
    Menu* help = m_menu_bar.menu_add(String("&Help"), nullptr);
    help->option_add(String("&About"), yrf_command::ABOUT, nullptr, 0);
    help->option_add(website, yrf_command::WEBSITE, nullptr, 0);
    help->option_add(String("Contact us"), yrf_command::FEEDBACK, nullptr, 0);
}

// Several commands have two keys, such as Ctrl+B and Alt+Left for Back; the window menu names one
// and the context menu the other. Those menu texts are separate strings and have to be kept in
// step with the keys added here.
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
    hotkey_add('S', INPUT_ALT | INPUT_SHIFT, yrf_command::SPEAK);
    hotkey_add('I', INPUT_CTRL, yrf_command::INDEX_LOCATE);
    // The clipboard keys go to the field that has the keyboard, else to the topic (command()).
    hotkey_add('C', INPUT_CTRL, yrf_command::COPY);
    hotkey_add(KEY_INSERT, INPUT_CTRL, yrf_command::COPY);
    hotkey_add('A', INPUT_CTRL, yrf_command::SELECT_ALL);
}

// Does nothing when the window already exists, so it may be called before every use. Returns false
// only when the window could not be opened.
bool YRFHelpWindow::create()
{
    if (has_handle())
        return true;
    // Menus and hotkeys belong to the object, not to the window handle. The flag keeps them from
    // being added twice when the window is opened again, or when an earlier open() failed.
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
    // A work area of 1920 by 1040 gives a client area of 1536 by 832. Centering comes afterwards
    // because it depends on the size.
    client_size_set(Size { int32_t(0.8 * work.width()), int32_t(0.8 * work.height()) });
    center_current();
    command_states_update();
    return true;
}

// Only the drawer, the buttons and the viewer are attached here; the controls on the pages were
// handed to the drawer by controls_add() in the constructor.
void YRFHelpWindow::build()
{
    Window::build();
    for (Control* control : std::initializer_list<Control*> {
             &m_drawer, &m_back, &m_forward, &m_previous, &m_next, &m_menu_button, &m_viewer })
        control->window_set(this);
}

// Gives the drawer three tenths of the width and the rest to the buttons, with the viewer below
// them. Right and bottom edges are inclusive: with a left edge of 0 and a width of 1000, split is
// 300 and the drawer ends at column 299.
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
    for (ButtonControl* button : { &m_back, &m_forward, &m_previous, &m_next, &m_menu_button }) {
        const int32_t width = button->width_preferred_get();
        const int32_t height = button->height_preferred_get(width);
        // With split 300, a gap of 4 and a button 60 wide, the button covers columns 304 to 363
        // and the next one starts at 368.
        button->rect_set(Rect(x, content.top + gap, x + width - 1, content.top + gap + height - 1));
        button->shown_set(true);
        x += width + gap;
        // Buttons may differ in height; the viewer starts below the lowest edge of them all.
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

// Rebuilds the contents tree and the index from the loaded document. m_filling stays set
// throughout, so that selection changes in the half-built tree do not move the viewer.
void YRFHelpWindow::panes_fill()
{
    m_filling = true;
    m_toc.clear();
    YRFDocument& document = m_viewer.document();
    // Document order is topic order; keywords of one topic keep the order they were written in.
    std::vector<const YRFTOCKeyword*> entries;
    // The entries point into the keyword table, so the table must not change until the tree is
    // filled.
    for (auto* bucket = document.toc_keywords().first_bucket(); bucket; bucket = bucket->next)
        entries.push_back(&bucket->value);
    std::stable_sort(entries.begin(), entries.end(),
        [](const YRFTOCKeyword* a, const YRFTOCKeyword* b) { return a->topic < b->topic; });
    for (const YRFTOCKeyword* entry : entries) {
        TreeControlBranch* parent = nullptr;
        const String& path = entry->keyword;
        int32_t start = 0;
        // Runs one step past the last character, because the last level has no backslash after it.
        // For "Setup\\Printers", i = 5 adds "Setup", i = 6 finds an empty level and skips it, and
        // i = 15, the end, adds "Printers" below "Setup".
        for (int32_t i = 0; i <= path.length(); ++i) {
            if (i < path.length() && path.data()[i] != '\\')
                continue;
            if (i > start) {
                String level;
                level.assign_bytes(path.data() + start, i - start);
                // Finding before adding lets keywords share their upper levels: "Setup\Printers"
                // and "Setup\Fonts" hang under one "Setup" branch.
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
    // The results hold links into the document that was searched, so they go when the panes are
    // filled again.
    m_search_results.clear();
    m_filling = false;
    invalidate();
}

// Selects the contents branch whose path equals the current topic's title. Returns false when
// there is no title or no such branch, and command() then leaves the drawer page as it is. The
// flag is cleared at the end, not restored, so this must not be called from inside panes_fill().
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

// Picks the index entry that shares the longest beginning with the typed text, ignoring case.
// Typing "prin" against "Page", "Preview" and "Printer" scores 1, 2 and 4, so "Printer" is
// selected. When no entry shares even the first character, the selection stays where it was.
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
        // The casts matter: std::tolower() is undefined for negative values, which a plain char
        // above 127 can be.
        while (shared < typed.length() && shared < entry.length()
            && std::tolower(uint8_t(typed.data()[shared])) == std::tolower(uint8_t(entry.data()[shared])))
            ++shared;
        // Only a longer match replaces the best one, so among equals the first in list order wins.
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
    m_search_field.text_commit();
    // Cleared before the search runs, so a search that fails leaves an empty list and not the
    // previous results.
    m_search_results.clear();
    std::vector<YRFSearchEntry> entries;
    if (!m_viewer.search_run(m_search_field.text_get(), entries))
        return;
    // Each entry shows one text and keeps its link as the alias; list_activate() follows the
    // alias, which stays with the entry when the list sorts.
    for (const YRFSearchEntry& entry : entries)
        m_search_results.entry_insert(entry.shown, 0, entry.link, 0);
    m_search_results.invalidate();
}

// Acts on the current entry, and each list identifies its target differently: results by the
// stored link, favorites by title, the index by keyword. For a result the highlighted words come
// from the search field as it stands now, not as it was when the search ran.
void YRFHelpWindow::list_activate(ListboxControl& list)
{
    const int32_t current = list.current_index_get();
    if (current < 0)
        return;
    if (&list == &m_search_results)
        m_viewer.link_follow_highlight(list.entry_alias_get(current), m_search_field.text_get());
    else if (&list == &m_favorites)
        favorite_show();
    else if (&list == &m_index_list)
        m_viewer.keyword_jump(list.entry_text_get(current), 0);
}

// Brings menus, buttons and the favorites field in line with the viewer. It has to run after
// anything that changes topic, selection, history or document; command() and the viewer callbacks
// do so.
void YRFHelpWindow::command_states_update()
{
    const bool ready = m_viewer.document().topic_count() > 0;
    const bool selected = ready && m_viewer.has_selection();
    m_menu_bar.option_enable(yrf_command::PRINT, ready);
    m_menu_bar.option_enable(yrf_command::SELECT_ALL, ready);
    m_menu_bar.option_enable(yrf_command::DESELECT, selected);
    m_menu_bar.option_enable(yrf_command::COPY, selected);
    m_menu_bar.option_enable(yrf_command::INDEX_LOCATE, selected);
    // Copies the viewer's real settings into the variables behind the radio submenus, so the menus
    // also follow changes that were not made through them.
    m_selection_mode_choice = m_viewer.selection_mode_get();
    m_font_step_choice = m_viewer.font_step_get();
    m_fav_topic.text_set(m_viewer.topic_title_get().data());
    const bool navigable = m_viewer.is_navigable();
    m_back.enabled_set(navigable && m_viewer.is_back_possible());
    m_forward.enabled_set(navigable && m_viewer.is_forward_possible());
    const int32_t topic = m_viewer.topic_current();
    // Topic 1 is the first that Previous leads to; topic 0 is left out, as in the print list.
    m_previous.enabled_set(topic > 1);
    // The last topic is count - 1: with 5 topics, numbered 0 to 4, Next is enabled on 0 to 3. A
    // negative number means no current topic.
    m_next.enabled_set(topic >= 0 && topic < m_viewer.document().topic_count() - 1);
    m_menu_bar.option_enable(yrf_command::BACK, navigable && m_viewer.is_back_possible());
    m_menu_bar.option_enable(yrf_command::FORWARD, navigable && m_viewer.is_forward_possible());
    m_menu_bar.option_enable(yrf_command::PREVIOUS, navigable && topic > 1);
    m_menu_bar.option_enable(
        yrf_command::NEXT, navigable && topic >= 0 && topic < m_viewer.document().topic_count() - 1);
}

void YRFHelpWindow::document_open_dialog()
{
    // Works on a copy, so canceling the dialog leaves m_open_path alone. The dialog starts from
    // the path last chosen or, failing that, from the folder of the open document.
    String path = m_open_path;
    if (path.is_empty() && m_viewer.document_path().length_wide() > 0)
        path = path_directory_get_wide(m_viewer.document_path());
    if (!file_dialog_run(handle_get(), 0, path, String("YRF Documents (*.yrf;*.yrfc)"), String("yrfc"),
            String("Open Document")))
        return;
    m_open_path = path;
    // The present place is recorded before the document is replaced; afterwards the viewer would
    // no longer be there to record it.
    m_viewer.history_push();
    m_search_results.clear();
    if (m_viewer.document_open(path))
        command_states_update();
}

// Cases that break go on to the state update at the end; those that return skip it. Ids not known
// here are left to the base class.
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
        // The same limit as for the Previous button, checked again because this command also comes
        // from hotkeys and the context menu.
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
        // Returns at once, so the states are not refreshed on a window that has just been closed.
        return true;
    case yrf_command::COPY:
    case yrf_command::SELECT_ALL: {
        // The shortcuts stay with an edit field that has the keyboard.
        Control* focus = focus_control_get();
        if (focus && focus != &m_viewer && dynamic_cast<EditboxControl*>(focus))
            return focus->command_handle(id);
        if (id == yrf_command::COPY && !m_viewer.copy())
            system_hand_play();
        else if (id == yrf_command::SELECT_ALL)
            m_viewer.select_all();
        break;
    }
    case yrf_command::DESELECT:
        m_viewer.deselect();
        break;
    case yrf_command::SELECTION_MODE:
        m_viewer.selection_mode_set(m_selection_mode_choice);
        break;
    case yrf_command::FONT_SIZE:
        // Repeats the range of the font size menu, so any other value in the variable is brought
        // to the nearest step.
        m_viewer.font_step_set(std::clamp(m_font_step_choice, -2, 3), true);
        break;
    case yrf_command::FAVORITE_ADD:
        favorite_add();
        break;
    case yrf_command::INDEX_LOCATE:
        index_locate_selection();
        break;
    case yrf_command::SPEAK:
        speak();
        break;
    case yrf_command::PRINT:
        print();
        break;
    case yrf_command::ABOUT:
        about_show();
        break;
    case yrf_command::WEBSITE: {
        const char* site = product_identity().maker_web_site;
        if (site && *site)
            (void)shell_address_open(String(site));
        break;
    }
    case yrf_command::CONTEXT_MENU: {
        // Opened under the Context Menu button.
        const Rect& b = m_menu_button.bounds_get();
        (void)m_viewer.context_menu_show(Point { b.left, b.bottom + 1 }, Point { b.left, b.bottom + 1 }, 0);
    } break;
    default:
        return Window::command(id, argument);
    }
    command_states_update();
    return true;
}

// Lets a message carry a keyword to show. It returns 1 once the keyword has been passed to the
// viewer, whether or not a topic was found, and 0 for other ids and blank text. A minimized window
// is restored first, since the jump would otherwise not be seen.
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

// Only a click, double click or Enter opens an entry. Selections made with LIST_REASON_PROGRAM
// fall through to the base class, so typing in the index field moves the selection without leaving
// the current topic.
bool YRFHelpWindow::list_notification(Control* list, int32_t reason)
{
    if (reason == LIST_REASON_CLICK || reason == LIST_REASON_DOUBLE_CLICK || reason == LIST_REASON_ENTER) {
        if (list == &m_search_results || list == &m_index_list || list == &m_favorites) {
            list_activate(*static_cast<ListboxControl*>(list));
            return false;
        }
    }
    return Window::list_notification(list, reason);
}

// Follows the tree only when the user moved in it by key or mouse and no fill is under way. A
// branch may be just a level of longer keywords, like "Setup" in "Setup\Printers", so the path
// need not be a contents keyword itself.
bool YRFHelpWindow::tree_event_notify(Control* tree, int32_t event, void* branch, uint32_t flags)
{
    if (tree == &m_toc && !m_filling && (event == TREE_REASON_KEY || event == TREE_REASON_MOUSE)) {
        TreeControlBranch* current = m_toc.current_get(); // the event carries the branch left
        if (current)
            m_viewer.toc_jump(yrf_help_window_narrow_of_wide(m_toc.branch_path_get(current, 0)), 0);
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

// Plain Enter in the search field starts the search, and returning true keeps it from the base
// class. Enter with a modifier is passed on.
bool YRFHelpWindow::control_key(Control* control, int32_t key, uint32_t modifiers)
{
    if (control == &m_search_field && key == KEY_ENTER && modifiers == 0) {
        search();
        return true;
    }
    return Window::control_key(control, key, modifiers);
}

// Switching the box on also marks the text now in the search field, unless a highlight is already
// active, the field is empty or there is no current topic. Switching it off only informs the
// viewer.
void YRFHelpWindow::checkbox_changed(Control* control, bool checked)
{
    if (control == &m_highlight) {
        m_viewer.highlight_enabled_set(checked);
        if (checked && !m_viewer.highlight_active() && !m_search_field.text_get().is_empty()
            && m_viewer.topic_current() >= 0)
            m_viewer.highlight_set(m_search_field.text_get());
    }
    Window::checkbox_changed(control, checked);
}

void YRFHelpWindow::drawer_page_changed(Control* drawer, int32_t page, Control* panel)
{
    // The page just opened is painted over the whole column, not only where its controls changed.
    if (drawer == &m_drawer)
        invalidate();
    Window::drawer_page_changed(drawer, page, panel);
}

// Stores the title, not the topic number, since favorite_show() jumps by title. A title already
// listed is selected and answered with the sound, so the list holds no duplicates made here.
void YRFHelpWindow::favorite_add()
{
    const String topic = m_fav_topic.text_get();
    if (cstr_is_blank(topic.data()))
        return;
    const int32_t found = m_favorites.entry_find(topic);
    if (found >= 0) {
        m_favorites.current_set(found, LIST_REASON_PROGRAM);
        system_hand_play();
        return;
    }
    m_favorites.entry_insert(topic, 0, String(), 0);
    m_favorites.invalidate();
    m_drawer.folder_set(PAGE_FAVORITES);
}

void YRFHelpWindow::favorite_show()
{
    const int32_t current = m_favorites.current_index_get();
    if (current >= 0)
        m_viewer.toc_jump(m_favorites.entry_text_get(current), YRF_JUMP_REPORT);
}

// Unlike index_search(), this needs the whole entry to match, ignoring case. Spaces around the
// selection are trimmed first: " Printer " finds "printer", while "Print" does not.
void YRFHelpWindow::index_locate_selection()
{
    String selected;
    if (!m_viewer.selection_text_get(selected)) {
        system_hand_play();
        return;
    }
    selected.trim_start();
    selected.trim_end();
    for (int32_t i = 0; i < m_index_list.count_get(); ++i) {
        if (m_index_list.entry_text_get(i).compare_nocase(selected) == 0) {
            m_index_list.current_set(i, LIST_REASON_PROGRAM);
            m_drawer.folder_set(PAGE_INDEX);
            m_index_list.selection_scroll_into_view();
            return;
        }
    }
    system_hand_play();
}

void YRFHelpWindow::speak()
{
    const String text = m_viewer.speak_text_get();
    if (cstr_is_blank(text.data()))
        return;
    (void)speech_window_run_narrow(this, text);
}

// Asks for the options, copies them into the viewer's print settings, where they remain for later,
// and prints with a progress window. Nothing happens without topics or while a print is already
// running.
void YRFHelpWindow::print()
{
    YRFDocument& document = m_viewer.document();
    if (m_printing || document.topic_count() == 0)
        return;
    YRFPrintDialog dialog(document, m_viewer.topic_current());
    if (!dialog.run_group(this, "PrintHelp", String("Print")))
        return;
    YRFPrintSettings& settings = m_viewer.print_settings();
    // Margins are numbered clockwise from the left: 0 left, 1 top, 2 right, 3 bottom.
    settings.margin_left = dialog.margin_get(0);
    settings.margin_top = dialog.margin_get(1);
    settings.margin_right = dialog.margin_get(2);
    settings.margin_bottom = dialog.margin_get(3);
    settings.font_size = dialog.font_size_get();
    settings.numbering_format = dialog.number_format_get();
    settings.numbering_position = dialog.number_position_get();
    settings.print_toc = dialog.contents_get();
    settings.print_index = dialog.index_get();
    settings.reverse = dialog.reverse_get();
    PrintJobBase job;
    job.printer_name = dialog.printer_name;
    job.owner = handle_get();
    // Set for the whole run, so a Print command that arrives meanwhile, for example while the
    // progress window is being updated, returns at the top.
    m_printing = true;
    ProgressWindow progress;
    // Both callbacks below hold references to locals: the dialog is asked topic by topic whether
    // to print, so it and the progress window must live until yrf_document_print() returns.
    progress.open(this, String("Print"), String("Printing..."), 0, String());
    (void)yrf_document_print(
        document, settings, job, [&dialog](int32_t topic) { return dialog.topic_selected(topic); },
        [&progress](const String& status, double fraction) {
            progress.text_set(status);
            // The answer of progress_set() goes back to the print routine along with each status
            // update.
            return progress.progress_set(fraction);
        });
    progress.close(0);
    m_printing = false;
    // Printing used the same document object the viewer shows, so it is laid out for the window
    // again.
    m_viewer.relayout();
}

void YRFHelpWindow::about_show()
{
    AboutWindow box;
    StaticEditbox* title = box.text_add(String("Ostrevane Help System 15.0"));
    if (title)
        title->font_scale_set(1.4);
    DialogBuilder& builder = box.builder_get();
    builder.description_add(String(
        "Help documents written in YRF markup: laid out for the window, searched, printed and read aloud."));
    builder.divider_add(ROW_NEW);
    ButtonControl* ok = builder.ok_button_add(ROW_COLLECT_BUTTONS | ROW_NEW);
    ok->default_set(true);
    builder.focus_control_set(ok);
    // The maker's home page, when the product names one, on a button of its own.
    const char* site = product_identity().maker_web_site;
    // Null when the product names no site; the test after the dialog relies on that.
    ButtonControl* web = site && *site ? builder.button_add(0, String(site)) : nullptr;
    const int32_t result = box.run_modal(this, String("About"));
    // A button's result is its control index plus one, so the button at index 3 is recognized by
    // the result 4.
    if (web && result == builder.control_index(web) + 1)
        (void)shell_address_open(String(site));
}

// One routine for both directions, so that loading and saving cannot drift apart: the archive
// reads or writes each value according to storing_set(). Without a side file nothing is kept.
void YRFHelpWindow::settings_exchange(bool load)
{
    const String& side = m_viewer.side_file_path();
    if (side.length_wide() == 0)
        return;
    INI_Archive archive;
    archive.file_set_wide(side);
    archive.storing_set(!load);
    // The window's place, then the path last used for opening a document.
    Window::state_exchange(archive, STATE_SKIP_CONTROLS);
    // Group names and keys are what existing side files are read by; renaming one loses the value
    // saved under the old name. Each group entered has to be left before the next begins.
    if (archive.group_enter("Window")) {
        archive.exchange_wide_text("OpenFilepath", m_open_path);
        archive.group_leave();
    }
    m_viewer.settings_exchange(load);
    if (archive.group_enter("General")) {
        // Starts from the checkbox, which is the value written when saving. When loading, the
        // result is applied to both the box and the viewer, because setting one does not stand in
        // for the other here.
        bool highlight = m_highlight.checked_get();
        archive.bool_exchange("SearchHilited", highlight);
        if (load) {
            m_highlight.checked_set(highlight, 0);
            m_viewer.highlight_enabled_set(highlight);
        }
        archive.group_leave();
    }
    if (archive.group_enter("Controls")) {
        // Carries the favorites between list and archive. When saving it is filled before the
        // exchange; when loading it starts empty, and the list is rebuilt from it afterwards.
        Deque<String> kept;
        if (!load)
            for (int32_t i = 0; i < m_favorites.count_get(); ++i)
                kept.add(m_favorites.entry_text_get(i));
        archive.string_list_exchange("Favorites", kept);
        // The two search fields remember what was typed into them.
        m_index_field.options_exchange(archive);
        m_search_field.options_exchange(archive);
        if (load) {
            m_favorites.clear();
            for (int32_t i = 0; i < kept.count(); ++i)
                m_favorites.entry_insert(*kept.at(i), 0, String(), 0);
        }
        archive.group_leave();
    }
    // The loaded settings may differ from what the menus show, so their states are taken from the
    // viewer again.
    if (load)
        command_states_update();
}

// Saves before the base class closes, while the window's place and its controls can still be read.
void YRFHelpWindow::on_close()
{
    settings_exchange(false);
    Window::on_close();
}
