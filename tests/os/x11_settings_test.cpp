// The desktop's settings from an XSETTINGS manager: the property's format read safely, and the caret's
// blink time following the manager that a second process plays.

#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include "framework/os/x11/backend_x11_internal.h"
#include "tests/os/x11_test_support.h"

#include <string>

namespace x11_settings_test {

using namespace os;
using namespace x11_test;

namespace {

    // An _XSETTINGS_SETTINGS property in either byte order.
    class SettingsBytes {
    public:
        explicit SettingsBytes(bool big_endian)
            : m_big(big_endian)
        {
        }

        // Each adder appends one whole record and counts it, and returns the builder so that calls
        // can be chained.
        SettingsBytes& integer(const std::string& name, std::int32_t value)
        {
            head(0, name);
            put(std::uint32_t(value), 4);
            ++m_count;
            return *this;
        }
        SettingsBytes& text(const std::string& name, const std::string& value)
        {
            head(1, name);
            put(std::uint32_t(value.size()), 4);
            m_body += value;
            // The outer remainder keeps an aligned length from gaining four bytes: "Adwaita" has 7
            // and gets one zero, a length of 8 gets none.
            m_body.append((4 - value.size() % 4) % 4, '\0');
            ++m_count;
            return *this;
        }
        // A colour has a fixed 8-byte value with no length before it, so a reader must know its
        // size to reach the next setting.
        SettingsBytes& colour(const std::string& name)
        {
            head(2, name);
            m_body.append(8, '\x7f');
            ++m_count;
            return *this;
        }
        // The 12-byte header goes into a second builder of the same byte order, because the count
        // is known only after the last setting was added. This builder stays unchanged.
        std::string bytes() const
        {
            SettingsBytes header(m_big);
            header.m_body += char(m_big ? 1 : 0);
            header.m_body.append(3, '\0');
            header.put(7, 4); // serial
            header.put(m_count, 4);
            return header.m_body + m_body;
        }

    private:
        // The part shared by all types. For "Net/ThemeName" it takes 24 bytes: type and filler 2,
        // name length 2, name 13, padding 3, serial 4.
        void head(char type, const std::string& name)
        {
            m_body += type;
            m_body += '\0';
            put(std::uint32_t(name.size()), 2);
            m_body += name;
            m_body.append((4 - name.size() % 4) % 4, '\0');
            put(1, 4); // the setting's serial
        }
        // Writes the low bytes of the value by shifting, so the result does not depend on the
        // host's byte order: 13 in two bytes is 00 0D big-endian and 0D 00 little-endian.
        void put(std::uint32_t value, int bytes)
        {
            for (int i = 0; i < bytes; ++i) {
                int shift = m_big ? 8 * (bytes - 1 - i) : 8 * i;
                m_body += char((value >> shift) & 0xFF);
            }
        }

        bool m_big;
        std::uint32_t m_count = 0;
        std::string m_body;
    };

    TEST(X11Settings, IntegersAreFoundPastOtherSettingsInBothByteOrders)
    {
        // The wanted integer stands last, so it is found only if the text and the colour before it
        // are stepped over by their exact sizes.
        for (bool big : { false, true }) {
            SCOPED_TRACE(big ? "big-endian" : "little-endian");
            std::string data = SettingsBytes(big)
                                   .text("Net/ThemeName", "Adwaita")
                                   .colour("Gtk/Colour")
                                   .integer("Net/CursorBlinkTime", 1000)
                                   .bytes();
            std::optional<detail::XSettings> settings = detail::xsettings_parse(data);
            ASSERT_TRUE(settings);
            EXPECT_EQ(detail::xsetting_integer(*settings, "Net/CursorBlinkTime"), 1000);
            EXPECT_EQ(detail::xsetting_integer(*settings, "Net/DoubleClickTime"), std::nullopt);
            // A name of another type is not an integer.
            EXPECT_EQ(detail::xsetting_integer(*settings, "Net/ThemeName"), std::nullopt);
            // Cut anywhere, the bytes give nothing rather than a value read past their end.
            for (std::size_t length = 0; length < data.size(); ++length)
                EXPECT_FALSE(detail::xsettings_parse(data.substr(0, length))) << length;
        }
    }

