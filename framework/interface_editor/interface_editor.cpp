// The Interface Editor window. Building: snapshot first, then the tree in its fixed node order, the
// "Skin" page, every setting's layout appended to its page (preferred order first), the spell checker
// position, the menus, and finally the controls loaded from the settings. Every page is a group of the
// window's builder that is not arranged by the window itself: the tree panel shows the group of the
// selected node.

#include "framework/interface_editor/interface_editor.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/glyph_combobox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/vorlex_library.h"
#include "framework/core/memory_stream.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/bars/splitter_panels.h"
#include "framework/dialogs/pickers/color_picker.h"
#include "framework/dialogs/pickers/file_prompts.h"
#include "framework/drawing/interface_colors.h"
#include "framework/interface_editor/settings_pages.h"
#include "framework/interface_editor/settings_transfer.h"
#include "framework/interface_editor/surface_editor.h"
#include "framework/interface_editor/surface_swatch.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "framework/skins/skin_host.h"
#include "framework/window/framework_worker.h"
#include "framework/window/help_launch.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The editor that is running, or null. interface_editor_run sets it before building and clears it
// at the end; while it is set, a second run is refused. The unique_ptr in that function owns the
// window, so this pointer must not be deleted.
InterfaceEditor* g_editor = nullptr;
// Hook that makes the preview for the Skin page. It may be null, in which case m_preview stays
// empty; every use of m_preview in this file therefore tests it first.
InterfacePreviewMaker g_preview_maker = nullptr;
TextureBrowserRunner g_texture_browser = nullptr;
// Hook behind the settings export and import commands. With no hook set, command() still takes
// both commands but does nothing.
SettingsTransferCommand g_settings_transfer = nullptr;
constexpr int32_t KEY_LETTER_C = 'C';
constexpr int32_t KEY_LETTER_V = 'V';
constexpr uint32_t MODIFIERS_MASK = 0x7; // Shift, Ctrl, Alt
constexpr uint32_t MODIFIER_CTRL = 0x2;

const char* const TITLE = "Corvane Configuration";
const char* const INTERFACE_EDITOR_SECTION = "ConfigEditor";
const char* const SKIN_PAGE = "Skin";
const char* const SPELL_PAGE = "Spell Checker";
constexpr double SIZE_FRACTION = 0.85;
constexpr int32_t EDITOR_FONT_SIZE_SETTING = 1;
constexpr int32_t EDITOR_SEPARATE_FOCUS_SETTING = 58;
// The settings that all_fonts_set gives one common face. The first entry has a second role: its
// default value is the face that FONT_DEFAULTS puts into all of them.
constexpr int32_t FONT_FACE_SETTINGS[] = { 0, 8, 56, 13 };
// Not among FONT_FACE_SETTINGS, so "Set all fonts" leaves this face alone; FONT_DEFAULTS resets it
// in a step of its own.
constexpr int32_t EDITOR_FIXED_FACE_SETTING = 5;
constexpr int32_t EDITOR_ANTIALIAS_SETTING = 100;
constexpr uint32_t LAYOUT_FILL = 8;

// page_for adds a tree node when a path is first asked for, so walking this list before any
// setting is added fixes the order of the tree. A page that only a setting names is appended after
// these. A backslash separates the levels of a path.
const char* const NODE_ORDER[] = { "Skin", "Controls", "Controls\\Buttons", "Controls\\Comboboxes",
    "Controls\\Editboxes", "Controls\\Font", "Controls\\Groupboxes", "Controls\\Scrollbars",
    "Controls\\Tables", "Windows\\Caption", "Windows\\Menu Bar", "Windows\\Toolbar", "Menus", "Balloon Help",
    "Sound", "Spell Checker" };

// The order in which settings are added is their order on the page. Settings not listed, such as 0
// and 5, follow in ascending number. Each number must be below EDITOR_SETTING_COUNT, because
// editor_build uses it as an index unchecked, and must occur once, because a repeated number would
// build a second control for the same setting.
const int32_t PREFERRED_ORDER[] = { 108, 57, 119, 28, 26, 102, 60, 29, 30, 58, 121, 24, 1, 4, 100, 36, 34, 35,
    95, 96, 56, 55, 111, 83, 97, 8, 9, 10, 11, 12, 51, 52, 61, 62, 27, 74, 75, 49, 50, 38, 37, 41, 86, 22,
    120, 112, 79, 80, 117, 118, 115, 88, 106, 110, 109, 113, 18, 20, 21, 19, 105 };

struct PageTopic {
    const char* path;
    const char* topic;
};
// Help topics by exact page path. An entry has an effect only when a page with that path exists
// after all settings have been added, so an entry without a page does no harm.
const PageTopic PAGE_TOPICS[] = { { "Controls", "control settings" }, { "Windows", "window settings" },
    { "Controls\\Font", "control font settings" }, { "Windows\\Caption", "caption settings" },
    { "Windows\\Menu Bar", "menu bar settings" }, { "Balloon Help", "balloon help" },
    { "Sound", "sound settings" }, { "Controls\\Comboboxes", "combobox settings" },
    { "Controls\\Editboxes", "editbox settings" }, { "Controls\\Groupboxes", "groupbox settings" },
    { "Controls\\Scrollbars", "scrollbar settings" }, { "Controls\\Tables", "table settings" },
    { "Menus", "menu settings" }, { "Windows\\Toolbar", "toolbar settings" },
    { "Windows\\Caption\\Buttons", "caption button settings" }, { "Skin", "skin settings" },
    { "Skin\\Options", "skin options" }, { "Spell Checker", "spell checker" },
    { "Networking\\DNS", "dns settings" }, { "Networking\\SMTP", "smtp settings" } };

const char* const SKIN_FILTER = "Corvane Skins (*.SKIN)|*.skin";

String wide(const char* ascii)
{
    String out;
    // Each byte becomes one UTF-16 unit, which is right for the ASCII literals passed here but
    // would not decode UTF-8. The cast to unsigned char matters where char is signed: byte 0xE9
    // would otherwise widen to 0xFFE9 instead of 0x00E9.
    for (const char* c = ascii; *c; ++c)
        out.append_wide_char(char16_t(static_cast<unsigned char>(*c)));
    return out;
}

// The file title of a path: the part after the last '/'.
String file_title(const String& path)
{
    const char* begin = path.data();
    const char* slash = std::strrchr(begin, '/');
    // A path without a slash is returned whole, and one that ends in a slash gives an empty title.
    // The extension stays: "/skins/Blue.skin" gives "Blue.skin".
    return String(slash ? slash + 1 : begin);
}

} // namespace

// The maker is read once, while the Skin page is built, so it has to be set before
// interface_editor_run; setting it later does not change an editor that is already built. The
// settings transfer hook is different: it is looked up each time its command runs.
void interface_preview_maker_set(InterfacePreviewMaker maker)
{
    g_preview_maker = maker;
}
InterfacePreviewMaker interface_preview_maker_get()
{
    return g_preview_maker;
}
void texture_browser_runner_set(TextureBrowserRunner runner)
{
    g_texture_browser = runner;
}
TextureBrowserRunner texture_browser_runner_get()
{
    return g_texture_browser;
}
void settings_transfer_command_set(SettingsTransferCommand command)
{
    g_settings_transfer = command;
}
SettingsTransferCommand settings_transfer_command_get()
{
    return g_settings_transfer;
}

