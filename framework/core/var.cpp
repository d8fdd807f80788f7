#include "framework/core/var.h"

#include "framework/core/number_text.h"
#include "framework/core/search_expression.h"

#include <cfloat>
#include <cmath>
#include <cstring>

// How each getter reads each storage:
//   integer  the stored 64 bits, cut to the width asked for;
//   real     truncated toward zero (an out-of-range or NaN value gives the integer minimum, as the
//            processor's conversion does);
//   text     the number parsers, which start at the first digit, sign or point and give 0 for none;
//   moment   the day number for the integer getters, 0 for the others.

namespace {

const char* const KIND_NAMES[VAR_KIND_COUNT] = {
    "null",
    "boolean",
    "character",
    "byte",
    "small integer",
    "unsigned small integer",
    "integer",
    "unsigned integer",
    "large integer",
    "unsigned large integer",
    "small rational",
    "rational",
    "string",
    "date",
    "date/time",
    "time",
    "IP address",
    "ternary",
};

int64_t double_to_int64(double value)
{
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

int32_t double_to_int32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint64_t double_to_uint64(double value)
{
    if (value >= 0.0 && value < 18446744073709551616.0)
        return static_cast<uint64_t>(value);
    return static_cast<uint64_t>(double_to_int64(value));
}

float double_to_float(double value)
{
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

int64_t wrapping_add(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

int64_t wrapping_multiply(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

int64_t wrapping_negate(int64_t a)
{
    return static_cast<int64_t>(0 - static_cast<uint64_t>(a));
}

int32_t wrapping_negate32(int32_t a)
{
    return static_cast<int32_t>(0 - static_cast<uint32_t>(a));
}

bool apply_op(int32_t op, int compared)
{
    switch (op) {
    case COMPARE_EQUAL:
        return compared == 0;
    case COMPARE_NOT_EQUAL:
        return compared != 0;
    case COMPARE_LESS_EQUAL:
        return compared <= 0;
    case COMPARE_GREATER_EQUAL:
        return compared >= 0;
    case COMPARE_LESS:
        return compared < 0;
    case COMPARE_GREATER:
        return compared > 0;
    default:
        return false;
    }
}

} // namespace

const char* var_kind_name(int32_t kind)
{
    if (kind < 0 || kind >= VAR_KIND_COUNT)
        return "!ERROR!";
    return KIND_NAMES[kind];
}

// ---- Construction and setters ----

Var::Var(const String& text)
{
    set_string(text);
}

Var::Var(int32_t value)
{
    set_int(value);
}

Var::Var(float value)
{
    set_float(value);
}

Var::Var(double value)
{
    set_double(value);
}

void Var::clear()
{
    m_kind = VAR_NULL;
    m_storage = VAR_STORAGE_NONE;
    m_text.clear();
}

void Var::set_integer_kind(VarKind kind, int64_t value)
{
    m_kind = kind;
    m_storage = VAR_STORAGE_INTEGER;
    m_integer = value;
}

void Var::set_real_kind(VarKind kind, double value)
{
    m_kind = kind;
    m_storage = VAR_STORAGE_REAL;
    m_real = value;
}

void Var::set_bool(uint8_t value)
{
    set_integer_kind(VAR_BOOL, value);
}

void Var::set_char(int8_t value)
{
    set_integer_kind(VAR_CHAR, value);
}

void Var::set_byte(uint8_t value)
{
    set_integer_kind(VAR_BYTE, value);
}

void Var::set_short(int16_t value)
{
    set_integer_kind(VAR_SHORT, value);
}

void Var::set_ushort(uint16_t value)
{
    set_integer_kind(VAR_USHORT, value);
}

void Var::set_int(int32_t value)
{
    set_integer_kind(VAR_INT, value);
}

void Var::set_uint(uint32_t value)
{
    set_integer_kind(VAR_UINT, value);
}

void Var::set_int64(int64_t value)
{
    set_integer_kind(VAR_INT64, value);
}

void Var::set_uint64(uint64_t value)
{
    set_integer_kind(VAR_UINT64, static_cast<int64_t>(value));
}

void Var::set_ip_address(uint32_t value)
{
    set_integer_kind(VAR_IP_ADDRESS, value);
}

void Var::set_ternary(int32_t value)
{
    set_integer_kind(VAR_TERNARY, value);
}

void Var::set_float(float value)
{
    set_real_kind(VAR_FLOAT, value);
}

void Var::set_double(double value)
{
    set_real_kind(VAR_DOUBLE, value);
}

void Var::set_string(const String& text)
{
    if (&text != &m_text)
        m_text.assign_string_exact(text);
    m_kind = VAR_STRING;
    m_storage = VAR_STORAGE_TEXT;
}

void Var::set_cstr(const char* text)
{
    m_text.assign_bytes(text, 0x7fffffff);
    m_kind = VAR_STRING;
    m_storage = VAR_STORAGE_TEXT;
}

void Var::set_bytes(const void* bytes, int32_t length)
{
    m_text.assign_bytes(static_cast<const char*>(bytes), length);
    m_kind = VAR_STRING;
    m_storage = VAR_STORAGE_TEXT;
}

void Var::set_empty_string()
{
    m_text.clear();
    m_kind = VAR_STRING;
    m_storage = VAR_STORAGE_TEXT;
}

void Var::set_wide(const char16_t* text, int32_t count)
{
    m_text.assign_wide(text, count);
    m_kind = VAR_STRING;
    m_storage = VAR_STORAGE_TEXT;
}

void Var::take_string(String& text)
{
    if (&text != &m_text)
        m_text.take(text);
    m_kind = VAR_STRING;
    m_storage = VAR_STORAGE_TEXT;
}

void Var::set_date(const Date& date)
{
    m_moment.date = date;
    m_moment.time.set_none();
    m_kind = VAR_DATE;
    m_storage = VAR_STORAGE_MOMENT;
}

void Var::set_date_ymd(int32_t year, int32_t month, int32_t day)
{
    Date date;
    date.set(year, month, day);
    set_date(date);
}

void Var::set_date_time(const DateTime& moment)
{
    m_moment = moment;
    m_kind = VAR_DATE_TIME;
    m_storage = VAR_STORAGE_MOMENT;
}

void Var::set_date_time_parts(
    int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    DateTime moment;
    moment.date.set(year, month, day);
    moment.time.set(hour, minute, second);
    set_date_time(moment);
}

void Var::set_time(const TimeOfDay& time)
{
    m_moment.date = Date();
    m_moment.time = time;
    m_kind = VAR_TIME;
    m_storage = VAR_STORAGE_MOMENT;
}

void Var::set_time_hms(int32_t hour, int32_t minute, int32_t second)
{
    TimeOfDay time;
    time.set(hour, minute, second);
    set_time(time);
}

void Var::set_converted(const String& text, int32_t kind)
{
    set_string(text);
    convert_to(kind);
}

// ---- Getters ----

bool Var::to_bool() const
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        return m_integer != 0;
    case VAR_STORAGE_REAL:
        return m_real != 0.0;
    case VAR_STORAGE_TEXT:
        return string_to_bool(m_text);
    case VAR_STORAGE_MOMENT:
        if (m_kind == VAR_DATE)
            return !m_moment.date.is_invalid();
        if (m_kind == VAR_TIME)
            return !m_moment.time.is_invalid();
        return !m_moment.date.is_invalid() && !m_moment.time.is_invalid();
    case VAR_STORAGE_NONE:
        break;
    }
    return false;
}

int8_t Var::to_char() const
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        return static_cast<int8_t>(m_integer);
    case VAR_STORAGE_REAL:
        return static_cast<int8_t>(double_to_int32(m_real));
    case VAR_STORAGE_TEXT:
        return static_cast<int8_t>(m_text.byte_at(0));
    case VAR_STORAGE_MOMENT:
    case VAR_STORAGE_NONE:
        break;
    }
    return 0;
}

