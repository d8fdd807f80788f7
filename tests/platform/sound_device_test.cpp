#include "framework/platform/sound_device.h"
#include "tests/platform/sound_test.h"

#include <cstring>
#include <gtest/gtest.h>

namespace sound_device_test {

namespace {

    TEST(SoundDeviceTest, TheNearestDescriptionIsChosen)
    {
        const std::vector<String> entries { String("HDA Intel PCH, ALC892 Analog"),
            String("USB Audio CODEC v1.2"), String("HDMI 0 (HDA NVidia)") };
        struct Row {
            const char* value;
            int32_t index;
        };
        const Row rows[] = {
            { "USB Audio CODEC v1.2", 1 }, // exactly
            { "USB Audio CODEC v1.3", 1 }, // another driver version
            { "hdmi 0 (hda nvidia)", 2 }, // letter case counts for nothing
            { "HDA Intel PCH, ALC892 Digital", 0 },
            { "", 0 },
            { "Some USB Card", -1 }, // a device absent now is not taken for another
            { "HDMI 1 (HDA NVidia) Digital Stereo", -1 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.value);
            EXPECT_EQ(sound_device_entry_choose(entries, String(row.value)), row.index);
        }
        EXPECT_EQ(sound_device_entry_choose({}, String("anything")), -1);
        EXPECT_EQ(sound_device_entry_choose({}, String("")), -1);
        // Two entries at the same distance: the first wins.
        EXPECT_EQ(sound_device_entry_choose({ String("card ab"), String("card ba") }, String("card aa")), 0);
    }

    TEST(SoundDeviceTest, IdsAreStableHashesOfTheName)
    {
        uint8_t a[16];
        uint8_t b[16];
        uint8_t c[16];
        sound_device_guid_make("sysdefault:CARD=PCH", a);
        sound_device_guid_make("sysdefault:CARD=PCH", b);
        sound_device_guid_make("sysdefault:CARD=USB", c);
        EXPECT_EQ(std::memcmp(a, b, 16), 0);
        EXPECT_NE(std::memcmp(a, c, 16), 0);
        // MD5 of the empty name, the well-known digest.
        uint8_t empty[16];
        sound_device_guid_make("", empty);
        EXPECT_EQ(empty[0], 0xD4);
        EXPECT_EQ(empty[15], 0x7E);
    }

    // Neither the default (the choice of none) nor ALSA's device that discards its samples (no sound and
    // no volume) is listed.
    TEST(SoundDeviceTest, EnumerationListsPlaybackDevicesWithoutTheDefault)
    {
        alsa_null_default_use();
        std::vector<SoundDevice> devices;
        if (sound_devices_enumerate(devices) == E_NOINTERFACE)
            GTEST_SKIP() << "ALSA lists no devices here";
        for (const SoundDevice& device : devices) {
            EXPECT_STRNE(device.module.data(), "default");
            EXPECT_STRNE(device.module.data(), "null");
            EXPECT_FALSE(device.description.is_empty());
            uint8_t guid[16];
            sound_device_guid_make(device.module.data(), guid);
            EXPECT_EQ(std::memcmp(guid, device.guid, 16), 0);
        }
    }

} // namespace

} // namespace sound_device_test
