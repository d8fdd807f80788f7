/*
 * Tests object creation by class identifier, the OLE start-up state, GUID text and the copying
 * between strings and COM streams. Counter is a small reference-counted class whose live instances
 * are tallied in g_alive, which shows when ComInstance lets go of an object. OLE state and class
 * registrations are shared by the whole process, so tests set the state they need first and remove
 * the class they registered.
 */
#include "framework/platform/com_instance.h"

#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace com_instance_test {

namespace {

    const Guid CLSID_COUNTER = { 0x12345678, 0x9ABC, 0xDEF0, { 1, 2, 3, 4, 5, 6, 7, 8 } };
    // Differs from the class identifier only in its last byte, so a comparison that stops early
    // would mix up the two.
    const Guid IID_COUNTER = { 0x12345678, 0x9ABC, 0xDEF0, { 1, 2, 3, 4, 5, 6, 7, 9 } };

    int g_alive = 0;

    class Counter final : public ComUnknown {
    public:
        Counter() { ++g_alive; }
        HResult interface_query(const Guid& iid, void** out) override
        {
            *out = nullptr;
            if (!(iid == IID_IUNKNOWN) && !(iid == IID_COUNTER))
                return E_NOINTERFACE;
            // The caller receives a reference of its own and has to release it.
            reference_add();
            *out = this;
            return S_OK;
        }
        uint32_t reference_add() override { return ++m_references; }
        uint32_t release() override
        {
            // The count is copied to a local because the member no longer exists once the object
            // has deleted itself.
            uint32_t left = --m_references;
            if (left == 0)
                delete this;
            return left;
        }

    private:
        // Being private, the destructor can only be reached through release, which rules out
        // instances on the stack.
        ~Counter() override { --g_alive; }
        // A new object starts with one reference, which belongs to whoever called make_counter.
        uint32_t m_references = 1;
    };

    ComUnknown* make_counter()
    {
        return new Counter();
    }

    std::string narrow(const String& text)
    {
        // Passing the length keeps zero bytes inside the text, and the empty literal covers a null
        // data pointer.
        return std::string(text.data() ? text.data() : "", size_t(text.length()));
    }

    TEST(ComInstance, ACleanClassIdentifierFailsWithoutStartingOle)
    {
        // OLE may still be running from an earlier test, which would make the check below
        // meaningless.
        ole_uninitialize();
        ComInstance instance;
        EXPECT_EQ(instance.context, CLSCTX_ALL);
        EXPECT_TRUE(instance.clsid.is_zero());
        EXPECT_FALSE(instance.create(Guid()));
        EXPECT_FALSE(ole_is_initialized());
        EXPECT_EQ(instance.object, nullptr);
    }

    TEST(ComInstance, CreatesRegisteredClassesAndReleasesThem)
    {
        com_class_register(CLSID_COUNTER, make_counter);
        {
            ComInstance instance;
            ASSERT_TRUE(instance.create(CLSID_COUNTER));
            EXPECT_TRUE(ole_is_initialized());
            EXPECT_EQ(g_alive, 1);
            void* counter = reinterpret_cast<void*>(1);
            ASSERT_TRUE(instance.interface_query(IID_COUNTER, &counter));
            static_cast<ComUnknown*>(counter)->release();
            EXPECT_FALSE(instance.interface_query(IID_ISTREAM, &counter));
            // A failed query must overwrite the pointer with null; counter still held the one
            // released two lines above.
            EXPECT_EQ(counter, nullptr);
            // Creating again releases the object held first.
            ASSERT_TRUE(instance.create(CLSID_COUNTER));
            EXPECT_EQ(g_alive, 1);
            // The class is registered in this process only, so asking for a local server fails.
            // The object held before is released all the same, which brings g_alive to 0.
            EXPECT_FALSE(instance.create_in(CLSID_COUNTER, CLSCTX_LOCAL_SERVER));
            EXPECT_EQ(instance.object, nullptr);
            EXPECT_EQ(g_alive, 0);
            ASSERT_TRUE(instance.create_in(CLSID_COUNTER, CLSCTX_INPROC_SERVER));
        }
        EXPECT_EQ(g_alive, 0);
        ComInstance unknown;
        Guid other = CLSID_COUNTER;
        other.data1 = 1;
        EXPECT_FALSE(unknown.create(other));
        void* out = nullptr;
        EXPECT_FALSE(unknown.interface_query(IID_IUNKNOWN, &out));
        // The address of out merely serves as a non-null outer object. It is no ComUnknown, so the
        // call has to refuse aggregation before using it.
        EXPECT_EQ(com_create_instance(
                      CLSID_COUNTER, reinterpret_cast<ComUnknown*>(&out), CLSCTX_ALL, IID_IUNKNOWN, &out),
            CLASS_E_NOAGGREGATION);
        // Registering a null factory removes the class again.
        com_class_register(CLSID_COUNTER, nullptr);
        EXPECT_EQ(
            com_create_instance(CLSID_COUNTER, nullptr, CLSCTX_ALL, IID_IUNKNOWN, &out), REGDB_E_CLASSNOTREG);
    }

