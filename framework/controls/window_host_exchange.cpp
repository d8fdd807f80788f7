// Window as control host: enabling of dependent controls, the exchange of control options and contents
// with an archive, the window state in its sections and in XML files, and the header picture.

#include "framework/controls/window.h"
#include "framework/core/settings_archive.h"
#include "framework/desktop/message_pumps.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/program_resources.h"
#include "framework/platform/codecs/xml_document.h"
#include "framework/platform/directory.h"

using namespace control_state;

// ---- Dependencies ----

void Window::controls_enable_update()
{
    // The most recent control of each source type met so far. A positional dependency therefore
    // refers to the nearest preceding source in list order, and a dependent with no such source
    // before it keeps its enabled state.
    Control* checkbox = nullptr;
    Control* radio = nullptr;
    Control* editbox = nullptr;
    Control* combobox = nullptr;
    for (Control* c : controls_get()) {
        if (!Control::is_valid(c) || c->window_get() != this)
            continue;
        int known = -1; // -1 no condition, 0 false, 1 true
        switch (c->dependency_kind_get()) {
        case DEPEND_CHECKBOX:
            // The source's own enabled state counts too, and it was settled earlier in this same
            // pass, so disabling runs down a chain: if box A is off and disables box B, a control
            // after B that depends on B is disabled even while B stays checked.
            if (checkbox)
                known = checkbox->enabled_get() && checkbox->checked_is();
            break;
        case DEPEND_RADIO:
            if (radio)
                known = radio->enabled_get() && radio->checked_is();
            break;
        case DEPEND_EDITBOX:
            if (editbox)
                known = editbox->enabled_get() && !editbox->text_blank_is();
            break;
        case DEPEND_COMBOBOX:
            if (combobox)
                known = combobox->enabled_get() && combobox->choice_value_get() == c->dependency_value_get();
            break;
        case DEPEND_PARENT:
            if (Control* parent = c->parent_control_get())
                known = parent->enabled_get() && parent->checked_is();
            break;
        case DEPEND_NAMED:
            // A named source may stand anywhere in the list. If it comes later, its enabled state
            // is read as it was before this pass reached it. A name that matches nothing leaves
            // the dependent unchanged.
            if (Control* source = control_find(c->dependency_name_get())) {
                bool on = false;
                switch (source->type_get()) {
                case CONTROL_TYPE_CHECKBOX:
                case CONTROL_TYPE_RADIO:
                    on = source->checked_is();
                    break;
                case CONTROL_TYPE_EDITBOX:
                    on = !source->text_blank_is();
                    break;
                case CONTROL_TYPE_COMBOBOX:
                    on = source->choice_value_get() == c->dependency_value_get();
                    break;
                // A source of another type leaves "on" false, so the condition counts as known and
                // not met.
                default:
                    break;
                }
                known = source->enabled_get() && on;
            }
            break;
        default:
            break;
        }
        // An inverted dependent gets the opposite answer: with known 1 it is disabled, and with
        // known 0 it is enabled, also when the 0 comes from a disabled source.
        if (known >= 0)
            c->enabled_set((known != 0) != c->state_has(DEPENDENCY_INVERTED));
        // A control marked NOT_DEPENDENCY_SOURCE is passed over here, so the dependents after it
        // still look at the source before it.
        if (!Control::is_valid(c) || c->state_has(NOT_DEPENDENCY_SOURCE))
            continue;
        switch (c->type_get()) {
        case CONTROL_TYPE_CHECKBOX:
            checkbox = c;
            break;
        case CONTROL_TYPE_RADIO:
            radio = c;
            break;
        case CONTROL_TYPE_EDITBOX:
            editbox = c;
            break;
        // A combo box stands in for an edit box as well: a later DEPEND_EDITBOX control tests
        // whether its text is blank.
        case CONTROL_TYPE_COMBOBOX:
            editbox = c;
            combobox = c;
            break;
        default:
            break;
        }
    }
}

// ---- Value exchange ----

void Window::controls_exchange(SettingsArchive& archive)
{
    for (Control* c : controls_get())
        if (Control::is_valid(c) && !c->state_has(NO_OPTIONS_EXCHANGE))
            c->options_exchange(archive);
    // Storing changes nothing on screen. After loading, the fonts are updated first, then all
    // valid controls are marked, so that one relayout covers them all.
    if (archive.is_storing())
        return;
    for (Control* c : controls_get())
        if (Control::is_valid(c))
            control_update(c);
    for (Control* c : controls_get())
        if (Control::is_valid(c))
            c->state_set(LAYOUT_PENDING, true);
    relayout();
}

void Window::contents_exchange(SettingsArchive& archive, int32_t group)
{
    // Each valid control is prepared before the first one exchanges, including those that the
    // group test below leaves out.
    for (Control* c : controls_get())
        if (Control::is_valid(c))
            c->contents_exchange_prepare();
    for (Control* c : controls_get())
        if (Control::is_valid(c) && !c->state_has(NO_GROUP_EXCHANGE) && c->group_has(group))
            c->contents_exchange(archive);
}

namespace {

// Loading with no stored section: every key is missing, so every control takes its default.
class EmptyArchive : public SettingsArchive {
public:
    bool exchange(const char*, Var&) override { return false; }
};

} // namespace

