/*
 * Tests the path a failed allocation takes, and the large-block allocators with their page
 * prefaulting. A failing heap is put in place of the real one; the reallocation functions then ask
 * the registered listeners to free memory, try again, and finally return null, throw or print the
 * out-of-memory report. Listeners register by being constructed, so the objects alive in a test
 * are the ones asked, and g_calls records them in order. The heap counters, g_calls and the
 * library's own settings are process-wide: tests clear what they read, and those that end the
 * process or change it for good run inside EXPECT_EXIT's child. The large-block tests ask the
 * system itself which pages are mapped and resident.
 */
#include "framework/core/fatal_error.h"
#include "framework/core/large_block_prefault.h"
#include "framework/core/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <new>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace memory_test {

using testing::ContainsRegex;
using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

    // Allocation failure on demand: the next g_failures_left calls of the heap fail.
    int g_failures_left = 0;
    // Counts successful and failed calls alike. It is reset when a FailingHeap is built and not
    // when it goes, so it can be read afterwards.
    int g_attempts = 0;

    void* failing_realloc(void* block, size_t size)
    {
        ++g_attempts;
        if (g_failures_left > 0) {
            // INT32_MAX means failing without end, so it is not counted down.
            if (g_failures_left != INT32_MAX)
                --g_failures_left;
            return nullptr;
        }
        // Blocks come from the C heap, so the tests release them with std::free.
        return std::realloc(block, size);
    }

    constexpr int ALWAYS = INT32_MAX;

    // Puts the failing heap in place for one test and the real one back afterwards.
    class FailingHeap {
    public:
        explicit FailingHeap(int failures)
        {
            g_failures_left = failures;
            g_attempts = 0;
            memory_realloc_function_set(failing_realloc);
        }
        // Goes back to the default heap, not to whatever was set before, so these objects must not
        // be nested.
        ~FailingHeap() { memory_realloc_function_set(nullptr); }
    };

    // Names in the order in which the listeners were asked. Tests that compare it clear it first,
    // because it outlives each test.
    std::vector<std::string> g_calls;

    // Notes each request under its name and gives a fixed answer. Registration happens in the base
    // class, so simply declaring one puts it in the walk until its scope ends.
    class RecordingListener final : public MemoryReleaseListener {
    public:
        RecordingListener(const char* name, bool frees)
            : m_name(name)
            , m_frees(frees)
        {
        }
        // The class is final, so deleting through a RecordingListener pointer runs the right
        // destructor whether or not the base's is virtual.
        ~RecordingListener() = default;
        bool release_memory() override
        {
            g_calls.push_back(m_name);
            // The one-time answer goes before m_frees. Clearing g_failures_left lets the very next
            // attempt succeed, as if memory had really been freed.
            if (m_frees_once) {
                m_frees_once = false;
                g_failures_left = 0;
                return true;
            }
            return m_frees;
        }
        void free_once_and_cure_the_heap() { m_frees_once = true; }

    private:
        const char* m_name;
        bool m_frees;
        bool m_frees_once = false;
    };

    // Records itself before throwing, so the test can see that the walk got this far.
    class ThrowingListener : public MemoryReleaseListener {
    public:
        bool release_memory() override
        {
            g_calls.push_back("throws");
            throw std::runtime_error("listener failed");
        }
    };

    // A listener that removes the next one while the walk is in progress.
    class DestroyingListener : public MemoryReleaseListener {
    public:
        // Takes the address of the pointer because the victim must be built after this object, to
        // stand behind it in the walk, and so does not exist yet.
        explicit DestroyingListener(RecordingListener** victim)
            : m_victim(victim)
        {
        }
        bool release_memory() override
        {
            g_calls.push_back("destroyer");
            // Runs the victim's destructor, and with it the removal from the registry, while the
            // registry is being walked.
            delete *m_victim;
            *m_victim = nullptr;
            return false;
        }

    private:
        RecordingListener** m_victim;
    };

    // Passes the request on to the base class, whose own version ends the process.
    class BaseOnlyListener : public MemoryReleaseListener {
    public:
        bool release_memory() override { return MemoryReleaseListener::release_memory(); }
    };

    // The fixed opening of the report, up to where the stack words start; only the size differs
    // between cases.
    std::string report_header(const char* size_text)
    {
        return std::string(
                   "Out Of Memory.\r\nAdvice: Make sure the hard drive is not full.\r\nRequested size = ")
            + size_text + "\r\n\r\nStack contents:";
    }

} // namespace

