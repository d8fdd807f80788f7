/*
 * Checks the random generator against known outputs and against the state it leaves behind. All
 * draws share one program-wide state, so each test sets it through StateScope, which puts the
 * earlier state back at the end. Comparing the state after a call shows how many outputs were
 * used, which matters because one extra draw would shift every later number. The last tests cover
 * seeding and drawing from several threads at once.
 */
#include "framework/core/random.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace random_test {

namespace {

    // Sets a state for one test and puts the old one back afterwards.
    class StateScope {
    public:
        // random_state_set returns the state it replaces, so a single call both saves the old one
        // and installs the new one.
        explicit StateScope(uint64_t state)
            : m_saved(random_state_set(state))
        {
        }
        ~StateScope() { random_state_set(m_saved); }

    private:
        uint64_t m_saved;
    };

} // namespace

TEST(RandomTest, FollowsTheXorshift64StarSequence)
{
    struct Row {
        uint64_t seed;
        uint64_t outputs[5];
        uint64_t state_after;
    };
    const Row rows[] = {
        { 1,
            { 0x47E4CE4B896CDD1Dull, 0xABCFA6A8E079651Dull, 0xB9D10D8FEB731F57ull, 0x4DB418A0BB1B019Dull,
                0x0E6199B04D5AA600ull },
            0x081FD0210EB25E00ull },
        { 0x6A09E667F3BCC909ull,
            { 0xE1E8A5EEE09822EEull, 0xB8A7AFB29E759320ull, 0xEA8D9EB87F586EA8ull, 0xB37401F7AFF72F18ull,
                0x28E10AC09DBA130Full },
            0xAF73D1DB8C8AF51Bull },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seed);
        StateScope scope(row.seed);
        for (uint64_t expected : row.outputs)
            EXPECT_EQ(random_next64(), expected);
        // The outputs are scrambled from the state, so the state is checked separately, after all
        // five draws.
        EXPECT_EQ(random_state_get(), row.state_after);
    }
}

