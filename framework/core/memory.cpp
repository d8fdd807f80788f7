#include "framework/core/memory.h"

#include "framework/core/fatal_error.h"
#include "framework/core/startup.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

// Map of the failure path: memory_reallocate retries realloc and calls the installed new-handler after
// each failed attempt; memory_out_handler asks the listeners (memory_release_all) and either asks for
// another attempt or ends the program with the report. Nothing on this path allocates: forgetting the
// listeners abandons the registry's storage, and the report is built in a stack buffer.

namespace {

constexpr int REALLOCATE_ATTEMPTS_MAX = 100;
constexpr int RELEASE_CALLS_MAX = 50000;
constexpr size_t REGISTRY_BUCKETS = 63;
constexpr int REPORT_WORDS = 80;
constexpr const char* DEFAULT_ADVICE = "Make sure the hard drive is not full.";

// One registered listener: chained in its bucket and in the order of registration.
struct RegistryNode {
    MemoryReleaseListener* listener;
    RegistryNode* bucket_next;
    RegistryNode* order_previous;
    RegistryNode* order_next;
};

enum class RegistryState { NotMade, Made, Forgotten, Destroyed };

struct Registry {
    RegistryState state = RegistryState::NotMade;
    RegistryNode** buckets = nullptr;
    RegistryNode* first = nullptr;
    RegistryNode* last = nullptr;
    // The walk of memory_release_all in progress: the node it calls next, moved on when that node is
    // unregistered by a listener during the walk.
    RegistryNode* walk_next = nullptr;
};

// Constant-initialised, so it is usable from any start-up step of any module.
constinit Registry g_registry;
// Storage abandoned by memory_listeners_forget stays reachable here, so leak checkers do not report it
// at exit; it is never touched again.
RegistryNode** volatile g_abandoned_buckets = nullptr;

constinit const char* g_advice = DEFAULT_ADVICE;
std::atomic<bool> g_low_memory { false };
std::atomic<int> g_release_calls { 0 };
std::atomic<MemoryNewHandler> g_new_handler { nullptr };

void* realloc_default(void* block, size_t size)
{
    return std::realloc(block, size);
}

std::atomic<MemoryReallocFunction> g_realloc { realloc_default };

class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

size_t bucket_of(const MemoryReleaseListener* listener)
{
    return reinterpret_cast<uintptr_t>(listener) % REGISTRY_BUCKETS;
}

bool registry_make()
{
    if (g_registry.state == RegistryState::Made)
        return true;
    if (g_registry.state != RegistryState::NotMade)
        return false;
    void* buckets = std::calloc(REGISTRY_BUCKETS, sizeof(RegistryNode*));
    if (!buckets)
        memory_throw_bad_alloc(REGISTRY_BUCKETS * sizeof(RegistryNode*));
    g_registry.buckets = static_cast<RegistryNode**>(buckets);
    g_registry.state = RegistryState::Made;
    return true;
}

// The standard new-handler: hands the failure to the framework's handler. It learns no size.
void standard_new_handler()
{
    MemoryNewHandler handler = g_new_handler.load();
    if (!handler || handler(0) == 0)
        throw BadAllocation();
}

} // namespace

MemoryReleaseListener::MemoryReleaseListener()
{
    memory_listener_register(this);
}

MemoryReleaseListener::MemoryReleaseListener(const MemoryReleaseListener&)
{
    memory_listener_register(this);
}

MemoryReleaseListener::~MemoryReleaseListener()
{
    memory_listener_unregister(this);
}

bool MemoryReleaseListener::release_memory()
{
    internal_fatal_error_raise("cv_core", 939);
}

void memory_listener_registry_ensure()
{
    registry_make();
}

void memory_listener_register(MemoryReleaseListener* listener)
{
    if (!listener || !registry_make())
        return;
    auto* node = static_cast<RegistryNode*>(std::malloc(sizeof(RegistryNode)));
    if (!node)
        memory_throw_bad_alloc(sizeof(RegistryNode));
    RegistryNode** bucket = &g_registry.buckets[bucket_of(listener)];
    *node = { listener, *bucket, g_registry.last, nullptr };
    *bucket = node;
    if (g_registry.last)
        g_registry.last->order_next = node;
    else
        g_registry.first = node;
    g_registry.last = node;
}

void memory_listener_unregister(MemoryReleaseListener* listener)
{
    if (g_registry.state != RegistryState::Made || !listener)
        return;
    RegistryNode** link = &g_registry.buckets[bucket_of(listener)];
    while (*link && (*link)->listener != listener)
        link = &(*link)->bucket_next;
    RegistryNode* node = *link;
    if (!node)
        return;
    *link = node->bucket_next;
    if (node->order_previous)
        node->order_previous->order_next = node->order_next;
    else
        g_registry.first = node->order_next;
    if (node->order_next)
        node->order_next->order_previous = node->order_previous;
    else
        g_registry.last = node->order_previous;
    if (g_registry.walk_next == node)
        g_registry.walk_next = node->order_next;
    std::free(node);
}