TEST(MemoryTest, ReleaseAllAsksEveryListenerInOrderOfConstruction)
{
    g_calls.clear();
    RecordingListener first("first", false);
    RecordingListener second("second", true);
    RecordingListener third("third", false);
    // The walk does not stop at the first success: "third" is still asked after "second" has
    // freed, and the result is true if any listener said so. The walk also raises the low-memory
    // flag.
    EXPECT_TRUE(memory_release_all());
    EXPECT_EQ(g_calls, (std::vector<std::string> { "first", "second", "third" }));
    EXPECT_TRUE(memory_low_flag_get());
}

TEST(MemoryTest, ReleaseAllIsFalseWhenNobodyFrees)
{
    g_calls.clear();
    RecordingListener only("only", false);
    EXPECT_FALSE(memory_release_all());
    EXPECT_EQ(g_calls, std::vector<std::string> { "only" });
}

TEST(MemoryTest, DestroyedListenerLeavesTheRegistry)
{
    g_calls.clear();
    RecordingListener kept("kept", false);
    {
        RecordingListener gone("gone", true);
    }
    // "gone" would have answered true, so a false result also shows that it was not asked.
    EXPECT_FALSE(memory_release_all());
    EXPECT_EQ(g_calls, std::vector<std::string> { "kept" });
}

TEST(MemoryTest, CopiedListenerRegistersToo)
{
    g_calls.clear();
    RecordingListener original("copy", false);
    // The copy is made by the implicit copy constructor, so the base must register in its copy
    // constructor too. Both share one name, hence two equal entries.
    RecordingListener copy(original);
    memory_release_all();
    EXPECT_EQ(g_calls, (std::vector<std::string> { "copy", "copy" }));
}

TEST(MemoryTest, ListenerThatThrowsEndsTheWalkKeepingTheResultSoFar)
{
    g_calls.clear();
    RecordingListener frees("frees", true);
    ThrowingListener throws;
    RecordingListener never("never", true);
    // The exception does not leave memory_release_all. The true from "frees" survives it, and
    // "never" is not reached.
    EXPECT_TRUE(memory_release_all());
    EXPECT_EQ(g_calls, (std::vector<std::string> { "frees", "throws" }));
}

TEST(MemoryTest, ListenerMayDestroyAnotherDuringTheWalk)
{
    g_calls.clear();
    RecordingListener* victim = nullptr;
    DestroyingListener destroyer(&victim);
    victim = new RecordingListener("victim", true);
    RecordingListener last("last", false);
    // The victim would have answered true; a false result and a call to "last" show that the walk
    // skipped the removed entry and carried on behind it.
    EXPECT_FALSE(memory_release_all());
    EXPECT_EQ(g_calls, (std::vector<std::string> { "destroyer", "last" }));
    EXPECT_EQ(victim, nullptr);
}

TEST(MemoryTest, ListenersAreAskedAtMostFiftyThousandTimes)
{
    // The allowance is used up for the whole process, so this runs in the child, where later tests
    // do not feel it. Once it is spent no listener is asked and the result is false, but the
    // low-memory flag is still raised.
    EXPECT_EXIT(
        {
            RecordingListener listener("counted", false);
            for (int i = 0; i < 50000; ++i)
                memory_release_all();
            g_calls.clear();
            memory_low_flag_set(false);
            bool result = memory_release_all();
            std::exit(!result && g_calls.empty() && memory_low_flag_get() ? 0 : 2);
        },
        ExitedWithCode(0), "");
}

