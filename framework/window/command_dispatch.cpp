// The framework's window commands and the extra command handlers. The table of command_default is
// one switch; the operations it names are WindowBase's, so a derived window can change any of them.

#include "framework/window/command_dispatch.h"

#include "framework/containers/deque.h"
#include "framework/core/format.h"
#include "framework/desktop/message_pumps.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/drawing/font.h"
#include "framework/os/window/clipboard.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/operation_log.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/ticks.h"
#include "framework/skins/skin_files.h"
#include "framework/window/framework_worker.h"
#include "framework/window/help_launch.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "framework/window/window_arithmetic.h"
#include "framework/window/window_base.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int RENDER_SPEED_ROUNDS = 100;
constexpr uint32_t RENDER_SPEED_SETTLE_MS = 50;
constexpr uint32_t FRAME_CHANGE_FLAGS = 0x337; // no size, move, order or activation; frame changed
// A typed key packs the key code in the low 29 bits and the modifiers in the 3 above them.
constexpr int32_t TYPED_KEY_CODE_BITS = 29;
constexpr auto CLIPBOARD_SETTLE = std::chrono::milliseconds(100);

std::vector<ExtraCommandHandler>& extra_handlers()
{
    // Allocated once and never deleted, so the list can still be used while static objects are
    // destroyed at exit.
    static auto* const handlers = new std::vector<ExtraCommandHandler>;
    return *handlers;
}

std::unordered_map<int32_t, InterfaceToolOpener>& tool_openers()
{
    static auto* const openers = new std::unordered_map<int32_t, InterfaceToolOpener>;
    return *openers;
}

// The stock skins' commands: the skins of the shared data folder, stepped through and applied as the
// Skins menu lists them.
bool stock_skin_step(int32_t direction)
{
    Deque<String> names;
    skins_list(names);
    if (names.count() < 2)
        return false;
    skin_step(direction);
    return true;
}

bool stock_skin_import(WindowBase&, int32_t command)
{
    const String name = skins_menu_skin_name(command);
    return !name.is_empty() && skins_menu_command(command, name);
}

// The fonts hook starts null, so COMMAND_FONTS_RESET does nothing until one is set.
FrameworkCommandHooks g_hooks { stock_skin_step, stock_skin_import, nullptr };
bool g_interface_handler_added = false;

// ASCII text (the product identity's, the messages built here) as UTF-16.
String command_dispatch_wide_of_ascii(const char* text)
{
    String wide;
    // Through uint8_t a byte such as 0xE9 becomes 0x00E9; a signed char would widen to 0xFFE9. A
    // null text gives an empty string.
    for (const char* c = text; c && *c; ++c)
        wide.append_wide_char(char16_t(uint8_t(*c)));
    return wide;
}

void onto_primary_monitor(os::WindowHandle handle)
{
    os::Rect area = primary_work_area();
    // Walks from the window up through its owners, so a dialog and the windows that own it all
    // move to the primary monitor. Each is restored before its rectangle is read, so the fitting
    // works on its normal size. An empty work area leaves them restored but unmoved.
    for (os::WindowHandle walk = handle; !os::is_null(walk); walk = os::window_owner_get(walk)) {
        if (os::window_is_maximized(walk) || os::window_is_minimized(walk))
            os::window_show(walk, os::SW_RESTORE);
        if (!area.is_empty())
            os::window_move(walk, rect_fit_inside(os::window_rect_get(walk), area));
    }
}

void centre_on_monitor(os::WindowHandle handle)
{
    os::Rect rect = os::window_rect_get(handle);
    os::Rect area = monitor_work_area_of(rect);
    // For a work area from 0 to 1920 and a window 800 wide, left is (1920 - 800) / 2 = 560. A
    // window wider than the area gets a negative offset and overhangs both sides equally.
    int32_t left = area.left + (area.width() - rect.width()) / 2;
    int32_t top = area.top + (area.height() - rect.height()) / 2;
    os::window_move(handle, os::Rect { left, top, left + rect.width(), top + rect.height() });
}

