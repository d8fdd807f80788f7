#pragma once

// The constant tables behind code_page.h (code_page_tables.cpp).

#include "framework/core/code_page.h"

namespace code_page_tables {

extern const CodePageName CODE_PAGE_NAMES[CODE_PAGE_TABLE_SIZE];
extern const CharsetRecord CHARSETS[CHARSET_TABLE_SIZE];
extern const UnicodeBlock UNICODE_BLOCKS[UNICODE_BLOCK_COUNT];

} // namespace code_page_tables