TEST(RandomTest, DerivedDrawsUseTheNextOutput)
{
    // From state 1 the first output is 0x47E4CE4B896CDD1D: low 31 bits 0x096CDD1D, lowest bit 1.
    struct Row {
        const char* name;
        double (*draw)();
        double expected;
    };
    // All expected values come from the same first output. The modulus for 10 to 20 is 11 because
    // both ends can be drawn. random_bool turns the set lowest bit into false. random_unit divides
    // by 2^31 - 1, while the float version multiplies by 2^-31.
    const Row rows[] = {
        { "random_int31", [] { return double(random_int31()); }, double(0x096CDD1D) },
        { "random_below 1000", [] { return double(random_below(1000)); }, double(0x096CDD1D % 1000) },
        { "random_int_between 10 20", [] { return double(random_int_between(10, 20)); },
            10.0 + 0x096CDD1D % 11 },
        { "random_bool", [] { return random_bool() ? 1.0 : 0.0; }, 0.0 },
        { "random_unit", [] { return random_unit(); }, double(0x096CDD1D) / 2147483647.0 },
        { "random_unit_float", [] { return double(random_unit_float()); },
            double(static_cast<float>(0x096CDD1D) * (1.0f / 2147483648.0f)) },
        { "random_between 2 4", [] { return random_between(2, 4); },
            2 + double(0x096CDD1D) / 2147483647.0 * 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own scope, so every draw starts again from state 1.
        StateScope scope(1);
        EXPECT_DOUBLE_EQ(row.draw(), row.expected);
        // One step from state 1: the shift right by 12 adds nothing, the shift left by 25 adds
        // 0x2000000, and the shift right by 27 again adds nothing.
        EXPECT_EQ(random_state_get(), 0x2000001ull) << "exactly one draw";
    }
}

// With at most one possible value there is nothing to choose, so the state must stay untouched.
// For reversed bounds, 7 and 3, the upper bound 3 is returned.
TEST(RandomTest, DegenerateRangesDoNotDraw)
{
    StateScope scope(12345);
    EXPECT_EQ(random_below(0), 0);
    EXPECT_EQ(random_below(1), 0);
    EXPECT_EQ(random_below(-5), 0);
    EXPECT_EQ(random_int_between(5, 5), 5);
    EXPECT_EQ(random_int_between(7, 3), 3);
    EXPECT_EQ(random_state_get(), 12345u);
}

// The full range holds 2^32 values, a count that wraps to 0 in 32 bits and would then be used as a
// divisor. Every int32_t is a valid result, so the first draw only has to complete; the narrow
// range checks its bounds.
TEST(RandomTest, WholeIntRangeDoesNotWrap)
{
    StateScope scope(99);
    for (int i = 0; i < 1000; ++i) {
        int32_t value = random_int_between(INT32_MIN, INT32_MAX);
        (void)value;
        int32_t narrow = random_int_between(-3, 3);
        EXPECT_GE(narrow, -3);
        EXPECT_LE(narrow, 3);
    }
}

TEST(RandomTest, FillTakesEightBytesPerOutputThenOneByteEach)
{
    StateScope scope(1);
    unsigned char bytes[11] = {};
    random_fill(bytes, 11);
    // The first eight bytes are the first output, 0x47E4CE4B896CDD1D, lowest byte first. The last
    // three are the lowest bytes of the next three outputs: 1D, 57 and 9D.
    const unsigned char expected[11] = { 0x1D, 0xDD, 0x6C, 0x89, 0x4B, 0xCE, 0xE4, 0x47, 0x1D, 0x57, 0x9D };
    EXPECT_TRUE(std::equal(std::begin(bytes), std::end(bytes), std::begin(expected)));
    EXPECT_EQ(random_state_get(), 0x200340A005480E81ull) << "four outputs drawn";
}

// Shifts and exclusive ors turn zero into zero, so a generator left in that state would return 0
// forever.
TEST(RandomTest, ZeroStateIsReplaced)
{
    StateScope scope(5);
    EXPECT_EQ(random_state_set(0), 5u);
    EXPECT_NE(random_state_get(), 0u);
    EXPECT_NE(random_next64(), 0u);
}

TEST(RandomTest, SeedingAddsTheTickCount)
{
    StateScope scope(1000);
    random_seed_from_tick();
    uint64_t seeded = random_state_get();
    EXPECT_GE(seeded, 1000u);
    // The upper bound allows for any 32-bit tick count added to the state of 1000.
    EXPECT_LE(seeded, 1000u + 0xFFFFFFFFull);
}

// Two program starts in the same millisecond begin from the same state and the same tick count: the
// system's seeding still sets them apart.
TEST(RandomTest, SystemSeedingDiffersBetweenStartsFromOneState)
{
    StateScope scope(1000);
    random_seed_from_system();
    const uint64_t first = random_state_get();
    // Going back to the same state means that a difference between the two results can come only
    // from the seeding itself.
    random_state_set(1000);
    random_seed_from_system();
    const uint64_t second = random_state_get();
    EXPECT_NE(first, second);
}

TEST(RandomTest, SharedBetweenThreadsTheSequenceIsDealtOutUnchanged)
{
    constexpr int THREADS = 4;
    constexpr int DRAWS = 20000;
    std::vector<uint64_t> expected;
    {
        // The inner block puts the state back before the second scope sets 777 again, so the
        // threads start from the same point as the reference run.
        StateScope scope(777);
        for (int i = 0; i < THREADS * DRAWS; ++i)
            expected.push_back(random_next64());
    }
    StateScope scope(777);
    std::vector<uint64_t> drawn;
    std::mutex drawn_lock;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            // Each thread collects into its own vector and takes the lock only once at the end.
            // Locking around every draw would line the threads up and hide races in the generator.
            std::vector<uint64_t> mine;
            for (int i = 0; i < DRAWS; ++i)
                mine.push_back(random_next64());
            std::lock_guard guard(drawn_lock);
            drawn.insert(drawn.end(), mine.begin(), mine.end());
        });
    }
    // After the joins no thread touches drawn any more, so it can be read without the lock.
    for (std::thread& thread : threads)
        thread.join();
    // Which thread gets which output varies from run to run, so both lists are sorted and only
    // their contents are compared.
    std::sort(expected.begin(), expected.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, expected) << "every output exactly once, none lost or repeated";
}

} // namespace random_test
