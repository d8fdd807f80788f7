// The character map window: its rows of lists and text, the 224 character buttons, their captions and
// balloons for the current code page, clicks, keys, Copy and Insert, and its settings.
//
// The current code page: with option 8 or 32 the code page of the chosen character set; then, with
// option 4 the code-page list's or with 64 the caller's fixed one instead; the Unicode code pages count
// as 0, and 0 resolves to the system's ANSI code page.

#include "framework/dialogs/tools/character_map.h"

#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/desktop/clipboard.h"
#include "framework/drawing/font_resource.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/ini_archive.h"
#include "framework/window/keyboard.h"

#include <algorithm>
#include <cstdio>

namespace {

// Shows byte values as buttons captioned with their characters in one code page, and turns clicks
// into a picked byte or into text to copy or insert. A change of face, character set or code page
// ends in buttons_build, which derives captions, balloons and fonts from the lists again. A
// CharacterButton knows only its byte and reports clicks and arrow keys to the window, which does
// the work. character_map_run needs its order: construct, open, select face and character set,
// run, then read the results while the window object still exists.
constexpr const char* CHARACTER_MAP_SETTINGS_SECTION = "CharacterMap";
constexpr int32_t ENCODINGS_SYSTEM_DEFAULT = 0x1;
CharacterMapStartHook g_character_map_start_hook = nullptr;

// True makes code_page_get fall back to the system's ANSI page, because in a Unicode encoding a
// single byte does not in general stand for a character.
bool unicode_code_page(int32_t code_page)
{
    switch (code_page) {
    case 1200:
    case 1201:
    case 12000:
    case 12001:
    case 65000:
    case 65001:
        return true;
    default:
        return false;
    }
}

int32_t selected_id(ComboboxControl& list, int32_t fallback)
{
    const int32_t index = list.current_index_get();
    // A negative index means that nothing is selected; then, as for a missing entry, the caller
    // gets its fallback.
    const ListboxEntry* entry = index >= 0 ? list.list_get().entry_get(index) : nullptr;
    return entry != nullptr ? entry->id : fallback;
}

String wide_of(const char* text)
{
    String out;
    multibyte_to_wide(text, 0x7fffffff, out, CODE_PAGE_WINDOWS_1252);
    return out;
}

} // namespace

String character_map_balloon_text(int32_t byte, char16_t unit)
{
    char text[64];
    // The Unicode value is added only where it differs from the byte. In Windows-1252 byte 128 is
    // the euro sign and gives "128 (0x80) (unicode=8364)", while byte 65 gives just "65 (0x41)".
    if (unit != char16_t(byte))
        std::snprintf(text, sizeof text, "%d (0x%X) (unicode=%d)", byte, unsigned(byte), int(unit));
    else
        std::snprintf(text, sizeof text, "%d (0x%X)", byte, unsigned(byte));
    return String(text);
}

void character_map_start_hook_set(CharacterMapStartHook hook)
{
    g_character_map_start_hook = hook;
}

// ---- The buttons ----

CharacterButton::CharacterButton(CharacterMapWindow& map, int32_t byte)
    : m_map(map)
    , m_byte(byte)
{
    color_pair_set(COLOR_PAIR_NORMAL, 69, 70);
}

bool CharacterButton::click_override()
{
    m_map.character_clicked(m_byte);
    return true;
}

bool CharacterButton::key_down(int32_t key, uint32_t modifiers)
{
    // Only plain arrows move within the grid; an arrow with a modifier goes on to the button's own
    // key handling.
    if ((modifiers & KEY_MODIFIER_MASK) == 0) {
        switch (key) {
        case KEY_UP:
            m_map.focus_move(m_byte, -1, 0);
            return true;
        case KEY_DOWN:
            m_map.focus_move(m_byte, 1, 0);
            return true;
        case KEY_LEFT:
            m_map.focus_move(m_byte, 0, -1);
            return true;
        case KEY_RIGHT:
            m_map.focus_move(m_byte, 0, 1);
            return true;
        default:
            break;
        }
    }
    return ButtonControl::key_down(key, modifiers);
}

