#pragma once
// The character map: the 224 characters 32..255 of a single-byte code page in a chosen font, as a grid
// of buttons (7 rows of 32). Clicked characters collect in a text that can be copied to the clipboard
// or inserted into an editbox; in pick mode the first click ends the window with that character.

#include "framework/controls/editbox/charset_combobox.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>
#include <memory>
#include <vector>

// Options of character_map_run.
namespace character_map_options {
inline constexpr int32_t PICK = 1; // no text row; a click ends the window with the character
inline constexpr int32_t CODE_PAGE_LIST = 4; // the code page comes from the "Code page" list
inline constexpr int32_t FOLLOW_CHARSET = 8; // the code page follows the chosen character set
inline constexpr int32_t REMEMBER_CODE_PAGE = 16;
inline constexpr int32_t FOLLOW_CHARSET_EDITBOX = 32;
inline constexpr int32_t FIXED_CODE_PAGE = 64;
} // namespace character_map_options

inline constexpr int32_t COMMAND_CHARACTER_COPY = 11219;
inline constexpr int32_t COMMAND_CHARACTER_INSERT = 11386;
inline constexpr int32_t CHARACTER_MAP_FIRST = 32;
inline constexpr int32_t CHARACTER_MAP_COUNT = 224;
inline constexpr int32_t CHARACTER_MAP_COLUMNS = 32;
inline constexpr int32_t CHARACTER_MAP_ROWS = 7;

// The balloon text of a character's button: "%d (0x%X)", then " (unicode=%d)" when the UTF-16 value
// differs from the byte.
String character_map_balloon_text(int32_t byte, char16_t unit);

class CharacterMapWindow;

// One byte's button; a click goes to the map.
class CharacterButton : public ButtonControl {
public:
    CharacterButton(CharacterMapWindow& map, int32_t byte);
    int32_t byte_get() const { return m_byte; }
    bool click_override() override;
    bool key_down(int32_t key, uint32_t modifiers) override;

private:
    CharacterMapWindow& m_map;
    int32_t m_byte = 0;
};

// The 224 buttons in 7 rows of 32 filling the control's bounds; the grid owns them.
class CharacterGrid : public Control {
public:
    explicit CharacterGrid(CharacterMapWindow& map);
    ~CharacterGrid() override;
    CharacterButton* button_get(int32_t byte) const;
    void layout() override;
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    void window_attached() override;
    void window_detached() override;

private:
    std::vector<std::unique_ptr<CharacterButton>> m_buttons;
};

class CharacterMapWindow : public DialogWindow {
public:
    CharacterMapWindow(int32_t options, EditboxControl* insert_target, int32_t fixed_code_page = 0);
    ~CharacterMapWindow() override;

    bool open(WindowBase* owner);
    int32_t options_get() const { return m_options; }
    int32_t result_get() const { return m_result; }
    // The code page the buttons show (see the class comment in the source).
    int32_t code_page_get();
    // Selects the character set; false (and the selection unchanged) when the list lacks it.
    bool charset_set(int32_t charset);
    bool code_page_set(int32_t code_page);
    bool face_set(const String& face);
    String face_get() const { return m_face->text_get(); }
    int32_t charset_get();
    // Makes the 224 buttons' captions and balloons for the current code page and font, then lays out.
    void buttons_build();
    void character_clicked(int32_t byte);
    // Moves the focus from a character's button by rows and columns (both wrap around).
    void focus_move(int32_t byte, int32_t rows, int32_t columns);
    void initial_focus_set(int32_t byte) { m_initial = byte; }

    CharacterButton* button_get(int32_t byte) const;
    EditboxControl* copy_text_get() { return m_copy_text; }
    ButtonControl* copy_button_get() { return m_copy; }
    ButtonControl* insert_button_get() { return m_insert; }
    ComboboxControl& face_list_get() { return *m_face; }
    ComboboxControl* code_page_list_get() { return m_code_pages; }
    CharsetCombobox& charset_list_get() { return *m_charset; }
    int32_t builds_get() const { return m_builds; }

    bool command(int32_t id, os::LParam argument) override;
    bool button_pressed(Control* control) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    void editbox_changed(Control* control) override;
    void controls_enable_update() override;
    void before_modal() override;
    void on_close() override;

private:
    void settings_exchange(bool loading);

    int32_t m_options = 0;
    int32_t m_result = -1;
    int32_t m_fixed_code_page = 0;
    int32_t m_initial = -1;
    int32_t m_builds = 0;
    EditboxControl* m_target = nullptr;
    // The controls belong to the builder.
    ComboboxControl* m_face = nullptr;
    ComboboxControl* m_code_pages = nullptr; // with option 4 only
    CharsetCombobox* m_charset = nullptr;
    EditboxControl* m_copy_text = nullptr;
    ButtonControl* m_copy = nullptr;
    ButtonControl* m_insert = nullptr;
    CharacterGrid* m_grid = nullptr;
};

// A hook called with each map as its modal loop is about to start (tests drive the map from it).
using CharacterMapStartHook = void (*)(CharacterMapWindow& window);
void character_map_start_hook_set(CharacterMapStartHook hook);

// Shows the map modally over the caller: the initial character (32..255 focuses its button, else -1),
// the options, the face (empty: the control font's), the editbox to insert into (may be null), and
// the "Copy text" contents copied out when `text_out` is given. Answers the picked character in pick
// mode, else -1.
// The face and character set the map showed when it closed.
struct CharacterMapFont {
    String face;
    int32_t charset = 1;
};
int32_t character_map_run(Window* caller, int32_t initial, int32_t options, const String& face,
    EditboxControl* target, String* text_out, int32_t charset = -1, CharacterMapFont* font_out = nullptr);