    TEST(ComInstance, OleStartsOnceUntilUninitialised)
    {
        ole_uninitialize();
        EXPECT_TRUE(ole_initialize_once());
        EXPECT_TRUE(ole_initialize_once());
        EXPECT_TRUE(ole_is_initialized());
        ole_uninitialize();
        EXPECT_FALSE(ole_is_initialized());
        ole_uninitialize(); // a second time does nothing
        EXPECT_FALSE(ole_is_initialized());
    }

    TEST(Guid, TextHasTheRegistryForm)
    {
        String text;
        guid_text_get(IID_ISTREAM, text);
        EXPECT_EQ(narrow(text), "{0000000C-0000-0000-C000-000000000046}");
        guid_text_get(CLSID_COUNTER, text);
        // The first three fields are printed as numbers; the eight bytes after them follow in
        // order, two in the fourth group and six in the last.
        EXPECT_EQ(narrow(text), "{12345678-9ABC-DEF0-0102-030405060708}");
        String first;
        String second;
        guid_create(first);
        guid_create(second);
        // The fixed 4 and the choice of 8, 9, A or B are the version and variant marks of a random
        // GUID.
        std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
        EXPECT_TRUE(std::regex_match(narrow(first), form)) << narrow(first);
        EXPECT_NE(narrow(first), narrow(second));
    }

    // A stream that reports a size it cannot give.
    class LyingStream final : public ComStream {
    public:
        explicit LyingStream(uint64_t size)
            : m_size(size)
        {
        }
        HResult interface_query(const Guid&, void** out) override
        {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        uint32_t reference_add() override { return 1; }
        // The count never changes because these streams live on the stack and must not be deleted
        // by a release.
        uint32_t release() override { return 1; }
        HResult read(void* buffer, uint32_t count, uint32_t* done) override
        {
            // Delivers half of what is asked for, so a request for 10 bytes gets 5 along with
            // S_FALSE.
            memset(buffer, 'x', count / 2);
            *done = count / 2;
            return S_FALSE;
        }
        HResult write(const void*, uint32_t, uint32_t*) override { return E_FAIL; }
        HResult seek(int64_t, Origin, uint64_t*) override { return S_OK; }
        HResult size_get(uint64_t* size) override
        {
            *size = m_size;
            return S_OK;
        }

    private:
        uint64_t m_size;
    };

    TEST(ComStream, StringsRoundTripThroughMemoryStreams)
    {
        ComStream* stream = nullptr;
        String bytes;
        // The length is given explicitly because the text contains a zero byte that would
        // otherwise end it after "a".
        bytes.assign_bytes("a\0b\xFF", 4);
        ASSERT_TRUE(stream_on_hglobal_create(&stream, bytes));
        char first = 0;
        uint32_t done = 0;
        ASSERT_EQ(stream->read(&first, 1, &done), S_OK); // the position moves, the copy starts over
        String back("previous");
        ASSERT_TRUE(stream_to_string(stream, back));
        EXPECT_EQ(narrow(back), std::string("a\0b\xFF", 4));
        stream->release();

        ASSERT_TRUE(stream_on_hglobal_create(&stream, String()));
        EXPECT_TRUE(stream_to_string(stream, back));
        EXPECT_TRUE(back.is_empty());
        stream->release();

        // The size is 4294967296, one more than 32 bits can hold; cut to 32 bits it would become 0
        // and pass for an empty stream.
        LyingStream huge(uint64_t(4) << 30);
        EXPECT_FALSE(stream_to_string(&huge, back));
        LyingStream short_one(10);
        EXPECT_FALSE(stream_to_string(&short_one, back));
        EXPECT_TRUE(back.is_empty());
        EXPECT_FALSE(stream_to_string(nullptr, back));
    }

} // namespace

} // namespace com_instance_test