TEST(MemoryTest, TryReallocateRetriesOnlyWhileListenersFreeMemory)
{
    struct Row {
        const char* name;
        bool listener_frees;
        int failures;
        int expected_attempts;
        int expected_listener_calls;
        bool expected_success;
    };
    // Listeners are asked between attempts, so a capped run has one call fewer than attempts: 100
    // against 99. With 2 failures, attempts 1 and 2 fail, each followed by a call, and attempt 3
    // succeeds. A listener that frees nothing ends the loop after one attempt and one call.
    const Row rows[] = {
        { "nothing to free: one attempt", false, ALWAYS, 1, 1, false },
        { "always reports success: 100 attempts", true, ALWAYS, 100, 99, false },
        { "heap recovers on the third attempt", true, 2, 3, 2, true },
        { "first attempt succeeds", false, 0, 1, 0, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_calls.clear();
        RecordingListener listener("listener", row.listener_frees);
        FailingHeap heap(row.failures);
        void* block = memory_try_reallocate(nullptr, 64);
        EXPECT_EQ(g_attempts, row.expected_attempts);
        EXPECT_EQ(block != nullptr, row.expected_success);
        EXPECT_EQ(static_cast<int>(g_calls.size()), row.expected_listener_calls);
        // The block is null in the failing rows, which std::free accepts.
        std::free(block);
    }
}

TEST(MemoryTest, TryReallocateLeavesTheBlockWithTheCaller)
{
    char* block = static_cast<char*>(memory_reallocate(nullptr, 8));
    memcpy(block, "kept", 5);
    {
        FailingHeap heap(ALWAYS);
        // As with realloc, failure returns null and the old block stays valid and still belongs to
        // the caller.
        EXPECT_EQ(memory_try_reallocate(block, 1 << 20), nullptr);
    }
    EXPECT_STREQ(block, "kept");
    std::free(block);
}

TEST(MemoryTest, ReallocateAsksTheListenersBetweenAttempts)
{
    g_calls.clear();
    RecordingListener healer("healer", false);
    // The heap would fail for ever; the listener's single answer cures it, so the first attempt
    // fails and the second succeeds. Were it asked again, it would say false.
    healer.free_once_and_cure_the_heap();
    FailingHeap heap(ALWAYS);
    void* block = memory_reallocate(nullptr, 300);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(g_attempts, 2);
    EXPECT_EQ(g_calls, std::vector<std::string> { "healer" });
    std::free(block);
}

TEST(MemoryTest, OutOfMemoryReportShowsTheSizeInDecimalAndHexadecimal)
{
    struct Row {
        size_t size;
        const char* size_text;
    };
    // The hexadecimal form is padded to eight digits but not cut to them: 5000000000 needs nine.
    // That row also shows that sizes above 32 bits are printed whole.
    const Row rows[] = {
        { 300, "300 (0x0000012C)" },
        { 1, "1 (0x00000001)" },
        { 0x7FFFFFFF, "2147483647 (0x7FFFFFFF)" },
        { 5000000000ull, "5000000000 (0x12A05F200)" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size_text);
        EXPECT_EXIT(
            {
                FailingHeap heap(ALWAYS);
                memory_reallocate(nullptr, row.size);
            },
            ExitedWithCode(1), HasSubstr(report_header(row.size_text)));
    }
}

// The pattern counts 80 words: the first group is two markers and six more, and nine groups of 1 +
// 7 follow.
TEST(MemoryTest, OutOfMemoryReportEndsWithTenGroupsOfEightStackWords)
{
    // Each group starts with a carriage return alone; the first two words are the markers.
    EXPECT_EXIT(
        {
            FailingHeap heap(ALWAYS);
            memory_reallocate(nullptr, 300);
        },
        ExitedWithCode(1),
        ContainsRegex(
            "Stack contents:\r11223344 55667788( [0-9A-F]{8}){6}(\r[0-9A-F]{8}( [0-9A-F]{8}){7}){9}\n"));
}

TEST(MemoryTest, OutOfMemoryReportUsesTheAdviceText)
{
    // The advice is set in the child, so the parent's text stays as it was.
    EXPECT_EXIT(
        {
            memory_advice_set("Close some windows.");
            FailingHeap heap(ALWAYS);
            memory_reallocate(nullptr, 16);
        },
        ExitedWithCode(1),
        HasSubstr("Out Of Memory.\r\nAdvice: Close some windows.\r\nRequested size = 16 "));
}

TEST(MemoryTest, ReportComesAfterListenersStopFreeing)
{
    // The listener frees twice, then has nothing left: three attempts, then the report.
    EXPECT_EXIT(
        {
            class TwiceListener : public MemoryReleaseListener {
            public:
                bool release_memory() override
                {
                    fprintf(stderr, "[release %d]", ++m_calls);
                    // True for calls 1 and 2, false for the third. The expected text has the
                    // report directly behind the third call, so no further attempt asks again.
                    return m_calls <= 2;
                }
                int m_calls = 0;
            } listener;
            FailingHeap heap(ALWAYS);
            memory_reallocate(nullptr, 300);
        },
        ExitedWithCode(1), HasSubstr("[release 1][release 2][release 3]Out Of Memory."));
}

TEST(MemoryTest, WithoutNewHandlerReallocateThrowsBadAllocation)
{
    // The handler is taken away in the child only. The exit codes tell the outcomes apart: 0 for
    // the right exception after a single attempt, 2 for a wrong text or count, 3 when nothing was
    // thrown.
    EXPECT_EXIT(
        {
            memory_new_handler_set(nullptr);
            FailingHeap heap(ALWAYS);
            try {
                memory_reallocate(nullptr, 300);
            } catch (const std::bad_alloc& error) {
                std::exit(strcmp(error.what(), "bad allocation") == 0 && g_attempts == 1 ? 0 : 2);
            }
            std::exit(3);
        },
        ExitedWithCode(0), "");
}

TEST(MemoryTest, HundredthFailureForgetsTheListenersBeforeTheReport)
{
    // A listener that always claims success is asked 99 times; after the 100th attempt the registry
    // is forgotten and the handler reports.
    EXPECT_EXIT(
        {
            class LiarListener : public MemoryReleaseListener {
            public:
                bool release_memory() override
                {
                    ++m_calls;
                    // Claims success without freeing anything, so only the limit on attempts can
                    // end the loop. The display function set below prints g_attempts at the moment
                    // of the report.
                    return true;
                }
                ~LiarListener() { fprintf(stderr, "[asked %d]", m_calls); }
                int m_calls = 0;
            } listener;
            FailingHeap heap(ALWAYS);
            fatal_error_display_set([](const char*) { fprintf(stderr, "[attempts %d]", g_attempts); });
            memory_reallocate(nullptr, 300);
        },
        ExitedWithCode(1), HasSubstr("[attempts 100]"));
}

TEST(MemoryTest, ForgottenRegistryRegistersAndRemovesNothing)
{
    // Forgetting lasts for the rest of the process, hence the child. It drops "before", and
    // "after" does not get in either, although both would have answered true.
    EXPECT_EXIT(
        {
            RecordingListener before("before", true);
            memory_listeners_forget();
            RecordingListener after("after", true);
            g_calls.clear();
            bool freed = memory_release_all();
            std::exit(!freed && g_calls.empty() ? 0 : 2);
        },
        ExitedWithCode(0), "");
}

// A listener has to override release_memory: reaching the base version ends the process with exit
// code 1 instead of counting as "nothing freed".
TEST(MemoryTest, BaseReleaseIsAnInternalFatalError)
{
    EXPECT_EXIT(
        {
            BaseOnlyListener listener;
            memory_release_all();
        },
        ExitedWithCode(1), HasSubstr("Internal Fatal Error\r\nModule: cv_core\r\nLine: 939\n"));
}

TEST(MemoryTest, AdviceAndLowMemoryFlag)
{
    memory_advice_default();
    EXPECT_STREQ(memory_advice_get(), "Make sure the hard drive is not full.");
    // The setter and getter are compared by pointer: the text is kept by address, not copied, so
    // it must outlive its use. That is why it is static here.
    static const char custom[] = "Free some space.";
    EXPECT_EQ(memory_advice_set(custom), custom);
    EXPECT_EQ(memory_advice_get(), custom);
    // Puts the default back, so that no later test sees the custom text.
    memory_advice_default();
    memory_low_flag_set(false);
    EXPECT_FALSE(memory_low_flag_get());
    memory_low_flag_set(true);
    EXPECT_TRUE(memory_low_flag_get());
}

TEST(MemoryTest, StartUpInstallsTheOutOfMemoryHandler)
{
    EXPECT_EQ(memory_new_handler_get(), &memory_out_handler);
    // The standard library's own hook is set too, so a failing operator new has a handler to call
    // as well.
    EXPECT_NE(std::get_new_handler(), nullptr);
}

namespace {

    // The flags the system shows for the mapping that starts at block ("" when none starts there).
    std::string mapping_flags(const void* block)
    {
        // Each mapping in smaps has a header line with its address range, followed by lines of
        // details, among them VmFlags.
        FILE* maps = std::fopen("/proc/self/smaps", "r");
        if (!maps)
            return "";
        char line[512];
        bool found = false;
        std::string flags;
        while (std::fgets(line, sizeof line, maps)) {
            unsigned long start = 0, end = 0;
            char access[8];
            // Only header lines give all three fields. Each header sets found anew, so a VmFlags
            // line is matched to the mapping it belongs to.
            if (std::sscanf(line, "%lx-%lx %7s", &start, &end, access) == 3)
                found = start == reinterpret_cast<uintptr_t>(block);
            else if (found && std::strncmp(line, "VmFlags:", 8) == 0) {
                // Skips the eight characters of the label but keeps the space after it, so a
                // search for " hg" matches a whole flag wherever it stands.
                flags = line + 8;
                break;
            }
        }
        std::fclose(maps);
        return flags;
    }

} // namespace

TEST(MemoryTest, LargeBlocksAreMappingsOfTheirOwnOnLargePagesAndKeepWhatIsWritten)
{
    constexpr size_t LARGE_PAGE = size_t(2) << 20;
    // The sizes lie on both sides of the threshold, because a block just below it must come from
    // the heap and leave the counter alone.
    for (const size_t bytes : { size_t(1), MEMORY_LARGE_BLOCK_FROM - 1, MEMORY_LARGE_BLOCK_FROM,
             MEMORY_LARGE_BLOCK_FROM + 1, 3 * MEMORY_LARGE_BLOCK_FROM + 12345 }) {
        SCOPED_TRACE(bytes);
        const size_t mapped_before = memory_large_blocks_mapped();
        auto* block = static_cast<unsigned char*>(memory_large_block_allocate(bytes));
        ASSERT_NE(block, nullptr);
        // The counter of live mappings takes a mapped block's whole large pages, and only a mapped one's.
        const size_t mapped
            = bytes >= MEMORY_LARGE_BLOCK_FROM ? (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE : 0;
        // The counter goes up by whole pages of 2 MiB: a mapped block of 2 MiB plus 1 byte would
        // count as 4 MiB.
        EXPECT_EQ(memory_large_blocks_mapped(), mapped_before + mapped);
        // First, middle and last byte; for a block of one byte all three are offset 0.
        for (const size_t at : { size_t(0), bytes / 2, bytes - 1 })
            block[at] = static_cast<unsigned char>(at * 7 + 1);
        for (const size_t at : { size_t(0), bytes / 2, bytes - 1 })
            EXPECT_EQ(block[at], static_cast<unsigned char>(at * 7 + 1));
        if (bytes >= MEMORY_LARGE_BLOCK_FROM) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % LARGE_PAGE, 0U);
            // The flag hg marks a mapping advised to use huge pages. It shows the advice was
            // given, not that such pages were handed out.
            EXPECT_THAT(mapping_flags(block), HasSubstr(" hg"));
        }
        // Freeing takes the size that was asked for, not the rounded one, and must still bring the
        // counter back exactly.
        memory_large_block_free(block, bytes);
        EXPECT_EQ(memory_large_blocks_mapped(), mapped_before);
    }
    // A null block is accepted whatever size comes with it.
    memory_large_block_free(nullptr, MEMORY_LARGE_BLOCK_FROM);
}