void memory_listener_registry_destroy()
{
    if (g_registry.state != RegistryState::Made)
        return;
    for (RegistryNode* node = g_registry.first; node;) {
        RegistryNode* next = node->order_next;
        std::free(node);
        node = next;
    }
    std::free(g_registry.buckets);
    g_registry = Registry {};
    g_registry.state = RegistryState::Destroyed;
}

bool memory_release_all()
{
    g_low_memory.store(true);
    if (g_release_calls.fetch_add(1) + 1 > RELEASE_CALLS_MAX)
        return false;
    if (g_registry.state != RegistryState::Made)
        return false;
    bool freed = false;
    RegistryNode* saved_walk = g_registry.walk_next;
    try {
        for (RegistryNode* node = g_registry.first; node; node = g_registry.walk_next) {
            g_registry.walk_next = node->order_next;
            if (node->listener->release_memory())
                freed = true;
        }
    } catch (...) {
        // A listener that throws ends the walk; what was freed so far counts.
    }
    g_registry.walk_next = saved_walk;
    return freed;
}

void memory_listeners_forget()
{
    if (g_registry.state == RegistryState::Made)
        g_abandoned_buckets = g_registry.buckets;
    if (g_registry.state != RegistryState::Destroyed) {
        g_registry = Registry {};
        g_registry.state = RegistryState::Forgotten;
    }
}

namespace {

// make() up to REALLOCATE_ATTEMPTS_MAX times, the new-handler asked after each failed attempt; the
// bad-allocation path when none gives a block.
template <typename Make> void* allocation_insist(size_t size, Make make)
{
    for (int attempt = 1; attempt <= REALLOCATE_ATTEMPTS_MAX; ++attempt) {
        if (void* result = make())
            return result;
        if (attempt == REALLOCATE_ATTEMPTS_MAX)
            memory_listeners_forget();
        MemoryNewHandler handler = g_new_handler.load();
        if (!handler || handler(size) == 0)
            break;
    }
    memory_throw_bad_alloc(size);
}

} // namespace

void* memory_reallocate(void* block, size_t size)
{
    MemoryReallocFunction reallocate = g_realloc.load();
    return allocation_insist(size, [&] { return reallocate(block, size); });
}

void* memory_try_reallocate(void* block, size_t size)
{
    MemoryReallocFunction reallocate = g_realloc.load();
    for (int attempt = 1; attempt <= REALLOCATE_ATTEMPTS_MAX; ++attempt) {
        if (void* result = reallocate(block, size))
            return result;
        if (attempt == REALLOCATE_ATTEMPTS_MAX || !memory_release_all())
            break;
    }
    return nullptr;
}

void memory_throw_bad_alloc(size_t size)
{
    memory_listeners_forget();
    if (MemoryNewHandler handler = g_new_handler.load())
        handler(size);
    throw BadAllocation();
}

MemoryNewHandler memory_new_handler_set(MemoryNewHandler handler)
{
    return g_new_handler.exchange(handler);
}

MemoryNewHandler memory_new_handler_get()
{
    return g_new_handler.load();
}

int memory_out_handler(size_t size)
{
    if (memory_release_all())
        return 1;

    // The frame of the report: two marker words at its lowest addresses, the handler's saved state (its
    // return address and frame address) and then the text buffer. The 80 words shown are read upward
    // from the first marker and stay inside this record.
    struct ReportFrame {
        uint32_t markers[2];
        uint32_t saved_state[4];
        char text[2048];
    };
    static_assert(sizeof(ReportFrame) >= REPORT_WORDS * sizeof(uint32_t));
    ReportFrame frame {};
    frame.markers[0] = 0x11223344;
    frame.markers[1] = 0x55667788;
    auto return_address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    auto frame_address = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    frame.saved_state[0] = static_cast<uint32_t>(return_address);
    frame.saved_state[1] = static_cast<uint32_t>(uint64_t(return_address) >> 32);
    frame.saved_state[2] = static_cast<uint32_t>(frame_address);
    frame.saved_state[3] = static_cast<uint32_t>(uint64_t(frame_address) >> 32);

    int used = snprintf(frame.text, sizeof frame.text,
        "%s.\r\nAdvice: %s\r\nRequested size = %zu (0x%08zX)\r\n\r\nStack contents:", "Out Of Memory",
        g_advice ? g_advice : "", size, size);
    if (used < 0)
        used = 0;
    if (used > static_cast<int>(sizeof frame.text) - 1)
        used = static_cast<int>(sizeof frame.text) - 1;

    // The words are taken before any of them is written, so the text they show is the header alone.
    uint32_t words[REPORT_WORDS];
    memcpy(words, &frame, sizeof words);
    for (int i = 0; i < REPORT_WORDS; ++i) {
        int room = static_cast<int>(sizeof frame.text) - used;
        if (room <= 1)
            break;
        int written = snprintf(frame.text + used, static_cast<size_t>(room), "%c%08X",
            i % 8 == 0 ? '\r' : ' ', static_cast<unsigned>(words[i]));
        used += written < room ? written : room - 1;
    }
    fatal_error_exit(frame.text);
}

