// The window as a drop target: the drag steps the platform layer reports, and the drop turned into
// the window's file or text operations.

#include "framework/window/window_drop_target.h"

#include "framework/core/code_page.h"
#include "framework/os/window/messages.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/path.h"
#include "framework/window/framework_worker.h"
#include "framework/window/window_base.h"

#include <cstring>

namespace {

// The bytes of a format as a String; false when the data does not offer it.
bool format_bytes_get(const DropInfo& info, uint32_t format, String& out)
{
    // The format is asked for first, so data is fetched only when it is on offer.
    return info.format_available(format) && info.data_get(format, out);
}

// The narrow text of CF_TEXT, cut at its first zero.
String narrow_cut(const String& bytes)
{
    // The length bounds the search, so text without a closing zero is taken whole.
    int32_t n = 0;
    while (n < bytes.length() && bytes.data()[n] != '\0')
        ++n;
    String out;
    if (n > 0)
        std::memcpy(out.set_length(n), bytes.data(), size_t(n));
    return out;
}

// The UTF-16 text of CF_UNICODETEXT (little-endian units), cut at its first zero unit.
String wide_cut(const String& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::u16string units;
    // Stops before an incomplete unit: of 5 bytes, the first 4 give two units and the last is
    // ignored.
    for (int32_t i = 0; i + 1 < bytes.length(); i += 2) {
        // The bytes are read as unsigned so that values above 0x7F do not spill into the high
        // half. The bytes 0x41 0x04 give 0x0441.
        const char16_t unit = char16_t(b[i] | (b[i + 1] << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    String out;
    out.assign_wide(units.data(), int32_t(units.size()));
    return out;
}

// Offers the dropped files as UTF-16 names first and, if the window declines, as converted paths.
// False lets drop_data go on to the text.
bool files_deliver(WindowBase& window, DropInfo& info)
{
    String block;
    // A block of 20 bytes or fewer counts as having no files.
    if (!format_bytes_get(info, os::CF_HDROP, block) || block.length() <= 20)
        return false;
    std::optional<std::vector<std::u16string>> names
        = os::drop_files_to_file_list(std::string_view(block.data(), size_t(block.length())));
    if (!names)
        return false;
    std::vector<String> wide;
    for (const std::u16string& name : *names) {
        String w;
        w.assign_wide(name.data(), int32_t(name.size()));
        wide.push_back(w);
    }
    if (window.files_drop_wide(info, wide))
        return true;
    // The window went away in its own handler; answering true stops any further delivery to it.
    if (!WindowBase::is_valid(&window))
        return true;
    std::vector<String> paths;
    for (const String& w : wide) {
        String path;
        wide_to_path(w, path, 0);
        paths.push_back(path);
    }
    return window.files_drop(info, paths);
}

bool text_deliver(WindowBase& window, DropInfo& info)
{
    String narrow_bytes, wide_bytes;
    const bool has_narrow = format_bytes_get(info, os::CF_TEXT, narrow_bytes);
    const bool has_wide = format_bytes_get(info, os::CF_UNICODETEXT, wide_bytes);
    if (!has_narrow && !has_wide)
        return false;
    const int code_page = control_font_code_page_get();
    String narrow = has_narrow ? narrow_cut(narrow_bytes) : String();
    String wide = has_wide ? wide_cut(wide_bytes) : String();
    // The window receives both forms, so the one the source did not offer is converted from the
    // other through the control font's code page.
    if (!has_narrow)
        string_wide_to_multibyte(wide, narrow, code_page, "?", 0);
    else if (!has_wide)
        string_multibyte_to_wide(narrow, wide, code_page);
    return window.text_drop(info, narrow, wide);
}

} // namespace

// Only the addresses of the caller's data and effect are stored, and they are not owned. They are
// therefore set anew by later steps and cleared when the drag ends.
void WindowDropTarget::info_fill(const os::DropData& data, os::Point screen, uint32_t& effect)
{
    m_info.reset();
    m_info.data_object = &data;
    m_info.position = Point { screen.x, screen.y };
    m_info.index = m_button;
    m_info.effect = &effect;
}

int32_t WindowDropTarget::enter(
    const os::DropData& data, uint32_t key_state, os::Point screen, uint32_t& effect)
{
    // 1 for the right button, 2 for the middle and 0 otherwise, with the right one winning if both
    // are down. It is remembered because the drop itself comes after the button was released.
    m_button = (key_state & os::MK_RBUTTON) ? 1 : (key_state & os::MK_MBUTTON) ? 2 : 0;
    info_fill(data, screen, effect);
    m_window.drag_enter(m_info);
    return os::DROP_S_OK;
}

int32_t WindowDropTarget::over(uint32_t, os::Point screen, uint32_t& effect)
{
    // No data object means that no enter came before, or that the drag has already left or
    // dropped.
    if (!m_info.data_object) {
        effect = os::DROPEFFECT_NONE;
        return DROP_E_UNEXPECTED;
    }
    m_info.position = Point { screen.x, screen.y };
    // The effect belongs to this call, so the pointer from the previous step must be replaced.
    m_info.effect = &effect;
    if (!m_window.drag_over(m_info))
        effect = os::DROPEFFECT_NONE;
    return os::DROP_S_OK;
}

int32_t WindowDropTarget::leave()
{
    m_window.drag_leave();
    // Later calls to over are refused until the next enter.
    m_info.data_object = nullptr;
    m_info.effect = nullptr;
    return os::DROP_S_OK;
}

// Tries the window's general drop operation, then files, then text, and stops at the first that
// handles it. The window is checked between the steps, since each may destroy it.
int32_t WindowDropTarget::drop_data(const os::DropData& data, uint32_t, os::Point screen, uint32_t& effect)
{
    info_fill(data, screen, effect);
    // A local reference, because this target is owned by the window and may be freed along with
    // it; the member could then no longer be read.
    WindowBase& window = m_window;
    bool handled = window.drop(m_info);
    if (!handled && WindowBase::is_valid(&window))
        handled = files_deliver(window, m_info);
    if (!handled && WindowBase::is_valid(&window))
        handled = text_deliver(window, m_info);
    // Returns before m_info is touched, as it may have gone with the window.
    if (!WindowBase::is_valid(&window))
        return os::DROP_S_OK;
    if (!handled) {
        effect = os::DROPEFFECT_NONE;
        sound_system_hand_play();
    }
    m_info.data_object = nullptr;
    m_info.effect = nullptr;
    return os::DROP_S_OK;
}

WindowDropTarget& WindowBase::drop_target_get()
{
    // Made on first use and then kept, so repeated registrations pass the same object.
    if (!m_drop_target)
        m_drop_target = std::make_shared<WindowDropTarget>(*this);
    return *m_drop_target;
}

void window_drop_target_register(WindowBase& window)
{
    if (window.has_handle())
        os::drop_target_register(window.handle_get(), &window.drop_target_get());
}

void window_drop_target_revoke(WindowBase& window)
{
    // Needs the handle, so it has to run before the window loses it.
    if (window.has_handle())
        os::drop_target_revoke(window.handle_get());
}
