/*
 * Lets the user try skins and fonts on the live interface and take the choice back. The
 * constructor records the skin, faces and size in force, prepare reads the skin names, and run
 * builds the controls once and shows the dialog. prepare must come before run, because the list is
 * filled from its names. Selections reach skin_choose and font_choose and apply at once, so it is
 * Cancel that needs extra work: it calls restore. The openers at the end wrap this sequence.
 */
#include "framework/interface_editor/skin_browser.h"

#include "framework/containers/deque.h"
#include "framework/controls/debug_window.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/window.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/pickers/font_field.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/path.h"
#include "framework/skins/skin_files.h"

#include <algorithm>

namespace {

constexpr int32_t FONT_TEXT_LIMIT = 256;
constexpr int32_t SKIN_BROWSER_CONTROL_FONT_SIZE = 1;

void (*g_skin_browser_start_hook)(SkinBrowser&) = nullptr;

String face_setting_get(int32_t number)
{
    return setting_text_get(number);
}

Var face_value(const String& face)
{
    Var value;
    value.set_cstr(face.data());
    return value;
}

// One face goes into every setting of the list, so the separate faces a skin brought are replaced
// by the same one.
void faces_set(const String& face)
{
    for (int32_t number : SKIN_BROWSER_FACE_SETTINGS)
        setting_write(number, face_value(face), 0);
}

} // namespace

SkinBrowser::SkinBrowser(const String& caption, const String& message)
    : m_caption(caption)
    , m_message_text(message)
{
    class_name_set(String("Corvane Window/W"));
    help_topic_set(String(), String("introduction"));
    m_saved_skin = skin_name_get();
    for (int32_t number : SKIN_BROWSER_FACE_SETTINGS)
        m_saved_faces.push_back(face_setting_get(number));
    m_saved_size = setting_get_double(SKIN_BROWSER_CONTROL_FONT_SIZE);
}

SkinBrowser::~SkinBrowser() = default;

bool SkinBrowser::prepare()
{
    Deque<String> names;
    skins_list(names);
    m_names.clear();
    for (int32_t i = 0; i < names.count(); ++i)
        m_names.push_back(*names.at(i));
    // Row i of the list box is m_names[i], so the sort must be finished before the controls are
    // built.
    std::sort(m_names.begin(), m_names.end(),
        [](const String& a, const String& b) { return a.compare_nocase(b) < 0; });
    return !m_names.empty();
}

void SkinBrowser::controls_build()
{
    if (m_built)
        return;
    m_built = true;
    // While set, the list and font handlers skip their own work, so filling the list and the font
    // field applies nothing.
    m_busy = true;
    DialogBuilder& builder = builder_get();
    if (!m_message_text.is_empty())
        m_message = builder.text_add(ROW_NEW, m_message_text);
    m_list = builder.listbox_add(ROW_NEW);
    m_list->heading_set(String("Skins"));
    std::vector<String> rows = m_names;
    m_list->entries_set(rows, 0);
    String current = m_saved_skin;
    path_extension_remove(current);
    for (int32_t i = 0; i < int32_t(m_names.size()); ++i)
        if (!current.is_empty() && m_names[size_t(i)].equals_nocase(current)) {
            m_list->current_set(i, LIST_REASON_NONE);
            break;
        }

    builder.label_add(ROW_NEW, String("Font:"));
    m_font = new FontField();
    builder.control_add(m_font, 0);
    m_font->limit_set(FONT_TEXT_LIMIT);
    m_font->balloon_help_set("Font Face", "The name of the font used by the interface.", nullptr, 0);
    m_font->families_fill_if_needed();
    const String face = control_font_face_get();
    const int32_t row = m_font->list_get().entry_find(face);
    if (row >= 0)
        m_font->list_get().current_set(row, LIST_REASON_NONE);
    m_font->text_set(face.data());

    ButtonControl* enlarge = builder.button_add(ROW_NEW, String("Enlarge Interface (F11)"));
    enlarge->command_set(BUTTON_CLICK, INTERFACE_COMMAND_ENLARGE);
    enlarge->balloon_help_set("Enlarge Interface",
        "Increases the size of the interface elements (zooms in).  The hotkey, F11, can be "
        "used at any time.",
        nullptr, 0);
    ButtonControl* shrink = builder.button_add(0, String("Shrink Interface (F12)"));
    shrink->command_set(BUTTON_CLICK, INTERFACE_COMMAND_SHRINK);
    shrink->balloon_help_set("Shrink Interface",
        "Decreases the size of the interface elements (zooms out).  The hotkey, F12, can be "
        "used at any time.",
        nullptr, 0);
    m_enlarge = enlarge;
    m_shrink = shrink;
    builder.ok_button_add(ROW_NEW | ROW_CENTER)->default_set(true);
    builder.cancel_button_add(0);
    builder.focus_control_set(m_list);
    m_busy = false;
}

