#pragma once

#include <cstdint>

// Devices opened for I/O control: /dev/<name>, then requests through ioctl. A device handle is a file
// descriptor; DEVICE_NONE stands for none.

inline constexpr int DEVICE_NONE = -1;
inline constexpr uint32_t DEVICE_OPEN_EXCLUSIVE = 0x1;
inline constexpr uint32_t DEVICE_OPEN_NONBLOCKING = 0x2; // for requests that run alongside others

// Opens /dev/<name> for reading; when access is denied, once more for queries only (O_PATH). An empty
// name, or one that leaves /dev, gives DEVICE_NONE with ERROR_INVALID_PARAMETER.
int device_open(const char* name, uint32_t flags);
// One request: the buffer given to ioctl is the output buffer, or the input when there is none. A bad
// handle sets ERROR_INVALID_HANDLE. On success bytes_returned (when given) is the output size.
bool device_io_control(int device, unsigned long request, const void* input, uint32_t input_size,
    void* output, uint32_t output_size, uint32_t* bytes_returned);
void handle_close(int device);
