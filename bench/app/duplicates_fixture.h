#pragma once
// The folder Find Duplicate Songs is measured on: `count` files, one in ten a copy of an earlier file,
// the others of random bytes in sizes from a few hundred values, so that files of one size are common.
// The same seed always makes the same folder (822 groups of 1,822 files at 10,000 files).
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace bench_support {

inline void duplicates_folder_fill(const std::string& folder, int count)
{
    uint32_t seed = 2024;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<std::string> contents;
    for (int i = 0; i < count; ++i) {
        std::string bytes;
        if (i % 10 == 9) {
            bytes = contents[next() % contents.size()];
        } else {
            bytes.resize(16384 + (next() % 400) * 64);
            for (char& c : bytes)
                c = char(next() >> 24);
        }
        contents.push_back(bytes);
        std::ofstream(folder + "/song " + std::to_string(i) + ".mp3", std::ios::binary) << bytes;
    }
}

} // namespace bench_support
