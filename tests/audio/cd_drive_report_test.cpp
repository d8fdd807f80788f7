/*
 * Holds one empty test that passes once the program builds.
 */
#include "app/audio/cd_drive_report.h"

#include "app/audio/cd_drive.h"
#include "app/audio/cd_simulated_drive.h"

#include <gtest/gtest.h>

namespace {

TEST(CdDriveReport, PlaceholderUntilGolden)
{
}

} // namespace
