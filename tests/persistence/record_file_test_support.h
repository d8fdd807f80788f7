/*
 * Supplies the record file tests with a builder for expected bytes, whose calls chain because each
 * returns the builder, and a fixture with a test folder.
 */
#pragma once

#include "framework/persistence/record_file.h"
#include "tests/platform/platform_test_folder.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

// Little-endian byte builder for the expected files.
struct Bytes {
    std::string text;
    Bytes& u8(uint8_t v)
    {
        text.push_back(char(v));
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& raw(const std::string& s)
    {
        text += s;
        return *this;
    }
    // Appends a block header only, 1 + 4 * 4 = 17 bytes; the caller adds the data.
    Bytes& block(uint8_t state, int32_t used, int32_t capacity, int32_t next, int32_t previous)
    {
        return u8(state).i32(used).i32(capacity).i32(next).i32(previous);
    }
};

class RecordFileTest : public ::testing::Test {
protected:
    TestFolder folder;
    // Initialised from folder, which therefore has to be declared first.
    String path = folder.narrow("project.dat");
};