TEST(MemoryTest, FilledBlocksFromAMegabyteAreMappingsOnLargePagesAndTheTryFormRefusesWhatCannotBeHad)
{
    constexpr size_t LARGE_PAGE = size_t(2) << 20;
    // Both forms must act alike as long as the memory can be had; they are told apart only by the
    // refusals at the end.
    for (const bool trying : { false, true }) {
        for (const size_t bytes : { size_t(1), MEMORY_FILLED_BLOCK_FROM - 1, MEMORY_FILLED_BLOCK_FROM,
                 MEMORY_FILLED_BLOCK_FROM + 4097, MEMORY_LARGE_BLOCK_FROM + 12345 }) {
            SCOPED_TRACE(testing::Message() << bytes << (trying ? " try" : ""));
            const size_t mapped_before = memory_large_blocks_mapped();
            auto* block = static_cast<unsigned char*>(
                trying ? memory_filled_block_try_allocate(bytes) : memory_filled_block_allocate(bytes));
            ASSERT_NE(block, nullptr);
            const size_t mapped
                = bytes >= MEMORY_FILLED_BLOCK_FROM ? (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE : 0;
            EXPECT_EQ(memory_large_blocks_mapped(), mapped_before + mapped);
            // Filled whole, as its users fill it, and read back.
            std::memset(block, 0x5A, bytes);
            // The last byte gets its own value, so the check below also proves that the end of the
            // block can be written by itself. In a block of one byte it replaces the fill.
            block[bytes - 1] = 0xA5;
            for (const size_t at : { size_t(0), bytes / 2, bytes - 1 })
                EXPECT_EQ(block[at], at == bytes - 1 ? 0xA5 : 0x5A) << at;
            if (bytes >= MEMORY_FILLED_BLOCK_FROM) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % LARGE_PAGE, 0U);
                EXPECT_THAT(mapping_flags(block), HasSubstr(" hg"));
            }
            memory_filled_block_free(block, bytes);
            EXPECT_EQ(memory_large_blocks_mapped(), mapped_before);
        }
    }
    // A size no system has room for (read from a damaged file, say) is refused, nothing held.
    const size_t mapped_before = memory_large_blocks_mapped();
    EXPECT_EQ(memory_filled_block_try_allocate(size_t(1) << 62), nullptr);
    // Rounding this size up to whole large pages would wrap: 2^64 - 4097 + 2097151 leaves 2093054,
    // less than one page, so plain rounding would arrive at 0 bytes. It must be refused instead of
    // yielding a tiny block.
    EXPECT_EQ(memory_filled_block_try_allocate(size_t(-1) - 4096), nullptr);
    EXPECT_EQ(memory_large_blocks_mapped(), mapped_before);
    memory_filled_block_free(nullptr, MEMORY_FILLED_BLOCK_FROM);
}

