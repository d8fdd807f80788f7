/*
 * Checks sound playback, the refusal of damaged wave data and the volume arithmetic. The playback
 * tests point ALSA's default device at its null device, so they run without a sound card, and they
 * feed it generated silence from memory or from a file in the test folder. The volume tests mostly
 * call plain conversion functions with fixed numbers; the last one asks for a card that is not
 * there.
 */
#include "tests/platform/sound_test.h"

#include "framework/platform/sound.h"
#include "tests/platform/platform_test_folder.h"

#include <gtest/gtest.h>

namespace sound_test {

namespace {

    class SoundTest : public testing::Test {
    protected:
        // Runs once before the first test of this suite, so the environment already names the null
        // device when a sound is first opened.
        static void SetUpTestSuite() { alsa_null_default_use(); }
        // A looping sound does not end by itself; stopping here keeps a test that fails halfway
        // from leaving one playing into the next.
        void TearDown() override { sound_stop(); }

        // Each call writes to the same name, so a new image replaces the one before it.
        std::string wave_file(const std::vector<uint8_t>& image)
        {
            m_folder.write("sound.wav", std::string(image.begin(), image.end()));
            return m_folder.at("sound.wav");
        }

        TestFolder m_folder;
    };

    TEST_F(SoundTest, AWaveFilePlaysToTheEnd)
    {
        // 800 frames at 8000 per second last a tenth of a second. The wait flag holds the call
        // until they are over, so nothing may be playing afterwards.
        const std::string path = wave_file(wave_image_make(8000, 800));
        ASSERT_TRUE(sound_file_play(String(path.c_str()), SOUND_WAIT));
        EXPECT_FALSE(sound_is_playing());
    }

    TEST_F(SoundTest, ALoopingSoundIsAsynchronousUntilStopped)
    {
        const std::vector<uint8_t> image = wave_image_make(8000, 80);
        // Looping wins over waiting: a call that waited for the end of a loop would never return.
        // The image lasts only 10 ms, so the sound must repeat to go on playing.
        ASSERT_TRUE(sound_play(image.data(), SOUND_MEMORY, SOUND_LOOP | SOUND_WAIT));
        EXPECT_TRUE(sound_is_playing());
        // A sound that must not interrupt the one playing is refused.
        EXPECT_FALSE(sound_play(image.data(), SOUND_MEMORY, SOUND_NO_STOP));
        EXPECT_TRUE(sound_is_playing());
        EXPECT_TRUE(sound_play(nullptr, SOUND_FILE, 0)); // a null sound stops
        EXPECT_FALSE(sound_is_playing());
    }

    TEST_F(SoundTest, MissingSoundsPlayTheDefaultOnlyWhenAsked)
    {
        // Nothing writes this name into the fresh test folder, so it is certain to be missing.
        const String missing(m_folder.at("missing.wav").c_str());
        EXPECT_FALSE(sound_file_play(missing, SOUND_WAIT));
        EXPECT_TRUE(sound_file_play(missing, SOUND_WAIT | SOUND_DEFAULT));
        EXPECT_FALSE(sound_alias_play("NoSuchSoundAnywhere", SOUND_WAIT));
        EXPECT_TRUE(sound_alias_play("NoSuchSoundAnywhere", SOUND_WAIT | SOUND_DEFAULT));
        // Without the default flag success means that the name itself was found, unlike the
        // made-up alias above.
        EXPECT_TRUE(sound_alias_play("SystemAsterisk", SOUND_WAIT));
        EXPECT_TRUE(sound_alias_play("complete", SOUND_WAIT)); // a theme name as it is
    }