String interface_editor_title_get()
{
    String title(TITLE);
    // The name may be a path, of which only the last part is shown: for "/skins/Blue.skin" the
    // title reads "Corvane Configuration - Blue.skin". Without a skin name the plain title stands
    // alone, with no trailing dash.
    const String name = skin_name_get();
    if (!name.is_empty()) {
        title.append(" - ");
        title.append(file_title(name));
    }
    return title;
}

// One node of the tree together with the group of controls shown for it. Pages are found by path,
// and their number grows while settings are added. The pointers refer to controls that the builder
// and the tree panel hold; a Page does not delete them.
struct InterfaceEditor::Page {
    String path;
    GroupboxControl* group = nullptr;
    TreeControlBranch* branch = nullptr;
    // The first control that setting_add built for this page, or null while it has none.
    // editor_build relies on it to find the language choice of the spell checker page, so the
    // order of settings on that page matters.
    Control* first_setting_control = nullptr;
};

InterfaceEditor::InterfaceEditor()
{
    size_default_fraction_set(SIZE_FRACTION);
    keep_values_set(true);
    help_topic_set(String(), String("interface editor"));
    // Escape closes the editor as its close button does (asking about changes first).
    escape_closes_set(true);
    title_set(interface_editor_title_get());
    position_place_set(String(INTERFACE_EDITOR_SECTION), String("CVConfigEditorPosition"));
}

InterfaceEditor::~InterfaceEditor()
{
    // The window holds a pointer to m_menu_bar, a member that is destroyed before the base class
    // part runs its own destructor. Detaching it here keeps the base from reaching a menu that no
    // longer exists.
    menu_bar_set(nullptr);
    // The comparison keeps the destruction of one editor from clearing the pointer to another.
    // After a normal run the pointer is already null.
    if (g_editor == this)
        g_editor = nullptr;
    // Done while the members still exist, since the controls were built to report to this window
    // and members such as m_elements and m_swatch point at them.
    controls_clear();
}

// ---- Building ----

void InterfaceEditor::editor_build()
{
    if (m_built)
        return;
    // While this is set, setting_control_apply ignores every notification, so filling the controls
    // during the build cannot write values back into the settings store.
    m_building = true;
    // Registration comes before the snapshot because the snapshot records the registered settings.
    // The snapshot in turn comes before anything that could change a value, as it is what "Undo
    // all changes" and answering No on closing return to.
    settings_register_all();
    m_snapshot.take();
    state_exchange_file(false);

    DialogBuilder& builder = builder_get();
    m_panel = new TreeSplitterPanel();
    builder.control_add(m_panel, ROW_NEW | ROW_STRETCH_VERTICAL);
    m_panel->name_set("Settings");
    m_panel->tree_get().name_set("Tree");
    m_panel->tree_get().heading_set(String("Settings"));
    m_panel->splitter_get().name_set("TreeDrawerSplitter");
    (void)m_panel->splitter_get().fraction_set(0.25);
    for (const char* path : NODE_ORDER)
        (void)page_for(String(path));

    skin_page_build();
    std::vector<bool> added(EDITOR_SETTING_COUNT, false);
    for (const int32_t number : PREFERRED_ORDER) {
        setting_add(number);
        added[size_t(number)] = true;
    }
    // Second pass for the settings that PREFERRED_ORDER leaves out. setting_add itself skips those
    // without a layout or a page, so the loop can offer it every number.
    for (int32_t number = 0; number < EDITOR_SETTING_COUNT; ++number)
        if (!added[size_t(number)])
            setting_add(number);

    // The spell checker page: its language choice lists the spelling engine's languages (item value: the
    // engine's language number), and the page ends with the window position choice.
    Page& spell = page_for(String(SPELL_PAGE));
    // The cast gives null when the page's first setting is not a combobox or the page has no
    // setting; the list is then left as the layout built it.
    if (auto* languages = dynamic_cast<ComboboxControl*>(spell.first_setting_control)) {
        // Replaces the entries from the layout. This has to happen before setting_controls_load
        // further down, which puts the stored language into the control and needs the final list
        // for that.
        languages->list_clear();
        for (const VorlexLanguage& language : vorlex_language_names_get())
            (void)languages->entry_add(language.name, language.index, String(), 0);
    }
    builder.container_push(CONTAINER_GROUPBOX, spell.group);
    builder.text_add(ROW_NEW, String("Window position: "));
    // The position of a caption in this list is the stored value: 0 for the last position, 1 for
    // adjacent. spell_position_get and spell_position_set work with the index in m_spell_radios,
    // so changing the order would change the meaning of values already stored.
    for (const char* caption : { "Remember last position", "Adjacent to misspelled word" }) {
        RadioControl* radio = builder.radio_add(ROW_NEW, String(caption));
        // Puts both buttons into one group. They are not setting controls, so
        // setting_control_apply finds no number for them and a click stores nothing; the choice is
        // written only when the editor closes with Yes.
        radio->group_set(1);
        radio->balloon_help_set(
            "Window Position", "Determines where the spell checker's window is positioned.", nullptr, 0);
        m_spell_radios.push_back(radio);
    }
    builder.container_end();

    // Runs after all settings have been added, so that pages created by setting_add for paths
    // outside NODE_ORDER are attached to their tree node as well.
    for (const auto& page : m_pages) {
        for (const PageTopic& topic : PAGE_TOPICS)
            if (page->path.equals_cstr(topic.path))
                page->group->help_topic_set(String(), String(topic.topic));
        m_panel->branch_control_add(page->branch, page->group, LAYOUT_FILL);
    }
    menus_build();

    // The font faces default to the default faces.
    for (const int32_t number : FONT_FACE_SETTINGS)
        if (Control* control = m_setting_controls[size_t(number)])
            control->default_value_set(Var(setting_get(number)->default_value));
    // The same half point that the FONT_LARGER and FONT_SMALLER commands add or take away.
    if (auto* size = dynamic_cast<EditboxControl*>(m_setting_controls[EDITOR_FONT_SIZE_SETTING]))
        size->step = 0.5;
    hotkey_add(key_function(11), 0, editor_command::FONT_LARGER);
    hotkey_add(key_function(12), 0, editor_command::FONT_SMALLER);

    // The controls report their changes to the editor from now on, also before it opens.
    builder.controls_window_set(this);
    // m_building is still set here, so the notifications that the line above has just switched on
    // do not store the loaded values again.
    setting_controls_load();
    spell_position_set(spell_position_stored_get());
    m_changes.on_changed = [this](int32_t index) { element_changed(index); };
    element_list_fill();
    // From here on broadcast refills the list and close_query asks about changes. Before this
    // point both leave the half-built window alone.
    m_built = true;
    m_building = false;
    (void)page_select(String(SKIN_PAGE));
}

InterfaceEditor::Page& InterfaceEditor::page_for(const String& path)
{
    // Finds the page by its path or creates it with an empty group and a tree node. A search that
    // finds nothing therefore changes the tree; page_select runs its own loop and never adds a
    // page for an unknown path.
    for (const auto& page : m_pages)
        if (page->path.equals(path))
            return *page;
    auto page = std::make_unique<Page>();
    page->path = path;
    // Opened and closed at once: this only creates the group. Whoever adds controls later pushes
    // the group again as the current container and ends it when done.
    page->group = builder_get().group_begin(BUILDER_NOT_ARRANGED, String());
    builder_get().container_end();
    page->branch = m_panel->page_path_add(path);
    // The vector holds pointers to pages, not the pages themselves, so a reference returned
    // earlier stays valid when the vector grows. editor_build and setting_add keep such
    // references.
    m_pages.push_back(std::move(page));
    return *m_pages.back();
}

