#pragma once

#include "framework/net/smtp_session.h"
#include "framework/net/socket_error.h"

#include <deque>
#include <string>

// A session whose server is a list of reply segments: each receive hands out the next one; when none is
// left it reports the peer as gone. Sent lines are recorded.
class FedSession : public SMTP_Session {
public:
    std::deque<std::string> segments;
    std::string sent;
    int error_when_empty = WSAECONNRESET;

    int32_t receive(String& out, String* error_text) override
    {
        if (segments.empty()) {
            error_code_set(error_when_empty);
            if (error_text)
                error_text->append(String(">Socket error\r\n"));
            return 0;
        }
        const std::string next = segments.front();
        segments.pop_front();
        error_code_set(0);
        out.append_bytes(next.data(), int32_t(next.size()));
        return int32_t(next.size());
    }
    bool send_text(const String& text) override
    {
        sent.append(text.data(), size_t(text.length()));
        return true;
    }
    bool send_cstr(const char* text) override
    {
        sent += text;
        return true;
    }
};