    TEST_F(SoundTest, BrokenWaveImagesAreRefused)
    {
        std::vector<uint8_t> good = wave_image_make(8000, 8);
        // Each row overwrites one byte of a good image at offset and then cuts the image to keep
        // bytes, so a single defect is tested at a time.
        struct Row {
            const char* name;
            size_t offset;
            uint8_t value;
            size_t keep;
        };
        // A format tag of 2 is not plain PCM, which is 1. The 0xFF makes the format chunk claim
        // 255 bytes, though the samples take just 16. The last row writes the R that is already
        // there, so only the cut to 36 bytes counts.
        const Row rows[] = {
            { "not RIFF", 0, 'X', good.size() },
            { "not WAVE", 8, 'X', good.size() },
            { "compressed format", 20, 2, good.size() },
            { "no channels", 22, 0, good.size() },
            { "odd sample size", 34, 12, good.size() },
            { "format chunk longer than the file", 16, 0xFF, good.size() },
            { "cut before the data", 0, 'R', 36 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // A fresh copy per row keeps the defects from adding up.
            std::vector<uint8_t> bad = good;
            bad[row.offset] = row.value;
            bad.resize(row.keep);
            const std::string path = wave_file(bad);
            EXPECT_FALSE(sound_file_play(String(path.c_str()), SOUND_WAIT));
        }
        EXPECT_FALSE(sound_resource_play(101, SOUND_WAIT));
        EXPECT_FALSE(sound_play("x", 9, 0));
    }

    TEST(VolumeTest, MixerValuesAndBack)
    {
        struct Row {
            long value, minimum, maximum;
            int32_t volume;
        };
        // The position within the range is scaled to 0..65535 and rounded: 50 of 100 gives 32767.5
        // and so 32768, as does -3000 between -6000 and 0. Values outside the range are clamped,
        // and a range of zero width gives 0 instead of a division by zero.
        const Row rows[] = {
            { 0, 0, 100, 0 },
            { 100, 0, 100, 65535 },
            { 50, 0, 100, 32768 },
            { -6000, -6000, 0, 0 },
            { -3000, -6000, 0, 32768 },
            { 120, 0, 100, 65535 },
            { -5, 0, 100, 0 },
            { 7, 7, 7, 0 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.value);
            EXPECT_EQ(volume_from_mixer(row.value, row.minimum, row.maximum), row.volume);
        }
        // The way back clamps as well: 70000 counts as 65535, and -1 gives the minimum of the
        // range, here -6000.
        EXPECT_EQ(volume_to_mixer(65535, 0, 100), 100);
        EXPECT_EQ(volume_to_mixer(70000, 0, 100), 100);
        EXPECT_EQ(volume_to_mixer(-1, -6000, 0), -6000);
        EXPECT_EQ(volume_to_mixer(32768, 0, 100), 50);
        // A mixer with 256 positions moves in steps of 65535 / 255 = 257, so a round trip may be
        // off by half a step, 128, plus 1 for rounding. For example, 1000 becomes position 4,
        // which reads back as 1028.
        for (int32_t volume : { 0, 1000, 32768, 65535 })
            EXPECT_NEAR(
                volume_from_mixer(volume_to_mixer(volume, 0, 255), 0, 255), volume, 65535 / 255 / 2 + 1);
    }

    TEST(VolumeTest, ChannelsAndAverage)
    {
        int32_t left = 70000;
        // The marker makes the right channel follow the left one, and it must get the clamped
        // 65535 and not the 70000 passed in.
        int32_t right = VOLUME_SAME_AS_LEFT;
        volume_channels_resolve(left, right);
        EXPECT_EQ(left, 65535);
        EXPECT_EQ(right, 65535);
        left = -4;
        right = 300;
        volume_channels_resolve(left, right);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right, 300);
        EXPECT_EQ(volume_average(65535, 65535), 65535);
        // The average truncates: 32767.5 becomes 32767, whereas the mixer conversion rounds up.
        EXPECT_EQ(volume_average(0, 65535), 32767);
    }

    TEST(VolumeTest, AMissingCardHasNoVolume)
    {
        WaveOutCaps caps;
        // A nonzero value beforehand shows that a failed query clears the structure instead of
        // leaving old data in it.
        caps.channels = 9;
        EXPECT_FALSE(wave_out_caps_get(97, caps));
        EXPECT_EQ(caps.channels, 0); // cleared
        EXPECT_TRUE(caps.name.is_empty());
        EXPECT_EQ(wave_out_support_get(97), 0u);
        EXPECT_FALSE(wave_out_has_lr_volume(97));
        // The mapper stands for the default device, which has capabilities even without a card.
        ASSERT_TRUE(wave_out_caps_get(WAVE_MAPPER, caps));
        EXPECT_STREQ(caps.name.data(), "default");
        // Failure is -1, which keeps it apart from 0, a real volume of silence.
        EXPECT_EQ(volume_get(97), -1);
        EXPECT_FALSE(volume_set(97, 100, VOLUME_SAME_AS_LEFT));
    }

} // namespace

} // namespace sound_test