void InterfaceEditor::skin_page_build()
{
    DialogBuilder& builder = builder_get();
    Page& page = page_for(String(SKIN_PAGE));
    // Everything up to the matching container_end lands in this page's group. A push left without
    // its end would put the next page's controls into this one.
    builder.container_push(CONTAINER_GROUPBOX, page.group);
    m_elements = builder.listbox_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    m_elements->name_set("Elements");
    m_elements->heading_set(String("Skin Elements"));
    struct Action {
        const char* caption;
        int32_t command;
        const char* tip;
    };
    const Action actions[] = { { "Edit", EDITOR_COMMAND_EDIT_ELEMENT,
                                   "Edit the currently selected element's surface or color." },
        { "Copy", EDITOR_COMMAND_COPY_ELEMENT, "Copy the current element to the clipboard." },
        { "Paste", EDITOR_COMMAND_PASTE_ELEMENT, "Paste the clipboard over the current element." } };
    bool first = true;
    for (const Action& action : actions) {
        // Only the first button starts a new row; the others pass 0 and stay beside it.
        ButtonControl* button = builder.button_add(first ? ROW_NEW : 0, String(action.caption));
        button->name_set(action.caption);
        // The click carries the same command number as the context menu and the keys, so all three
        // ways end in command().
        button->command_set(BUTTON_CLICK, action.command);
        button->balloon_help_set(action.caption, action.tip, nullptr, 0);
        first = false;
    }
    builder.text_add(ROW_NEW, String("Preview:"));
    m_swatch = new SurfaceSwatch();
    m_swatch->name_set("Swatch");
    builder.control_add(m_swatch, ROW_NEW);
    if (g_preview_maker) {
        m_preview = g_preview_maker(*this);
        // A maker may return null, or a preview without a control. The control is added as not
        // arranged, so the builder does not place what is inside it; layout() lays it out
        // explicitly for that reason.
        if (m_preview && m_preview->control_get())
            builder.control_add(
                m_preview->control_get(), ROW_NEW | ROW_STRETCH_VERTICAL | BUILDER_NOT_ARRANGED);
    }
    builder.container_end();
    page.group->help_topic_set(String(), String("skin settings"));
}

void InterfaceEditor::size_fit_content()
{
    GroupboxControl& group = *page_for(String(SKIN_PAGE)).group;
    // The page's width is the panel's share right of the tree; a wider window widens it anew, which may
    // change the heights of its rows, so the fit is tried again while the window grows.
    for (int32_t attempt = 0; attempt < 3; ++attempt) {
        // No fitting without a handle, as there is nothing to measure or resize. A maximized
        // window, or one whose position was restored from an earlier run, keeps the size it has.
        if (!has_handle() || is_maximized() || position_restored_get())
            return;
        // Missing height is the preferred height at the present width minus the rows shown. With a
        // preferred height of 500, a top of 40 and a last shown row of 439, the page shows 439 -
        // 40 + 1 = 400 rows and is 100 short. A negative result means there is room to spare.
        const Rect& bounds = group.bounds_get();
        // The page shows as far down as the panel that holds it.
        const int32_t short_by
            = group.height_preferred_get(bounds.width()) - (group.bottom_shown_get() - bounds.top + 1);
        const int32_t narrow_by = group.width_minimum_get() - bounds.width();
        // The page gets only the share of the window right of the splitter, so the window must
        // grow by more than the page lacks. With the splitter at 0.25 the share is 0.75, and a
        // page 60 too narrow needs 60 / 0.75 = 80 more. The lower bound of 0.1 keeps the division
        // sensible when the tree takes nearly the whole width.
        const double share = 1.0 - m_panel->splitter_get().fraction_get();
        const int32_t wider_by = narrow_by > 0 ? int32_t(std::ceil(narrow_by / std::max(0.1, share))) : 0;
        if (short_by <= 0 && wider_by <= 0)
            return;
        const os::Rect before = os::window_rect_get(handle_get());
        // The window only grows: wider_by is never negative, and a spare height counts as 0. A
        // page 80 too narrow with 50 rows to spare gets a wider window of the same height.
        center(before.width() + wider_by, before.height() + std::max(0, short_by));
        const os::Rect after = os::window_rect_get(handle_get());
        if (after.width() == before.width() && after.height() == before.height())
            return; // as large as the work area allows
        // The next attempt reads the group's bounds, which are the old ones until the size
        // messages have been handled. Input messages are left waiting meanwhile.
        wnd::messages_pump_noninput(); // laid out at the new size
    }
}

void InterfaceEditor::layout()
{
    // The base lays out the window's own controls first, so the preview control has its new bounds
    // when it arranges its contents.
    DialogWindow::layout();
    if (Control* preview = m_preview ? m_preview->control_get() : nullptr)
        preview->layout();
}

void InterfaceEditor::before_modal()
{
    DialogWindow::before_modal();
    // editor_build runs before the window has a handle, when size_fit_content would return at
    // once, so the fit is made here.
    size_fit_content();
}

void InterfaceEditor::setting_add(int32_t number)
{
    // A setting without a layout or a page is valid but has no control. Its slot in
    // m_setting_controls stays null, which all users of that array must expect; its value still
    // takes part in the snapshot.
    const Corvane_Setting* setting = setting_get(number);
    if (!setting || !setting->layout || !*setting->layout || !setting->page || !*setting->page)
        return;
    Page& page = page_for(String(setting->page));
    DialogBuilder& builder = builder_get();
    // The group may already hold controls of earlier settings; pushing it again appends below
    // them.
    builder.container_push(CONTAINER_GROUPBOX, page.group);
    Control* control = setting_layout_build(builder, this, number, nullptr);
    builder.container_end();
    if (control) {
        m_setting_controls[size_t(number)] = control;
        if (!page.first_setting_control)
            page.first_setting_control = control;
    }
}

