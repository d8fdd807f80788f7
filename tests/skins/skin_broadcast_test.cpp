// The skin layer on the framework's own pieces: switching skins stores the skin settings in
// settings.ini and posts one skin-changed broadcast, and a window that receives it reloads the current
// colours from settings.ini.
#include "framework/drawing/command_image.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/surface.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/folders.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "framework/skins/skin_host.h"
#include "framework/skins/skin_textures.h"
#include "tests/persistence/persistence_test_home.h"
#include "tests/platform/platform_test_folder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace skin_broadcast_test {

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

    constexpr int32_t MENU_BORDER_TYPE = 98; // a skin setting

    class SkinBroadcastTest : public TempHome {
    protected:
        void SetUp() override
        {
            TempHome::SetUp();
            std::filesystem::copy(
                TEMBROLA_SKIN_SET_DIR, folder.at("shared"), std::filesystem::copy_options::recursive);
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
            settings_startup();
            global_ini_check();
            settings_register_all();
            shared_data_directory_set(folder.narrow("shared"));
            INI_File empty;
            settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
            skin_host_install(nullptr);
            skin_colors_install();
            stock_textures_load();
            g_codes.clear();
            g_broadcast = settings_broadcast_message_get();
            ASSERT_NE(g_broadcast, 0u);
            os::WindowClass c;
            c.name = u"Skin Test Window";
            c.procedure = procedure;
            ASSERT_TRUE(os::window_class_register(c));
            os::WindowCreate create;
            create.class_name = u"Skin Test Window";
            create.style = os::WS_POPUP;
            create.size = { 100, 100 };
            ASSERT_FALSE(os::window_create(create) == os::WindowHandle {});
        }
        void TearDown() override
        {
            os::window_system_stop();
            INI_File empty;
            settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
            stock_textures_load();
            TempHome::TearDown();
        }
        std::string settings_ini() const { return home.read(".config/Corvane/settings.ini"); }
        // The skin-changed broadcasts among the codes received (each stored setting is announced too).
        static size_t skin_broadcasts()
        {
            return size_t(std::count(g_codes.begin(), g_codes.end(), SKIN_CHANGED_BROADCAST));
        }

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
        EXPECT_EQ(skin_broadcasts(), 1u);
        EXPECT_STREQ(surface_text(*colour_surface_get(0)).data(), "38,38,38");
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
        EXPECT_EQ(left, std::vector<uint32_t> { os::WM_USER });
        EXPECT_STREQ(skin_name_get().data(), "Linen.skin");
    }

    // A skin switch goes through the settings store: the skin's settings become current, are stored in
    // settings.ini and announced, and the next start loads them back from there.
    TEST_F(SkinBroadcastTest, SkinSettingsAreStoredAndLoadedBack)
    {
        ASSERT_TRUE(skin_apply_by_name("Nocturne"));
        EXPECT_EQ(setting_get_int(MENU_BORDER_TYPE), 0);
        EXPECT_NE(settings_ini().find("MenuBorderType=0"), std::string::npos) << settings_ini();
        pump();
        EXPECT_NE(std::find(g_codes.begin(), g_codes.end(), SETTINGS_BROADCAST_RELOAD), g_codes.end());

        ASSERT_TRUE(skin_apply_by_name("Linen"));
        EXPECT_EQ(setting_get_int(MENU_BORDER_TYPE), 3);
        EXPECT_NE(settings_ini().find("MenuBorderType=3"), std::string::npos) << settings_ini();

        // The next start: everything back to its defaults, then settings.ini as a full skin.
        settings_reset_all();
        colours_builtin();
        ASSERT_EQ(setting_get_int(MENU_BORDER_TYPE), 1);
        ASSERT_TRUE(settings_file_load(SKIN_LOAD_STARTUP));
        EXPECT_EQ(setting_get_int(MENU_BORDER_TYPE), 3);
        EXPECT_EQ(colour_surface_get(0)->stock, 1);

        // A saved skin carries the skin settings' plain texts.
        skin_save(home.narrow("mine.skin"), true);
        INI_File saved;
        ASSERT_TRUE(saved.load(home.narrow("mine.skin"), 0));
        String value;
        ASSERT_TRUE(saved.value_get("Corvane", "MenuBorderType", value));
        EXPECT_STREQ(value.data(), "3");
        EXPECT_FALSE(saved.value_get("Corvane", "DNS_Timeout", value)); // not a skin setting
    }

    // Textures of any image format the drawing layer reads: a PNG image file and a PNG stock texture.
    TEST_F(SkinBroadcastTest, PngTexturesLoad)
    {
        DibBitmap bitmap;
        ASSERT_TRUE(bitmap.create(5, 3, 24));
        bitmap.pixel_set(1, 1, 0x00FF00);
        ASSERT_TRUE(image_save(folder.narrow("shared/textures/moss.png"), bitmap));
        ASSERT_TRUE(image_save(folder.narrow("picture.png"), bitmap));
        stock_textures_load();
        ASSERT_EQ(stock_texture_count(), 2);
        EXPECT_STREQ(stock_texture_name(2), "moss");

        folder.write("user.skin",
            "[Colors]\r\nWindowBackground=1,2,3;itype=1;imagefile='" + folder.at("picture.png")
                + "'\r\nMenuBackground=4,5,6;itype=3;stock=2\r\n");
        ASSERT_TRUE(skin_load_narrow(folder.narrow("user.skin"), SKIN_LOAD_FULL_SKIN));
        for (int32_t index : { 0, 25 }) {
            SCOPED_TRACE(index);
            const Surface& surface = *colour_surface_get(index);
            EXPECT_NE(surface.itype, Surface::IMAGE_NONE);
            ASSERT_NE(surface.image.get(), nullptr);
            EXPECT_EQ(surface.image.get()->bitmap.width(), 5);
            EXPECT_EQ(surface.image.get()->bitmap.height(), 3);
            EXPECT_EQ(surface.image.get()->cache_limit, 32);
        }
        EXPECT_EQ(texture_image_get(folder.narrow("picture.png"), true), colour_surface_get(0)->image.get());

        // A PNG cut short is refused and the surface keeps its colours.
        std::string png = folder.read("picture.png");
        folder.write("short.png", png.substr(0, png.size() / 2));
        EXPECT_EQ(texture_image_get(folder.narrow("short.png"), false), nullptr);
    }

} // namespace

} // namespace skin_broadcast_test
