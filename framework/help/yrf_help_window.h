#pragma once
// YRFHelpWindow: the top-level window of the help viewer. Its viewer shows the topic; at the left a
// drawer holds the Contents (the Table Of Contents tree), the Index (a search field over the sorted
// index keywords), the Search page (an expression field, the Search button, the results and the
// "Highlight occurrences" box) and the Favorites; above the topic sit Back, Forward, Previous and Next.
// The menu bar, the viewer's context menu and the hotkeys reach the same commands. What the user chose
// for a document (favourites, selection mode, font size, printer settings, the window's place) is kept
// in the document's side file.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/push_button.h"
#include "framework/controls/window.h"
#include "framework/dialogs/bars/drawer.h"
#include "framework/help/yrf_viewer.h"
#include "framework/window/menu_bar.h"

inline constexpr const char* YRF_HELP_WINDOW_CLASS = "YRF Help Window";

class YRFHelpWindow : public Window {
public:
    YRFHelpWindow();
    ~YRFHelpWindow() override;

    // Registers the window class "YRF Help Window" once per process.
    static void window_class_register();

    YRFViewer& viewer() { return m_viewer; }
    DrawerControl& drawer() { return m_drawer; }
    TreeControl& toc() { return m_toc; }
    ListboxControl& index_list() { return m_index_list; }
    EditboxControl& index_field() { return m_index_field; }
    EditboxControl& search_field() { return m_search_field; }
    ListboxControl& search_results() { return m_search_results; }
    ButtonControl& back_button() { return m_back; }
    ButtonControl& forward_button() { return m_forward; }
    ButtonControl& previous_button() { return m_previous; }
    ButtonControl& next_button() { return m_next; }
    ButtonControl& menu_button() { return m_menu_button; }
    CheckboxControl& highlight_box() { return m_highlight; }
    ListboxControl& favorites() { return m_favorites; }
    EditboxControl& favorite_topic_field() { return m_fav_topic; }
    MenuBar& menu_bar() { return m_menu_bar; }

    // Opens the window (not yet shown) with its controls and menus; false when it cannot be made.
    bool create();
    // Sets the caption, shows and activates the window.
    void caption_show(const String& caption);
    // Refills the Contents tree and the index list from the document.
    void panes_fill();
    // Selects the current topic's entry in the Contents tree without following it.
    bool toc_locate();
    // The index entry sharing the longest beginning with the index field's text becomes current.
    void index_search();
    // Runs the search field's expression and lists the matching topics.
    void search();
    // Shows the result or index entry (by its list) that was activated.
    void list_activate(ListboxControl& list);
    // Refreshes the buttons: Back and Forward by the history, Previous and Next by the topic.
    void command_states_update();
    void document_open_dialog();
    // Adds the current topic to the favourites (or selects it and sounds when it is there already).
    void favorite_add();
    void favorite_show();
    // Finds the selected text among the index entries and shows it on the Index page.
    void index_locate_selection();
    // Reads the selection, or else the topic, aloud with the speech window open.
    void speak();
    // The print dialog, then the book through the printer.
    void print();
    void about_show();
    // The side file of the shown document: the window's part and the viewer's.
    void settings_exchange(bool load);

    // ---- Window ----
    void build() override;
    void layout() override;
    bool command(int32_t id, os::LParam argument) override;
    os::LResult string_message(os::WParam id, const String& text) override;
    bool list_notification(Control* list, int32_t reason) override;
    bool tree_event_notify(Control* tree, int32_t event, void* branch, uint32_t flags) override;
    void editbox_changed(Control* control) override;
    bool control_key(Control* control, int32_t key, uint32_t modifiers) override;
    void checkbox_changed(Control* control, bool checked) override;
    void drawer_page_changed(Control* drawer, int32_t page, Control* panel) override;
    void on_close() override;

private:
    void menus_build();
    void hotkeys_add();

    YRFViewer m_viewer;
    DrawerControl m_drawer;
    StaticEditbox m_toc_caption;
    TreeControl m_toc;
    HistoryCombobox m_index_field;
    ListboxControl m_index_list;
    HistoryCombobox m_search_field;
    ButtonControl m_search_button;
    ListboxControl m_search_results;
    CheckboxControl m_highlight;
    ListboxControl m_favorites;
    EditboxControl m_fav_topic;
    ButtonControl m_back;
    ButtonControl m_forward;
    ButtonControl m_previous;
    ButtonControl m_next;
    ButtonControl m_menu_button;
    MenuBar m_menu_bar;
    String m_open_path; // the path last used in the open-document dialog
    bool m_built = false;
    bool m_filling = false; // the tree is being filled or its selection set by the program
    bool m_printing = false;
    int32_t m_selection_mode_choice = 0; // the Options menu's radio choices
    int32_t m_font_step_choice = 0;
};