TEST(MemoryTest, ContainerOnLargeBlocksKeepsItsElementsAsItGrowsPastTheThreshold)
{
    // Growing moves the elements from blocks of the heap into mapped ones and between mapped ones.
    std::vector<int64_t, LargeBlockAllocator<int64_t>> values;
    // One and a half times the threshold in bytes, so the vector is sure to cross it while
    // growing.
    const size_t count = MEMORY_LARGE_BLOCK_FROM / sizeof(int64_t) * 3 / 2;
    std::vector<int64_t> chunk(4096);
    for (size_t i = 0; i < count; i += chunk.size()) {
        for (size_t k = 0; k < chunk.size(); ++k)
            chunk[k] = int64_t(i + k) * 3 - 5;
        // The last chunk is cut to what is missing, so the size ends at exactly count.
        values.insert(values.end(), chunk.begin(), chunk.begin() + std::min(chunk.size(), count - i));
    }
    ASSERT_EQ(values.size(), count);
    // The step is 3 more than the chunk size, so the checked place shifts within the chunk from
    // one sample to the next.
    for (size_t i = 0; i < count; i += 4099)
        ASSERT_EQ(values[i], int64_t(i) * 3 - 5);
    EXPECT_EQ(values.back(), int64_t(count - 1) * 3 - 5);
    std::vector<int64_t, LargeBlockAllocator<int64_t>> copy = values;
    // Emptying the source before reading the copy shows that the copy has a block of its own.
    values.clear();
    values.shrink_to_fit();
    EXPECT_EQ(copy[count / 2], int64_t(count / 2) * 3 - 5);
}

