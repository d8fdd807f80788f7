#pragma once
// A shared data folder of the tests' own for the interface editor's windows: stock textures (small
// solid-colour bitmaps named as given) and the program's stock skins.

#include "framework/platform/folders.h"
#include "framework/skins/skin_textures.h"
#include "tests/platform/platform_test_folder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace interface_editor_test {

// A 24-bit bitmap of w x h pixels of one colour (0xRRGGBB).
inline void bmp_write(const std::string& path, int32_t width, int32_t height, uint32_t rgb)
{
    const int32_t row = (width * 3 + 3) & ~3;
    const uint32_t pixels = uint32_t(row * height);
    std::vector<uint8_t> bytes(54 + pixels, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, pixels);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t at = 54 + size_t(y * row + x * 3);
            bytes[at] = uint8_t(rgb);
            bytes[at + 1] = uint8_t(rgb >> 8);
            bytes[at + 2] = uint8_t(rgb >> 16);
        }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct Texture {
    const char* name;
    uint32_t rgb;
};

// Makes the folder the shared data folder, with the textures (read again at once) and, when a skin
// folder is given, its "*.skin" files.
inline void shared_folder_prepare(
    const TestFolder& folder, const std::vector<Texture>& textures, const char* skin_folder = nullptr)
{
    std::filesystem::create_directories(folder.at("textures"));
    for (const Texture& texture : textures)
        bmp_write(folder.at(std::string("textures/") + texture.name + ".bmp"), 8, 8, texture.rgb);
    if (skin_folder)
        for (const auto& entry : std::filesystem::directory_iterator(skin_folder))
            if (entry.path().extension() == ".skin")
                std::filesystem::copy_file(entry.path(), folder.at(entry.path().filename().string()),
                    std::filesystem::copy_options::overwrite_existing);
    shared_data_directory_set(String(folder.path().c_str()));
    stock_textures_load();
}

} // namespace interface_editor_test
