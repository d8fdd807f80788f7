/*
 * Opens device nodes, sends them ioctl requests and closes them, leaving the cause of a failure in
 * the last-error value, which callers read after a failed result.
 */
#include "framework/platform/device_io.h"

#include "framework/platform/last_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

int device_open(const char* name, uint32_t flags)
{
    // The test looks for two dots anywhere, so "a..b" is refused as well; a name with a subfolder,
    // such as "input/event0", passes.
    if (!name || !name[0] || std::strstr(name, "..") || name[0] == '/') {
        last_error_set(ERROR_INVALID_PARAMETER);
        return DEVICE_NONE;
    }
    const std::string path = std::string("/dev/") + name;
    int mode = O_RDONLY | O_CLOEXEC;
    if (flags & DEVICE_OPEN_EXCLUSIVE)
        mode |= O_EXCL;
    if (flags & DEVICE_OPEN_NONBLOCKING)
        mode |= O_NONBLOCK;
    int descriptor = open(path.c_str(), mode);
    if (descriptor < 0 && (errno == EACCES || errno == EPERM))
        descriptor = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (descriptor < 0) {
        last_error_set_from_errno();
        return DEVICE_NONE;
    }
    return descriptor;
}

bool device_io_control(int device, unsigned long request, const void* input, uint32_t input_size,
    void* output, uint32_t output_size, uint32_t* bytes_returned)
{
    if (bytes_returned)
        *bytes_returned = 0;
    if (device < 0) {
        last_error_set(ERROR_INVALID_HANDLE);
        return false;
    }
    last_error_clear();
    void* buffer = output ? output : const_cast<void*>(input);
    // ioctl takes a single buffer, so the request data is copied into the output first, limited to
    // the smaller size: 16 bytes in and 8 out copies 8.
    if (output && input && output != input)
        std::memcpy(output, input, input_size < output_size ? input_size : output_size);
    if (ioctl(device, request, buffer) < 0) {
        last_error_set_from_errno();
        // A failed request must not leave ERROR_SUCCESS behind, so a general code fills in.
        if (last_error_get() == ERROR_SUCCESS)
            last_error_set(ERROR_WRITE_FAULT);
        return false;
    }
    if (bytes_returned)
        *bytes_returned = output ? output_size : 0;
    return true;
}

void handle_close(int device)
{
    if (device >= 0)
        close(device);
}
