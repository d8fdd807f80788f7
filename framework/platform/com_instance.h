#pragma once

#include "framework/core/string.h"

#include <cstdint>

// Objects created by class identifier, as the framework's few COM objects are (shell links, streams for
// drag and drop and the clipboard). There is no system object broker here: classes are registered in
// process by the code that implements them, created through com_create_instance, and live by reference
// counts. GUIDs convert to their text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

// A class or interface identifier: 16 bytes, the first three fields little-endian in memory.
struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    bool operator==(const Guid& other) const;
    bool is_zero() const;
};
static_assert(sizeof(Guid) == 16);

// Result codes: 0 and other non-negative values are successes.
using HResult = int32_t;
inline constexpr HResult S_OK = 0;
inline constexpr HResult S_FALSE = 1;
inline constexpr HResult E_NOINTERFACE = int32_t(0x80004002u);
inline constexpr HResult E_POINTER = int32_t(0x80004003u);
inline constexpr HResult E_FAIL = int32_t(0x80004005u);
inline constexpr HResult E_OUTOFMEMORY = int32_t(0x8007000Eu);
inline constexpr HResult E_INVALIDARG = int32_t(0x80070057u);
inline constexpr HResult CLASS_E_NOAGGREGATION = int32_t(0x80040110u);
inline constexpr HResult REGDB_E_CLASSNOTREG = int32_t(0x80040154u);
inline constexpr HResult STG_E_INVALIDFUNCTION = int32_t(0x80030001u);
inline bool result_is_success(HResult result)
{
    return result >= 0;
}

// Creation contexts; every class here is in-process.
inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr uint32_t CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr uint32_t CLSCTX_ALL = 23;

extern const Guid IID_IUNKNOWN;
extern const Guid IID_ISTREAM;

// The base of every object: reference counted, asked for its interfaces by identifier.
class ComUnknown {
public:
    virtual HResult interface_query(const Guid& iid, void** out) = 0;
    virtual uint32_t reference_add() = 0;
    virtual uint32_t release() = 0;

protected:
    virtual ~ComUnknown() = default;
};

// A stream of bytes with a position (the interface IID_ISTREAM names).
class ComStream : public ComUnknown {
public:
    enum class Origin { Start, Current, End };
    virtual HResult read(void* buffer, uint32_t count, uint32_t* done) = 0;
    virtual HResult write(const void* buffer, uint32_t count, uint32_t* done) = 0;
    virtual HResult seek(int64_t offset, Origin origin, uint64_t* position) = 0;
    virtual HResult size_get(uint64_t* size) = 0;
};

// ---- The class registry ----
// Makes a new object with one reference held by the caller.
using ComFactory = ComUnknown* (*)();
void com_class_register(const Guid& clsid, ComFactory factory);
// REGDB_E_CLASSNOTREG for an unknown class or one outside the context; CLASS_E_NOAGGREGATION with an outer
// object; E_NOINTERFACE when the object lacks the interface.
HResult com_create_instance(
    const Guid& clsid, ComUnknown* outer, uint32_t context, const Guid& iid, void** out);

// ---- OLE start-up: one flag for the process ----
bool ole_initialize_once();
void ole_uninitialize();
bool ole_is_initialized();

// Holds one created object.
class ComInstance {
public:
    ComInstance() = default;
    ComInstance(const ComInstance&) = delete;
    ComInstance& operator=(const ComInstance&) = delete;
    ~ComInstance() { release(); }

    bool create(const Guid& clsid);
    bool create_in(const Guid& clsid, uint32_t context);
    void release();
    bool interface_query(const Guid& iid, void** out);

    Guid clsid;
    ComUnknown* object = nullptr;
    uint32_t context = CLSCTX_ALL;
};

// ---- GUIDs and streams ----
void guid_create(String& out); // a new random GUID's text
void guid_text_get(const Guid& guid, String& out);
// A new memory stream holding a copy of the String's bytes, positioned at its start.
bool stream_on_hglobal_create(ComStream** out, const String& text);
// The whole stream from its start; false for a stream of 4 GB or more or one that ends early.
bool stream_to_string(ComStream* stream, String& out);
