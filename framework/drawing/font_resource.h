#pragma once
// Shared fonts: each distinct font description is realised once per process and shared by every
// canvas that asks for it. A holder acquires the entry and releases it when done; an entry nobody holds
// stays for ten seconds in case it is wanted again, and is deleted by `font_resources_trim` (run when
// font creation fails and when the program runs short of memory). Also the few direct font services:
// creating a font from its parts, whether a face is installed, face fall-back lists and the list of
// installed families.
//
// Everything here runs on the user-interface thread; only the making of the installed-face cache is
// safe against two threads.

#include "framework/containers/deque.h"
#include "framework/containers/hash_table.h"
#include "framework/core/string.h"
#include "framework/os/types.h"

#include <cstdint>
#include <cstring>

// The key of a shared font, byte for byte a 60-byte font description. Two descriptors are equal only
// when all 60 bytes are, so callers zero the whole descriptor before filling it.
struct FontDescriptor {
    int32_t height = 0; // positive: the cell height
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strike_out = 0;
    uint8_t charset = 0;
    uint8_t out_precision = 0;
    uint8_t clip_precision = 0;
    uint8_t quality = 0;
    uint8_t pitch_and_family = 0;
    char face[32] = {}; // ANSI text, zero-terminated

    // Copies at most 31 bytes of the face.
    void face_set(const char* text);
};
static_assert(sizeof(FontDescriptor) == 60, "the descriptor is the 60-byte font description");
CONTAINER_ELEMENT_NAME(FontDescriptor, "struct FontDescriptor");

template <> struct HashKey<FontDescriptor> {
    // The hash of the 28 bytes before the face and the face's characters up to its terminator.
    static uint32_t hash(const FontDescriptor& d);
    static bool equal(const FontDescriptor& a, const FontDescriptor& b)
    {
        return std::memcmp(&a, &b, sizeof(FontDescriptor)) == 0;
    }
};

// One shared font. `font` is none when creation failed.
struct FontResource {
    os::FontHandle font {};
    int32_t users = 0;
    uint32_t released_at = 0; // tick count of the last release
};
CONTAINER_ELEMENT_NAME(FontResource, "struct FontResource");

// The elapsed time after which an unused shared font may be deleted.
inline constexpr uint32_t FONT_UNUSED_LIFETIME_MS = 10000;

// Finds or makes the entry for the descriptor and counts one more user. A failed creation trims the
// table and tries once more when that deleted anything; the entry is returned either way.
FontResource* font_resource_acquire(const FontDescriptor& descriptor);
void font_resource_release(FontResource* resource);
// Deletes every entry without users released more than 10,000 ms ago; true when one went.
bool font_resources_trim();
// The number of entries and buckets of the process's table (for tests and diagnostics).
int32_t font_resources_count();
int32_t font_resources_bucket_count();

// A font from its parts with width 0. A weight below 0 is taken from the style (0x01 bold, else
// normal); style 0x02 italic, 0x04 underline, 0x10 strike-out. The caller owns the font.
os::FontHandle font_create(const String& face, int32_t height, uint32_t style, int32_t charset,
    int32_t weight, int32_t escapement, int32_t orientation, int32_t quality, int32_t pitch_and_family,
    int32_t clip_precision, int32_t out_precision);

// Whether a family of exactly that name is installed (letter case aside). The answer is cached for the
// run, so a font installed later is seen after a restart. False for an empty face.
bool font_installed(const String& face);
// The first installed face of the list; "Arial" when none is.
String face_first_installed(const Deque<String>& faces);
// The same for a comma-separated list; blanks, tabs, CR and LF around each face are ignored.
String face_from_list(const String& text);

// Filter bits of font_families_list.
inline constexpr uint32_t FONT_FAMILIES_TRUETYPE = 0x01;
inline constexpr uint32_t FONT_FAMILIES_RASTER = 0x02;
inline constexpr uint32_t FONT_FAMILIES_DEVICE = 0x04;
inline constexpr uint32_t FONT_FAMILIES_FIXED = 0x08;
inline constexpr uint32_t FONT_FAMILIES_VARIABLE = 0x10;
// Empties the list and adds the name of every installed family that passes the filter.
void font_families_list(Deque<String>& list, uint32_t filter);

// Gives a dialog's control the process's one fixed-pitch font (WM_SETFONT, no redraw). The font is made
// on the first call and kept for the run: "Courier New" at `points` on the screen, or, for points of
// 0 or less, as high as the dialog's vertical base unit. False when there is no such control or the
// font cannot be made.
bool dialog_item_fixed_font_set(os::WindowHandle dialog, int32_t item, double points);
