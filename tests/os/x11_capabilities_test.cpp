// What the display offers, on the X server and on the headless backend.

#include "framework/os/window/capabilities.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

namespace x11_capabilities_test {

using namespace os;

TEST(DisplayCapabilities, NoneWithoutAWindowSystem)
{
    EXPECT_EQ(display_capabilities_get(), 0u);
}

TEST(DisplayCapabilities, TheXServerOffersSyntheticInputMonitorsAndShapes)
{
    ASSERT_TRUE(window_system_start(BackendKind::X11));
    std::uint32_t flags = display_capabilities_get();
    window_system_stop();
    // Xvfb carries XTest, RandR and the Shape extension; it runs no compositing manager.
    EXPECT_TRUE(flags & DISPLAY_SYNTHETIC_INPUT);
    EXPECT_TRUE(flags & DISPLAY_MONITORS);
    EXPECT_TRUE(flags & DISPLAY_SHAPE);
    EXPECT_FALSE(flags & DISPLAY_OPACITY);
}

TEST(DisplayCapabilities, TheHeadlessBackendHasNoShapes)
{
    ASSERT_TRUE(window_system_start(BackendKind::Headless));
    std::uint32_t flags = display_capabilities_get();
    window_system_stop();
    EXPECT_EQ(flags, DISPLAY_MONITORS | DISPLAY_SYNTHETIC_INPUT | DISPLAY_OPACITY);
}

} // namespace x11_capabilities_test