// ---- The grid ----

CharacterGrid::CharacterGrid(CharacterMapWindow& map)
{
    state_set(control_state::TRANSPARENT, true);
    for (int32_t i = 0; i < CHARACTER_MAP_COUNT; ++i) {
        // Index i holds byte CHARACTER_MAP_FIRST + i, which button_get relies on. The vector owns
        // the buttons; subcontrol_add receives a plain pointer.
        m_buttons.push_back(std::make_unique<CharacterButton>(map, CHARACTER_MAP_FIRST + i));
        subcontrol_add(m_buttons.back().get());
    }
}

CharacterGrid::~CharacterGrid()
{
    // The buttons are removed while they still exist: the vector frees them after this body,
    // before the Control base is destroyed.
    for (auto& button : m_buttons)
        subcontrol_remove(button.get());
}

CharacterButton* CharacterGrid::button_get(int32_t byte) const
{
    // A byte outside the map gives null, so callers may pass a value they have not checked.
    const int32_t i = byte - CHARACTER_MAP_FIRST;
    return i >= 0 && i < CHARACTER_MAP_COUNT ? m_buttons[size_t(i)].get() : nullptr;
}

void CharacterGrid::layout()
{
    const Rect b = bounds_get();
    // The edges of a Rect are inclusive, hence the + 1 here and the - 1 on the right and bottom
    // edges of the cells.
    const int32_t width = b.right - b.left + 1, height = b.bottom - b.top + 1;
    // With less than a pixel per cell the divisions below would give empty rectangles, so the
    // buttons keep their earlier places.
    if (width < CHARACTER_MAP_COLUMNS || height < CHARACTER_MAP_ROWS)
        return;
    for (int32_t i = 0; i < CHARACTER_MAP_COUNT; ++i) {
        const int32_t row = i / CHARACTER_MAP_COLUMNS, column = i % CHARACTER_MAP_COLUMNS;
        // Multiplying before dividing spreads the leftover pixels and leaves no gaps. Three
        // columns in 10 pixels, for example, would span 0-2, 3-5 and 6-9.
        const int32_t left = b.left + column * width / CHARACTER_MAP_COLUMNS;
        const int32_t right = b.left + (column + 1) * width / CHARACTER_MAP_COLUMNS - 1;
        const int32_t top = b.top + row * height / CHARACTER_MAP_ROWS;
        const int32_t bottom = b.top + (row + 1) * height / CHARACTER_MAP_ROWS - 1;
        m_buttons[size_t(i)]->rect_set(Rect(left, top, right, bottom));
        m_buttons[size_t(i)]->layout();
    }
}

int32_t CharacterGrid::height_preferred_get(int32_t)
{
    // One and a half line heights per row, so 10 pixel lines give 15 pixel rows. The lower limit
    // of 1 still leaves a pixel per row when the line height is 0, the least that layout accepts.
    return CHARACTER_MAP_ROWS * (std::max(1, line_height_get()) * 3 / 2);
}

int32_t CharacterGrid::width_preferred_get()
{
    return CHARACTER_MAP_COLUMNS * std::max(1, line_height_get());
}

void CharacterGrid::window_attached()
{
    // The base goes first here and last in window_detached, so the buttons have a window only
    // while the grid is attached itself.
    Control::window_attached();
    for (auto& button : m_buttons)
        button->window_set(window_get());
}

void CharacterGrid::window_detached()
{
    for (auto& button : m_buttons)
        button->window_set(nullptr);
    Control::window_detached();
}

// ---- The window ----