bool SkinBrowser::run(WindowBase* owner)
{
    controls_build();
    return run_modal(owner, m_caption) == DIALOG_RESULT_OK;
}

void SkinBrowser::before_modal()
{
    // The base runs first, then the shared hook, then this browser's own on_start, so on_start has
    // the last word.
    DialogWindow::before_modal();
    if (g_skin_browser_start_hook)
        g_skin_browser_start_hook(*this);
    if (on_start)
        on_start(*this);
}

// ---- The choices ----

void SkinBrowser::skin_choose(int32_t row)
{
    if (row < 0 || row >= int32_t(m_names.size()))
        return;
    // The skin brings fonts of its own; the face the user chose here stays.
    String face = m_font ? font_field_face_from_text(m_font->text_get()) : String();
    (void)skin_apply_by_name(m_names[size_t(row)]);
    // With an empty font field the skin's own faces stay.
    if (!face.is_empty())
        faces_set(face);
}

void SkinBrowser::font_choose(const String& face)
{
    if (!face.is_empty())
        faces_set(face);
}

void SkinBrowser::restore()
{
    // The skin goes first because applying it brings its own fonts; the recorded faces and size
    // then replace them. In the other order the skin would overwrite what was just restored.
    if (!m_saved_skin.is_empty())
        (void)skin_apply_by_name(m_saved_skin);
    for (size_t i = 0; i < m_saved_faces.size(); ++i)
        setting_write(SKIN_BROWSER_FACE_SETTINGS[i], face_value(m_saved_faces[i]), 0);
    control_font_size_set(m_saved_size);
}

bool SkinBrowser::cancel_pressed()
{
    restore();
    return false;
}

bool SkinBrowser::button_pressed(Control* control)
{
    // The cast relies on control being one of these two, both made by button_add. Returning true
    // ends the handling here, so the base class does not see the press.
    if (control && (control == m_enlarge || control == m_shrink)) {
        (void)command(static_cast<ButtonControl*>(control)->command_get(BUTTON_CLICK), 0);
        return true;
    }
    return DialogWindow::button_pressed(control);
}

bool SkinBrowser::list_notification(Control* control, int32_t reason)
{
    if (control == m_list && !m_busy && reason == LIST_REASON_ENTER) {
        // The skin under the cursor is already shown: Enter accepts it, as in the font field.
        (void)default_button_press();
        return true;
    }
    // LIST_REASON_NONE is what controls_build passes to current_set, so a selection made by the
    // program does not apply a skin.
    if (control == m_list && !m_busy && reason != LIST_REASON_NONE) {
        skin_choose(m_list->current_index_get());
        return true;
    }
    return DialogWindow::list_notification(control, reason);
}

void SkinBrowser::dropdown_choice_changed(Control* control, int32_t choice)
{
    if (control == m_font && !m_busy)
        font_choose(font_field_face_from_text(m_font->text_get()));
    DialogWindow::dropdown_choice_changed(control, choice);
}

void SkinBrowser::editbox_changed(Control* control)
{
    // Typing applies too: each change of the text becomes the face, unless the text yields an
    // empty one.
    if (control == m_font && !m_busy)
        font_choose(font_field_face_from_text(m_font->text_get()));
    DialogWindow::editbox_changed(control);
}

// ---- Openers ----

void skin_browser_start_hook_set(void (*hook)(SkinBrowser&))
{
    g_skin_browser_start_hook = hook;
}

void skin_browser_show(WindowBase* owner)
{
    SkinBrowser browser;
    if (browser.prepare())
        (void)browser.run(owner);
}

bool first_run_choice_show(WindowBase* owner)
{
    SkinBrowser browser(String("First-Run"),
        String("Please take a moment to choose a skin and font.\r\nThese can be "
               "changed later on the \"Interface\" menu."));
    if (!browser.prepare())
        return false;
    // An owner that is hidden, minimized or without a handle is dropped, and the dialog runs
    // without one. has_handle is tested first because the visibility test uses the handle.
    if (owner
        && (!owner->has_handle() || !os::window_is_visible(owner->handle_get()) || owner->is_minimized()))
        owner = nullptr;
    (void)browser.run(owner);
    // True means that the dialog was shown, not that the user pressed OK; a cancel has already
    // restored the look.
    return true;
}

bool appearance_first_run_offer(WindowBase* owner)
{
    if (!first_run_get())
        return false;
    // Cleared before the dialog, so the offer is not repeated even if no skins are found or the
    // user cancels.
    first_run_set(false);
    (void)wnd::messages_pump_noninput();
    return first_run_choice_show(owner);
}

void first_run_greeting_install()
{
    // Goes straight to first_run_choice_show, so this path neither reads nor clears the first-run
    // flag.
    debug_greeting_hook_set([](Window& window) { (void)first_run_choice_show(&window); });
}
