#pragma once

#include <cstdint>

// Small numeric helpers shared by the subsystems: rounding, multiples, even division, interpolation,
// angles, digit counts, percentages and byte order. Conversions of a double that an int cannot hold
// (NaN, out of range) give INT32_MIN, as the processor's own conversion does.

// Halves away from zero.
int32_t round_to_int(double x);
int32_t round_float_to_int(float x);
int32_t floor_to_int(double x);
int32_t ceil_to_int(double x);
// A negative step means 10 to the power of the step (-2: 0.01); a step of 0 gives x unchanged.
double round_to_step(double x, double step);
int32_t round_down_to_multiple(int32_t a, int32_t b);
int32_t round_up_to_multiple(int32_t a, int32_t b);
// a / b rounded away from zero in the direction of its sign; 0x7fffffff when b is 0.
int32_t divide_round_up(int32_t a, int32_t b);
// When *value < limit, raises it by the fewest whole steps that make it reach limit.
void int_step_up(int32_t* value, int32_t limit, int32_t step);
// low when value < low, else the smaller of value and high.
int32_t int_clamp(const int32_t* value, const int32_t* low, const int32_t* high);
int32_t interpolate_int(double fraction, int32_t a, int32_t b);
double interpolate(double fraction, double a, double b);
// Digits of an unsigned value in a base of 2 or more (at least 1).
int32_t digits_in_base(uint32_t value, uint32_t base);
// How much smaller new_size is than old_size, in percent; 0.0 when old_size is 0.
double percent_smaller(int64_t old_size, int64_t new_size);
// n! wrapping at 64 bits; 1 for n <= 1.
int64_t factorial64(int32_t n);
uint16_t byte_swap16(uint16_t value);
uint32_t byte_swap32(uint32_t value);
void byte_swap16_in_place(uint16_t* value);
void byte_swap32_in_place(uint32_t* value);
// The bits of b where mask is set, those of a elsewhere.
uint32_t bits_merge(uint32_t a, uint32_t b, uint32_t mask);
// Maps a in [0, 1] through a curve of strength b.
double contrast_curve(double a, double b);
// An S-shaped curve from about 0 at x = 0 to about 1 at x = 1.
double logistic_curve(double x);

// Angles in degrees, with the program's own constants (not exactly pi / 180 and 180 / pi).
double degrees_to_radians(double x);
double radians_to_degrees(double x);
double cos_degrees(double x);
double sin_degrees(double x);
double atan_degrees(double x);

// Divides a total into n integer steps that add up exactly and differ by at most one; the larger
// steps come at the end of each stretch (10 in 3 steps: 3, 3, 4).
struct EvenDivider {
    bool negative = false; // the total has the opposite sign of the divisor
    int32_t quotient = 0; // total / n, truncated toward zero
    int32_t remainder = 0; // the magnitude of total % n
    int32_t accumulator = 0; // remainder accumulated so far
    int32_t divisor = 0; // the magnitude of n

    // n = 0 is a programming error and ends the program.
    void start(int32_t total, int32_t n);
    int32_t next();
};