namespace {

    // A page's room at the range's ends: a range that does not start on a page's boundary begins with part
    // of a page that the filler's first write backs.
    constexpr size_t PAGE_SIZE_PAD = 4096;

    // How many of the pages of [block, block + bytes) the system backs now.
    size_t resident_pages(const unsigned char* block, size_t bytes)
    {
        const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
        // mincore takes only a page-aligned address, so the start is rounded down and the partial
        // first page is counted. With 4096-byte pages, 4096 bytes starting 777 into a page touch
        // (777 + 4096 + 4095) / 4096 = 2 pages.
        const uintptr_t start = uintptr_t(block) / page * page;
        const size_t pages = (uintptr_t(block) + bytes - start + page - 1) / page;
        std::vector<unsigned char> states(pages);
        if (mincore(reinterpret_cast<void*>(start), pages * page, states.data()) != 0)
            return 0;
        // Only the lowest bit of each state says whether the page is resident; the others are not
        // to be relied on.
        return size_t(std::count_if(states.begin(), states.end(), [](unsigned char s) { return s & 1; }));
    }

} // namespace

// Waits until every page of the range is backed: the helpers run on their own, so the test waits for
// them without a clock; a helper that never faults a page in leaves it waiting until ctest ends it.
void resident_wait(const unsigned char* block, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Must give the same count as resident_pages does for this range; a larger one would keep the
    // loop from ever ending.
    const size_t pages = (uintptr_t(block) + bytes + page - 1) / page - uintptr_t(block) / page;
    while (resident_pages(block, bytes) < pages)
        sched_yield();
}

