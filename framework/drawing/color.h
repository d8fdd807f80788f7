#pragma once
// The framework's colour value: one 32-bit word laid out as the drawing interface's colour reference
// (red in bits 0-7, green 8-15, blue 16-23, a fourth byte in 24-31 that is zero for ordinary colours and
// the alpha byte where an alpha value is composed). Every value above 0xFFFFFF, -1 among them, is "no
// colour": drawing operations given it draw nothing. Channels built from numbers are clamped to 0..255.

#include "framework/core/string.h"

#include <cstdint>

class Color {
public:
    static constexpr uint32_t NONE = 0xFFFFFFFF;

    constexpr Color() = default;
    // A colour from its word; a cheap conversion so that words pass where colours are asked for.
    constexpr Color(uint32_t value)
        : m_value(value)
    {
    } // NOLINT(google-explicit-constructor)
    Color(int32_t red, int32_t green, int32_t blue);

    static Color average_of(const Color* colors, int32_t count);
    static Color midpoint_of(Color a, Color b);

    // Queries.
    constexpr uint32_t value() const { return m_value; }
    constexpr bool is_none() const { return m_value > 0xFFFFFF; }
    constexpr int32_t red() const { return static_cast<int32_t>(m_value & 0xFF); }
    constexpr int32_t green() const { return static_cast<int32_t>((m_value >> 8) & 0xFF); }
    constexpr int32_t blue() const { return static_cast<int32_t>((m_value >> 16) & 0xFF); }
    constexpr int32_t fourth() const { return static_cast<int32_t>(m_value >> 24); }
    bool operator==(const Color&) const = default;

    // Hue, saturation and lightness as 0..255; the perceived brightness 0..255.
    int32_t hue_get() const;
    int32_t saturation_get() const;
    int32_t lightness_get() const;
    int32_t brightness_get() const;
    int32_t channel_sum_get() const;
    int32_t distance(Color other) const;
    Color opposite_get() const;

    Color shade_get(double factor) const;
    Color lightness_scaled(double factor) const;
    Color saturation_scaled(double factor) const;

    String html_get() const; // "#RRGGBB"
    String hex_get() const; // "RRGGBB"
    String decimal_get() const; // "r,g,b"

    // Commands.
    void rgb_set(int32_t red, int32_t green, int32_t blue);
    void rgba_set(int32_t red, int32_t green, int32_t blue, int32_t fourth);
    void rgb555_set(uint32_t value);
    void average_set(const Color* colors, int32_t count);
    void average2_set(Color a, Color b);
    void average4_set(Color a, Color b, Color c, Color d);
    void hsl_set(int32_t hue, int32_t saturation, int32_t lightness);
    void hsl_set_real(double hue, double saturation, double lightness);
    void lightness_set(int32_t lightness);
    void mix(Color other, double fraction);
    void mix_set(Color a, Color b, float fraction);
    void alpha_blend(uint32_t argb);
    void shade(double factor) { *this = shade_get(factor); }
    void lightness_scale(double factor) { *this = lightness_scaled(factor); }
    void saturation_scale(double factor) { *this = saturation_scaled(factor); }

    // Text forms. parse drops blanks, tabs and line ends first, then reads "r,g,b" when the text has a
    // comma and a hexadecimal form otherwise; on failure the colour is none (hexadecimal) or black
    // (decimal).
    bool parse(const char* text);
    bool decimal_parse(const char* text);
    bool html_parse(const char* text);
    bool hex_parse(const char* text);
    // parse of the clipboard's text (clipboard.cpp).
    bool from_clipboard_text();

private:
    uint32_t m_value = 0;
};

inline constexpr Color COLOR_NONE { Color::NONE };

Color color_pack(int32_t red, int32_t green, int32_t blue);
Color color_pack4(int32_t red, int32_t green, int32_t blue, int32_t fourth);
Color color_from_rgb555(uint32_t value);
int32_t color_channel_sum(Color color);
int32_t color_distance(Color a, Color b);
// a + (b - a) x fraction per channel, truncated toward zero.
Color color_interpolate(double fraction, Color a, Color b);
// The relative luminance (0 black .. 1 white) and the contrast ratio of two colours (1 .. 21).
double color_luminance(Color color);
double color_contrast(Color a, Color b);
// Of the preferred text colour and the other, the one that reads better on the background: the
// preferred one unless it falls below a contrast of 4.5 and the other does better.
Color color_readable_text(Color background, Color preferred, Color other);
// The fill that marks a selection on a background: the given fill when it stands out from the
// background (3:1) and one of the text colours reads on it (4.5:1); otherwise the fill made darker (on
// a light background) or lighter (on a dark one), keeping its hue and saturation, until both hold or
// as near as it comes. *text gets the colour for the text on the fill: the preferred one when it
// reads, else the other, else black or white.
Color color_selection_fill(Color fill, Color background, Color preferred_text, Color other_text, Color* text);

// The 120 named colours that colour pickers offer. named_color_next returns the colour at the index
// (0..119), stores its name when asked and advances the index; past the end it returns no colour and
// leaves the index.
Color named_color_first(int32_t& index, String* name = nullptr);
Color named_color_next(int32_t& index, String* name = nullptr);

int32_t int_max3(int32_t a, int32_t b, int32_t c);
int32_t int_min3(int32_t a, int32_t b, int32_t c);