void InterfaceEditor::menus_build()
{
    using namespace editor_command;
    Menu* file = m_menu_bar.menu_add(String("&File"), nullptr);
    file->option_add(String("&Save skin"), SAVE_SKIN, nullptr, 0);
    file->option_add(String("Save skin &as"), SAVE_SKIN_AS, nullptr, 0);
    Menu* skins = file->submenu_add(String("Load skin"), nullptr, SKIN_COMMAND_SUBMENU);
    // Adapter that lets skins_menu_fill write into a Menu. It lives only for this one call, and
    // the list of skins is the one found while the editor was being built.
    struct Filler : SkinsMenu {
        Menu* menu;
        void item_append(const String& text, int32_t command) override
        {
            menu->option_add(text, command, nullptr, 0);
        }
        void separator_append() override { menu->separator_add(); }
        // Returning the same object flattens the structure: entries meant for a submenu are
        // appended to "Load skin" itself, and the submenu's own caption is dropped.
        SkinsMenu* submenu_append(const String&, int32_t) override { return this; }
    } filler;
    filler.menu = skins;
    if (skins)
        skins_menu_fill(filler);
    file->option_add(String("Export skin"), EXPORT_SKIN, nullptr, 0);
    file->option_add(String("Import skin"), IMPORT_SKIN, nullptr, 0);
    file->separator_add();
    file->option_add(String("Import settings"), 11382, nullptr, 0);
    file->option_add(String("Export settings"), 11381, nullptr, 0);
    file->separator_add();
    file->option_add(String("Explore Corvane global directory"), EXPLORE_GLOBAL, nullptr, 0);
    file->option_add(String("Explore Corvane user directory"), EXPLORE_USER, nullptr, 0);

    Menu* defaults = m_menu_bar.menu_add(String("&Defaults"), nullptr);
    defaults->option_add(String("Load familiar Skin"), LOAD_FAMILIAR, nullptr, 0);
    defaults->option_add(String("Load all default settings"), LOAD_ALL_DEFAULTS, nullptr, 0);
    defaults->option_add(String("Load O.S. colors"), LOAD_SYSTEM_COLORS, nullptr, 0);
    defaults->separator_add();
    // The numbered entries in this menu are preset commands. command() asks editor_preset_get
    // about every number before its switch, so a new preset needs an entry here and a list there,
    // but no case.
    defaults->option_add(String("Load high-quality defaults"), 1924, nullptr, 0);
    defaults->option_add(String("Load medium-quality defaults"), 1925, nullptr, 0);
    defaults->option_add(String("Load low-quality defaults"), 1926, nullptr, 0);
    defaults->option_add(String("Load font face defaults"), FONT_DEFAULTS, nullptr, 0);
    if (Menu* captions = defaults->submenu_add(String("Load caption button scheme"), nullptr, 0)) {
        captions->option_add(String("Window$"), 1002, nullptr, 0);
        captions->option_add(String("Window$ 3.1"), 1004, nullptr, 0);
        captions->option_add(String("Corvane classic"), 1003, nullptr, 0);
        captions->option_add(String("X-Windows"), 1005, nullptr, 0);
    }
    if (Menu* scrolls = defaults->submenu_add(String("Load scrollbar button scheme"), nullptr, 0)) {
        scrolls->option_add(String("Arrows"), 1006, nullptr, 0);
        scrolls->option_add(String("Barbs"), 1007, nullptr, 0);
        scrolls->option_add(String("Carets"), 1009, nullptr, 0);
        scrolls->option_add(String("Triangles"), 1008, nullptr, 0);
        scrolls->option_add(String("Vees"), 1919, nullptr, 0);
    }

    Menu* tools = m_menu_bar.menu_add(String("&Tools"), nullptr);
    tools->option_add(String("Set all fonts"), SET_ALL_FONTS, nullptr, 0);
    tools->option_add(String("Undo last element change"), UNDO_ELEMENT, nullptr, 0);
    tools->option_add(String("Undo all changes"), UNDO_ALL, nullptr, 0);

    Menu* help = m_menu_bar.menu_add(String("&Help"), nullptr);
    help->option_add(String("Corvane website"), WEBSITE, nullptr, 0);
    help->option_add(String("Help"), HELP, nullptr, 0);
    help->option_add(String("View revision history"), REVISION_HISTORY, nullptr, 0);
    help->separator_add();
    help->option_add(String("About"), ABOUT, nullptr, 0);
    // The menu bar is handed over by address and stays a member of the editor, which is why the
    // destructor detaches it.
    menu_bar_set(&m_menu_bar);
}

bool InterfaceEditor::page_select(const String& path, int32_t setting)
{
    // Returns false only while there is no panel or no page to show. An unknown path is no
    // failure: the Skin page is shown instead and the result is true.
    if (!m_panel)
        return false;
    const Page* chosen = nullptr;
    for (const auto& page : m_pages)
        if (page->path.equals(path))
            chosen = page.get();
    if (!chosen)
        for (const auto& page : m_pages)
            if (page->path.equals_cstr(SKIN_PAGE))
                chosen = page.get();
    if (!chosen)
        return false;
    (void)m_panel->tree_get().branch_select(chosen->branch, 0, TREE_REASON_PROGRAM);
    // The group is shown by an explicit call and does not depend on what the tree does with a
    // selection made by the program.
    m_panel->branch_show(chosen->branch);
    // Laid out before the scrolling below, so that the control is brought into view at its place
    // on the newly shown page. Before the window is open there is nothing to lay out.
    if (has_handle())
        relayout();
    // A number outside the range, such as -1, or a setting without a control gives null, and the
    // page is shown without scrolling to anything.
    if (Control* control = setting_control_get(setting))
        (void)m_panel->control_make_visible(control);
    return true;
}

String InterfaceEditor::page_current_get() const
{
    // Empty before the build and when the current branch has no page of its own, as can be the
    // case for a parent node that exists only as part of a longer path.
    if (!m_panel)
        return String();
    for (const auto& page : m_pages)
        if (page->branch == m_panel->branch_current_get())
            return page->path;
    return String();
}

// ---- Settings ----

Control* InterfaceEditor::setting_control_get(int32_t number) const
{
    // Accepts any number, so callers may pass one from outside without checking it. Null means
    // either out of range or a setting that has no control.
    return number >= 0 && number < EDITOR_SETTING_COUNT ? m_setting_controls[size_t(number)] : nullptr;
}

String InterfaceEditor::setting_help_topics_get() const
{
    String lines;
    for (const Control* control : m_setting_controls) {
        if (!control)
            continue;
        const String topic = control->help_topic_get();
        if (topic.is_empty())
            break;
        lines.append(topic);
        lines.append(String("\r\n"));
    }
    return lines;
}

int32_t InterfaceEditor::control_id_get(const Control* control) const
{
    // Null has to be refused before the search: settings without a control have null slots, and a
    // null argument would match the first of them and be taken for that setting.
    if (!control)
        return 0;
    for (int32_t number = 0; number < EDITOR_SETTING_COUNT; ++number)
        if (m_setting_controls[size_t(number)] == control)
            return setting_control_id(number);
    return 0;
}

void InterfaceEditor::setting_controls_load()
{
    // Saved and put back instead of simply cleared, because editor_build calls this while it is
    // building itself and must stay in that state afterwards.
    const bool building = m_building;
    m_building = true;
    for (int32_t number = 0; number < EDITOR_SETTING_COUNT; ++number)
        if (Control* control = m_setting_controls[size_t(number)])
            setting_control_load(number, control);
    m_building = building;
    controls_enable_update();
}

bool InterfaceEditor::setting_control_apply(Control* control)
{
    // All change handlers pass their control here, including controls that belong to no setting;
    // those get id 0 and end here. The result is true only when setting_control_store accepted a
    // value.
    const int32_t id = control_id_get(control);
    if (m_building || id == 0)
        return false;
    const int32_t number = setting_of_control_id(id);
    if (!setting_control_store(number, control))
        return false;
    // Settings with this flag bear on the list of elements, so it is filled again;
    // element_list_fill then asks anew which colours are offered.
    const uint32_t flags = setting_flags_get(number);
    if (flags & SETTING_EDITOR_SAMPLES)
        element_list_fill();
    if (number == EDITOR_SEPARATE_FOCUS_SETTING && m_preview)
        m_preview->refresh_request(true);
    return true;
}

// The change handlers share one pattern: the setting is stored first and the base class is told
// afterwards, so whatever the base does already finds the new value. The settings are thus live
// while the editor is open, and closing with No has to restore them.
void InterfaceEditor::checkbox_changed(Control* control, bool checked)
{
    (void)setting_control_apply(control);
    DialogWindow::checkbox_changed(control, checked);
}

void InterfaceEditor::dropdown_choice_changed(Control* control, int32_t choice)
{
    (void)setting_control_apply(control);
    DialogWindow::dropdown_choice_changed(control, choice);
}

void InterfaceEditor::editbox_changed(Control* control)
{
    (void)setting_control_apply(control);
    DialogWindow::editbox_changed(control);
}

void InterfaceEditor::scrollbar_changed(ScrollbarControl* bar, int32_t value)
{
    (void)setting_control_apply(bar);
    DialogWindow::scrollbar_changed(bar, value);
}

