#include <cstring>

#include "framework/core/var.h"
#include "framework/persistence/record_file.h"

// ---- Entry writers ----

bool RecordFileArchive::entry_header_write(const char* name, int32_t type, int32_t count)
{
    const size_t full_length = name ? std::strlen(name) : 0;
    if (full_length == 0)
        return false;
    uint8_t header[1 + 255 + 1 + 4];
    const uint8_t name_length = uint8_t(full_length > 255 ? 255 : full_length);
    header[0] = name_length;
    std::memcpy(header + 1, name, name_length);
    int32_t size = 1 + name_length;
    if (count == 1) {
        header[size++] = uint8_t(type | GLOB_SINGLE_FLAG);
    } else {
        header[size++] = uint8_t(type);
        std::memcpy(header + size, &count, 4);
        size += 4;
    }
    return m_file.record_bytes_write(header, size);
}

bool RecordFileArchive::fixed_array_write(const char* name, int32_t type, const void* elements, int32_t count)
{
    if (count <= 0)
        return true;
    const int64_t bytes = int64_t(glob_type_width(type)) * count;
    if (!elements || bytes > INT32_MAX || !entry_header_write(name, type, count))
        return false;
    if (!m_file.record_bytes_write(elements, int32_t(bytes)))
        return false;
    ++m_file.m_entry_count;
    return true;
}

bool RecordFileArchive::int8_array_write(const char* name, const int8_t* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_INT8, elements, count);
}

bool RecordFileArchive::uint8_array_write(const char* name, const uint8_t* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_UINT8, elements, count);
}

bool RecordFileArchive::int16_array_write(const char* name, const int16_t* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_INT16, elements, count);
}

bool RecordFileArchive::uint16_array_write(const char* name, const uint16_t* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_UINT16, elements, count);
}

bool RecordFileArchive::int32_array_write(const char* name, const int32_t* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_INT32, elements, count);
}

bool RecordFileArchive::float_array_write(const char* name, const float* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_FLOAT, elements, count);
}

bool RecordFileArchive::double_array_write(const char* name, const double* elements, int32_t count)
{
    return fixed_array_write(name, GLOB_DOUBLE, elements, count);
}

bool RecordFileArchive::string_array_write(const char* name, const String* elements, int32_t count)
{
    if (count <= 0)
        return true;
    if (!elements || !entry_header_write(name, GLOB_TEXT, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t length = elements[i].length();
        uint8_t prefix[64];
        int32_t prefix_size = 2;
        if (length <= int32_t(sizeof prefix) - 2) {
            // A short text goes out with its length in one piece.
            const uint16_t short_length = uint16_t(length);
            std::memcpy(prefix, &short_length, 2);
            std::memcpy(prefix + 2, elements[i].data(), size_t(length));
            if (!m_file.record_bytes_write(prefix, 2 + length))
                return false;
            continue;
        }
        if (length < 0xFFFF) {
            const uint16_t short_length = uint16_t(length);
            std::memcpy(prefix, &short_length, 2);
        } else {
            prefix[0] = prefix[1] = 0xFF;
            std::memcpy(prefix + 2, &length, 4);
            prefix_size = 6;
        }
        if (!m_file.record_bytes_write(prefix, prefix_size) ||
            !m_file.record_bytes_write(elements[i].data(), length))
            return false;
    }
    ++m_file.m_entry_count;
    return true;
}

// ---- SettingsArchive ----

bool RecordFileArchive::exchange(const char* name, Var& value)
{
    if (!is_storing())
        return value_read(name, value);
    switch (value.kind()) {
    case VAR_BOOL:
    case VAR_CHAR: {
        const int8_t v = value.to_char();
        return int8_array_write(name, &v, 1);
    }
    case VAR_BYTE: {
        const uint8_t v = value.to_byte();
        return uint8_array_write(name, &v, 1);
    }
    case VAR_SHORT: {
        const int16_t v = value.to_short();
        return int16_array_write(name, &v, 1);
    }
    case VAR_USHORT: {
        const uint16_t v = uint16_t(value.to_uint());
        return uint16_array_write(name, &v, 1);
    }
    case VAR_INT:
    case VAR_UINT:
    case VAR_INT64: {
        const int32_t v = int32_t(uint32_t(uint64_t(value.to_int64())));
        return int32_array_write(name, &v, 1);
    }
    case VAR_FLOAT: {
        const float v = value.to_float();
        return float_array_write(name, &v, 1);
    }
    case VAR_DOUBLE: {
        const double v = value.to_double();
        return double_array_write(name, &v, 1);
    }
    case VAR_STRING:
        return string_array_write(name, &value.text_string(), 1);
    case VAR_DATE: {
        const String text = value.to_date_time().format_date();
        return string_array_write(name, &text, 1);
    }
    case VAR_DATE_TIME: {
        const String text = value.to_date_time().format();
        return string_array_write(name, &text, 1);
    }
    case VAR_NULL:
    case VAR_UINT64:
    case VAR_TIME:
    case VAR_IP_ADDRESS:
    case VAR_TERNARY:
        return false;
    }
    return false;
}

bool RecordFileArchive::value_read(const char* name, Var& value)
{
    GlobTable* table = m_file.m_current_table;
    if (!table || !name || !*name)
        return false;
    const GlobBucket* bucket = table->find(String(name));
    if (!bucket)
        return false;
    return bucket->element_to_var(value);
}

bool RecordFileArchive::group_enter(const char* name)
{
    if (!is_storing())
        return m_file.group_read_enter(name);
    return m_file.group_write_begin(name) && m_file.table_write_begin();
}

void RecordFileArchive::group_leave()
{
    if (!is_storing()) {
        m_file.group_read_leave();
        return;
    }
    m_file.table_write_end();
    m_file.group_write_end();
}