TEST(MemoryTest, PrefaultBacksPagesJustAheadOfItsFillerAndNoFurther)
{
    cpu_set_t usable;
    // Counts the cores this process may run on, not those installed. With a single one no helpers
    // are expected and the residency checks are skipped.
    const bool cores = sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) >= 2;
    // Beyond the window a large page around its end may be backed with it.
    constexpr size_t LARGE_PAGE = size_t(2) << 20;
    struct Case {
        size_t bytes; // the range faulted in
        size_t offset; // where it starts in its block
        bool helped; // helpers expected (on more than one core)
    };
    for (const Case& c : {
             Case { MEMORY_LARGE_BLOCK_FROM - 1, 0, false }, // too small to be worth helpers
             Case { 6 * PREFAULT_PIECE + 12345, 777, true }, // unaligned start and end
             Case { 10 * PREFAULT_PIECE, 0, true },
         }) {
        SCOPED_TRACE(testing::Message() << c.bytes << " from " << c.offset);
        const size_t block_bytes = c.offset + c.bytes;
        auto* block = static_cast<unsigned char*>(memory_large_block_allocate(block_bytes));
        unsigned char* range = block + c.offset;
        // The odd 99 bytes make the filled part end inside a piece; the half keeps part of the
        // range unfilled in the smallest case.
        const size_t filled = std::min(2 * PREFAULT_PIECE + 99, c.bytes / 2);
        {
            LargeBlockPrefault ahead(range, c.bytes);
            ASSERT_EQ(ahead.helpers_count() > 0, c.helped && cores);
            if (ahead.helpers_count() > 0) {
                // Before the filler starts, the helpers back the window and nothing beyond it.
                resident_wait(range + PAGE_SIZE_PAD, PREFAULT_AHEAD_MAX - PAGE_SIZE_PAD);
                const size_t beyond = PREFAULT_AHEAD_MAX + LARGE_PAGE;
                // A case with helpers must be longer than beyond, since the unsigned difference
                // would wrap otherwise. The check after filling has a guard for this, because its
                // window reaches further.
                EXPECT_EQ(resident_pages(range + beyond, c.bytes - beyond), 0U);
            }
            // The filler writes its first pieces and says so; the window moves on with it.
            for (size_t at = 0; at < filled; ++at)
                range[at] = static_cast<unsigned char>(at * 13 + 5);
            ahead.filled_set(filled);
            if (ahead.helpers_count() > 0) {
                // The helpers take whole pieces: the window reaches at least a piece short of its end.
                const size_t window_end = std::min(c.bytes, filled + PREFAULT_AHEAD_MAX - PREFAULT_PIECE);
                // Leaves out a page at either end: the wait runs from one page into the range to
                // one page before window_end. With two pieces and 99 bytes filled, window_end is
                // PREFAULT_AHEAD_MAX plus one piece and 99 bytes, or the end of the range if that
                // comes first.
                resident_wait(range + PAGE_SIZE_PAD, window_end - 2 * PAGE_SIZE_PAD);
                const size_t beyond = filled + PREFAULT_AHEAD_MAX + LARGE_PAGE;
                if (beyond < c.bytes) {
                    EXPECT_EQ(resident_pages(range + beyond, c.bytes - beyond), 0U);
                }
            }
        }
        // Whatever the helpers backed, they wrote nothing: the filler's bytes stay and the rest is zero.
        for (size_t at = 0; at < c.bytes; at += 997) {
            // Read only after the scope has ended the prefault: these reads back pages themselves
            // and would upset the residency counts above.
            ASSERT_EQ(range[at], at < filled ? static_cast<unsigned char>(at * 13 + 5) : 0) << at;
        }
        memory_large_block_free(block, block_bytes);
    }
    // Nothing to do for no block; a prefault ended before its filler began stops its waiting helpers.
    LargeBlockPrefault none(nullptr, MEMORY_LARGE_BLOCK_FROM * 2);
    EXPECT_EQ(none.helpers_count(), 0);
    const size_t bytes = 4 * MEMORY_LARGE_BLOCK_FROM;
    void* block = memory_large_block_allocate(bytes);
    {
        // The destructor has to finish although filled_set was never called, and it must do so
        // before the block is freed below, because the helpers work on that block.
        LargeBlockPrefault unused(block, bytes);
    }
    memory_large_block_free(block, bytes);
}

} // namespace memory_test