CharacterMapWindow::CharacterMapWindow(
    int32_t options, EditboxControl* insert_target, int32_t fixed_code_page)
    : m_options(options)
    , m_fixed_code_page(fixed_code_page)
{
    help_topic_set(String(), String("character map"));
    // A tool window: Escape closes it without copying or inserting.
    escape_closes_set(true);
    // A read-only or disabled editbox takes nothing.
    if (insert_target != nullptr && !insert_target->read_only_is() && insert_target->enabled_get())
        m_target = insert_target;
    DialogBuilder& b = builder_get();
    b.label_add(ROW_NEW | ROW_FIXED_WIDTH, String("Font face:"));
    // Controls created with new are handed to the builder through control_add; the members are
    // plain pointers that this class does not delete.
    m_face = new ComboboxControl(true);
    m_face->list_get().options_set(listbox_option::SORTED, true);
    m_face->fonts_fill(0);
    b.control_add(m_face, 0);
    if (m_options & character_map_options::CODE_PAGE_LIST) {
        b.label_add(ROW_FIXED_WIDTH, String("Code page:"));
        m_code_pages = new ComboboxControl(true);
        m_code_pages->encodings_fill(ENCODINGS_SYSTEM_DEFAULT);
        // Multi-byte forms of Unicode have no single-byte characters to show.
        for (int32_t i = m_code_pages->list_get().count_get() - 1; i >= 0; --i) {
            // The loop runs backwards so that deleting entry i does not shift the entries still to
            // be visited.
            const int32_t id = m_code_pages->list_get().entry_get(i)->id;
            if (id == CODE_PAGE_UTF7 || id == CODE_PAGE_UTF8 || id == CODE_PAGE_UTF16_LE
                || id == CODE_PAGE_UTF16_BE)
                m_code_pages->list_get().entry_delete(i, 0);
        }
        // Id 0 stands for no particular page, which code_page_get resolves to the system's ANSI
        // page. The stored settings loaded below may select another.
        m_code_pages->entry_select_by_id(0);
        b.control_add(m_code_pages, 0);
    }
    b.label_add(ROW_FIXED_WIDTH, String("Character set:"));
    m_charset = new CharsetCombobox();
    b.control_add(m_charset, 0);
    // A map that only picks one character has no text field, Copy or Insert; their pointers stay
    // null, and the methods that use them test for that.
    if (!(m_options & character_map_options::PICK)) {
        b.label_add(ROW_NEW | ROW_FIXED_WIDTH, String("Copy text:"));
        m_copy_text = b.editbox_wide_add(0);
        m_copy_text->balloon_help_set("Copy Text",
            "The text in this editbox will be copied to the clipboard when you click the 'Copy' button.",
            nullptr, 0);
        m_copy = new ButtonControl();
        m_copy->setup("Copy", nullptr, COMMAND_CHARACTER_COPY, nullptr);
        m_copy->balloon_help_set(
            "Copy", "Copy these characters to the clipboard and close the character map.", nullptr, 0);
        b.control_add(m_copy, ROW_FIXED_WIDTH);
        // A read-only target keeps the button, disabled.
        if (insert_target != nullptr) {
            m_insert = new ButtonControl();
            m_insert->setup("Insert", nullptr, COMMAND_CHARACTER_INSERT, nullptr);
            m_insert->balloon_help_set("Insert",
                "Close the character map and insert these characters into the editbox.", nullptr, 0);
            b.control_add(m_insert, ROW_FIXED_WIDTH);
        }
    }
    m_grid = new CharacterGrid(*this);
    b.control_add(m_grid, ROW_NEW | ROW_STRETCH_VERTICAL);
    keep_values_set(true);
    // Loading must come last: it can call code_page_set, which needs the code-page list and
    // rebuilds the buttons of the grid.
    settings_exchange(true);
}

CharacterMapWindow::~CharacterMapWindow() = default;