void InterfaceEditor::radio_changed(Control* control, int32_t value)
{
    (void)setting_control_apply(control);
    DialogWindow::radio_changed(control, value);
}

// ---- Spell checker position ----

int32_t InterfaceEditor::spell_position_get() const
{
    // The index of the checked button is the position. With none checked, or before the buttons
    // exist, the answer is 0, the same as for "Remember last position".
    for (size_t i = 0; i < m_spell_radios.size(); ++i)
        if (m_spell_radios[i]->checked_get())
            return int32_t(i);
    return 0;
}

void InterfaceEditor::spell_position_set(int32_t position)
{
    // CHECK_QUIET sets the buttons without a change notification. A position that matches no
    // index, such as 2, checks neither button, and spell_position_get then answers 0.
    for (size_t i = 0; i < m_spell_radios.size(); ++i)
        m_spell_radios[i]->checked_set(int32_t(i) == position, CHECK_QUIET);
}

bool InterfaceEditor::is_changed() const
{
    // The spell checker position is passed in because it is not stored while the editor is open;
    // the snapshot compares the button shown with the stored value.
    return m_snapshot.changed(spell_position_get());
}

// ---- Skin elements ----

void InterfaceEditor::element_list_fill()
{
    if (!m_elements)
        return;
    // Filling the list deletes all rows and with them the selection, so the colour is remembered
    // by its index and looked up again at the end. If it is no longer offered, the first row
    // becomes current.
    const int32_t selected = element_selected_get();
    m_elements->entries_delete_all();
    for (int32_t index = 0; index < INTERFACE_COLOR_COUNT; ++index) {
        if (!interface_color_is_offered(index))
            continue;
        // Only an ASCII lower-case first letter is raised: 'w' is 119, and 119 - 97 + 65 = 87 is
        // 'W'. Other first bytes stay as they are, so a multi-byte character is not damaged.
        String name(colour_name_get(index));
        if (!name.is_empty() && name.data()[0] >= 'a' && name.data()[0] <= 'z')
            (void)name.set_byte_at(0, uint8_t(name.data()[0] - 'a' + 'A'));
        // The colour index travels as the entry's id. Colours that are not offered have no row, so
        // a row number must not be used as a colour index; element_selected_get returns the id for
        // this reason.
        m_elements->entry_insert(name, index, String(), 0);
    }
    const int32_t row = m_elements->entry_find_id(selected);
    (void)m_elements->current_set(row >= 0 ? row : 0, LIST_REASON_PROGRAM);
    if (m_swatch)
        if (const Surface* surface = colour_surface_get(element_selected_get()))
            m_swatch->surface_set(*surface);
}

int32_t InterfaceEditor::element_selected_get() const
{
    // -1 stands for no selection. Callers pass it on without a test of their own and rely on
    // colour_surface_get or the element changes to reject it.
    if (!m_elements || m_elements->current_index_get() < 0)
        return -1;
    return m_elements->current_id_get();
}

bool InterfaceEditor::element_select(int32_t colour)
{
    if (!m_elements)
        return false;
    const int32_t row = m_elements->entry_find_id(colour);
    if (row < 0)
        return false;
    // A row that is already current is not set again, but the swatch below is still refreshed.
    // False means that the colour is not in the list or the list refused the change.
    if (m_elements->current_index_get() != row && !m_elements->current_set(row, LIST_REASON_PROGRAM))
        return false;
    if (m_swatch)
        if (const Surface* surface = colour_surface_get(colour))
            m_swatch->surface_set(*surface);
    return true;
}

bool InterfaceEditor::sample_select(const std::vector<int32_t>& candidates, uint32_t now_ms)
{
    // The result tells whether the click belonged to a sample, not whether the selection changed.
    // Only an empty candidate list gives false; a click that comes too soon or finds nothing new
    // to select still counts as handled.
    if (candidates.empty())
        return false;
    // The unsigned difference survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 it is
    // 0x20, or 32 ms. m_sample_clicked is needed because before the first click the stored tick
    // means nothing and could make that click look too early.
    if (m_sample_clicked && now_ms - m_last_sample_tick < uint32_t(EDITOR_SAMPLE_CLICK_GAP_MS))
        return true;
    const int32_t current = element_selected_get();
    // The candidate to try: the first, or for a pair the second when the first is current, or for three
    // the next in the cycle.
    std::vector<int32_t> order;
    if (candidates.size() >= 3) {
        // Only the first three candidates take part. For { 2, 3, 4 } with 3 current the order is
        // 4, 2, 3, so repeated clicks go round all three; when none of them is current the cycle
        // begins at the first.
        const int32_t a = candidates[0], b = candidates[1], c = candidates[2];
        if (current == a)
            order = { b, c, a };
        else if (current == b)
            order = { c, a, b };
        else
            order = { a, b, c };
    } else {
        order = candidates;
    }
    for (const int32_t colour : order) {
        // Skipping the current colour makes a pair alternate: for { 5, 6 }, a click while 5 is
        // current takes 6, and the next takes 5. Colours without a row in the list are passed
        // over.
        if (colour == current || m_elements->entry_find_id(colour) < 0)
            continue;
        if (!element_select(colour))
            continue;
        // Recorded only when a colour was really selected, so a click without effect does not
        // delay the next one.
        m_last_sample_tick = now_ms;
        m_sample_clicked = true;
        (void)page_select(String(SKIN_PAGE));
        return true;
    }
    return true;
}

void InterfaceEditor::element_changed(int32_t index)
{
    // The swatch follows the selected element and not the changed index, because the two may
    // differ: undo puts back the element that was changed last, whichever one is selected now.
    if (m_swatch)
        if (const Surface* surface = colour_surface_get(element_selected_get()))
            m_swatch->surface_set(*surface);
    controls_enable_update();
    if (has_handle()) {
        relayout();
        invalidate();
    }
    // Tells the rest of the framework about the changed colour. broadcast() below answers this
    // code by filling the element list again and refreshing the preview; neither step broadcasts
    // in turn, so no loop arises.
    setting_change_broadcast(SETTINGS_BROADCAST_REFRESH, 0);
    if (m_preview)
        m_preview->refresh_request(false);
}

void InterfaceEditor::everything_refresh()
{
    // For changes that may touch many elements or the skin itself, hence the new title. The
    // setting controls are not reloaded here; a caller that has written settings past the controls
    // calls setting_controls_load first.
    element_list_fill();
    title_set(interface_editor_title_get());
    controls_enable_update();
    if (has_handle()) {
        relayout();
        invalidate();
    }
    if (m_preview)
        m_preview->refresh_request(true);
}

void InterfaceEditor::error_beep()
{
    (void)sound_system_hand_play();
}

void InterfaceEditor::element_edit()
{
    const int32_t index = element_selected_get();
    // Null when nothing is selected, since the index is then -1; the beep is the only reaction.
    const Surface* surface = colour_surface_get(index);
    if (!surface) {
        error_beep();
        return;
    }
    String name;
    (void)colour_name_text(index, name);
    if (!colour_plain_only(index)) {
        // The surface editor works on a copy, so cancelling leaves the element untouched. An
        // accepted result goes through m_changes, which records the undo step and runs
        // element_changed.
        Surface edited = *surface;
        if (SurfaceEditor::run(this, edited, name))
            (void)m_changes.apply(index, edited);
        return;
    }
    // Elements that take plain colours only get the colour picker, starting from the first colour
    // of the surface. colour_set ignores a choice equal to the present colour, so it does not use
    // up the undo step.
    Color color = surface->color1;
    if (color_picker_run(this, color, 0, m_elements))
        (void)m_changes.colour_set(index, color.value());
}