    // Owns _XSETTINGS_S0 with the given settings until another client takes the selection.
    void settings_manager(int fd, const std::string& settings)
    {
        Display* d = XOpenDisplay(nullptr);
        Atom selection = XInternAtom(d, "_XSETTINGS_S0", False),
             property = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
        ::Window self = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        // The property is set before the selection is taken, so whoever finds the owner also finds
        // its settings. With format 8 the server never swaps bytes, and the byte order chosen by
        // the builder arrives as written.
        XChangeProperty(d, self, property, property, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(settings.data()), int(settings.size()));
        XSetSelectionOwner(d, selection, self, CurrentTime);
        // The test process looks through another connection, so the server must have handled these
        // requests before "ready" is reported.
        XSync(d, False);
        report(fd, "ready");
        // SelectionClear arrives without being selected for. The wait has no time limit, so the
        // process ends by itself only after manager_end.
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == SelectionClear)
                break;
        }
        XCloseDisplay(d);
    }

    // Takes the selection away from the manager, which ends it.
    void manager_end()
    {
        Display* d = XOpenDisplay(nullptr);
        ::Window self = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        // Taking the selection is what makes the server send SelectionClear to the manager's
        // window.
        XSetSelectionOwner(d, XInternAtom(d, "_XSETTINGS_S0", False), self, CurrentTime);
        // Leaves the selection without an owner, so that the next start does not find this
        // short-lived window as a manager.
        XSetSelectionOwner(d, XInternAtom(d, "_XSETTINGS_S0", False), None, CurrentTime);
        XCloseDisplay(d);
    }

    TEST(X11Settings, TheCaretBlinksAsTheDesktopSays)
    {
        // The expected blink_ms is the time between two changes of the caret, half of the full
        // cycle in the setting: 1000 gives 500. 0xFFFFFFFF stands for a caret that does not blink,
        // even when a cycle time is also given.
        struct Row {
            const char* name;
            std::string settings;
            std::uint32_t blink_ms;
        };
        const Row rows[] = {
            { "half the cycle", SettingsBytes(false).integer("Net/CursorBlinkTime", 1000).bytes(), 500 },
            { "no blinking",
                SettingsBytes(false)
                    .integer("Net/CursorBlink", 0)
                    .integer("Net/CursorBlinkTime", 1000)
                    .bytes(),
                0xFFFFFFFF },
            { "no blink setting", SettingsBytes(true).text("Net/ThemeName", "x").bytes(), 600 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // The fork comes before the window system starts, so the child inherits no open X
            // connection of it. The destructor at the end of each round waits for the child.
            Peer manager([&](int fd) { settings_manager(fd, row.settings); });
            ASSERT_TRUE(manager.said("ready", 5000));
            ASSERT_TRUE(window_system_start(BackendKind::X11));
            EXPECT_EQ(caret_blink_time_get(), row.blink_ms);
            // 250 differs from every expected value in the rows, so reading it back cannot succeed
            // by chance.
            ASSERT_TRUE(caret_blink_time_set(250)); // the program's own choice wins
            EXPECT_EQ(caret_blink_time_get(), 250u);
            // Stopping in each round makes the next start read the settings of its own manager.
            window_system_stop();
            // Must come before the end of the round: the peer's destructor would otherwise wait 30
            // seconds, kill the manager and fail the test.
            manager_end();
        }
        // Without a manager: half of the usual desktop cycle.
        ASSERT_TRUE(window_system_start(BackendKind::X11));
        EXPECT_EQ(caret_blink_time_get(), 600u);
        window_system_stop();
    }

} // namespace

} // namespace x11_settings_test
