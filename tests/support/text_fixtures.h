#pragma once

// Small helpers the core tests share: Strings made from and read back as std::string, and a time zone
// set for the life of a scope.

#include "framework/core/string.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

// The String's bytes.
inline std::string text_of(const String& s)
{
    return std::string(s.data(), static_cast<size_t>(s.length()));
}

// The low byte of every UTF-16 unit of the String.
inline std::string narrowed(const String& s)
{
    std::string n;
    for (int32_t i = 0; i < s.length_wide(); ++i)
        n.push_back(static_cast<char>(s.data_wide()[i]));
    return n;
}

inline String make(const std::string& text)
{
    String s;
    s.assign_bytes(text.data(), static_cast<int32_t>(text.size()));
    return s;
}

// Each byte as one UTF-16 unit.
inline String make_wide(const std::string& text)
{
    std::u16string w;
    for (const char c : text)
        w.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    String s;
    s.assign_wide(w.data(), static_cast<int32_t>(w.size()));
    return s;
}

// Sets TZ for the life of the object and puts the old value back.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_had_old = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone()
    {
        if (m_had_old)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    bool m_had_old = false;
    std::string m_old;
};