void InterfaceEditor::element_copy()
{
    const String text = SkinElementChanges::copy_text(element_selected_get());
    if (text.is_empty() || !wnd::clipboard_text_set(text, 0))
        error_beep();
}

void InterfaceEditor::element_paste()
{
    String text;
    wnd::clipboard_text_get(text);
    // Text that is neither a copied element nor a colour is refused without changing anything, as
    // is a paste with no element selected; both end in a beep.
    if (!m_changes.paste(element_selected_get(), text))
        error_beep();
}

void InterfaceEditor::match_items_add(Menu& menu)
{
    static const struct {
        int32_t command;
        const char* text;
    } TEXTS[] = { { EDITOR_COMMAND_MATCH_DEFAULT, "Match default color" },
        { EDITOR_COMMAND_MATCH_SYSTEM, "Match O.S. color" },
        { EDITOR_COMMAND_MATCH_WINDOW_BACKGROUND, "Match window background" },
        { EDITOR_COMMAND_MATCH_WINDOW_TEXT, "Match window text" },
        { EDITOR_COMMAND_MATCH_BUTTON_BACKGROUND, "Match button background" },
        { EDITOR_COMMAND_MATCH_BUTTON_TEXT, "Match button text" },
        { EDITOR_COMMAND_MATCH_DISABLED_BACKGROUND, "Match disabled background" },
        { EDITOR_COMMAND_MATCH_DISABLED_TEXT, "Match disabled text" },
        { EDITOR_COMMAND_RELOAD_ELEMENT, "Reload element from skin" } };
    // The outer loop gives the order, so the items appear as colour_match_commands lists them for
    // this element. A command without a text in the table is left out, so a new one needs a row
    // there too.
    for (const int32_t command : colour_match_commands(element_selected_get()))
        for (const auto& item : TEXTS)
            if (item.command == command)
                menu.option_add(String(item.text), command, nullptr, 0);
}

bool InterfaceEditor::context_menu_opening(Control* control, Menu& menu, Point point)
{
    // Other controls, and the list while nothing is selected, keep the menu of the base class; the
    // commands below would have no element to work on.
    if (control != m_elements || element_selected_get() < 0)
        return DialogWindow::context_menu_opening(control, menu, point);
    // The part after the tab is only text in the menu. The double click is handled in
    // list_notification and the keys in control_key, so a change there needs a change here.
    menu.option_add(String("Edit element\tDbl click"), EDITOR_COMMAND_EDIT_ELEMENT, nullptr, 0);
    menu.option_add(String("Copy element\tCtrl+C"), EDITOR_COMMAND_COPY_ELEMENT, nullptr, 0);
    menu.option_add(String("Paste element\tCtrl+V"), EDITOR_COMMAND_PASTE_ELEMENT, nullptr, 0);
    menu.separator_add();
    match_items_add(menu);
    return true;
}

bool InterfaceEditor::list_notification(Control* control, int32_t reason)
{
    if (control == m_elements && m_elements) {
        // A double click is used up here. Other notifications only bring the swatch and the
        // enabled states up to date and then go on to the base class.
        if (reason == LIST_REASON_DOUBLE_CLICK) {
            element_edit();
            return true;
        }
        if (m_swatch)
            if (const Surface* surface = colour_surface_get(element_selected_get()))
                m_swatch->surface_set(*surface);
        controls_enable_update();
    }
    return DialogWindow::list_notification(control, reason);
}

bool InterfaceEditor::button_pressed(Control* control)
{
    auto* button = dynamic_cast<ButtonControl*>(control);
    const int32_t id = button ? button->command_get(BUTTON_CLICK) : 0;
    if (id == EDITOR_COMMAND_EDIT_ELEMENT || id == EDITOR_COMMAND_COPY_ELEMENT
        || id == EDITOR_COMMAND_PASTE_ELEMENT)
        return command(id, 0);
    return Window::button_pressed(control);
}

void InterfaceEditor::broadcast(os::WParam code, os::LParam argument)
{
    // The preview receives each broadcast, even during the build. The editor's own reaction waits
    // for m_built, because before that its list and controls may not be complete.
    if (m_preview)
        m_preview->broadcast_receive(uint32_t(code), int64_t(argument));
    if (m_built) {
        // These two codes can affect any element, so the whole list is filled again. For a single
        // changed setting the argument is its number, and the preview is refreshed only if the
        // setting has at least one of the three flag bits in the mask.
        if (code == SETTINGS_BROADCAST_SKIN || code == SETTINGS_BROADCAST_REFRESH) {
            element_list_fill();
            if (m_preview)
                m_preview->refresh_request(true);
        } else if (code == SETTINGS_BROADCAST_CHANGED && m_preview
            && (setting_flags_get(int32_t(argument)) & 0xC004) != 0) {
            m_preview->refresh_request(true);
        }
    }
    DialogWindow::broadcast(code, argument);
}

bool InterfaceEditor::control_key(Control* control, int32_t key, uint32_t modifiers)
{
    // Exactly Ctrl among the three modifiers: with Shift or Alt held as well the comparison fails
    // and the key goes to the base class. Bits outside the mask do not matter.
    if (control == m_elements && (modifiers & MODIFIERS_MASK) == MODIFIER_CTRL) {
        if (key == KEY_LETTER_C)
            return command(EDITOR_COMMAND_COPY_ELEMENT, 0);
        if (key == KEY_LETTER_V)
            return command(EDITOR_COMMAND_PASTE_ELEMENT, 0);
    }
    return DialogWindow::control_key(control, key, modifiers);
}

// ---- Presets and defaults ----

void InterfaceEditor::preset_apply(int32_t command_id)
{
    // Presets are applied through the controls and not directly to the store, so what is shown and
    // what is stored stay the same. An entry whose setting has no control, or a control of another
    // type than its kind demands, is skipped.
    for (const PresetValue& value : editor_preset_get(command_id)) {
        Control* control = setting_control_get(value.setting);
        switch (value.kind) {
        case PresetKind::Boolean:
            if (auto* box = dynamic_cast<CheckboxControl*>(control)) {
                // A box on a page not shown does not notify; the setting is stored here either way.
                (void)box->checked_set(value.value != 0, 0);
                (void)setting_control_apply(box);
            }
            break;
        case PresetKind::Glyph:
            if (auto* glyph = dynamic_cast<GlyphCombobox*>(control)) {
                (void)glyph->value_set(Var(value.value));
                (void)setting_control_apply(glyph);
            }
            break;
        case PresetKind::Choice:
            if (auto* combo = dynamic_cast<ComboboxControl*>(control)) {
                // The setting is stored only if the list has an entry with that id; otherwise the
                // present choice stays.
                if (combo->entry_select_by_id(value.value))
                    (void)setting_control_apply(combo);
            }
            break;
        }
    }
    everything_refresh();
}

void InterfaceEditor::all_fonts_set(const String& face)
{
    for (const int32_t number : FONT_FACE_SETTINGS) {
        Control* control = setting_control_get(number);
        if (!control)
            continue;
        (void)control->value_set(Var(face));
        (void)setting_control_apply(control);
    }
}

void InterfaceEditor::settings_reset_all_to_defaults()
{
    // Runs over all registered settings, also those without a control, and writes to the store
    // directly. The controls still show the old values afterwards, so the caller must call
    // setting_controls_load, as LOAD_ALL_DEFAULTS does. Settings without a key and those flagged
    // to survive a reset are left alone.
    for (int32_t number = 0; number < settings_count(); ++number) {
        const Corvane_Setting* setting = setting_get(number);
        if (setting && setting->key && *setting->key && !(setting->flags & SETTING_KEEP_ON_RESET))
            setting_write(number, setting->default_value, 0);
    }
}