// The byte and short readings: integers and reals cut to their low bits, texts read as a number, and 0
// for moments and null.
int32_t Var::small_integer_get() const
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        return static_cast<int32_t>(m_integer);
    case VAR_STORAGE_REAL:
        return double_to_int32(m_real);
    case VAR_STORAGE_TEXT:
        return m_text.find_int(0);
    case VAR_STORAGE_MOMENT:
    case VAR_STORAGE_NONE:
        break;
    }
    return 0;
}

uint8_t Var::to_byte() const
{
    return static_cast<uint8_t>(small_integer_get());
}

int16_t Var::to_short() const
{
    return static_cast<int16_t>(small_integer_get());
}

int32_t Var::to_int() const
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        return static_cast<int32_t>(m_integer);
    case VAR_STORAGE_REAL:
        return double_to_int32(m_real);
    case VAR_STORAGE_TEXT:
        return m_text.find_int(0);
    case VAR_STORAGE_MOMENT:
        return m_moment.date.day_number;
    case VAR_STORAGE_NONE:
        break;
    }
    return 0;
}

int32_t Var::to_int_strict() const
{
    if (m_storage == VAR_STORAGE_TEXT)
        return cstr_to_int(m_text.data(), PARSE_FAIL_MINIMUM);
    return to_int();
}

