/*
 * Polls CdMediaWatch while a simulated drive ejects, loads, loses and gains a disc. The first poll
 * only sets the baseline; afterwards a poll is true once when a disc appears where the previous
 * poll saw none.
 */
#include "app/audio/cd/cd_drive.h"
#include "app/audio/cd/cd_media_watch.h"
#include "app/audio/cd/cd_simulated_drive.h"

#include <gtest/gtest.h>

namespace cd_media_watch_test {

namespace {

    TEST(CdMediaWatch, ReportsADiscOnceWhenItArrives)
    {
        SimulatedCdDrive sim;
        sim.install();
        sim.disc_build({ { 100 } });
        CdMediaWatch watch;
        watch.device_set("/dev/sr0");
        EXPECT_FALSE(watch.poll()); // the first poll learns that a disc is there
        AspiCdDrive drive;
        ASSERT_TRUE(drive.open("/dev/sr0"));
        ASSERT_TRUE(drive.eject());
        EXPECT_FALSE(watch.poll());
        ASSERT_TRUE(drive.load());
        EXPECT_TRUE(watch.poll());
        EXPECT_FALSE(watch.poll());
        sim.disc_remove();
        EXPECT_FALSE(watch.poll());
        sim.disc_build({ { 50 } });
        EXPECT_TRUE(watch.poll());
    }

    TEST(CdMediaWatch, DriveThatCannotBeOpenedReportsNothing)
    {
        SimulatedCdDrive sim;
        sim.install();
        CdMediaWatch watch;
        watch.device_set("/dev/sr5");
        // Two polls, because the first would be false for a present disc too; the second shows
        // that a failed open never counts as an arrival.
        EXPECT_FALSE(watch.poll());
        EXPECT_FALSE(watch.poll());
    }

} // namespace

} // namespace cd_media_watch_test
