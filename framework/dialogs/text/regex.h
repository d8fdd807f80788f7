#pragma once
// Regular expressions over PCRE2: Regex compiles a pattern in the 8-bit library (narrow text) or the
// 16-bit library (UTF-16 text), keeps the pattern in both widths, and runs matches, searches and
// substitutions; RegexMatch holds the offsets of one match. Offsets and lengths count code units of the
// width used. A length of 0x7fffffff means "up to the terminating zero".
//
// Every match runs under a match limit and a depth limit, so a pattern that backtracks without end
// stops with PCRE2's limit error (negative result) instead of holding the thread.

#include "framework/core/string.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t REGEX_TO_ZERO = 0x7fffffff;
inline constexpr int REGEX_NO_MEMORY = -48; // PCRE2's no-memory result
inline constexpr uint32_t REGEX_MATCH_LIMIT = 5000000; // backtracking steps of one match
inline constexpr uint32_t REGEX_DEPTH_LIMIT = 10000; // nested backtracking depth of one match

class RegexMatch {
public:
    RegexMatch() = default;
    RegexMatch(const RegexMatch&) = delete;
    RegexMatch& operator=(const RegexMatch&) = delete;
    ~RegexMatch() { clear(); }

    // The start (length) of group n in code units; -1 for a group out of range or not set.
    int group_start(int n) const;
    int group_length(int n) const;
    int result() const { return m_result; }
    uint32_t pair_count() const { return m_pair_count; }
    bool is_wide() const { return m_wide != 0; }

    // Takes the match data (owned from here) when result is above 0; otherwise frees it.
    void set(int result, void* match_data, bool wide);
    void clear();

private:
    int m_result = 0;
    void* m_match_data = nullptr;
    const size_t* m_offsets = nullptr;
    uint32_t m_pair_count = 0;
    uint8_t m_wide = 0;
};

class Regex {
public:
    Regex() { reset(); }
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;
    ~Regex() { free(); }

    // Forgets everything without freeing; for records that construct their members themselves.
    void reset();
    // Frees the compiled pattern and empties both pattern copies; error code and offset stay.
    void free();

    [[nodiscard]] bool compile(const char* pattern, uint32_t options);
    [[nodiscard]] bool compile_wide(const char16_t* pattern, uint32_t options);
    bool is_compiled() const { return m_code != nullptr; }
    bool is_wide() const { return m_wide != 0; }
    int error_code() const { return m_error_code; }
    int error_offset() const { return m_error_offset; }
    const String& pattern() const { return m_pattern; }
    const String& pattern_wide() const { return m_pattern_wide; }

    // "Code N: message", a blank line, then the pattern with " <HERE> " at the error offset (UTF-16).
    String error_text() const;
    // PCRE2's message for the stored error code alone (UTF-16).
    String error_message() const;

    // One match; PCRE2's result (above 0: pairs set). Nothing compiled in that width: 0.
    int match(RegexMatch& result, const char* subject, int32_t length, int32_t start, uint32_t options) const;
    int match_wide(
        RegexMatch& result, const char16_t* subject, int32_t length, int32_t start, uint32_t options) const;
    // The first match at or after position: position (and match_length) updated, true; else false.
    bool find(const char* subject, int32_t length, int32_t& position, int32_t* match_length,
        uint32_t options) const;
    bool find_wide(const char16_t* subject, int32_t length, int32_t& position, int32_t* match_length,
        uint32_t options) const;
    // PCRE2 substitution into output; the number of substitutions or a negative PCRE2 error.
    int substitute(RegexMatch* result, const char* subject, int32_t length, const char* replacement,
        int32_t replacement_length, String& output, int32_t start, uint32_t options) const;
    int substitute_wide(RegexMatch* result, const char16_t* subject, int32_t length,
        const char16_t* replacement, int32_t replacement_length, String& output, int32_t start,
        uint32_t options) const;

private:
    void* m_code = nullptr;
    int m_error_code = 0;
    int m_error_offset = 0;
    uint8_t m_wide = 0;
    String m_pattern;
    String m_pattern_wide;
};