uint32_t Var::to_uint() const
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        return static_cast<uint32_t>(m_integer);
    case VAR_STORAGE_REAL:
        return static_cast<uint32_t>(double_to_uint64(m_real));
    case VAR_STORAGE_TEXT:
        return static_cast<uint32_t>(m_text.to_uint64());
    case VAR_STORAGE_MOMENT:
        return static_cast<uint32_t>(m_moment.date.day_number);
    case VAR_STORAGE_NONE:
        break;
    }
    return 0;
}

int64_t Var::to_int64() const
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        return m_integer;
    case VAR_STORAGE_REAL:
        return double_to_int64(m_real);
    case VAR_STORAGE_TEXT:
        return m_text.find_int64(0);
    case VAR_STORAGE_MOMENT:
        return m_moment.date.day_number;
    case VAR_STORAGE_NONE:
        break;
    }
    return 0;
}

uint64_t Var::to_uint64() const
{
    if (m_storage == VAR_STORAGE_REAL)
        return double_to_uint64(m_real);
    return static_cast<uint64_t>(to_int64());
}

float Var::to_float() const
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        return static_cast<float>(m_integer);
    case VAR_STORAGE_REAL:
        return double_to_float(m_real);
    case VAR_STORAGE_TEXT:
        return double_to_float(m_text.find_double(0));
    case VAR_STORAGE_MOMENT:
    case VAR_STORAGE_NONE:
        break;
    }
    return 0.0f;
}

double Var::to_double() const
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        return static_cast<double>(m_integer);
    case VAR_STORAGE_REAL:
        return m_real;
    case VAR_STORAGE_TEXT:
        return m_text.find_double(0);
    case VAR_STORAGE_MOMENT:
    case VAR_STORAGE_NONE:
        break;
    }
    return 0.0;
}

Date Var::to_date() const
{
    Date date;
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        if (m_kind == VAR_INT || m_kind == VAR_UINT || m_kind == VAR_INT64)
            date.set_day_number(static_cast<int32_t>(m_integer));
        break;
    case VAR_STORAGE_TEXT:
        date.parse_resolved(m_text.data(), false);
        break;
    case VAR_STORAGE_MOMENT:
        date = m_moment.date;
        break;
    case VAR_STORAGE_REAL:
    case VAR_STORAGE_NONE:
        break;
    }
    return date;
}

DateTime Var::to_date_time() const
{
    DateTime moment;
    if (m_storage == VAR_STORAGE_TEXT)
        (void)moment.parse(m_text.data(), false);
    else if (m_storage == VAR_STORAGE_MOMENT)
        moment = m_moment;
    return moment;
}

TimeOfDay Var::to_time() const
{
    if (m_storage == VAR_STORAGE_TEXT) {
        DateTime moment;
        (void)moment.parse(m_text.data(), false);
        return moment.time;
    }
    if (m_storage == VAR_STORAGE_MOMENT)
        return m_moment.time;
    return TimeOfDay();
}

void Var::moment_reset()
{
    m_moment.date = Date();
    m_moment.time.set_none();
}

DateTime& Var::moment_ref()
{
    if (m_storage == VAR_STORAGE_TEXT) {
        moment_reset();
        (void)m_moment.parse(m_text.data(), false);
    } else if (m_storage != VAR_STORAGE_MOMENT) {
        moment_reset();
    }
    return m_moment;
}

