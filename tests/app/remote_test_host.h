#pragma once
// The remote-control server's host in tests: fixed answers to the three queries ("studio" with one drive,
// a volume of 20000, one adapter listed twice under two descriptions) and nothing done for the commands,
// which stay in the server's queue for the test to take.

#include "app/remote/remote_server.h"

class RemoteTestHost : public RemoteServerHost {
public:
    int32_t volume_read() override { return 20000; }
    std::string host_name_get() override { return "studio"; }
    std::vector<RemoteDrive> drives_get() override { return { { "/", 2048, 4096 } }; }
    std::optional<std::vector<RemoteInterface>> interfaces_get() override
    {
        return std::vector<RemoteInterface> { { "0A1B2C3D4E5F", "Intel Ethernet" },
            { "0A1B2C3D4E5F", "eth0" } };
    }
    void event_log(const std::string&) override { }
    void volume_set(int32_t) override { }
    void play_text_ansi(const std::string&) override { }
    void play_text(const std::u16string&) override { }
    void keystrokes_send(const std::string&) override { }
    void unplug() override { }
};
