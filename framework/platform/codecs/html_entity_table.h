/*
 * Declares the constant table pairing each HTML entity name with its code point.
 */
#pragma once

#include <cstdint>

struct HtmlEntity {
    const char* name;
    uint32_t code_point;
};

inline constexpr int32_t HTML_ENTITY_COUNT = 252;
extern const HtmlEntity HTML_ENTITIES[HTML_ENTITY_COUNT];