TimeOfDay& Var::time_ref()
{
    if (m_storage == VAR_STORAGE_TEXT) {
        (void)m_moment.time.parse(m_text.data());
    } else if (m_storage != VAR_STORAGE_MOMENT) {
        moment_reset();
    }
    return m_moment.time;
}

bool Var::is_empty() const
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        return m_integer == 0;
    case VAR_STORAGE_REAL:
        return m_real == 0.0;
    case VAR_STORAGE_TEXT:
        return m_text.length() == 0;
    case VAR_STORAGE_MOMENT:
        if (m_kind == VAR_DATE)
            return m_moment.date.is_invalid();
        if (m_kind == VAR_TIME)
            return m_moment.time.is_invalid();
        return m_moment.date.is_invalid() || m_moment.time.is_invalid();
    case VAR_STORAGE_NONE:
        break;
    }
    return true;
}

// ---- Text forms ----

void Var::to_string_into(String& out) const
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        if (m_kind == VAR_UINT64)
            out = string_from_uint64(static_cast<uint64_t>(m_integer));
        else
            out = string_from_int64(m_integer);
        return;
    case VAR_STORAGE_REAL:
        out = string_from_double(m_real, -1);
        return;
    case VAR_STORAGE_TEXT:
        if (&out != &m_text)
            out = m_text;
        return;
    case VAR_STORAGE_MOMENT: {
        const bool date_valid = !m_moment.date.is_invalid();
        const bool time_valid = !m_moment.time.is_invalid();
        const char* pattern = nullptr;
        if (m_kind == VAR_DATE) {
            pattern = date_valid ? "m/d/yy" : nullptr;
        } else if (m_kind == VAR_TIME) {
            pattern = time_valid ? "HH:ii:ss" : nullptr;
        } else if (date_valid) {
            pattern = time_valid ? "m/d/yy HH:ii:ss" : "m/d/yy";
        } else if (time_valid) {
            pattern = "HH:ii:ss";
        }
        if (pattern)
            out = m_moment.format(pattern);
        else
            out.clear();
        return;
    }
    case VAR_STORAGE_NONE:
        break;
    }
    out.clear();
}

String Var::to_string() const
{
    String out;
    to_string_into(out);
    return out;
}

const char* Var::text() const
{
    return text_string().data();
}

const String& Var::text_string() const
{
    if (m_storage != VAR_STORAGE_TEXT)
        to_string_into(m_text);
    return m_text;
}

void Var::text_into(String& out) const
{
    to_string_into(out);
}

void Var::to_wide_string_into(String& out) const
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        if (m_kind == VAR_UINT64)
            out = string_from_uint64_wide(static_cast<uint64_t>(m_integer));
        else
            out = string_from_int64_wide(m_integer);
        return;
    case VAR_STORAGE_REAL:
        out = string_from_double_wide(m_real, -1);
        return;
    case VAR_STORAGE_TEXT:
        if (&out != &m_text)
            out = m_text;
        return;
    case VAR_STORAGE_MOMENT: {
        String narrow;
        to_string_into(narrow);
        out.assign_widened(narrow.data(), narrow.length());
        return;
    }
    case VAR_STORAGE_NONE:
        break;
    }
    out.clear();
}

String Var::format_moment(const char* pattern) const
{
    if (m_storage != VAR_STORAGE_MOMENT)
        return String();
    return m_moment.format(pattern);
}

// ---- Conversion ----