void render_speed_test(WindowBase& window)
{
    window.invalidate();
    if (window.state_has(WINDOW_STATE_CARET))
        window.caret_destroy();
    // Let the window settle: paint and other waiting work, but no input.
    wnd::messages_pump_noninput_for(RENDER_SPEED_SETTLE_MS);
    // The pump ran other messages, which may have destroyed the window, so the pointer is checked
    // before any further call through it. The same check is repeated in each round and before the
    // result is shown.
    if (!WindowBase::is_valid(&window))
        return;
    const uint32_t start = os::tick_count_get();
    for (int round = 0; round < RENDER_SPEED_ROUNDS && WindowBase::is_valid(&window); ++round) {
        window.invalidate();
        window.update_now();
    }
    const uint32_t elapsed_ms = ticks_elapsed(start);
    if (!WindowBase::is_valid(&window))
        return;
    const String elapsed = duration_text_format(int64_t(elapsed_ms));
    // The rate is rounds * 1000 / ms, with 100 * 1000 written out as 100000: 2000 ms gives 50.0.
    // Change it together with RENDER_SPEED_ROUNDS. An elapsed time of 0 prints 0.0 rather than
    // dividing by it.
    String text = string_format("Time to render window %d times: %s\r\n\r\nFrame rate: %.1f",
        RENDER_SPEED_ROUNDS, elapsed.data(), elapsed_ms > 0 ? 100000.0 / elapsed_ms : 0.0);
    window.message_show(String("Render Speed"), text, 0, 0);
}

bool product_file_open(const char* name)
{
    // Without this check an empty name would leave the bare program folder as the path to open.
    if (!name || !*name)
        return false;
    String path = program_directory_get_wide();
    path_append_wide(path, command_dispatch_wide_of_ascii(name));
    return shell_open_wide(path, String());
}

bool product_page_open()
{
    const char* page = product_identity().product_page;
    if (!product_identity_address_is_set(page))
        return false;
    return shell_open_wide(command_dispatch_wide_of_ascii(page), String());
}

void key_type_command(WindowBase& window, os::LParam argument)
{
    uint32_t value = uint32_t(uint64_t(argument));
    // The mask is 0x1FFFFFFF. An argument of 0x20000043 gives code 0x43, the letter C, and
    // modifiers 1.
    int32_t code = int32_t(value & ((1u << TYPED_KEY_CODE_BITS) - 1));
    uint32_t modifiers = value >> TYPED_KEY_CODE_BITS;
    window.key_process(code, modifiers);
    // Whoever reads the clipboard after a typed copy or cut gets its time.
    if ((modifiers & KEY_MODIFIER_MASK) == INPUT_CTRL
        && (code == 'C' || code == 'X' || code == 'c' || code == 'x'))
        std::this_thread::sleep_for(CLIPBOARD_SETTLE);
}

} // namespace

// ---- WindowBase ----

int32_t WindowBase::command_run(int32_t id, os::LParam argument)
{
    // Recent items come before command(): id 11023 is item 0 and 11025 is item 2, if the list is
    // that long. An index past the end falls through to the ordinary commands, so the list's
    // length decides how many ids it claims.
    int32_t index = id - COMMAND_RECENT_FIRST;
    if (index >= 0 && size_t(index) < m_recent_items.size()) {
        // A copy, so the name stays valid if opening the item changes the list.
        String item = m_recent_items[size_t(index)];
        recent_item_open(item);
        return 0;
    }
    // Kept in the window because command_default() receives only the id; COMMAND_TYPE_KEY and
    // COMMAND_MENU_BAR_ITEM read the argument from here. The result is zeroed so that a command
    // that sets none answers 0.
    m_command_argument = argument;
    m_command_result = 0;
    command(id, argument);
    // A command may destroy the window, and then its members can no longer be read; the answer is
    // 0.
    return is_valid(this) ? m_command_result : 0;
}