bool CharacterMapWindow::open(WindowBase* owner)
{
    // The stored client width, else half the screen; eleven lines high.
    int32_t width = 0;
    // The width is read here and not in settings_exchange, because the default placement has to be
    // set before the window opens.
    INI_Archive archive;
    if (!archive.file().is_empty() && archive.enter_path(CHARACTER_MAP_SETTINGS_SECTION))
        archive.int_exchange("ClientWidth", width);
    // A width of 50 or less counts as not stored; this covers the 0 the variable starts with.
    if (width <= 50)
        width = os::screen_size_get().width / 2;
    placement_default_get().pixel_size = Size { width, 11 * std::max(1, control_font_height_get()) };
    if (!DialogWindow::open(owner, String("Character Map")))
        return false;
    // The constructor builds the buttons only when it could select a stored code page, so this
    // makes sure they have captions once the window is open.
    buttons_build();
    return true;
}

CharacterButton* CharacterMapWindow::button_get(int32_t byte) const
{
    return m_grid->button_get(byte);
}

int32_t CharacterMapWindow::charset_get()
{
    return selected_id(*m_charset, CharsetCombobox::DEFAULT_CHARSET_ID);
}

int32_t CharacterMapWindow::code_page_get()
{
    int32_t code_page = 0;
    // Later sources overwrite earlier ones: the character set first, then the list or the fixed
    // page, where the list wins if both options are set. A fixed page of 65001, for example, is
    // turned into 0 below and ends as the system's ANSI page.
    if (m_options & (character_map_options::FOLLOW_CHARSET | character_map_options::FOLLOW_CHARSET_EDITBOX))
        code_page = gdi_charset_code_page_get(charset_get());
    if ((m_options & character_map_options::CODE_PAGE_LIST) && m_code_pages != nullptr)
        code_page = selected_id(*m_code_pages, 0);
    else if (m_options & character_map_options::FIXED_CODE_PAGE)
        code_page = m_fixed_code_page;
    if (unicode_code_page(code_page))
        code_page = 0;
    code_page_resolve(&code_page);
    return code_page;
}

bool CharacterMapWindow::charset_set(int32_t charset)
{
    // A set the list lacks changes no captions; character_map_run takes the false answer as a sign
    // to build the buttons itself.
    if (!m_charset->entry_select_by_id(charset))
        return false;
    buttons_build();
    return true;
}

bool CharacterMapWindow::code_page_set(int32_t code_page)
{
    if (m_code_pages == nullptr)
        return false;
    if (m_code_pages->entry_select_by_id(code_page)) {
        buttons_build();
        return true;
    }
    // If the failed selection left the list without a current entry, its first one is selected;
    // the caller still gets false.
    if (m_code_pages->current_index_get() < 0)
        m_code_pages->entry_select(0);
    return false;
}

bool CharacterMapWindow::face_set(const String& face)
{
    if (!m_face->entry_select_by_text(face))
        return false;
    buttons_build();
    return true;
}

void CharacterMapWindow::buttons_build()
{
    const int32_t code_page = code_page_get();
    FontSpec font;
    font.face = m_face->text_get();
    font.size = interface_setting_number_get(SETTING_CONTROL_FONT_SIZE);
    font.charset = charset_get();
    for (int32_t byte = CHARACTER_MAP_FIRST; byte < CHARACTER_MAP_FIRST + CHARACTER_MAP_COUNT; ++byte) {
        CharacterButton* button = button_get(byte);
        char16_t unit = 0;
        // A byte that has no character in this code page is shown as a question mark.
        if (!char_to_wide_char(button->byte_get(), &unit, code_page))
            unit = u'?';
        const char16_t caption[2] = { unit, 0 };
        button->text_set_wide(caption);
        const String text = wide_of(character_map_balloon_text(button->byte_get(), unit).data());
        // wide_of left UTF-16 units in the String, while data() is typed for bytes, hence the
        // cast.
        button->balloon_help_set_wide(caption, reinterpret_cast<const char16_t*>(text.data()), nullptr, 0);
        // Without a face the buttons keep the font they have.
        if (!font.face.is_empty())
            button->font_spec_set(font);
    }
    ++m_builds;
    // During construction there is no window yet to lay out; a build can already happen then, when
    // the stored code page is loaded.
    if (has_handle())
        relayout();
}