void Var::convert_to(int32_t kind)
{
    if (kind == m_kind || kind < 0 || kind >= VAR_KIND_COUNT)
        return;
    switch (static_cast<VarKind>(kind)) {
    case VAR_NULL:
        clear();
        break;
    case VAR_BOOL:
        set_bool(to_bool() ? 1 : 0);
        break;
    case VAR_CHAR:
        set_char(to_char());
        break;
    case VAR_BYTE:
        set_byte(to_byte());
        break;
    case VAR_SHORT:
        set_short(to_short());
        break;
    case VAR_USHORT:
        set_ushort(static_cast<uint16_t>(to_short()));
        break;
    case VAR_INT:
        set_int(to_int());
        break;
    case VAR_UINT:
        set_uint(to_uint());
        break;
    case VAR_INT64:
        set_int64(to_int64());
        break;
    case VAR_UINT64:
        set_uint64(to_uint64());
        break;
    case VAR_FLOAT:
        set_float(to_float());
        break;
    case VAR_DOUBLE:
        set_double(to_double());
        break;
    case VAR_STRING:
        to_string_into(m_text);
        m_kind = VAR_STRING;
        m_storage = VAR_STORAGE_TEXT;
        break;
    case VAR_DATE:
        set_date(to_date());
        break;
    case VAR_DATE_TIME:
        set_date_time(to_date_time());
        break;
    case VAR_TIME:
        set_time(to_time());
        break;
    case VAR_IP_ADDRESS:
        set_ip_address(to_ip_address());
        break;
    case VAR_TERNARY:
        set_ternary(ternary_normalize(to_int()));
        break;
    }
}

String& Var::convert_to_string()
{
    convert_to(VAR_STRING);
    return m_text;
}

// ---- Comparison ----

bool Var::operator==(const Var& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        if (m_kind == VAR_BOOL)
            return (m_integer != 0) == (other.m_integer != 0);
        return m_integer == other.m_integer;
    case VAR_STORAGE_REAL:
        return m_real == other.m_real;
    case VAR_STORAGE_TEXT:
        return m_text == other.m_text;
    case VAR_STORAGE_MOMENT:
        return m_moment.compare(other.m_moment) == 0;
    case VAR_STORAGE_NONE:
        break;
    }
    return true;
}

bool Var::compare_op(int32_t op, const Var& other) const
{
    switch (m_storage) {
    case VAR_STORAGE_NONE:
        if (op == COMPARE_EQUAL || op == COMPARE_LESS_EQUAL || op == COMPARE_GREATER_EQUAL)
            return other.m_kind == VAR_NULL;
        if (op == COMPARE_NOT_EQUAL || op == COMPARE_LESS || op == COMPARE_GREATER)
            return other.m_kind != VAR_NULL;
        return false;
    case VAR_STORAGE_INTEGER: {
        const int64_t a = m_integer;
        const int64_t b = other.to_int64();
        return apply_op(op, a < b ? -1 : (a > b ? 1 : 0));
    }
    case VAR_STORAGE_REAL: {
        const double a = m_real;
        const double b = other.to_double();
        switch (op) {
        case COMPARE_EQUAL:
            return a == b;
        case COMPARE_NOT_EQUAL:
            return a != b;
        case COMPARE_LESS_EQUAL:
            return a <= b;
        case COMPARE_GREATER_EQUAL:
            return a >= b;
        case COMPARE_LESS:
            return a < b;
        case COMPARE_GREATER:
            return a > b;
        default:
            return false;
        }
    }
    case VAR_STORAGE_MOMENT:
        return apply_op(op, m_moment.compare(other.to_date_time()));
    case VAR_STORAGE_TEXT: {
        String converted;
        const String* other_text = &other.m_text;
        if (other.m_storage != VAR_STORAGE_TEXT) {
            other.to_string_into(converted);
            other_text = &converted;
        }
        if (op == COMPARE_EQUAL)
            return m_text == *other_text;
        if (op == COMPARE_NOT_EQUAL)
            return m_text != *other_text;
        return apply_op(op, m_text.compare(*other_text));
    }
    }
    return false;
}

bool Var::text_equals(const Var& other) const
{
    String a;
    String b;
    to_string_into(a);
    other.to_string_into(b);
    return a == b;
}

bool Var::text_differs(const Var& other) const
{
    return !text_equals(other);
}

bool Var::text_equals_cstr(const char* text) const
{
    if (m_kind != VAR_STRING)
        return false;
    const int32_t length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    return m_text.length() == length && (length == 0 || std::memcmp(m_text.data(), text, length) == 0);
}

// ---- Arithmetic ----

