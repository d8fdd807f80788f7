/*
 * Converts, mixes and compares 32-bit colour words and reads and writes them as text. Channel
 * results pass through color_pack, which clamps them and clears the fourth byte; color_pack4 is
 * the way to set that byte. The HSL setters meet in hsl_set_real, while the lightness, saturation
 * and shade operations first read the current colour back as integer HSL, so a round trip can
 * shift a channel slightly. Contrast works on luminance and drives the choice of readable text and
 * selection fills. Text input is split by parse into a decimal and a hexadecimal path, which leave
 * different colours behind on failure.
 */
#include "framework/drawing/color.h"

#include "framework/core/char_class.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/core/numeric.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double INVERSE_255 = 0.00392156862745098;

int32_t clamp_channel(int32_t v)
{
    return std::clamp(v, 0, 255);
}

int32_t channel_from_real(double v)
{
    // Large values would overflow the conversion; the clamp bounds them first.
    return clamp_channel(round_to_int(std::clamp(v * 255.0, -1.0e6, 1.0e6)));
}

// One channel of the HSL conversion; the constants are the program's own, not exact thirds and sixths.
double hsl_hue_to_channel(double p, double q, double t)
{
    // Callers pass the hue plus or minus about a third, so for a hue within 0..1 one correction
    // brings t back into the circle.
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    // Round the circle the channel climbs from p to q in the first sixth, stays at q until one
    // half, falls back to p by two thirds and stays there.
    if (t < 0.16667)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 0.66666)
        return p + (q - p) * 6 * (0.66666 - t);
    return p;
}

// Reads one decimal channel; the digit run is checked before the parser so that a long number cannot
// wrap around into the range.
bool channel_parse(const char*& cursor, ParseFlags flags, int32_t& out)
{
    // Only looks ahead; the cursor itself is moved by the parser, which skips blanks according to
    // its flags.
    const char* p = cursor;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    // Leading zeros do not count as digits, so "0007" is accepted. The last digit is kept even if
    // it is a zero.
    while (*p == '0' && p[1] >= '0' && p[1] <= '9')
        ++p;
    int32_t digits = 0;
    while (p[digits] >= '0' && p[digits] <= '9')
        ++digits;
    if (digits > 3)
        return false;
    // PARSE_INT_FAILURE stands apart from a real 0, so a missing number is rejected rather than
    // read as black. The output is written only on success.
    const int32_t value = cstr_parse_int(cursor, flags | PARSE_FAIL_MINIMUM);
    if (value == PARSE_INT_FAILURE || value < 0 || value > 255)
        return false;
    out = value;
    return true;
}

} // namespace

int32_t int_max3(int32_t a, int32_t b, int32_t c)
{
    return std::max(a, std::max(b, c));
}
int32_t int_min3(int32_t a, int32_t b, int32_t c)
{
    return std::min(a, std::min(b, c));
}

// Clamping also keeps an oversized channel from spilling into its neighbour: (300, -5, 16) becomes
// 0x1000FF.
Color color_pack(int32_t red, int32_t green, int32_t blue)
{
    return Color(static_cast<uint32_t>(clamp_channel(red))
        | (static_cast<uint32_t>(clamp_channel(green)) << 8)
        | (static_cast<uint32_t>(clamp_channel(blue)) << 16));
}

// A fourth value above 0 puts the word above 0xFFFFFF, so is_none() then reports true for it.
Color color_pack4(int32_t red, int32_t green, int32_t blue, int32_t fourth)
{
    return Color(color_pack(red, green, blue).value() | (static_cast<uint32_t>(clamp_channel(fourth)) << 24));
}

// Red sits in bits 10-14 here and blue in the lowest five, the reverse of Color's order; bit 15 is
// ignored. The scaling maps 31 to 255 exactly and 16 to 131.
Color color_from_rgb555(uint32_t value)
{
    const auto expand = [](uint32_t v) { return static_cast<int32_t>((v & 0x1F) * 255 / 31); };
    return color_pack(expand(value >> 10), expand(value >> 5), expand(value));
}

