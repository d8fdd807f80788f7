/*
 * Rounds, divides, interpolates and converts numbers; apart from EvenDivider, whose fields carry a
 * running division, nothing is remembered between calls. Double results meant for an int pass
 * through truncate_to_int, so they share one answer for values that do not fit. Several integer
 * helpers work in 64 bits so that intermediate sums and negations do not overflow.
 * EvenDivider::start must run before next, which hands out the steps from the quotient and
 * remainder it prepared.
 */
#include "framework/core/numeric.h"

#include "framework/core/fatal_error.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double RADIANS_PER_DEGREE = 0.0174532925;
constexpr double DEGREES_PER_RADIAN = 57.2957795786;

// Truncation toward zero; what an int cannot hold gives INT32_MIN.
int32_t truncate_to_int(double x)
{
    // Written as a negated range so that NaN, which fails both comparisons, ends up here too. The
    // bounds are exclusive because -2147483648.9 still truncates to a value that fits; converting
    // anything beyond them would be undefined.
    if (!(x > -2147483649.0 && x < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

} // namespace

int32_t round_to_int(double x)
{
    // The half is added on the side away from zero before truncation: 2.5 becomes 3.0 and -2.5
    // becomes -3.0.
    return truncate_to_int(x >= 0 ? x + 0.5 : x - 0.5);
}

int32_t round_float_to_int(float x)
{
    return truncate_to_int(x >= 0 ? x + 0.5f : x - 0.5f);
}

int32_t floor_to_int(double x)
{
    return truncate_to_int(std::floor(x));
}

int32_t ceil_to_int(double x)
{
    return truncate_to_int(std::ceil(x));
}

double round_to_step(double x, double step)
{
    // Must come before the zero test and the division, which both need the real step.
    if (step < 0)
        step = std::pow(10.0, step);
    if (step == 0)
        return x;
    // For 7.3 in steps of 0.5, (7.3 + 0.25) / 0.5 is 15.1, truncated to 15, which gives 7.5.
    return step * std::trunc((x + step / 2) / step);
}

int32_t round_down_to_multiple(int32_t a, int32_t b)
{
    // A b below 2 gives a itself, which also keeps zero out of the modulo. 13 and 5 give 13 - 3 =
    // 10.
    return b > 1 ? a - a % b : a;
}

int32_t round_up_to_multiple(int32_t a, int32_t b)
{
    // The sum a + b is formed in 64 bits because it can pass the int range before the remainder is
    // taken off: 13 and 5 give 13 + 5 - 3 = 15.
    if (b > 1 && a % b != 0)
        return static_cast<int32_t>(int64_t(a) + b - a % b);
    return a;
}

int32_t divide_round_up(int32_t a, int32_t b)
{
    if (b == 0)
        return 0x7fffffff;
    // The divisor's sign is moved to the dividend so that the division below has a positive
    // divisor. In 64 bits even INT32_MIN can be negated.
    int64_t dividend = b < 0 ? -int64_t(a) : int64_t(a);
    int64_t divisor = std::llabs(b);
    return static_cast<int32_t>((dividend + divisor - 1) / divisor);
}

void int_step_up(int32_t* value, int32_t limit, int32_t step)
{
    if (*value >= limit || step <= 0)
        return;
    // The number of steps is rounded up: from 3 to a limit of 10 by 4, (7 + 3) / 4 is 2 steps,
    // giving 11.
    int64_t steps = (int64_t(limit) - *value + step - 1) / step;
    // A last step past the top of the range stops there: INT32_MAX still reaches any limit.
    *value = static_cast<int32_t>(std::min<int64_t>(*value + steps * step, INT32_MAX));
}

int32_t int_clamp(const int32_t* value, const int32_t* low, const int32_t* high)
{
    if (*value < *low)
        return *low;
    return *value < *high ? *value : *high;
}

int32_t interpolate_int(double fraction, int32_t a, int32_t b)
{
    // The difference is taken in double, since b - a can overflow an int.
    return truncate_to_int(a + (double(b) - a) * fraction);
}

double interpolate(double fraction, double a, double b)
{
    return (b - a) * fraction + a;
}

int32_t digits_in_base(uint32_t value, uint32_t base)
{
    int32_t digits = 1;
    // Held in 64 bits so that it can pass the largest 32-bit value and end the loop. For 1000 in
    // base 10 the powers 10, 100 and 1000 each add a digit to the first, giving 4.
    uint64_t power = base;
    while (power <= value && power <= UINT32_MAX) {
        ++digits;
        power *= base;
    }
    return digits;
}

double percent_smaller(int64_t old_size, int64_t new_size)
{
    if (old_size == 0)
        return 0.0;
    // From 200 to 150 gives 25.0; growth gives a negative percentage.
    return static_cast<double>(old_size - new_size) * 100.0 / static_cast<double>(old_size);
}

int64_t factorial64(int32_t n)
{
    // Unsigned so that wrapping is defined; 20! is the last factorial that fits the signed result.
    uint64_t product = 1;
    for (int32_t i = 2; i <= n; ++i)
        product *= static_cast<uint64_t>(i);
    return static_cast<int64_t>(product);
}

uint16_t byte_swap16(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t byte_swap32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

void byte_swap16_in_place(uint16_t* value)
{
    *value = byte_swap16(*value);
}

void byte_swap32_in_place(uint32_t* value)
{
    *value = byte_swap32(*value);
}

uint32_t bits_merge(uint32_t a, uint32_t b, uint32_t mask)
{
    return (a & ~mask) | (b & mask);
}

double contrast_curve(double a, double b)
{
    double centred = 2 * a - 1;
    double c = b - std::fabs(centred) + 1;
    // Guards the division: with b = 0, an a of 0 or 1 makes c zero.
    if (c == 0)
        return 0;
    // For a = 0.75 and b = 1, centred is 0.5 and c is 1.5, which gives about 0.667; a = 0.5 stays
    // at 0.5.
    return (centred * b / c + 1) * 0.5;
}

double logistic_curve(double x)
{
    // The exponent runs from -6 to 6 as x goes from 0 to 1, so x = 0.5 gives e = 1 and a result of
    // exactly one half.
    double e = std::exp(12 * x - 6);
    return e / (e + 1);
}

double degrees_to_radians(double x)
{
    return x * RADIANS_PER_DEGREE;
}

double radians_to_degrees(double x)
{
    return x * DEGREES_PER_RADIAN;
}

double cos_degrees(double x)
{
    return std::cos(degrees_to_radians(x));
}

double sin_degrees(double x)
{
    return std::sin(degrees_to_radians(x));
}

double atan_degrees(double x)
{
    return radians_to_degrees(std::atan(x));
}

void EvenDivider::start(int32_t total, int32_t n)
{
    if (n == 0)
        internal_fatal_error_raise("cv_core", 33526);
    int64_t total64 = total;
    int64_t n64 = n;
    // Both signs are flipped together, which keeps the quotient and leaves a positive divisor for
    // next to compare with.
    if (n64 < 0) {
        total64 = -total64;
        n64 = -n64;
    }
    negative = total64 < 0;
    divisor = static_cast<int32_t>(n64 > INT32_MAX ? INT32_MAX : n64);
    quotient = static_cast<int32_t>(total64 / n64);
    remainder = static_cast<int32_t>(std::llabs(total64 % n64));
    accumulator = 0;
}

int32_t EvenDivider::next()
{
    // Each call adds the remainder, and a full divisor's worth pays for one larger step. For -7 in
    // 4 steps the quotient is -1 and the remainder 3, so the accumulator reaches 3, 6, 5, 4 and
    // the steps are -1, -2, -2, -2.
    accumulator += remainder;
    if (accumulator < divisor)
        return quotient;
    accumulator -= divisor;
    return negative ? quotient - 1 : quotient + 1;
}
