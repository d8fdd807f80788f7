// The skin change between processes as the framework's windows see it: switching skins posts one
// registered broadcast, and a window that receives it reloads the current colours from settings.ini.
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/folders.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "framework/skins/skin_host.h"
#include "framework/skins/skin_textures.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/platform_test_folder.h"

namespace {

std::vector<uint32_t> g_codes;
uint32_t g_broadcast = 0;

os::LResult procedure(os::WindowHandle window, uint32_t message, os::WParam wparam, os::LParam lparam)
{
    if (message == g_broadcast && g_broadcast) {
        g_codes.push_back(uint32_t(wparam));
        skins_broadcast_receive(uint32_t(wparam), int64_t(lparam));
        return 0;
    }
    return os::default_window_procedure(window, message, wparam, lparam);
}

class SkinBroadcastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.at("user"));
        std::filesystem::copy(TEMBROLA_SKIN_SET_DIR, folder.at("shared"), std::filesystem::copy_options::recursive);
        user_data_directory_set(folder.narrow("user"));
        shared_data_directory_set(folder.narrow("shared"));
        skin_host_install(nullptr);
        skin_colors_install();
        stock_textures_load();
        g_codes.clear();
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        g_broadcast = os::message_register("Corvane Broadcast Message 3");
        os::WindowClass c;
        c.name = u"Skin Test Window";
        c.procedure = procedure;
        ASSERT_TRUE(os::window_class_register(c));
        os::WindowCreate create;
        create.class_name = u"Skin Test Window";
        create.style = os::WS_POPUP;
        create.size = {100, 100};
        ASSERT_FALSE(os::window_create(create) == os::WindowHandle{});
    }
    void TearDown() override { os::window_system_stop(); }

    void pump()
    {
        os::Message m;
        while (os::message_peek(m, {}, 0, 0, os::PM_REMOVE))
            os::message_dispatch(m);
    }

    TestFolder folder;
};

TEST_F(SkinBroadcastTest, SwitchingSkinsPostsOneBroadcastAndWindowsReload)
{
    ASSERT_TRUE(skin_apply_by_name("Hyperborean"));
    pump();
    g_codes.clear();

    ASSERT_TRUE(skin_apply_by_name("Nocturne"));
    // Another process still shows the old colours until the broadcast arrives.
    colour_set(0, Color(0x0000FFu));
    pump();
    EXPECT_EQ(g_codes, std::vector<uint32_t>{SKIN_CHANGED_BROADCAST});
    EXPECT_STREQ(colour_surface_get(0)->text_get().data(), "38,38,38");
}

TEST_F(SkinBroadcastTest, OtherCodesDoNotReload)
{
    ASSERT_TRUE(skin_apply_by_name("Nocturne"));
    colour_set(0, Color(0x0000FFu));
    EXPECT_FALSE(skins_broadcast_receive(0x46053174, 0));
    EXPECT_EQ(colour_rgb_get(0), 0x0000FF);
    EXPECT_TRUE(skins_broadcast_receive(SKIN_CHANGED_BROADCAST, 0));
    EXPECT_EQ(colour_rgb_get(0), 0x262626);
}

// The step keys queue no further steps: pending key and mouse input goes, other messages stay.
TEST_F(SkinBroadcastTest, StepDiscardsPendingInput)
{
    skin_name_set("Hyperborean.skin");
    os::thread_message_post(os::WM_KEYDOWN, 0x7A, 0);
    os::thread_message_post(os::WM_LBUTTONDOWN, 0, 0);
    os::thread_message_post(os::WM_USER, 0, 0);
    skin_step(1);
    std::vector<uint32_t> left;
    os::Message m;
    while (os::message_peek(m, {}, 0, 0, os::PM_REMOVE))
        if (m.message != g_broadcast)
            left.push_back(m.message);
    EXPECT_EQ(left, std::vector<uint32_t>{os::WM_USER});
    EXPECT_STREQ(skin_name_get().data(), "Linen.skin");
}

} // namespace