int32_t color_channel_sum(Color color)
{
    return color.red() + color.green() + color.blue();
}

// The sum of the channel differences, from 0 for equal channels to 765 for black against white;
// the fourth byte plays no part.
int32_t color_distance(Color a, Color b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

Color color_interpolate(double fraction, Color a, Color b)
{
    const auto channel = [fraction](int32_t x, int32_t y) {
        // A fraction outside 0..1 extrapolates. The limit keeps the cast to int defined, and
        // color_pack then brings the channel into range.
        return static_cast<int32_t>(std::clamp(x + (y - x) * fraction, -1.0e6, 1.0e6));
    };
    return color_pack(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

double color_luminance(Color color)
{
    // Undoes the sRGB gamma before weighting, because luminance adds up in linear light. The three
    // weights sum to 1, with green counting most.
    const auto linear = [](int32_t channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

double color_contrast(Color a, Color b)
{
    const double la = color_luminance(a), lb = color_luminance(b);
    // The order of the arguments does not matter. The 0.05 keeps the divisor above zero; black
    // against white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color color_readable_text(Color background, Color preferred, Color other)
{
    constexpr double READABLE = 4.5;
    const double mine = color_contrast(background, preferred);
    // On a tie the preferred colour is kept.
    return mine >= READABLE || color_contrast(background, other) <= mine ? preferred : other;
}

Color color_selection_fill(Color fill, Color background, Color preferred_text, Color other_text, Color* text)
{
    constexpr double STANDS_OUT = 3.0;
    constexpr double READABLE = 4.5;
    constexpr int32_t STEPS = 64;
    const Color black(0u), white(0xFFFFFFu);
    // The candidates are tried in order, so the second is used only where the first cannot be
    // read. Black or white steps in when both fail.
    auto text_on = [&](Color on) {
        for (Color candidate : { preferred_text, other_text })
            if (color_contrast(on, candidate) >= READABLE)
                return candidate;
        return color_contrast(on, black) >= color_contrast(on, white) ? black : white;
    };
    // The lightness moves toward whichever of black and white contrasts more with the background.
    const bool darken = color_contrast(background, black) >= color_contrast(background, white);
    const int32_t start = fill.lightness_get();
    Color best = fill;
    double best_score = -1.0;
    // Step 0 tests the given fill untouched, without a trip through HSL. Later steps start again
    // from the fill, so rounding does not pile up; with a start of 128, darkening takes off 2 per
    // step and reaches 0 at step 64.
    for (int32_t step = 0; step <= STEPS; ++step) {
        Color candidate = fill;
        if (step > 0)
            candidate.lightness_set(
                darken ? start - start * step / STEPS : start + (255 - start) * step / STEPS);
        // Each contrast is divided by its target and the weaker one counts. Contrasts of 2.4 and 6
        // give 0.8 and 1.33, so the score is 0.8; a score of 1 means both targets are met.
        const double score = std::min(color_contrast(candidate, background) / STANDS_OUT,
            color_contrast(candidate, text_on(candidate)) / READABLE);
        // The strict comparison keeps the earliest of equal scores, the one nearest to the given
        // fill. The starting score of -1 makes step 0 count in any case.
        if (score > best_score) {
            best = candidate;
            best_score = score;
        }
        if (score >= 1.0)
            break;
    }
    if (text)
        *text = text_on(best);
    return best;
}

Color::Color(int32_t red, int32_t green, int32_t blue)
    : m_value(color_pack(red, green, blue).value())
{
}

Color Color::average_of(const Color* colors, int32_t count)
{
    Color c;
    c.average_set(colors, count);
    return c;
}

Color Color::midpoint_of(Color a, Color b)
{
    Color c;
    c.average2_set(a, b);
    return c;
}

void Color::rgb_set(int32_t red, int32_t green, int32_t blue)
{
    *this = color_pack(red, green, blue);
}

void Color::rgba_set(int32_t red, int32_t green, int32_t blue, int32_t fourth)
{
    *this = color_pack4(red, green, blue, fourth);
}

void Color::rgb555_set(uint32_t value)
{
    *this = color_from_rgb555(value);
}

// The fourth byte is not looked at, so a "no colour" entry counts as white if its channels are
// 255. The sums are 64-bit to hold large counts, and the division drops the fraction.
void Color::average_set(const Color* colors, int32_t count)
{
    if (!colors || count <= 0) {
        m_value = NONE;
        return;
    }
    int64_t r = 0, g = 0, b = 0;
    for (int32_t i = 0; i < count; ++i) {
        r += colors[i].red();
        g += colors[i].green();
        b += colors[i].blue();
    }
    *this = color_pack(
        static_cast<int32_t>(r / count), static_cast<int32_t>(g / count), static_cast<int32_t>(b / count));
}

void Color::average2_set(Color a, Color b)
{
    *this = color_pack((a.red() + b.red()) >> 1, (a.green() + b.green()) >> 1, (a.blue() + b.blue()) >> 1);
}

void Color::average4_set(Color a, Color b, Color c, Color d)
{
    *this = color_pack((a.red() + b.red() + c.red() + d.red()) >> 2,
        (a.green() + b.green() + c.green() + d.green()) >> 2,
        (a.blue() + b.blue() + c.blue() + d.blue()) >> 2);
}

int32_t Color::lightness_get() const
{
    const int32_t r = red(), g = green(), b = blue();
    return (int_max3(r, g, b) + int_min3(r, g, b)) / 2;
}

int32_t Color::saturation_get() const
{
    const int32_t r = red(), g = green(), b = blue();
    const int32_t max = int_max3(r, g, b), min = int_min3(r, g, b);
    // Grey has no saturation, and leaving here also keeps black from dividing by zero below.
    if (max == min)
        return 0;
    // The possible spread shrinks toward both black and white, so the divisor depends on the half.
    // Extremes 100 and 50 give 50 * 255 / 150 = 85; extremes 200 and 100 give 100 * 255 / 212,
    // rounded to 120.
    const int32_t d = max + min < 256 ? max + min : 512 - max - min;
    return clamp_channel(round_to_int(static_cast<double>(max - min) * 255.0 / d));
}

int32_t Color::hue_get() const
{
    const int32_t r = red(), g = green(), b = blue();
    const int32_t max = int_max3(r, g, b), min = int_min3(r, g, b);
    if (max == min)
        return 0;
    const double delta = max - min;
    // Counted in sixths of the circle, with red at 0, green at 2 and blue at 4. Red 255, green 0,
    // blue 128 gives -0.502, which is -0.084 of a turn, wraps to 0.916 and returns 233.
    double x = 0;
    // With green below red, red wins unless blue is at least red; otherwise green wins only when
    // blue is below green.
    const bool red_wins = g < r && b < r;
    const bool green_wins = g >= r && b < g;
    if (red_wins)
        x = (g - b) / delta;
    else if (green_wins)
        x = 2 + (b - r) / delta;
    else
        x = 4 + (r - g) / delta;
    x *= 0.16666666666666666;
    if (x < 0)
        x += 1;
    return clamp_channel(static_cast<int32_t>(x * 255));
}

// A weighted root mean square in which green counts most and blue least. It differs from
// lightness_get, which looks only at the largest and smallest channel.
int32_t Color::brightness_get() const
{
    const double r = red(), g = green(), b = blue();
    return round_to_int(std::sqrt(0.587 * g * g + 0.299 * r * r + 0.114 * b * b));
}

int32_t Color::channel_sum_get() const
{
    return color_channel_sum(*this);
}

int32_t Color::distance(Color other) const
{
    return color_distance(*this, other);
}

// Moves each channel by half its range with wrap-around: 200 becomes 72 and 128 becomes 0. Each
// channel ends up exactly 128 away, and a second call restores it.
Color Color::opposite_get() const
{
    return color_pack((red() + 128) % 256, (green() + 128) % 256, (blue() + 128) % 256);
}

void Color::hsl_set(int32_t hue, int32_t saturation, int32_t lightness)
{
    hsl_set_real(hue * INVERSE_255, saturation * INVERSE_255, lightness * INVERSE_255);
}

void Color::hsl_set_real(double h, double s, double l)
{
    // Without saturation the hue has no effect and the three channels share the lightness.
    if (s <= 0) {
        const int32_t grey = channel_from_real(l);
        *this = color_pack(grey, grey, grey);
        return;
    }
    // q and p are the highest and lowest level a channel can take. Hue 0 with saturation 1 and
    // lightness 0.5 gives q = 1 and p = 0: red lands on the plateau at q, green and blue at p,
    // which is pure red.
    const double q = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    *this = color_pack(channel_from_real(hsl_hue_to_channel(p, q, h + 0.3333)),
        channel_from_real(hsl_hue_to_channel(p, q, h)),
        channel_from_real(hsl_hue_to_channel(p, q, h - 0.3333)));
}

// Hue and saturation are read before the colour is overwritten. Greys stay grey because their
// saturation is 0.
void Color::lightness_set(int32_t lightness)
{
    hsl_set(hue_get(), saturation_get(), clamp_channel(lightness));
}

// Moves this colour toward the other by the fraction, rounding the step where color_interpolate
// truncates the result: 100 toward 200 by 0.25 gives 125.
void Color::mix(Color other, double fraction)
{
    const auto channel = [fraction](int32_t c, int32_t o) {
        return c + round_to_int(std::clamp((o - c) * fraction, -1.0e6, 1.0e6));
    };
    *this = color_pack(
        channel(red(), other.red()), channel(green(), other.green()), channel(blue(), other.blue()));
}

void Color::mix_set(Color a, Color b, float fraction)
{
    const auto channel = [fraction](int32_t x, int32_t y) {
        return x + round_float_to_int(std::clamp(static_cast<float>(y - x) * fraction, -1.0e6f, 1.0e6f));
    };
    *this = color_pack(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// The word is read in Color's own layout, with alpha in the top byte and red in the lowest. The
// source channels are weighted by alpha here, so they must not be multiplied by it beforehand: 100
// under 200 with alpha 51 gives 120.
void Color::alpha_blend(uint32_t argb)
{
    const Color source(argb);
    const int32_t alpha = source.fourth();
    const double t = alpha * INVERSE_255;
    const auto channel = [t](int32_t c, int32_t s) { return round_to_int(c * (1 - t) + s * t); };
    *this = color_pack4(channel(red(), source.red()), channel(green(), source.green()),
        channel(blue(), source.blue()), round_to_int(fourth() * (1 - t) + alpha));
}

// Factors run from -1 (black) through 0 (unchanged) to 1 (white); values beyond the ends give the
// same black or white.
Color Color::shade_get(double factor) const
{
    if (factor == 0)
        return *this;
    if (factor >= 1)
        return Color(0xFFFFFFu);
    if (factor <= -1)
        return Color(0u);
    const int32_t brightness = brightness_get();
    // The room to move comes from the brightness, not the lightness, and darkening uses at most
    // 128. At brightness 200, a factor of 0.5 adds 27 to the lightness and -0.5 takes off 64.
    const int32_t amount = factor > 0 ? 255 - brightness : std::min(brightness, 128);
    Color result;
    // The lightness is not clamped here: the conversion's channel clamp bounds the result.
    result.hsl_set(hue_get(), saturation_get(), lightness_get() + static_cast<int32_t>(amount * factor));
    return result;
}

Color Color::lightness_scaled(double factor) const
{
    // A factor of exactly 1 returns the word untouched, fourth byte included; other factors go
    // through HSL and clear that byte.
    if (factor == 1)
        return *this;
    Color result = *this;
    result.lightness_set(static_cast<int32_t>(std::clamp(lightness_get() * factor, -1.0e6, 1.0e6)));
    return result;
}

Color Color::saturation_scaled(double factor) const
{
    if (factor == 1)
        return *this;
    Color result;
    result.hsl_set(hue_get(),
        clamp_channel(round_to_int(std::clamp(saturation_get() * factor, -1.0e6, 1.0e6))), lightness_get());
    return result;
}

// Red is written first although it is the lowest byte of the word: 0x0000FF becomes "#FF0000". The
// fourth byte is not written.
String Color::html_get() const
{
    return string_format("#%02X%02X%02X", red(), green(), blue());
}

String Color::hex_get() const
{
    return string_format("%02X%02X%02X", red(), green(), blue());
}

String Color::decimal_get() const
{
    return string_format("%d,%d,%d", red(), green(), blue());
}

bool Color::parse(const char* text)
{
    m_value = NONE;
    String copy(text ? text : "");
    // Blanks inside numbers disappear as well, so "1 2,3,4" is read as 12,3,4.
    copy.remove_chars(" \r\n\t", 0, 0);
    if (copy.find_char(',') >= 0)
        return decimal_parse(copy.data());
    html_parse(copy.data());
    // The hexadecimal path leaves NONE behind when it finds no digit, so the value itself tells
    // whether it succeeded. A null text ends this way too.
    return m_value <= 0xFFFFFF;
}

bool Color::decimal_parse(const char* text)
{
    // The colour stays black until three valid channels have been read, so a failure never leaves
    // a partly read one.
    m_value = 0;
    if (!text)
        return false;
    const char* cursor = text;
    int32_t r = 0, g = 0, b = 0;
    // The first two channels also step over the comma behind them; the last one does not ask for
    // that.
    const ParseFlags first
        = PARSE_SKIP_LEADING_BLANKS | PARSE_SKIP_TRAILING_BLANKS | PARSE_NO_SIGN | PARSE_SKIP_COMMA_AFTER;
    if (!channel_parse(cursor, first, r) || !channel_parse(cursor, first, g)
        || !channel_parse(cursor, PARSE_SKIP_LEADING_BLANKS | PARSE_NO_SIGN, b))
        return false;
    rgb_set(r, g, b);
    return true;
}

// Drops at most one '#'; a null pointer is passed on and fails in hex_parse.
bool Color::html_parse(const char* text)
{
    if (text && *text == '#')
        ++text;
    return hex_parse(text);
}

bool Color::hex_parse(const char* text)
{
    // Up to six leading digits; three are the short form, any other count is right-aligned.
    char digits[7] = {};
    int32_t count = 0;
    // Reading stops at the first character that is not a hexadecimal digit or after six, and the
    // rest is ignored. The array is one longer than the limit, so the digits stay zero-terminated
    // for the parser.
    while (text && count < 6 && char_is_hex_digit(static_cast<unsigned char>(text[count]))) {
        digits[count] = text[count];
        ++count;
    }
    if (count == 0) {
        m_value = NONE;
        return false;
    }
    const char* cursor = digits;
    const uint32_t v = cstr_parse_hex(cursor, 0);
    // Multiplying by 17 doubles a hexadecimal digit, so "F80" gives FF, 88, 00. Four digits such
    // as "1234" are taken as 001234: red 0, green 0x12, blue 0x34.
    if (count == 3)
        rgb_set(static_cast<int32_t>(v >> 8) * 17, static_cast<int32_t>((v >> 4) & 0xF) * 17,
            static_cast<int32_t>(v & 0xF) * 17);
    else
        rgb_set(static_cast<int32_t>(v >> 16), static_cast<int32_t>((v >> 8) & 0xFF),
            static_cast<int32_t>(v & 0xFF));
    return true;
}
