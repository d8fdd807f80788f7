/*
 * Provides an in-process registry of object factories keyed by class identifier, and creates
 * reference-counted objects from it. ComInstance wraps one such object: its create sets the
 * process-wide OLE flag, drops the object it held, then asks com_create_instance for a new one. A
 * memory-backed stream is built directly, without the registry, and its bytes can be read back
 * into a String. The registry and the OLE start-up each have their own mutex.
 */
#include "framework/platform/com_instance.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/random.h>

const Guid IID_IUNKNOWN = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
const Guid IID_ISTREAM = { 0x0000000C, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };

namespace {

constexpr uint64_t STREAM_BYTES_MAX = 0xFFFFFFFFu; // a String holds less than 4 GB

std::mutex g_classes_mutex;
// Built on first use and never deleted, so classes can be registered during static initialization
// and looked up while the process exits.
std::map<std::string, ComFactory>& classes()
{
    static auto* map = new std::map<std::string, ComFactory>();
    return *map;
}

// The 16 raw bytes serve as the map key. Guid has no padding, so equal identifiers give equal
// keys.
std::string key_of(const Guid& guid)
{
    return std::string(reinterpret_cast<const char*>(&guid), sizeof guid);
}

std::atomic<bool> g_ole_started { false };
std::mutex g_ole_mutex;
bool g_exit_action_registered = false;

// A stream over its own copy of some bytes.
class MemoryComStream final : public ComStream {
public:
    explicit MemoryComStream(std::string bytes)
        : m_bytes(std::move(bytes))
    {
    }

    HResult interface_query(const Guid& iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUNKNOWN) && !(iid == IID_ISTREAM))
            return E_NOINTERFACE;
        // Both accepted identifiers yield the same pointer, and the caller owes one release for
        // it.
        reference_add();
        *out = static_cast<ComStream*>(this);
        return S_OK;
    }
    uint32_t reference_add() override { return ++m_references; }
    uint32_t release() override
    {
        // The count is kept in a local because the member is gone after delete.
        uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HResult read(void* buffer, uint32_t count, uint32_t* done) override
    {
        // A position past the end leaves 0 bytes available. With 10 bytes, position 8 and count 4,
        // the read delivers 2 and returns S_FALSE.
        uint64_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
        uint32_t n = uint32_t(count < available ? count : available);
        if (n > 0)
            memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        if (done)
            *done = n;
        return n == count ? S_OK : S_FALSE;
    }
    HResult write(const void* buffer, uint32_t count, uint32_t* done) override
    {
        if (m_position + count > STREAM_BYTES_MAX)
            return E_OUTOFMEMORY;
        // Writing after a seek past the end fills the gap with zeros: 4 bytes, position 6 and a
        // write of 2 give 8 bytes, with bytes 4 and 5 zero.
        if (m_position + count > m_bytes.size())
            m_bytes.resize(size_t(m_position + count));
        memcpy(m_bytes.data() + m_position, buffer, count);
        m_position += count;
        if (done)
            *done = count;
        return S_OK;
    }
    HResult seek(int64_t offset, Origin origin, uint64_t* position) override
    {
        int64_t base = origin == Origin::Start ? 0
            : origin == Origin::Current        ? int64_t(m_position)
                                               : int64_t(m_bytes.size());
        // A target before the start is refused and the position stays as it was; one past the end
        // is allowed.
        if (base + offset < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = uint64_t(base + offset);
        if (position)
            *position = m_position;
        return S_OK;
    }
    HResult size_get(uint64_t* size) override
    {
        if (!size)
            return E_POINTER;
        *size = m_bytes.size();
        return S_OK;
    }

private:
    // Private, so the object can only be destroyed through release.
    ~MemoryComStream() override = default;

    std::string m_bytes;
    uint64_t m_position = 0;
    // Starts at 1: whoever creates the stream owns the first reference.
    std::atomic<uint32_t> m_references { 1 };
};

void ole_uninitialize_at_exit()
{
    ole_uninitialize();
}

} // namespace

bool Guid::operator==(const Guid& other) const
{
    return memcmp(this, &other, sizeof *this) == 0;
}

bool Guid::is_zero() const
{
    return *this == Guid();
}

// ---- The class registry ----

void com_class_register(const Guid& clsid, ComFactory factory)
{
    // A later registration replaces an earlier one for the same class, and a null factory removes
    // the class.
    std::lock_guard<std::mutex> lock(g_classes_mutex);
    if (factory)
        classes()[key_of(clsid)] = factory;
    else
        classes().erase(key_of(clsid));
}