// Each case returns, so only ids outside the switch reach the extra handlers. Some operations can
// destroy the window; a case that goes on to use it after such a call checks is_valid(this) first.
void WindowBase::command_default(int32_t id)
{
    os::WindowHandle handle = m_handle;
    bool shown = has_handle() && os::window_is_visible(handle) && !os::window_is_minimized(handle);
    switch (id) {
    case COMMAND_NONE:
    case COMMAND_IGNORED:
        return;
    case COMMAND_FRAME_REPAINT:
        frame_repaint();
        return;
    case COMMAND_OK:
        // Set before close(), since the object may not outlive that call. COMMAND_EXIT below
        // closes without touching the result code.
        m_result_code = 1;
        close(0);
        return;
    case COMMAND_CANCEL:
        m_result_code = 0;
        close(0);
        return;
    case COMMAND_EXIT:
        close(0);
        return;
    case COMMAND_RENDER_SPEED_TEST:
        if (has_handle())
            render_speed_test(*this);
        return;
    case COMMAND_TO_PRIMARY_MONITOR:
        if (has_handle())
            onto_primary_monitor(handle);
        return;
    case COMMAND_PEERS_NOTIFY:
        peer_instances_notify();
        return;
    case COMMAND_TRANSPARENCY_APPLY:
        transparency_apply();
        return;
    case COMMAND_LAYOUT:
        layout();
        return;
    case COMMAND_LAYOUT_IF_NEEDED:
        layout_if_needed();
        return;
    case COMMAND_INVALIDATE:
        if (has_handle())
            os::window_invalidate(handle, nullptr, true);
        return;
    case COMMAND_MAXIMIZE:
        maximize(SHOW_FLAG_BY_KEY);
        return;
    case COMMAND_MINIMIZE:
        minimize(SHOW_FLAG_BY_KEY);
        return;
    case COMMAND_MINIMIZE_TO_TRAY:
        tray_minimize();
        return;
    case COMMAND_UNMAXIMIZE:
        unmaximize(SHOW_FLAG_BY_KEY);
        return;
    case COMMAND_REFRESH:
        refresh();
        return;
    case COMMAND_PRINT_IMAGE:
        image_print();
        return;
    case COMMAND_ABOVE_ALL:
        above_all_apply();
        if (is_valid(this))
            peer_instances_notify();
        return;
    case COMMAND_UNMINIMIZE:
        unminimize(SHOW_FLAG_BY_KEY);
        return;
    case COMMAND_ENLARGE:
        size_step(0.05);
        return;
    case COMMAND_SHRINK:
        size_step(-0.05);
        return;
    case COMMAND_TYPE_KEY:
        key_type_command(*this, m_command_argument);
        return;
    case COMMAND_RESTORE_AND_NOTIFY:
        if (has_handle() && os::window_is_minimized(handle))
            unminimize(0);
        if (is_valid(this))
            peer_instances_notify();
        return;
    case COMMAND_REVISION_HISTORY:
        if (!product_file_open(product_identity().release_history_file))
            sound_system_hand_play();
        return;
    case COMMAND_TRANSIENTS_CLOSE:
        transients_close();
        return;
    case COMMAND_WEBSITE:
        product_page_open();
        return;
    case COMMAND_CAPTURE:
        capture_dialog_show();
        return;
    case COMMAND_HELP:
        help_default_show();
        return;
    case COMMAND_MAXIMIZE_LEFT:
        maximize(SHOW_FLAG_BY_KEY | SHOW_FLAG_LEFT_HALF);
        return;
    case COMMAND_MAXIMIZE_RIGHT:
        maximize(SHOW_FLAG_BY_KEY | SHOW_FLAG_RIGHT_HALF);
        return;
    case COMMAND_UNMINIMIZE_ACTIVATE:
        unminimize(SHOW_FLAG_QUIET);
        return;
    case COMMAND_MENU_BAR_ITEM:
        menu_bar_item_open(int32_t(m_command_argument));
        return;
    case COMMAND_FONTS_RESET:
        if (g_hooks.interface_fonts_store)
            g_hooks.interface_fonts_store(installed_font_first("Segoe UI,Calibri,Verdana,Tahoma,Georgia"),
                installed_font_first("Consolas,Lucida Sans Typewriter,Lucida Console,Courier New,Courier"));
        return;
    case COMMAND_FOCUS_TAKE:
        focus_take();
        return;
    case COMMAND_RESTORE_AND_ACTIVATE:
        restore_and_activate();
        return;
    case COMMAND_END_SESSION:
        // end_session_refuse() is asked first and can stop the command; the window may also be
        // gone by the time it answers, hence the check between the two calls.
        if (!end_session_refuse() && is_valid(this))
            end_session();
        return;
    case COMMAND_CURSOR_UPDATE:
        if (has_handle()) {
            os::Point point = os::window_screen_to_client(handle, os::cursor_position_get());
            cursor_update(point);
        }
        return;
    case COMMAND_CLIENT_SIZE_REFRESH:
        client_size_refresh();
        return;
    case COMMAND_CENTRE:
        if (has_handle())
            centre_on_monitor(handle);
        return;
    case COMMAND_POSITION_RESTORE:
        position_restore_request();
        return;
    case COMMAND_CLIENT_SIZE_NOTIFY:
        client_size_refresh();
        if (is_valid(this))
            peer_instances_notify();
        return;
    case COMMAND_CLIPBOARD_EMPTY:
        (void)os::clipboard_clear();
        return;
    case COMMAND_NOTIFY_AND_LAYOUT:
        peer_instances_notify();
        if (is_valid(this))
            layout();
        return;
    case COMMAND_AFTER_LAYOUT:
        after_layout();
        if (is_valid(this))
            m_state2 &= ~uint32_t(WINDOW_STATE2_AFTER_LAYOUT);
        return;
    case COMMAND_ACTIVATE_ON_OPEN:
        activate_on_open();
        return;
    case COMMAND_IMAGE_TO_CLIPBOARD:
        image_to_clipboard(1.0);
        return;
    case COMMAND_CLIENT_SIZE_APPLY:
        client_size_apply();
        return;
    case COMMAND_FRAME_CHANGED:
        // The zero position and size are ignored under these flags. A hidden or minimized window
        // gets only the pending bit here, and its frame is left as it is.
        if (shown)
            os::window_position_set(handle, {}, 0, 0, 0, 0, FRAME_CHANGE_FLAGS);
        else
            m_state2 |= WINDOW_STATE2_FRAME_CHANGE_PENDING;
        return;
    case COMMAND_FRAME_MOUSE:
        if (shown) {
            os::Point cursor = os::cursor_position_get();
            os::Rect frame = os::window_rect_get(handle);
            // Relative to the window's outer corner, not its client area: a cursor at (500, 300)
            // over a frame at (480, 290) gives (20, 10).
            nc_mouse_move(os::Point { cursor.x - frame.left, cursor.y - frame.top });
        }
        return;
    case COMMAND_FIT_ON_SCREEN:
        fit_on_screen();
        return;
    case COMMAND_REGION_REBUILD:
        region_rebuild();
        return;
    default:
        extra_command_handlers_run(this, id);
        return;
    }
}

