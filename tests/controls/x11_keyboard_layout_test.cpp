// Letters beyond ASCII typed on an X server of the test's own, as a person and as xdotool type them:
// on a German layout (its own keys for ö and ß, the dead acute key before e), and by key symbol on a
// spare key code remapped for the purpose. Every character arrives whole in a focused editbox.

#include "framework/controls/editbox/editbox.h"
#include "framework/os/utf.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_typist.h"
#include "tests/os/x11_private_server.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace x11_keyboard_layout_test {

namespace {

    using x11_dialog::await;

    // Key symbols (X11/keysymdef.h); a character beyond Latin-1 is 0x1000000 plus its code point.
    constexpr uint32_t SYMBOL_SPACE = 0x20, SYMBOL_ODIAERESIS = 0xF6, SYMBOL_SSHARP = 0xDF,
                       SYMBOL_DEAD_GRAVE = 0xFE50, SYMBOL_DEAD_ACUTE = 0xFE51,
                       SYMBOL_DEAD_CIRCUMFLEX = 0xFE52, SYMBOL_DEAD_DIAERESIS = 0xFE57;

    uint32_t unicode_symbol(char32_t c)
    {
        return 0x1000000 + uint32_t(c);
    }

    // The window layer on an X server of the test's own (its keymap is changed), with a wide editbox that
    // holds the focus in the main window.
    class X11KeyboardLayoutTest : public X11DialogTest {
    protected:
        void SetUp() override
        {
            ASSERT_FALSE(server.name().empty()) << "an X server of the test's own";
            const char* display = std::getenv("DISPLAY");
            if (display)
                previous_display = display;
            setenv("DISPLAY", server.name().c_str(), 1);
            X11DialogTest::SetUp();
            if (HasFatalFailure())
                return;
            edit.window_set(&main_window);
            edit.wide_storage_set();
            edit.shown_set(true);
            edit.rect_set(Rect(20, 20, 420, 50));
            edit.layout();
            os::window_foreground_set(main_window.handle_get());
            os::window_focus_set(main_window.handle_get());
            main_window.focus_set(&edit, true);
        }
        void TearDown() override
        {
            edit.window_set(nullptr);
            X11DialogTest::TearDown();
            if (previous_display.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", previous_display.c_str(), 1);
        }
        // Whether the typist is connected and the server gives the main window the keyboard focus.
        bool typist_ready(x11_typist::Typist& typist)
        {
            return typist.is_open()
                && await(main_window.handle_get(), [&] { return typist.focus_has_title("Main"); });
        }
        std::u16string typed()
        {
            const String text = edit.text_get();
            return std::u16string(text.data_wide(), std::size_t(text.length_wide()));
        }
        bool await_typed(const std::u16string& expected)
        {
            return await(main_window.handle_get(), [&] { return typed() == expected; });
        }

        x11_test::PrivateServer server;
        std::string previous_display;
        EditboxControl edit;
    };

    TEST_F(X11KeyboardLayoutTest, GermanKeysAndTheDeadAcuteTypeTheirLetters)
    {
        ASSERT_TRUE(x11_typist::keyboard_layout_set(server.name(), "de"));
        x11_typist::Typist typist(server.name());
        ASSERT_TRUE(typist_ready(typist));
        // The German layout has keys of its own for ö and ß; é is the dead acute followed by e.
        for (uint32_t symbol :
            { uint32_t('B'), uint32_t('j'), SYMBOL_ODIAERESIS, uint32_t('r'), uint32_t('k'), SYMBOL_SPACE,
                uint32_t('S'), uint32_t('t'), uint32_t('r'), uint32_t('a'), SYMBOL_SSHARP, uint32_t('e'),
                SYMBOL_SPACE, uint32_t('C'), uint32_t('a'), uint32_t('f'), SYMBOL_DEAD_ACUTE, uint32_t('e') })
            ASSERT_TRUE(typist.layout_type(symbol)) << std::hex << symbol;
        EXPECT_TRUE(await_typed(u"Björk Straße Café")) << "typed: " << os::utf16_to_utf8(typed());
    }

