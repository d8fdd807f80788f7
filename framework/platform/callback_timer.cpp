/*
 * Gives each timer an id and keeps its callback in a table under that id. timer_set starts the
 * system timer on one hidden window; its tick arrives in timer_window_procedure, which looks the
 * id up and calls the callback. timer_set, timer_kill and the ticks share that window and table
 * without locking.
 */
#include "framework/platform/callback_timer.h"

#include "framework/containers/hash_table.h"
#include "framework/core/fatal_error.h"
#include "framework/os/window/window_system.h"

CONTAINER_ELEMENT_NAME(TimerCallback, "void (__cdecl *)(unsigned int)");

namespace {

constexpr char16_t TIMER_WINDOW_CLASS[] = u"Corvane Timer Window";
constexpr int32_t TIMER_TABLE_BUCKETS = 32;

// Used on the GUI thread only.
HashTable<TimerCallback, uint32_t>& timer_table()
{
    static auto* const table = new HashTable<TimerCallback, uint32_t>;
    return *table;
}

os::WindowHandle g_window {};
// Starts at 1 because timer_set returns 0 for failure.
uint32_t g_next_id = 1;

os::LResult timer_window_procedure(
    os::WindowHandle window, std::uint32_t message, os::WParam wparam, os::LParam lparam)
{
    if (message != os::WM_TIMER)
        return os::default_window_procedure(window, message, wparam, lparam);
    // Ticks are swallowed while a fatal error is active, so no callback runs then.
    if (fatal_error_active())
        return 0;
    const uint32_t id = static_cast<uint32_t>(wparam);
    HashTable<TimerCallback, uint32_t>& table = timer_table();
    // The table has no buckets before the first timer, and a tick of a killed timer finds no
    // entry; both end without a call.
    TimerCallback* callback = table.bucket_count() > 0 ? table.find(id) : nullptr;
    if (callback && *callback)
        (*callback)(id);
    return 0;
}

// The hidden window, made again when the window system was restarted since.
os::WindowHandle timer_window()
{
    if (os::window_is_valid(g_window))
        return g_window;
    os::WindowClass window_class;
    window_class.name = TIMER_WINDOW_CLASS;
    window_class.procedure = timer_window_procedure;
    (void)os::window_class_register(window_class); // already registered: the same class
    os::WindowCreate create;
    create.class_name = TIMER_WINDOW_CLASS;
    g_window = os::window_create(create);
    return g_window;
}

} // namespace

uint32_t timer_set(TimerCallback callback, uint32_t milliseconds)
{
    if (!callback || !os::window_system_is_running())
        return 0;
    const os::WindowHandle window = timer_window();
    if (!os::window_is_valid(window))
        return 0;
    const uint32_t id = g_next_id++;
    if (!os::timer_set(window, id, milliseconds))
        return 0;
    HashTable<TimerCallback, uint32_t>& table = timer_table();
    if (table.bucket_count() == 0)
        table.bucket_count_reserve(TIMER_TABLE_BUCKETS);
    // Entered only once the system timer was started, so a failed start leaves no callback behind.
    table.set(id, callback);
    return id;
}

bool timer_kill(uint32_t timer_id)
{
    HashTable<TimerCallback, uint32_t>& table = timer_table();
    if (os::window_is_valid(g_window))
        os::timer_kill(g_window, timer_id);
    if (table.bucket_count() == 0)
        return false;
    return table.bucket_remove(table.find_bucket(timer_id));
}
