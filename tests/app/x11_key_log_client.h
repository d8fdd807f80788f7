#pragma once
// A test client that stands in for a media player on the X server: a plain X window of class
// "TembrolaKeyLog" with the caption "Key Log Player" (or one given), on a connection of its own, that logs
// the key events typed into it. (No X11 types here: the framework's own Window must not meet Xlib's.)

#include <cstddef>
#include <string>
#include <vector>

class KeyLogClient {
public:
    explicit KeyLogClient(const std::string& caption = "Key Log Player");
    ~KeyLogClient();
    KeyLogClient(const KeyLogClient&) = delete;
    KeyLogClient& operator=(const KeyLogClient&) = delete;
    bool is_valid() const;

    // The key events that arrived, as "press <keysym>" and "release <keysym>", until count have come
    // or two seconds passed.
    std::vector<std::string> log_read(size_t count);

private:
    struct Connection;
    Connection* m;
};