void Window::state_exchange(SettingsArchive& archive, uint32_t flags)
{
    // With STATE_POSITIONED the archive already stands in the right section, so no group is
    // entered or left and all the parts share that section.
    const bool positioned = flags & STATE_POSITIONED;
    // The "Window" group is entered only if at least one of its two parts is wanted.
    if ((flags & (STATE_SKIP_OPTIONS | STATE_SKIP_POSITION)) != (STATE_SKIP_OPTIONS | STATE_SKIP_POSITION)) {
        if (positioned || archive.group_enter("Window")) {
            if (!(flags & STATE_SKIP_OPTIONS))
                window_options_exchange(archive);
            if (!(flags & STATE_SKIP_POSITION))
                window_position_exchange(archive);
            if (!positioned)
                archive.group_leave();
        }
    }
    if (!(flags & STATE_SKIP_CONTROLS)) {
        if (positioned) {
            controls_exchange(archive);
        } else if (archive.group_enter("Controls")) {
            controls_exchange(archive);
            archive.group_leave();
        }
    }
    if (flags & STATE_CONTENTS) {
        if (positioned) {
            contents_exchange(archive, CONTROL_GROUP_ALL);
        } else if (archive.group_enter("States")) {
            contents_exchange(archive, CONTROL_GROUP_ALL);
            archive.group_leave();
        } else if (!archive.is_storing()) {
            // Only a load gets here: without a "States" section the controls still run their
            // exchange, so old contents do not linger. A store whose group cannot be entered
            // writes no contents.
            EmptyArchive empty;
            contents_exchange(empty, CONTROL_GROUP_ALL);
        }
    }
}

void Window::control_update(Control* control)
{
    if (control)
        control->font_update();
}

void Window::controls_remeasure()
{
    for (Control* c : controls_get())
        c->state_set(LAYOUT_PENDING, true);
    refresh();
}

bool Window::control_help(Control*, const String&, const String&)
{
    help_default_show();
    return true;
}

// ---- Header picture and state files ----

HeaderPicture::HeaderPicture() = default;
// Defaulted here, where dib_bitmap.h is included, since destroying an owned image needs its
// complete type.
HeaderPicture::~HeaderPicture() = default;

// The window owns the picture. Creating a new one destroys the previous one, so pointers returned
// earlier become invalid. Until an image is set, controls_paint draws no header.
HeaderPicture* Window::header_picture_create()
{
    m_header = std::make_unique<HeaderPicture>();
    return m_header.get();
}

HeaderPicture* Window::header_picture_load(int32_t resource_id)
{
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    if (resource_id > 0 && program_resource_find("BINARY", resource_id, &bytes, &length)) {
        HeaderPicture* picture = header_picture_create();
        picture->image = std::make_unique<DibBitmap>();
        if (image_load_memory(bytes, length, *picture->image))
            return picture;
    }
    // Any failure, including an id of zero or less, also drops the picture the window had before,
    // so the result is either a fully loaded picture or none.
    m_header.reset();
    return nullptr;
}

void Window::state_file_exchange(const String& path, bool load, uint32_t flags)
{
    if (path.is_empty())
        return;
    wnd::wait_cursor_begin();
    XML_Reader document;
    if (load) {
        // file_read returns 0 on success. A file that cannot be read leaves the window state
        // untouched, and the caller is not told.
        if (document.file_read(path) == 0) {
            document.storing_set(false);
            state_exchange(document, flags);
        }
    } else {
        directory_create_for_file(path); // an existing folder is fine
        // The direction must be set before state_exchange, which asks the archive whether it is
        // storing.
        document.storing_set(true);
        state_exchange(document, flags);
        (void)document.file_write(path);
    }
    wnd::wait_cursor_end();
}

void Window::content_rect_adjust(os::Rect& rect)
{
    // The header's bottom row is inclusive: with bottom at 59 a smaller top moves to 60, while a
    // top of 80 stays. The scroll bars are then taken out of what remains.
    if (m_header && m_header->rect.bottom + 1 > rect.top)
        rect.top = m_header->rect.bottom + 1;
    scrollbars_exclude(rect);
}

void Window::refresh()
{
    for (Control* c : controls_get())
        c->state_set(LAYOUT_PENDING, true);
    controls_hover_reset();
    WindowBase::refresh();
}

// Returns 0 when the window is closing or a control has applied its own cursor, and 2 when no
// control decided. The first control in list order that applies a cursor ends the search.
int32_t Window::cursor_update(os::Point point)
{
    if (!has_handle() || is_minimized() || !os::window_is_visible(handle_get()))
        return 2;
    if (state_has(WINDOW_STATE_CLOSING))
        return 0;
    for (Control* c : controls_get())
        if (Control::is_valid(c) && c->visible_get() && c->point_test(point.x, point.y)
            && c->cursor_apply({ point.x, point.y }))
            return 0;
    return 2;
}

void Window::position_restore_request()
{
    WindowBase::position_restore_request();
    for (Control* c : controls_get())
        if (Control::is_valid(c) && c->type_get() == CONTROL_TYPE_SPLITTER)
            c->value_reset();
}