void CharacterMapWindow::character_clicked(int32_t byte)
{
    if (m_options & character_map_options::PICK) {
        if (m_result >= 0)
            return; // the first click ended the window
        // Set before the window is ended, so that a further click arriving meanwhile meets the
        // test above and cannot replace the byte.
        m_result = byte;
        end_with(DIALOG_RESULT_OK);
        return;
    }
    if (m_copy_text == nullptr)
        return;
    char16_t unit = 0;
    // The byte is converted again instead of taking the caption, so a button that shows the
    // substitute question mark inserts nothing.
    if (!char_to_wide_char(byte, &unit, code_page_get()))
        return;
    String text;
    text.append_wide_char(unit);
    m_copy_text->text_insert(text, editbox_insert::WIDE, 0);
    // Copy and Insert are disabled while the field is empty, so the first inserted character has
    // to enable them.
    controls_enable_update();
}

void CharacterMapWindow::focus_move(int32_t byte, int32_t rows, int32_t columns)
{
    const int32_t i = byte - CHARACTER_MAP_FIRST;
    // The row count is added before the remainder because % keeps the sign of a negative number:
    // from row 0 a step of -1 gives the last row. Columns wrap in the same way within their row,
    // so Left from the first column does not go to the row above. This holds for steps no larger
    // than the grid.
    const int32_t row = (i / CHARACTER_MAP_COLUMNS + rows + CHARACTER_MAP_ROWS) % CHARACTER_MAP_ROWS;
    const int32_t column
        = (i % CHARACTER_MAP_COLUMNS + columns + CHARACTER_MAP_COLUMNS) % CHARACTER_MAP_COLUMNS;
    if (CharacterButton* target = button_get(CHARACTER_MAP_FIRST + row * CHARACTER_MAP_COLUMNS + column))
        target->focus_request(true);
}

bool CharacterMapWindow::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case COMMAND_CHARACTER_COPY:
        // Empty text counts as handled but leaves the clipboard and the window as they are.
        if (m_copy_text == nullptr || m_copy_text->text_get().is_empty())
            return true;
        wnd::clipboard_unicode_text_set(m_copy_text->text_get(), 0);
        end_with(DIALOG_RESULT_OK);
        return true;
    case COMMAND_CHARACTER_INSERT:
        // The target's read-only state is asked again, since it may have changed after the
        // constructor accepted the target.
        if (m_target == nullptr || m_target->read_only_is() || m_copy_text == nullptr
            || m_copy_text->text_get().is_empty())
            return true;
        m_target->text_insert(m_copy_text->text_get(), editbox_insert::WIDE, 0);
        end_with(DIALOG_RESULT_OK);
        return true;
    default:
        return DialogWindow::command(id, argument);
    }
}

bool CharacterMapWindow::button_pressed(Control* control)
{
    // The null test matters: without Copy or Insert those pointers are null, and a null control
    // would match them.
    if (control != nullptr && (control == m_copy || control == m_insert)) {
        // The button's own command id is run through command, so a click and a command sent by id
        // take the same path.
        command(static_cast<ButtonControl*>(control)->command_get(BUTTON_CLICK), 0);
        return true;
    }
    return DialogWindow::button_pressed(control);
}

void CharacterMapWindow::dropdown_choice_changed(Control* control, int32_t choice)
{
    DialogWindow::dropdown_choice_changed(control, choice);
    // m_code_pages is null without the list option, so a null control must not match it; the other
    // two lists exist in each map.
    if (control == m_face || control == m_charset || (control != nullptr && control == m_code_pages))
        buttons_build();
}

void CharacterMapWindow::editbox_changed(Control* control)
{
    DialogWindow::editbox_changed(control);
    controls_enable_update();
}

