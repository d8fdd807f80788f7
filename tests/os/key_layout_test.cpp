// Key and character lookups for the layout in use, on the headless backend (the US layout); the X11
// keymap's answers are tested in x11_keys_test.cpp.

#include "framework/os/window/keyboard.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

namespace key_layout_test {

using namespace os;

namespace {

    // Each test gets a freshly started headless window system, because the lookups have a layout
    // to answer from only while one is running.
    class KeyLayoutTest : public ::testing::Test {
    protected:
        void SetUp() override { ASSERT_TRUE(window_system_start(BackendKind::Headless)); }
        void TearDown() override { window_system_stop(); }
    };

    TEST_F(KeyLayoutTest, KeysTypeTheCharactersOfTheLayout)
    {
        struct Row {
            std::uint32_t virtual_key;
            KeyModifiers state;
            char32_t expected;
        };
        const KeyModifiers plain {}, shift { .shift = true }, ctrl { .ctrl = true },
            caps { .caps_lock = true };
        // Shift and caps lock cancel each other for letters. Ctrl turns 'A' (0x41) into 0x41 -
        // 0x40 = 0x01, and keys that type nothing give 0.
        const Row rows[] = {
            { 'A', plain, U'a' },
            { 'A', shift, U'A' },
            { 'A', caps, U'A' },
            { 'A', KeyModifiers { .shift = true, .caps_lock = true }, U'a' },
            { 'A', ctrl, 0x01 },
            { '1', shift, U'!' },
            { VK_OEM_2, shift, U'?' },
            { VK_SPACE, plain, U' ' },
            { VK_F5, plain, 0 },
            { VK_MEDIA_PLAY_PAUSE, plain, 0 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.virtual_key);
            EXPECT_EQ(virtual_key_character(row.virtual_key, row.state), row.expected);
        }
    }

    TEST_F(KeyLayoutTest, CharactersNameTheirKeyAndModifiers)
    {
        struct Row {
            char32_t character;
            std::int16_t expected;
        };
        // The low byte is the virtual key and 0x100 stands for Shift, so U'A' gives 0x141. A
        // character the layout cannot type gives -1.
        const Row rows[] = {
            { U'a', 'A' },
            { U'A', 0x100 | 'A' },
            { U'!', 0x100 | '1' },
            { U'/', std::int16_t(VK_OEM_2) },
            { U'7', '7' },
            { U'\r', std::int16_t(VK_RETURN) },
            { U'\u00e9', -1 },
            { U'\u4e2d', -1 },
        };
        for (const Row& row : rows) {
            // The cast lets the trace print a number, since C++20 streams refuse char32_t.
            SCOPED_TRACE(std::uint32_t(row.character));
            EXPECT_EQ(character_virtual_key(row.character), row.expected);
        }
    }

    // This is a plain TEST on purpose: the fixture would start a window system. It relies on the
    // earlier tests having stopped theirs.
    TEST(KeyLayout, WithoutAWindowSystemThereIsNoLayout)
    {
        EXPECT_EQ(virtual_key_character('A', KeyModifiers {}), 0u);
        EXPECT_EQ(character_virtual_key(U'a'), -1);
    }

} // namespace

} // namespace key_layout_test
