#pragma once

#include "framework/core/string.h"

#include <cstdint>

// How a byte that may not stand as it is gets written: a prefix character and the byte in two upper-case
// hexadecimal digits (mode HexUpper, as "%2F") or in decimal (mode Decimal).
struct EscapeStyle {
    enum Mode : uint8_t { HexUpper = 0, Decimal = 1 };
    Mode mode = HexUpper;
    char prefix = '%';

    String escape(uint8_t byte) const;
    // Appends the escape of the byte to out (the same text escape() gives).
    void escape_append(uint8_t byte, String& out) const;
};

// A table of 256 answers to "may this byte stand as it is?".
struct ByteKeepTable {
    bool keep[256] = {};
};

// Copies every byte the table keeps and escapes every other one.
String bytes_escape(const void* bytes, int32_t length, const ByteKeepTable& keep, const EscapeStyle& style);