// ---- Skin files ----

void InterfaceEditor::state_exchange_file(bool store)
{
    // One function for both directions, so that the keys read and written stay in step. The build
    // reads the paths and on_close writes them.
    if (store) {
        (void)global_ini_write_path(INTERFACE_EDITOR_SECTION, "ExportFilepath", m_export_path);
        (void)global_ini_write_path(INTERFACE_EDITOR_SECTION, "ExportSkinFilepath", m_skin_export_path);
        return;
    }
    (void)global_ini_read_path(INTERFACE_EDITOR_SECTION, "ExportFilepath", m_export_path);
    (void)global_ini_read_path(INTERFACE_EDITOR_SECTION, "ExportSkinFilepath", m_skin_export_path);
}

void InterfaceEditor::skin_save()
{
    const String name = skin_name_get();
    // A skin that has no name yet has no file to write to, so the user is asked for one.
    if (name.is_empty()) {
        skin_save_as(false);
        return;
    }
    const String path = skin_path_from_name(name);
    // The question is asked only when a file would be replaced. It is put together as wide text
    // because the skin's file title may contain characters outside ASCII.
    if (file_exists(path)) {
        String question(u"Overwrite the \"");
        String title_wide;
        (void)path_to_wide(file_title(path), title_wide);
        question.append(title_wide);
        question.append(wide("\" skin with the current settings?"));
        if (!::message_box_yes_no_wide(wide("Save Skin"), question, 0, this, 0))
            return;
    }
    ::skin_save(path, true);
    skin_version_bump(path);
}

void InterfaceEditor::skin_save_as(bool export_only)
{
    String folder = m_skin_export_path;
    // A remembered path of only spaces and tabs counts as none, as does an empty one; the shared
    // skin folder is then used and created if need be.
    bool blank = true;
    for (int32_t i = 0; i < folder.length(); ++i)
        blank = blank && (folder.data()[i] == ' ' || folder.data()[i] == '\t');
    const String shared = skin_host().shared_folder();
    if (blank) {
        folder = shared;
        (void)directory_create(folder);
    } else if (const char* slash = std::strrchr(folder.data(), '/'); slash && !directory_exists(folder)) {
        String parent;
        parent.assign_bytes(folder.data(), int32_t(slash - folder.data()));
        folder = parent;
    }
    String proposal = folder;
    proposal.append("/");
    proposal.append(file_title(skin_name_get()));
    // Goes in as the proposal and comes back as the chosen file; everything after the dialog uses
    // this value.
    String path = proposal;
    if (!editor_file_choose(this, FILE_DIALOG_SHOW_SAVE, path, SKIN_FILTER, "skin",
            export_only ? "Export Skin" : "Save Skin As"))
        return;
    ::skin_save(path, true);
    skin_version_bump(path);
    // An export remembers where it went and stops: the current skin and the window title do not
    // change.
    if (export_only) {
        m_skin_export_path = path;
        return;
    }
    const char* slash = std::strrchr(path.data(), '/');
    String parent;
    // The length is 0 when the path has no slash; the parent is then empty and does not match the
    // shared folder.
    parent.assign_bytes(path.data(), slash ? int32_t(slash - path.data()) : 0);
    // Only a file placed directly in the shared folder becomes the current skin. One saved in a
    // subfolder or elsewhere is written, but the editor goes on with the skin it had.
    if (parent.equals(shared)) {
        skin_remember(path);
        title_set(interface_editor_title_get());
    }
}

void InterfaceEditor::skin_import()
{
    String start = m_skin_export_path.is_empty() ? skin_host().shared_folder() : m_skin_export_path;
    if (!editor_file_choose(this, FILE_DIALOG_SHOW_OPEN_EXISTING, start, SKIN_FILTER, "skin", "Import Skin"))
        return;
    // Import and export share one remembered path, so the next export starts where the last import
    // was made.
    m_skin_export_path = start;
    String path_wide;
    (void)path_to_wide(start, path_wide);
    (void)skin_load(path_wide, SKIN_LOAD_COMMIT);
    // Loading a skin may change settings as well as colours, so the controls are loaded before the
    // general refresh, which leaves them alone.
    setting_controls_load();
    everything_refresh();
}

// ---- Commands ----