void CharacterMapWindow::controls_enable_update()
{
    DialogWindow::controls_enable_update();
    const bool has_text = m_copy_text != nullptr && !m_copy_text->text_get().is_empty();
    // Runs after the base, so these states are the final ones. A target the constructor turned
    // down left m_target null, which keeps Insert disabled whatever the text.
    if (m_copy != nullptr)
        m_copy->enabled_set(has_text);
    if (m_insert != nullptr)
        m_insert->enabled_set(has_text && m_target != nullptr && !m_target->read_only_is());
}

void CharacterMapWindow::before_modal()
{
    controls_enable_update();
    // An initial byte outside the map has no button, and the focus is then not moved.
    if (CharacterButton* button = button_get(m_initial))
        button->focus_request(true);
    if (g_character_map_start_hook)
        g_character_map_start_hook(*this);
}

void CharacterMapWindow::on_close()
{
    // Stored before the base closes, while the window's client size and the selected code page can
    // still be read.
    settings_exchange(false);
    DialogWindow::on_close();
}

void CharacterMapWindow::settings_exchange(bool loading)
{
    INI_Archive archive;
    if (archive.file().is_empty() || !archive.enter_path(CHARACTER_MAP_SETTINGS_SECTION))
        return;
    // The same exchange calls serve both directions: after this they write the variables when
    // storing and fill them when loading. Without a settings file or section the method has
    // already returned and the current values stand.
    archive.storing_set(!loading);
    options_exchange(archive);
    if (m_options & character_map_options::REMEMBER_CODE_PAGE) {
        // Without the list 0 is stored, and on loading code_page_set refuses at once.
        int32_t code_page = m_code_pages != nullptr ? selected_id(*m_code_pages, 0) : 0;
        archive.int_exchange("Codepage", code_page);
        if (loading)
            code_page_set(code_page);
    }
    // Only the storing half of the width is here; open does the reading. A window without a handle
    // has no client width to store.
    if (!loading && has_handle()) {
        int32_t width = client_size_get().width;
        archive.int_exchange("ClientWidth", width);
    }
}

// ---- The run ----

int32_t character_map_run(Window* caller, int32_t initial, int32_t options, const String& face,
    EditboxControl* target, String* text_out, int32_t charset, CharacterMapFont* font_out)
{
    // The map lives on the stack, so the results are copied out before returning. If it cannot
    // open, the answer is -1 and the output arguments stay untouched.
    CharacterMapWindow map(options, target);
    if (!map.open(caller))
        return -1;
    String chosen = face;
    if (chosen.is_empty())
        chosen = interface_setting_text_get(SETTING_CONTROL_FONT_FACE);
    // A face the list lacks (a name the font matching stands in for) joins the list.
    if (!map.face_list_get().entry_select_by_text(chosen) && !chosen.is_empty()) {
        map.face_list_get().entry_add(chosen, 0, String(), 0);
        map.face_list_get().entry_select_by_text(chosen);
    }
    // The set of the target's font, else the given one, else the control font's.
    int32_t set = charset;
    if (target != nullptr)
        set = target->charset_effective_get();
    else if (set < 0)
        set = int32_t(interface_setting_number_get(SETTING_CONTROL_FONT_CHARSET));
    // The face was selected directly in its list, which builds nothing here. charset_set builds on
    // success; for a set the list lacks the build is made up for, so that the face still takes
    // effect.
    if (!map.charset_set(set))
        map.buttons_build();
    // before_modal reads this, so it has to be set before the run. Other values leave the map's
    // default.
    if (initial >= CHARACTER_MAP_FIRST && initial <= 255)
        map.initial_focus_set(initial);
    map.run();
    // The text is handed out however the window was closed, so text_out being filled does not mean
    // that Copy or Insert was pressed. A map with the PICK option has no text field and leaves it
    // unchanged.
    if (text_out != nullptr && map.copy_text_get() != nullptr)
        *text_out = map.copy_text_get()->text_get();
    if (font_out != nullptr) {
        font_out->face = map.face_get();
        font_out->charset = map.charset_get();
    }
    return map.result_get();
}
