#pragma once
// The application's command pictures: the toolbar's and the tabs' images, by their resource numbers
// (1001 ... 1117, 2800, 2923), and the general pictures the toolbar names (New, Open, Save, ...). They are
// pictures of our own, drawn once from shapes and kept among the program's bitmap resources; an image is
// decoded the first time it is drawn.

#include <cstdint>
#include <memory>

class CommandImage;

// The general pictures, numbered after the application's own.
namespace app_image {
inline constexpr int32_t ICON = 1001;
inline constexpr int32_t NEW = 3001;
inline constexpr int32_t OPEN = 3002;
inline constexpr int32_t SAVE = 3003;
inline constexpr int32_t SAVE_AS = 3004;
inline constexpr int32_t CLOSE = 3005;
inline constexpr int32_t COPY = 3006;
inline constexpr int32_t DESELECT = 3007;
inline constexpr int32_t FOLDER = 3008;
inline constexpr int32_t FIND = 3009;
inline constexpr int32_t REPLACE = 3010;
inline constexpr int32_t FIND_NEXT = 3011;
inline constexpr int32_t FIND_PREVIOUS = 3012;
inline constexpr int32_t PREVIEW = 3013;
inline constexpr int32_t BROWSE = 3014;
inline constexpr int32_t PRINT = 3015;
inline constexpr int32_t STATISTICS = 3016;
inline constexpr int32_t TEST = 3017;
inline constexpr int32_t HELP = 3018;
inline constexpr int32_t REFRESH = 3019;
inline constexpr int32_t SETTINGS = 3020;
inline constexpr int32_t ACCEPT = 3021;
} // namespace app_image

// Puts the pictures among the program's resources (once per process).
void app_images_load();
// The picture with the number, shared by every user and bound to its resource; an empty picture for a
// number that has none.
std::shared_ptr<CommandImage> app_image_get(int32_t id);
// Whether a picture is drawn for the number.
bool app_image_exists(int32_t id);