void WindowBase::frame_repaint()
{
    if (has_handle())
        os::window_frame_redraw(m_handle);
}

void WindowBase::fit_on_screen()
{
    // Child windows are left out because their place is relative to a parent. For the minimized
    // state both is_minimized() and the system are asked, and either one is enough to stop.
    if (!has_handle() || is_minimized() || os::window_is_minimized(m_handle)
        || (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_CHILD))
        return;
    // A maximised window is placed again by its mode on the monitors there are now.
    if (is_maximized()) {
        maximize_set(true, SHOW_FLAG_QUIET | m_maximize_mode);
        return;
    }
    if (os::window_is_maximized(m_handle))
        return;
    os::Rect rect = os::window_rect_get(m_handle);
    os::Rect area = monitor_work_area_of(rect);
    if (area.is_empty())
        return;
    // Compared edge by edge so that a window already inside its work area gets no move at all.
    os::Rect inside = rect_fit_inside(rect, area);
    if (inside.left != rect.left || inside.top != rect.top || inside.right != rect.right
        || inside.bottom != rect.bottom)
        os::window_move(m_handle, inside);
}

// ---- Extra command handlers ----

void command_handler_add(ExtraCommandHandler handler)
{
    // Null is turned away here because extra_command_handlers_run() calls each entry unchecked.
    if (handler)
        extra_handlers().push_back(handler);
}