bool Var::add(const Var& other)
{
    switch (m_storage) {
    case VAR_STORAGE_NONE:
        if (&other != this)
            *this = other;
        return true;
    case VAR_STORAGE_INTEGER:
        if (m_kind == VAR_BOOL)
            return false;
        m_integer = wrapping_add(m_integer, other.to_int64());
        return true;
    case VAR_STORAGE_REAL:
        m_real += other.to_double();
        return true;
    case VAR_STORAGE_TEXT: {
        String addition;
        other.to_string_into(addition);
        m_text.append(addition);
        return true;
    }
    case VAR_STORAGE_MOMENT:
        if (other.m_storage == VAR_STORAGE_REAL
            || (other.m_storage == VAR_STORAGE_INTEGER && other.m_kind != VAR_BOOL)) {
            m_moment.date.add_days(other.to_int());
            return true;
        }
        return false;
    }
    return false;
}

bool Var::subtract(const Var& other)
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        if (m_kind == VAR_BOOL)
            return false;
        m_integer = wrapping_add(m_integer, wrapping_negate(other.to_int64()));
        return true;
    case VAR_STORAGE_REAL:
        m_real -= other.to_double();
        return true;
    case VAR_STORAGE_MOMENT:
        if (other.m_storage == VAR_STORAGE_REAL
            || (other.m_storage == VAR_STORAGE_INTEGER && other.m_kind != VAR_BOOL)) {
            m_moment.date.add_days(wrapping_negate32(other.to_int()));
            return true;
        }
        return false;
    case VAR_STORAGE_TEXT:
    case VAR_STORAGE_NONE:
        break;
    }
    return false;
}

bool Var::multiply(const Var& other)
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        m_integer = wrapping_multiply(m_integer, other.to_int64());
        return true;
    case VAR_STORAGE_REAL:
        m_real *= other.to_double();
        return true;
    case VAR_STORAGE_TEXT:
        m_text = string_from_double(to_double() * other.to_double(), -1);
        return true;
    case VAR_STORAGE_MOMENT:
    case VAR_STORAGE_NONE:
        break;
    }
    return false;
}

bool Var::divide(const Var& other)
{
    switch (m_storage) {
    case VAR_STORAGE_INTEGER: {
        if (m_kind == VAR_BOOL)
            return false;
        const int64_t divisor = other.to_int64();
        if (divisor == -1)
            m_integer = wrapping_negate(m_integer); // the one quotient that overflows wraps
        else if (divisor != 0)
            m_integer /= divisor;
        return true;
    }
    case VAR_STORAGE_REAL: {
        const double divisor = other.to_double();
        if (divisor != 0.0)
            m_real /= divisor;
        return true;
    }
    case VAR_STORAGE_TEXT: {
        const double divisor = other.to_double();
        if (divisor != 0.0)
            m_text = string_from_double(to_double() / divisor, -1);
        return true;
    }
    case VAR_STORAGE_MOMENT:
    case VAR_STORAGE_NONE:
        break;
    }
    return false;
}

bool Var::negate()
{
    if (m_kind == VAR_BOOL) {
        m_integer = m_integer == 0 ? 1 : 0;
        return true;
    }
    if (m_kind >= VAR_CHAR && m_kind <= VAR_UINT64) {
        m_integer = wrapping_negate(m_integer);
        return true;
    }
    if (m_kind == VAR_FLOAT || m_kind == VAR_DOUBLE) {
        m_real = -m_real; // flips the sign bit, also of zero and NaN
        return true;
    }
    return false;
}

bool Var::logical_combine(const Var& other, int32_t logic)
{
    const bool a = to_bool();
    const bool b = other.to_bool();
    const bool result = logic == 0 ? (a && b) : logic == 1 ? (a || b) : (a != b);
    switch (m_storage) {
    case VAR_STORAGE_INTEGER:
        m_integer = result ? 1 : 0;
        return true;
    case VAR_STORAGE_REAL:
        m_real = result ? 1.0 : 0.0;
        return true;
    case VAR_STORAGE_TEXT:
        m_text.assign_bytes(result ? "1" : "0", 1);
        return true;
    case VAR_STORAGE_MOMENT:
    case VAR_STORAGE_NONE:
        break;
    }
    return false;
}

bool Var::logical_and(const Var& other)
{
    return logical_combine(other, 0);
}

bool Var::logical_or(const Var& other)
{
    return logical_combine(other, 1);
}

bool Var::logical_xor(const Var& other)
{
    return logical_combine(other, 2);
}
