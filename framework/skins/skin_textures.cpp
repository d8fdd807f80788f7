#include "framework/skins/skin_textures.h"

#include "framework/containers/deque.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"
#include "framework/os/drawing/gdi.h"
#include "framework/skins/skin_host.h"
#include "framework/skins/skin_surface.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t STOCK_TEXTURES_MAX = 10000;
constexpr int32_t BMP_FILE_HEADER_SIZE = 14;

uint32_t read_u32(const String& bytes, int32_t at)
{
    return uint32_t(bytes.byte_at(at)) | uint32_t(bytes.byte_at(at + 1)) << 8 | uint32_t(bytes.byte_at(at + 2)) << 16 |
           uint32_t(bytes.byte_at(at + 3)) << 24;
}

// The decoded image files by name, for the life of the process.
std::map<std::string, std::unique_ptr<TextureImage>>& texture_table()
{
    static std::map<std::string, std::unique_ptr<TextureImage>> table;
    return table;
}

struct StockTexture {
    String name;
    String path;
    std::unique_ptr<TextureImage> image; // decoded on first use
    bool tried = false;
};

std::vector<StockTexture>& stock_list()
{
    static std::vector<StockTexture> list;
    return list;
}

bool g_stock_loaded = false;

std::vector<StockTexture>& stock_textures()
{
    if (!g_stock_loaded)
        stock_textures_load();
    return stock_list();
}

} // namespace

TextureImage::~TextureImage()
{
    if (bitmap != os::BitmapHandle{})
        os::object_delete(os::object_of(bitmap));
}

bool texture_decode(const String& bytes, TextureImage& image)
{
    // A Windows bitmap file: "BM", the file size, two reserved words, the offset of the pixels; then the
    // bitmap description (header, masks, palette) up to that offset.
    int32_t length = bytes.length();
    if (length < BMP_FILE_HEADER_SIZE + 12 || bytes.byte_at(0) != 'B' || bytes.byte_at(1) != 'M')
        return false;
    uint32_t pixels_at = read_u32(bytes, 10);
    if (pixels_at <= uint32_t(BMP_FILE_HEADER_SIZE) || pixels_at > uint32_t(length))
        return false;
    const char* data = bytes.data();
    os::BitmapHandle bitmap = os::dib_section_create(data + BMP_FILE_HEADER_SIZE, pixels_at - BMP_FILE_HEADER_SIZE,
                                                     data + pixels_at, size_t(length) - pixels_at);
    if (bitmap == os::BitmapHandle{})
        return false;
    os::BitmapDescription description;
    if (!os::bitmap_description_get(bitmap, description) || description.width <= 0 || description.height == 0) {
        os::object_delete(os::object_of(bitmap));
        return false;
    }
    if (image.bitmap != os::BitmapHandle{})
        os::object_delete(os::object_of(image.bitmap));
    image.bitmap = bitmap;
    image.width = description.width;
    image.height = description.height < 0 ? -description.height : description.height;
    return true;
}

TextureImage* texture_image_get(const String& file_name, bool lookup_only)
{
    auto& table = texture_table();
    std::string key(file_name.data(), size_t(file_name.length()));
    auto found = table.find(key);
    if (found != table.end())
        return found->second.get();
    if (lookup_only)
        return nullptr;
    String bytes;
    if (file_read_all(file_name, bytes) != 0)
        return nullptr;
    auto image = std::make_unique<TextureImage>();
    if (!texture_decode(bytes, *image) || image->is_empty())
        return nullptr;
    image->cache_limit = 32;
    TextureImage* result = image.get();
    table.emplace(std::move(key), std::move(image));
    return result;
}

int32_t texture_cache_count() { return static_cast<int32_t>(texture_table().size()); }

void stock_textures_load()
{
    g_stock_loaded = true;
    auto& list = stock_list();
    list.clear();
    String folder = skin_host().shared_folder();
    if (folder.is_empty())
        return;
    folder = path_join(folder, "textures");
    Deque<String> names;
    directory_list_filtered(path_join(folder, "*.bmp"), names, SCAN_BARE_NAMES | SCAN_NO_MESSAGES, nullptr, nullptr);
    std::vector<String> sorted;
    for (int32_t i = 0; i < names.count(); ++i)
        sorted.push_back(*names.at(i));
    std::sort(sorted.begin(), sorted.end(), [](const String& a, const String& b) { return a.compare(b) < 0; });
    for (const String& name : sorted) {
        if (int32_t(list.size()) >= STOCK_TEXTURES_MAX)
            break;
        StockTexture texture;
        texture.path = path_join(folder, name);
        texture.name = name;
        path_extension_remove(texture.name);
        list.push_back(std::move(texture));
    }
}

int32_t stock_texture_count() { return static_cast<int32_t>(stock_textures().size()); }

const char* stock_texture_name(int32_t number)
{
    auto& list = stock_textures();
    if (number < 1 || number > int32_t(list.size()))
        return nullptr;
    return list[size_t(number - 1)].name.data();
}

bool stock_texture_data(int32_t number, String& out)
{
    out.clear();
    auto& list = stock_textures();
    if (number < 1 || number > int32_t(list.size()))
        return false;
    if (file_read_all(list[size_t(number - 1)].path, out) != 0 || out.is_empty()) {
        out.clear();
        return false;
    }
    return true;
}

bool stock_texture_image_load(int32_t number, TextureImage& image)
{
    String bytes;
    return stock_texture_data(number, bytes) && texture_decode(bytes, image) && !image.is_empty();
}

TextureImage* stock_texture_image_get(int32_t number)
{
    auto& list = stock_textures();
    if (number < 1 || number > int32_t(list.size()))
        return nullptr;
    StockTexture& texture = list[size_t(number - 1)];
    if (!texture.tried) {
        texture.tried = true;
        auto image = std::make_unique<TextureImage>();
        if (stock_texture_image_load(number, *image)) {
            image->cache_limit = 32;
            texture.image = std::move(image);
        }
    }
    return texture.image.get();
}

bool surface_image_check(SkinSurface& surface)
{
    if (surface.stock >= 0) {
        TextureImage* image = stock_texture_image_get(surface.stock);
        if (!image) {
            surface.reset();
            return false;
        }
        surface.image = image;
        return true;
    }
    if (surface.itype != 0) {
        TextureImage* image = texture_image_get(surface.imagefile, false);
        if (!image)
            return false;
        surface.image = image;
    }
    return true;
}
