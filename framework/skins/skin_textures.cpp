/*
 * Finds, decodes and keeps the pictures that surfaces draw. Image files go into a table keyed by
 * file name; stock textures sit in a list whose order gives their numbers, filled by the first
 * call that needs it and decoded one by one on demand. The surface check at the end joins the two:
 * it asks one store or the other for an image and lends it to the surface. Both stores own their
 * images, so callers hold borrowed pointers.
 */
#include "framework/skins/skin_textures.h"

#include "framework/containers/deque.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/surface.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"
#include "framework/skins/skin_host.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t STOCK_TEXTURES_MAX = 10000;
constexpr int32_t TEXTURE_CACHE_LIMIT = 32;

// Takes a decoded picture into the image; false (the image left empty) for an empty one.
bool image_take(const DibBitmap& bitmap, CommandImage& image)
{
    if (bitmap.is_empty() || bitmap.height() <= 0) {
        image.bitmap_set(DibBitmap());
        return false;
    }
    image.bitmap_set(bitmap);
    return true;
}

// The decoded image files by name, for the life of the process.
std::map<std::string, std::unique_ptr<CommandImage>>& texture_table()
{
    static std::map<std::string, std::unique_ptr<CommandImage>> table;
    return table;
}

struct StockTexture {
    String name;
    String path;
    std::unique_ptr<CommandImage> image; // decoded on first use
    // Set before the first decode, so a texture that fails is not read again at each use; a null
    // image with this set means the decode failed.
    bool tried = false;
};

std::vector<StockTexture>& stock_list()
{
    static std::vector<StockTexture> list;
    return list;
}

bool g_stock_loaded = false;

// Goes by the flag and not by the list's size, so an empty folder is not scanned again at each
// call.
std::vector<StockTexture>& stock_textures()
{
    if (!g_stock_loaded)
        stock_textures_load();
    return stock_list();
}

} // namespace

bool texture_decode(const String& bytes, CommandImage& image)
{
    DibBitmap bitmap;
    return image_load_memory(bytes, bitmap) && image_take(bitmap, image);
}

CommandImage* texture_image_get(const String& file_name, bool lookup_only)
{
    auto& table = texture_table();
    std::string key(file_name.data(), size_t(file_name.length()));
    auto found = table.find(key);
    if (found != table.end())
        return found->second.get();
    if (lookup_only)
        return nullptr;
    DibBitmap bitmap;
    auto image = std::make_unique<CommandImage>();
    // A failure leaves no entry in the table, so the next request for the name reads the file
    // again.
    if (!image_load_file(file_name, bitmap) || !image_take(bitmap, *image))
        return nullptr;
    image->cache_limit = TEXTURE_CACHE_LIMIT;
    // The pointer is taken before the move empties image; the table then owns the object, whose
    // address stays the same as entries are added.
    CommandImage* result = image.get();
    table.emplace(std::move(key), std::move(image));
    return result;
}

int32_t texture_cache_count()
{
    return static_cast<int32_t>(texture_table().size());
}

void stock_textures_load()
{
    // Set first, so that the early return for a missing folder also counts as loaded.
    g_stock_loaded = true;
    auto& list = stock_list();
    // This frees the decoded stock images too, so pointers got from stock_texture_image_get()
    // before a reload end here.
    list.clear();
    String folder = skin_host().shared_folder();
    if (folder.is_empty())
        return;
    folder = path_join(folder, "textures");
    Deque<String> names;
    directory_list_filtered(
        path_join(folder, "*"), names, SCAN_BARE_NAMES | SCAN_NO_MESSAGES, nullptr, nullptr);
    std::vector<String> sorted;
    for (int32_t i = 0; i < names.count(); ++i) {
        const String& name = *names.at(i);
        int32_t dot = extension_index(name);
        if (dot >= 0 && image_is_extension(name.data() + dot + 1))
            sorted.push_back(name);
    }
    // The sorted place becomes the texture's number, so adding a file to the folder shifts the
    // numbers of those sorted after it.
    std::sort(
        sorted.begin(), sorted.end(), [](const String& a, const String& b) { return a.compare(b) < 0; });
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

int32_t stock_texture_count()
{
    return static_cast<int32_t>(stock_textures().size());
}

const char* stock_texture_name(int32_t number)
{
    auto& list = stock_textures();
    if (number < 1 || number > int32_t(list.size()))
        return nullptr;
    // Number 1 is list[0]. The characters belong to the list entry and last until the list is
    // loaded again.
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

bool stock_texture_image_load(int32_t number, CommandImage& image)
{
    String bytes;
    return stock_texture_data(number, bytes) && texture_decode(bytes, image);
}

CommandImage* stock_texture_image_get(int32_t number)
{
    auto& list = stock_textures();
    if (number < 1 || number > int32_t(list.size()))
        return nullptr;
    StockTexture& texture = list[size_t(number - 1)];
    if (!texture.tried) {
        texture.tried = true;
        auto image = std::make_unique<CommandImage>();
        if (stock_texture_image_load(number, *image)) {
            image->cache_limit = TEXTURE_CACHE_LIMIT;
            texture.image = std::move(image);
        }
    }
    return texture.image.get();
}

bool surface_image_check(Surface& surface)
{
    // Stock textures are numbered from 1; 0 names none, and the surface's image file serves.
    if (surface.itype != Surface::IMAGE_NONE && surface.stock > 0) {
        CommandImage* image = stock_texture_image_get(surface.stock);
        if (!image) {
            // A missing texture leaves the entry's own colour: cleared to black, a window would hide
            // its black text.
            surface.solid_keep();
            return false;
        }
        surface.image_borrow(image);
        return true;
    }
    if (surface.itype != Surface::IMAGE_NONE) {
        CommandImage* image = texture_image_get(surface.imagefile, false);
        // Unlike a missing stock texture, a missing file makes no change to the surface here.
        if (!image)
            return false;
        surface.image_borrow(image);
    }
    return true;
}