void memory_out_handler_install()
{
    g_new_handler.store(memory_out_handler);
    std::set_new_handler(standard_new_handler);
}

void memory_advice_default()
{
    g_advice = DEFAULT_ADVICE;
}

const char* memory_advice_set(const char* text)
{
    g_advice = text;
    return text;
}

const char* memory_advice_get()
{
    return g_advice;
}

void memory_low_flag_set(bool value)
{
    g_low_memory.store(value);
}

bool memory_low_flag_get()
{
    return g_low_memory.load();
}

MemoryReallocFunction memory_realloc_function_set(MemoryReallocFunction function)
{
    return g_realloc.exchange(function ? function : realloc_default);
}

namespace {

// The heap in large steps. Loading a large project takes tens of megabytes of fresh heap in many small
// pieces and a few large ones: the C heap grows by a pad that later growth repeats (one break move instead
// of thousands), and blocks up to 32 MiB are taken from the heap instead of mappings of their own, so
// that large tables and their pieces share one range. The range is not advised for the kernel's
// transparent huge pages: a fresh 2 MiB page is cleared whole and may wait for compaction, which made a
// large project's start-up slower and its time vary, not faster. Under another allocator (a
// sanitizer's) mallopt refuses and nothing changes.
constexpr int HEAP_PAD = 256 << 20;
constexpr int HEAP_MAPPED_FROM = 32 << 20;

void heap_large_steps_use()
{
#if defined(__GLIBC__)
    if (mallopt(M_MMAP_THRESHOLD, HEAP_MAPPED_FROM) == 1)
        (void)mallopt(M_TOP_PAD, HEAP_PAD);
#endif
}

// The memory set-up step. On Linux a failing malloc never calls the new-handler (the run time's
// new-mode 0 is the only mode there is), so only operator new and memory_reallocate reach it.
void memory_setup()
{
    memory_out_handler_install();
    memory_advice_default();
    heap_large_steps_use();
}

const StartupStep k_core_memory_steps[] = {
    { "memory listener registry", memory_listener_registry_ensure, memory_listener_registry_destroy },
    { "memory set-up", memory_setup, nullptr },
};

} // namespace

STARTUP_ROW(s_core_memory_row, StartupModule::Core, 0, k_core_memory_steps);

// ---- Large blocks ----

namespace {

constexpr size_t LARGE_PAGE = size_t(2) << 20;

std::atomic<size_t> g_large_blocks_mapped { 0 };

size_t large_block_mapped_size(size_t bytes)
{
    return (bytes + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
}

// A mapping of the block's size rounded up to whole large pages, starting on a large page's boundary
// (the system only backs aligned 2 MiB with a large page); null when the system has no room.
void* large_block_map(size_t size)
{
    void* mapped
        = mmap(nullptr, size + LARGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = uintptr_t(mapped);
    const uintptr_t aligned = (start + LARGE_PAGE - 1) & ~uintptr_t(LARGE_PAGE - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const size_t tail = start + LARGE_PAGE - aligned)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    (void)madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

void* memory_large_block_allocate(size_t bytes)
{
    if (bytes < MEMORY_LARGE_BLOCK_FROM)
        return ::operator new(bytes);
    const size_t size = large_block_mapped_size(bytes);
    void* block = allocation_insist(bytes, [&] { return large_block_map(size); });
    g_large_blocks_mapped.fetch_add(size, std::memory_order_relaxed);
    return block;
}

void memory_large_block_free(void* block, size_t bytes)
{
    if (!block)
        return;
    if (bytes < MEMORY_LARGE_BLOCK_FROM)
        ::operator delete(block);
    else {
        const size_t size = large_block_mapped_size(bytes);
        munmap(block, size);
        g_large_blocks_mapped.fetch_sub(size, std::memory_order_relaxed);
    }
}

void* memory_filled_block_allocate(size_t bytes)
{
    if (bytes < MEMORY_FILLED_BLOCK_FROM)
        return ::operator new(bytes);
    const size_t size = large_block_mapped_size(bytes);
    void* block = allocation_insist(bytes, [&] { return large_block_map(size); });
    g_large_blocks_mapped.fetch_add(size, std::memory_order_relaxed);
    return block;
}

void* memory_filled_block_try_allocate(size_t bytes)
{
    if (bytes < MEMORY_FILLED_BLOCK_FROM)
        return ::operator new(bytes, std::nothrow);
    const size_t size = large_block_mapped_size(bytes);
    if (size < bytes)
        return nullptr;
    void* block = large_block_map(size);
    if (block)
        g_large_blocks_mapped.fetch_add(size, std::memory_order_relaxed);
    return block;
}

void memory_filled_block_free(void* block, size_t bytes)
{
    if (!block)
        return;
    if (bytes < MEMORY_FILLED_BLOCK_FROM) {
        ::operator delete(block);
        return;
    }
    const size_t size = large_block_mapped_size(bytes);
    munmap(block, size);
    g_large_blocks_mapped.fetch_sub(size, std::memory_order_relaxed);
}

size_t memory_large_blocks_mapped()
{
    return g_large_blocks_mapped.load(std::memory_order_relaxed);
}
