/*
 * Opens a device by its bare name, sends it a control request and closes it again, checking the
 * failures on the way. The last error is read right after the call it belongs to, because a later
 * call may replace it.
 */
#include "framework/platform/device_io.h"
#include "framework/platform/last_error.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

namespace device_io_test {

namespace {

    TEST(DeviceIoTest, OpensDevicesAndRefusesNamesOutsideDev)
    {
        for (const char* bad : { "", "../etc/passwd", "/etc/passwd" }) {
            EXPECT_EQ(device_open(bad, 0), DEVICE_NONE) << bad;
            EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        }
        EXPECT_EQ(device_open("no-such-device", 0), DEVICE_NONE);
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);

        const int device = device_open("null", 0);
        ASSERT_NE(device, DEVICE_NONE);
        int waiting = -1;
        // Starts at 9, so the 0 checked below shows that the failed request itself wrote the
        // count.
        uint32_t returned = 9;
        // /dev/null answers no terminal request.
        EXPECT_FALSE(device_io_control(device, TIOCOUTQ, nullptr, 0, &waiting, sizeof waiting, &returned));
        EXPECT_EQ(returned, 0u);
        handle_close(device);
        EXPECT_FALSE(device_io_control(DEVICE_NONE, TIOCOUTQ, nullptr, 0, &waiting, sizeof waiting, nullptr));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_HANDLE);
    }

} // namespace

} // namespace device_io_test