bool InterfaceEditor::command(int32_t id, os::LParam argument)
{
    using namespace editor_command;
    // Presets are tried before the switch: a number with a non-empty preset never reaches the
    // cases below, so preset numbers must not overlap with other commands.
    if (const std::vector<PresetValue> preset = editor_preset_get(id); !preset.empty()) {
        preset_apply(id);
        return true;
    }
    // -1 unless the command copies from another interface colour. Matching the default or the
    // system colour has no source colour, which is why those two have cases of their own while the
    // others are handled after the switch.
    const int32_t match_source = colour_match_source(id);
    switch (id) {
    case EDITOR_COMMAND_EDIT_ELEMENT:
        element_edit();
        return true;
    case EDITOR_COMMAND_COPY_ELEMENT:
        element_copy();
        return true;
    case EDITOR_COMMAND_PASTE_ELEMENT:
        element_paste();
        return true;
    // The surface comes from the snapshot, that is, from when the editor was opened; the skin file
    // is not read again.
    case EDITOR_COMMAND_RELOAD_ELEMENT:
        (void)m_changes.reload(element_selected_get(), m_snapshot);
        return true;
    case EDITOR_COMMAND_MATCH_DEFAULT:
    case EDITOR_COMMAND_MATCH_SYSTEM:
        (void)m_changes.match(element_selected_get(), id);
        return true;
    case UNDO_ELEMENT:
        if (!m_changes.undo())
            error_beep();
        return true;
    case UNDO_ALL:
        if (!is_changed()) {
            ::message_box_show(String("Undo All"), String("No changes have been made."), 0, this, 0);
            return true;
        }
        if (::message_box_yes_no(String("Undo All"),
                String("This will restore all settings to the time when the Interface Editor was "
                       "launched."),
                0, this, 0)) {
            // The store and colours are restored first, and the window follows. The spell checker
            // buttons are set separately, from the stored position, because that value is not part
            // of the snapshot and has not been written while the editor was open.
            m_snapshot.restore();
            spell_position_set(spell_position_stored_get());
            setting_controls_load();
            everything_refresh();
        }
        return true;
    case SAVE_SKIN:
        skin_save();
        return true;
    case SAVE_SKIN_AS:
        skin_save_as(false);
        return true;
    case EXPORT_SKIN:
        skin_save_as(true);
        return true;
    case IMPORT_SKIN:
        skin_import();
        return true;
    case EXPLORE_GLOBAL:
    case EXPLORE_USER: {
        const String folder = id == EXPLORE_GLOBAL ? skin_host().shared_folder() : skin_host().user_folder();
        String folder_wide;
        if (path_to_wide(folder, folder_wide))
            (void)shell_open_wide(folder_wide, String());
        return true;
    }
    case LOAD_ALL_DEFAULTS:
        if (!::message_box_yes_no(String("Load All Defaults"),
                String("This will overwrite all Corvane settings with their default values.\r\n\r\n"
                       "Do you wish to proceed?"),
                0, this, 0))
            return true;
        settings_reset_all_to_defaults();
        (void)colours_from_resource(false);
        colours_commit();
        // Comes after the reset because it works through the controls and gives all font face
        // settings the default of the first one, whatever their own defaults are.
        // setting_controls_load then shows the remaining values that were written past the
        // controls.
        command(FONT_DEFAULTS, 0);
        setting_controls_load();
        everything_refresh();
        return true;
    case LOAD_FAMILIAR:
        if (!::message_box_yes_no(String("Load Familiar Skin"),
                String("This will load a Skin that is designed to present a familiar user experience.  "
                       "This will not alter the operating system's settings.\r\n\r\nProceed?"),
                0, this, 0))
            return true;
        // If the familiar skin cannot be applied, the colours from the resource take its place,
        // and the fonts are set in either case.
        if (!skin_apply_by_name(String(familiar_skin_name())))
            (void)colours_from_resource(false);
        all_fonts_set(familiar_face_list_get());
        colours_commit();
        everything_refresh();
        return true;
    case LOAD_SYSTEM_COLORS:
        if (!::message_box_yes_no(String("Load Operating System Colors"),
                String("This will copy the operating system's color settings to Corvane.  It will not "
                       "alter the operating system's settings.  However, please note that many "
                       "Corvane skin elements have no operating system equivalent.\r\n\r\nProceed?"),
                0, this, 0))
            return true;
        colours_from_system();
        everything_refresh();
        return true;
    case FONT_DEFAULTS:
        all_fonts_set(setting_get(FONT_FACE_SETTINGS[0])->default_value.to_string());
        if (Control* fixed = setting_control_get(EDITOR_FIXED_FACE_SETTING)) {
            (void)fixed->value_set(Var(setting_get(EDITOR_FIXED_FACE_SETTING)->default_value));
            (void)setting_control_apply(fixed);
        }
        // Stored only when the list offers an entry with this id.
        if (auto* antialias = dynamic_cast<ComboboxControl*>(setting_control_get(EDITOR_ANTIALIAS_SETTING)))
            if (antialias->entry_select_by_id(255))
                (void)setting_control_apply(antialias);
        return true;
    case SET_ALL_FONTS: {
        // Starts as the present control font and is replaced by the dialog's choice; it is applied
        // only if the dialog is accepted.
        String face = control_font_face_get();
        if (all_fonts_dialog_run(this, face))
            all_fonts_set(face);
        return true;
    }
    case FONT_LARGER:
    case FONT_SMALLER:
        if (Control* size = setting_control_get(EDITOR_FONT_SIZE_SETTING)) {
            Var shown;
            // The step starts from the value shown in the control: 9 becomes 9.5 or 8.5. Storing
            // goes through setting_control_apply, like typing a value.
            size->value_get(shown);
            const double points = shown.to_double() + (id == FONT_LARGER ? 0.5 : -0.5);
            (void)size->value_set(Var(points));
            (void)setting_control_apply(size);
        }
        return true;
    case DEFAULT_SKIN:
        if (!colours_from_resource(false))
            ::message_box_show(String("Interface Editor"), String("Failed!"), 0, this, 0);
        colours_commit();
        everything_refresh();
        return true;
    case BUILTIN_COLORS:
        colours_builtin();
        colours_commit();
        everything_refresh();
        return true;
    case NOTHING:
        return true;
    case COMMAND_SETTINGS_EXPORT:
    case COMMAND_SETTINGS_IMPORT:
        // The controls are loaded again only when the hook reports true. Without a hook, or after
        // false, the command still counts as handled.
        if (g_settings_transfer && g_settings_transfer(*this, id)) {
            setting_controls_load();
            everything_refresh();
        }
        return true;
    case ABOUT:
        ::message_box_show(String("About"), String("Corvane Interface Editor v15.0"), 0, this, 0);
        return true;
    case WEBSITE:
        // The framework is its maker's: its page is the maker's web site.
        if (!ProductIdentity::web_site_open())
            error_beep();
        return true;
    case REVISION_HISTORY:
        (void)framework_help_show(this, String("revision history"));
        return true;
    case HELP_TOPICS_CHECK: {
        const String lines = setting_help_topics_get();
        const String list = temp_file_with_content(lines.data(), lines.length(), "txt");
        if (list.is_empty() || !help_topic_list_show(String(FRAMEWORK_HELP_DOCUMENT), list))
            error_beep();
        return true;
    }
    default:
        break;
    }
    if (match_source >= 0) {
        (void)m_changes.match(element_selected_get(), id);
        return true;
    }
    // The skins in the "Load skin" menu have no case above; the base class handles their numbers.
    // Only afterwards do the controls and the list show the skin's values, so the reload must
    // follow this call. The range excludes its upper end.
    const bool handled = DialogWindow::command(id, argument);
    if (id >= SKIN_COMMAND_FIRST && id < SKIN_COMMAND_FIRST + SKIN_COMMAND_LIMIT) {
        setting_controls_load();
        everything_refresh();
    }
    return handled;
}

// ---- Closing ----

bool InterfaceEditor::close_query(uint32_t flags)
{
    // Without changes, or before the build has finished, the window closes without a question.
    if (!m_built || !is_changed())
        return DialogWindow::close_query(flags);
    const int32_t answer = ::message_box_yes_no_cancel_wide(
        wide("Save changes?"), wide("Do you want to save changes to the interface settings?"), 0, this, 0);
    // 1 is Yes, 0 is No, and any other answer keeps the window open. Settings were stored as they
    // were changed, so Yes has only the colours and the spell checker position left to write,
    // while No must take everything back from the snapshot.
    if (answer == 1) {
        if (m_snapshot.colours_changed())
            colours_commit();
        spell_position_stored_set(spell_position_get());
    } else if (answer == 0) {
        m_snapshot.restore();
    } else {
        return false;
    }
    return DialogWindow::close_query(flags);
}

void InterfaceEditor::on_close()
{
    // The export paths are written whatever was answered about the changes, since they are not
    // part of the snapshot.
    state_exchange_file(true);
    DialogWindow::on_close();
}

// ---- Running ----

InterfaceEditor* interface_editor_current()
{
    return g_editor;
}

bool interface_editor_run(WindowBase* owner, const String& page, int32_t setting)
{
    // One editor at a time, and only with an owner to disable. The result is true once the editor
    // has run, whether or not anything was changed; false means it was never opened.
    if (g_editor || !owner)
        return false;
    const String folder = skin_host().user_folder();
    // Checked before the editor is created, so nothing has to be undone; the message names the
    // folder so that the user can create it.
    if (!directory_exists(folder)) {
        String text("Can't run the Interface Editor when the Corvane user directory does not exist.\r\n\r\n"
                    "This directory is: ");
        text.append(folder);
        ::message_box_show(String("Interface Editor"), text, 0, owner, 0);
        return false;
    }
    auto editor = std::make_unique<InterfaceEditor>();
    // Set before the build, so that interface_editor_current already answers for code called
    // during it, such as the preview maker. The failure path below must clear it again, or no
    // editor could be started later.
    g_editor = editor.get();
    editor->editor_build();
    if (!editor->open(owner, interface_editor_title_get())) {
        g_editor = nullptr;
        return false;
    }
    (void)editor->page_select(page.is_empty() ? String(SKIN_PAGE) : page, setting);
    // The owner takes no input while the editor runs. Every path after this line has to enable it
    // again, which is why the failed open above returns earlier.
    os::window_enable(owner->handle_get(), false);
    (void)editor->run();
    // The owner may have lost its window while the editor was running, so its handle is tested
    // before it is used.
    if (owner->has_handle())
        os::window_enable(owner->handle_get(), true);
    g_editor = nullptr;
    return true;
}
