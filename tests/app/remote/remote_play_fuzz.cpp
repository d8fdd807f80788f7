// Any bytes as a message the remote-control server has taken from a client, run as the main thread runs
// it, against a fake application that records what the server asks of it; and the same bytes through the
// play filter alone. "~/" in the input stands for the music folder of a home of the target's own, which
// holds sound and playlist files, and things dressed as them: a script, a program, a folder, a named pipe,
// a link, a name with a control character. Power commands are refused (the server's setting is off).
//
// Whatever the message, every line handed to the player that names a file (not blank, not a '#' line)
// names an existing regular file and holds no control character.
#include "app/remote/remote_protocol.h"
#include "app/remote/remote_server.h"
#include "framework/os/utf.h"
#include "tests/support/fuzz_home.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class RecordingHost final : public RemoteServerHost {
public:
    std::string host_name_get() override { return "fuzz"; }
    std::vector<RemoteDrive> drives_get() override { return {}; }
    std::optional<std::vector<RemoteInterface>> interfaces_get() override { return std::nullopt; }
    void event_log(const std::string&) override { }
    void volume_set(int32_t volume) override
    {
        if (volume < 0 || volume > 65535)
            std::abort();
    }
    // Narrow text is read as the player's side reads it: each line in the narrow path form, so that a
    // line marked with '|' is its UTF-8 rather than a name that begins with '|'.
    void play_text_ansi(const std::string& text) override
    {
        played.push_back(remote_path_lines_to_utf8(text));
    }
    void play_text(const std::u16string& text) override { played.push_back(os::utf16_to_utf8(text)); }
    void keystrokes_send(const std::string&) override { }
    void power_prepare() override { std::abort(); } // the power commands are switched off
    void unplug() override { }

    std::vector<std::string> played;
};

void music_make(const std::string& folder)
{
    fuzz_home_write("music/song.mp3", std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10));
    fuzz_home_write("music/Ünïcødé.flac", "fLaC");
    fuzz_home_write("music/list.m3u", "#EXTM3U\nsong.mp3\n");
    fuzz_home_write("music/script.mp3", "#!/bin/sh\necho\n");
    fuzz_home_write("music/program.wav",
        "\x7f"
        "ELF\x02\x01\x01");
    fuzz_home_write("music/ctl\x01name.mp3", "ID3");
    fuzz_home_write("music/notes.txt", "not a sound");
    ::mkdir((folder + "/folder.mp3").c_str(), 0700);
    ::mkfifo((folder + "/pipe.mp3").c_str(), 0600);
    (void)!::symlink((folder + "/song.mp3").c_str(), (folder + "/link.mp3").c_str());
}

void played_check(const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        const std::string_view name = remote_trim(std::string_view(text).substr(start, next - start));
        start = next;
        if (name.empty() || name.front() == '#')
            continue;
        for (char c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                std::abort();
        struct stat info { };
        if (::stat(std::string(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static const std::string folder = [] {
        const std::string path = fuzz_home_at("music");
        music_make(path);
        return path;
    }();
    std::string message;
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < input.size(); ++i) {
        if (input.compare(i, 2, "~/") == 0) {
            message += folder + "/";
            ++i;
        } else {
            message.push_back(input[i]);
        }
    }

    int32_t dropped = 0, kept = 0;
    played_check(remote_play_text_filter(message, dropped, kept));

    RecordingHost host;
    RemoteServer server(host);
    server.execute(message);
    for (const std::string& text : host.played)
        played_check(text);
    return 0;
}