HResult com_create_instance(
    const Guid& clsid, ComUnknown* outer, uint32_t context, const Guid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // The factory is copied out and called after the lock is dropped; the mutex is not recursive,
    // so a factory that registers or creates classes would otherwise deadlock.
    ComFactory factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_classes_mutex);
        auto found = classes().find(key_of(clsid));
        if (found != classes().end())
            factory = found->second;
    }
    // One in-process bit is enough: CLSCTX_ALL (23) contains both, while CLSCTX_LOCAL_SERVER alone
    // is answered as not registered.
    if (!factory || !(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)))
        return REGDB_E_CLASSNOTREG;
    ComUnknown* object = factory();
    if (!object)
        return E_OUTOFMEMORY;
    HResult result = object->interface_query(iid, out);
    // Gives up the factory's reference. After a successful query the caller's reference keeps the
    // object alive; after a failed one this destroys it.
    object->release();
    return result;
}

// ---- OLE start-up ----

bool ole_initialize_once()
{
    std::lock_guard<std::mutex> lock(g_ole_mutex);
    if (g_ole_started.load())
        return true;
    g_ole_started.store(true);
    // The handler is registered once even if OLE is stopped and started again. If atexit fails,
    // the flag stays false and the next start tries again.
    if (!g_exit_action_registered)
        g_exit_action_registered = atexit(ole_uninitialize_at_exit) == 0;
    return true;
}

void ole_uninitialize()
{
    g_ole_started.store(false);
}

bool ole_is_initialized()
{
    return g_ole_started.load();
}

// ---- ComInstance ----

bool ComInstance::create(const Guid& class_id)
{
    clsid = class_id;
    // A zero identifier fails before release, so an object already held is kept, although clsid
    // has changed.
    if (clsid.is_zero())
        return false;
    if (!ole_initialize_once())
        return false;
    release();
    void* created = nullptr;
    HResult result = com_create_instance(clsid, nullptr, context, IID_IUNKNOWN, &created);
    object = static_cast<ComUnknown*>(created);
    return result_is_success(result) && object;
}

bool ComInstance::create_in(const Guid& class_id, uint32_t creation_context)
{
    // The context is stored and also applies to later plain create calls.
    context = creation_context;
    return create(class_id);
}

void ComInstance::release()
{
    if (object)
        object->release();
    object = nullptr;
}

bool ComInstance::interface_query(const Guid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    // Success also requires a non-null pointer, so a true result can be used without checking out.
    return object && result_is_success(object->interface_query(iid, out)) && *out;
}

// ---- GUIDs and streams ----

void guid_text_get(const Guid& guid, String& out)
{
    // 38 characters and the terminator. IID_ISTREAM becomes
    // {0000000C-0000-0000-C000-000000000046}.
    char text[39];
    snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2,
        guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
        guid.data4[6], guid.data4[7]);
    out = String(text);
}

void guid_create(String& out)
{
    Guid guid;
    uint8_t bytes[16];
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked or fail when interrupted, so the loop goes on
    // until all 16 are there.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += size_t(n);
    }
    memcpy(&guid, bytes, sizeof guid);
    // A random GUID: version 4, variant 10.
    guid.data3 = uint16_t((guid.data3 & 0x0FFF) | 0x4000);
    // Keeps the low 6 bits and forces the top two to 10: 0xFF becomes 0xBF, so the fourth group
    // starts with 8, 9, A or B.
    guid.data4[0] = uint8_t((guid.data4[0] & 0x3F) | 0x80);
    guid_text_get(guid, out);
}

// The caller owns the new stream's single reference. The length is passed explicitly, so zero
// bytes inside the text are copied too.
bool stream_on_hglobal_create(ComStream** out, const String& text)
{
    if (!out)
        return false;
    *out = new MemoryComStream(std::string(text.data() ? text.data() : "", size_t(text.length())));
    return true;
}

bool stream_to_string(ComStream* stream, String& out)
{
    // Cleared first, so out is empty after any failure.
    out.clear();
    // The largest size accepted is 0x7FFFFFFE, because the length is handed on as an int32_t.
    uint64_t size = 0;
    if (!stream || !result_is_success(stream->size_get(&size)) || size > STREAM_BYTES_MAX - 1
        || size >= 0x7FFFFFFF)
        return false;
    if (size == 0)
        return true;
    // This moves the stream's own position, which is not restored afterwards.
    if (!result_is_success(stream->seek(0, ComStream::Origin::Start, nullptr)))
        return false;
    std::string bytes(size_t(size), '\0');
    uint32_t done = 0;
    if (!result_is_success(stream->read(bytes.data(), uint32_t(size), &done)) || done != size)
        return false;
    out.assign_bytes(bytes.data(), int32_t(bytes.size()));
    return true;
}
