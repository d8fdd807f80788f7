#include "framework/os/audio/sound_theme.h"

#include "framework/os/audio/alsa_quiet.h"
#include "framework/os/shared_object.h"

#include <canberra.h>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr uint32_t PLAY_ID = 1;

std::mutex g_lock;
ca_context* g_context = nullptr;

// libcanberra and the sound libraries under it come in only when a theme sound is first played.
struct Canberra {
    decltype(&ca_context_create) context_create = nullptr;
    decltype(&ca_context_play_full) context_play_full = nullptr;
    decltype(&ca_context_cancel) context_cancel = nullptr;
    decltype(&ca_proplist_create) proplist_create = nullptr;
    decltype(&ca_proplist_destroy) proplist_destroy = nullptr;
    decltype(&ca_proplist_sets) proplist_sets = nullptr;
};

const Canberra* canberra()
{
    static const Canberra* const loaded = [] {
        static Canberra api;
        void* library = os::shared_object_load("libcanberra.so.0");
        const bool bound = os::shared_object_bind(library, "ca_context_create", api.context_create)
            && os::shared_object_bind(library, "ca_context_play_full", api.context_play_full)
            && os::shared_object_bind(library, "ca_context_cancel", api.context_cancel)
            && os::shared_object_bind(library, "ca_proplist_create", api.proplist_create)
            && os::shared_object_bind(library, "ca_proplist_destroy", api.proplist_destroy)
            && os::shared_object_bind(library, "ca_proplist_sets", api.proplist_sets);
        return bound ? &api : nullptr;
    }();
    return loaded;
}

// Null without the sound library or when it cannot make a context.
ca_context* context_get()
{
    // Its ALSA output speaks through the same library.
    alsa_messages_silence();
    if (!g_context && (!canberra() || canberra()->context_create(&g_context) != CA_SUCCESS))
        g_context = nullptr;
    return g_context;
}

struct Finished {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    int result = CA_SUCCESS;
};

// Plays that someone waits for, by their play id. The sound library may call a play's callback late
// (a cancel reports plays that had already ended), so the callback finds its waiter here and does
// nothing once the waiter has gone.
std::mutex g_waits_lock;
std::map<uint32_t, Finished*> g_waits;
uint32_t g_next_wait_id = PLAY_ID + 1;

void finished(ca_context*, uint32_t id, int error_code, void*)
{
    std::lock_guard<std::mutex> waits_guard(g_waits_lock);
    const auto waiter = g_waits.find(id);
    if (waiter == g_waits.end())
        return;
    Finished* state = waiter->second;
    std::lock_guard<std::mutex> guard(state->lock);
    state->done = true;
    state->result = error_code;
    state->changed.notify_all();
}

} // namespace

bool sound_theme_play(const char* event_id, bool wait)
{
    if (!event_id || !*event_id)
        return false;
    std::unique_lock<std::mutex> guard(g_lock);
    ca_context* context = context_get();
    if (!context)
        return false;
    ca_proplist* properties = nullptr;
    if (canberra()->proplist_create(&properties) != CA_SUCCESS)
        return false;
    canberra()->proplist_sets(properties, CA_PROP_EVENT_ID, event_id);
    // Sounds the program asks for by name; no cache entry of the sound server is needed.
    canberra()->proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
    if (!wait) {
        const int result = canberra()->context_play_full(context, PLAY_ID, properties, nullptr, nullptr);
        canberra()->proplist_destroy(properties);
        return result == CA_SUCCESS;
    }
    Finished state;
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> waits_guard(g_waits_lock);
        id = g_next_wait_id++;
        if (g_next_wait_id == 0)
            g_next_wait_id = PLAY_ID + 1;
        g_waits[id] = &state;
    }
    const int result = canberra()->context_play_full(context, id, properties, finished, nullptr);
    canberra()->proplist_destroy(properties);
    if (result == CA_SUCCESS) {
        guard.unlock();
        std::unique_lock<std::mutex> wait_guard(state.lock);
        state.changed.wait(wait_guard, [&] { return state.done; });
    }
    std::lock_guard<std::mutex> waits_guard(g_waits_lock);
    g_waits.erase(id);
    return result == CA_SUCCESS && state.result == CA_SUCCESS;
}

void sound_theme_stop()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_context)
        return;
    canberra()->context_cancel(g_context, PLAY_ID);
    std::vector<uint32_t> waiting;
    {
        std::lock_guard<std::mutex> waits_guard(g_waits_lock);
        for (const auto& entry : g_waits)
            waiting.push_back(entry.first);
    }
    for (uint32_t id : waiting)
        canberra()->context_cancel(g_context, id);
}