bool extra_command_handlers_run(WindowBase* window, int32_t id)
{
    // A handler may add another; the list is walked by index.
    for (size_t i = 0; i < extra_handlers().size(); ++i) {
        if (extra_handlers()[i](window, id))
            return true;
    }
    return false;
}

void interface_tool_opener_set(int32_t command, InterfaceToolOpener opener)
{
    // A null opener removes the entry, so the map holds no null and interface_command_handle() can
    // call what it finds unchecked. A second opener for the same command replaces the first.
    if (opener)
        tool_openers()[command] = opener;
    else
        tool_openers().erase(command);
}

void framework_command_hooks_set(const FrameworkCommandHooks& hooks)
{
    // Replaces all three hooks at once: a caller that fills in only the fonts hook turns the stock
    // skin ones off.
    g_hooks = hooks;
}

bool interface_command_handle(WindowBase* window, int32_t id)
{
    if (!window)
        return false;
    switch (id) {
    case COMMAND_SKIN_NEXT:
    case COMMAND_SKIN_PREVIOUS:
        // The id counts as handled even without a hook or with too few skins to step through.
        if (g_hooks.stock_skin_step)
            g_hooks.stock_skin_step(id == COMMAND_SKIN_NEXT ? 1 : -1);
        return true;
    case COMMAND_FONT_LARGER:
    case COMMAND_FONT_SMALLER:
        return interface_size_command(id);
    case COMMAND_INTERFACE_HELP:
        (void)framework_help_show(window, "interface menu");
        return true;
    default:
        break;
    }
    // Here the hook's answer is passed on, so a command that names no skin is still offered to
    // later handlers.
    if (id >= COMMAND_STOCK_SKIN_FIRST && id <= COMMAND_STOCK_SKIN_LAST) {
        return g_hooks.stock_skin_import && g_hooks.stock_skin_import(*window, id);
    }
    if (id >= COMMAND_SETTING_TOGGLE_FIRST && id <= COMMAND_SETTING_TOGGLE_LAST) {
        // The offset is the setting's index: 14003 toggles setting 3.
        int32_t setting = id - COMMAND_SETTING_TOGGLE_FIRST;
        Var toggled;
        toggled.set_bool(interface_setting_bool_get(setting) ? 0 : 1);
        setting_write(setting, toggled, 0);
        return true;
    }
    auto opener = tool_openers().find(id);
    if (opener == tool_openers().end())
        return false;
    opener->second(*window);
    return true;
}

void interface_command_handler_add()
{
    // A second registration would put the handler in the list twice, and each id it does not take
    // would be tried on it twice.
    if (g_interface_handler_added)
        return;
    g_interface_handler_added = true;
    command_handler_add(interface_command_handle);
}

String installed_font_first(const char* faces)
{
    std::string list(faces ? faces : "");
    size_t start = 0;
    // For "Consolas,Courier" start goes 0, 9, 17; 17 is past the length of 16 and ends the loop.
    // The step over the comma moves start forward each time, so empty items cannot stall it.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string face = list.substr(start, end - start);
        size_t first = face.find_first_not_of(" \t");
        size_t last = face.find_last_not_of(" \t");
        if (first != std::string::npos) {
            face = face.substr(first, last - first + 1);
            // Each char becomes one UTF-16 unit, so face names must be ASCII.
            if (os::font_family_is_installed(std::u16string(face.begin(), face.end())))
                return String(face.c_str());
        }
        start = end + 1;
    }
    // Returned without asking whether it is installed; a null list ends here as well.
    return String("Arial");
}