    // Each dead key of a layout followed by a letter, typed again and again: every press composes its
    // letter, however many came before.
    TEST_F(X11KeyboardLayoutTest, DeadKeysComposeEveryTime)
    {
        struct DeadKey {
            const char* layout;
            uint32_t dead;
            uint32_t letter;
            char16_t composed;
            bool altgr = false; // the dead key on a key's third level, with AltGr
        };
        static constexpr DeadKey CASES[] = {
            { "de", SYMBOL_DEAD_CIRCUMFLEX, 'a', u'â' },
            { "de", SYMBOL_DEAD_ACUTE, 'e', u'é' },
            { "de", SYMBOL_DEAD_GRAVE, 'a', u'à' },
            { "fr", SYMBOL_DEAD_CIRCUMFLEX, 'e', u'ê' },
            { "fr", SYMBOL_DEAD_DIAERESIS, 'i', u'ï' },
            // AltGr with the key of ä: AltGr is no Alt pressed alone, which would open the window's menu.
            { "de", SYMBOL_DEAD_CIRCUMFLEX, 'o', u'ô', true },
        };
        constexpr int REPEATS = 6;
        for (const DeadKey& c : CASES) {
            SCOPED_TRACE(std::string(c.layout) + " dead key " + std::to_string(c.dead));
            ASSERT_TRUE(x11_typist::keyboard_layout_set(server.name(), c.layout));
            edit.text_set_wide(u"");
            x11_typist::Typist typist(server.name());
            ASSERT_TRUE(typist_ready(typist));
            for (int i = 0; i < REPEATS; ++i) {
                ASSERT_TRUE(c.altgr ? typist.altgr_type(c.dead) : typist.layout_type(c.dead));
                ASSERT_TRUE(typist.layout_type(c.letter));
            }
            const std::u16string expected(REPEATS, c.composed);
            EXPECT_TRUE(await_typed(expected)) << "typed: " << os::utf16_to_utf8(typed());
        }
    }

    // AltGr (the third level of a key) types that level's character, again and again: AltGr is no Alt,
    // neither for the keys it goes with nor alone.
    TEST_F(X11KeyboardLayoutTest, AltGrTypesTheCharacterOfItsLevel)
    {
        struct Case {
            const char* layout;
            uint32_t symbol; // on a key's third level
            char16_t typed;
        };
        static constexpr Case CASES[] = {
            { "de", '@', u'@' }, // AltGr+q
            { "de", 0x20AC, u'€' }, // AltGr+e (EuroSign)
            { "de", '{', u'{' }, // AltGr+7
            { "de", '[', u'[' }, // AltGr+8
            { "de", '~', u'~' }, // AltGr with the key of +
            { "de", '\\', u'\\' }, // AltGr with the key of ß
            { "de", '|', u'|' }, // AltGr with the key of <
            { "fr", '@', u'@' }, // AltGr with the key of à
            { "fr", 0x20AC, u'€' }, // AltGr+e
        };
        constexpr int REPEATS = 6;
        for (const Case& c : CASES) {
            SCOPED_TRACE(std::string(c.layout) + " AltGr symbol " + std::to_string(c.symbol));
            ASSERT_TRUE(x11_typist::keyboard_layout_set(server.name(), c.layout));
            edit.text_set_wide(u"");
            x11_typist::Typist typist(server.name());
            ASSERT_TRUE(typist_ready(typist));
            for (int i = 0; i < REPEATS; ++i) {
                ASSERT_TRUE(typist.altgr_type(c.symbol));
                ASSERT_TRUE(typist.layout_type('x'));
            }
            std::u16string expected;
            for (int i = 0; i < REPEATS; ++i)
                expected += std::u16string { c.typed, u'x' };
            EXPECT_TRUE(await_typed(expected)) << "typed: " << os::utf16_to_utf8(typed());
            EXPECT_FALSE(os::key_async_state_get(os::VK_MENU) & 0x8000) << "AltGr left Alt held";
        }
    }

    TEST_F(X11KeyboardLayoutTest, KeySymbolsOnSpareKeysTypeTheirCharacters)
    {
        x11_typist::Typist typist(server.name());
        ASSERT_TRUE(typist_ready(typist));
        // ö and the ideographs are on no key of the US layout: each goes on a spare key code.
        for (uint32_t symbol : { uint32_t('B'), uint32_t('j') })
            ASSERT_TRUE(typist.layout_type(symbol));
        ASSERT_TRUE(typist.spare_type(SYMBOL_ODIAERESIS));
        for (uint32_t symbol : { uint32_t('r'), uint32_t('k'), SYMBOL_SPACE })
            ASSERT_TRUE(typist.layout_type(symbol));
        for (char32_t c : std::u32string(U"坂本龍一"))
            ASSERT_TRUE(typist.spare_type(unicode_symbol(c)));
        EXPECT_TRUE(await_typed(u"Björk 坂本龍一")) << "typed: " << os::utf16_to_utf8(typed());
    }

} // namespace

} // namespace x11_keyboard_layout_test
