#pragma once
// The dialog description language below the builder: the scanner that reads a description element by
// element, the property table of one element, and the conversions of property values (layout flags,
// booleans, storage keywords, entry lists, feature buttons). dialog_description_elements.cpp turns the
// elements into builder calls; this part knows nothing of controls, so the grammar can be tested and
// fuzzed on its own.

#include "framework/containers/hash_table.h"
#include "framework/core/string.h"

#include <cstdint>
#include <vector>

class MemoryStream;

namespace dialog_description {

// The property table of one element: name to value text. A property given twice keeps the later value;
// a property written without a value is present with an empty value.
class DescriptionProperties {
public:
    DescriptionProperties();

    void set(const String& name, const String& value);
    bool has(const char* name) const;
    // The value, or null when the property is absent.
    const String* find(const char* name) const;
    // The value, empty when absent.
    String text_get(const char* name) const;
    // The value as an integer (a text that is not a number gives 0); absent gives the fallback.
    int32_t number_get(const char* name, int32_t absent) const;
    // A boolean property: absent, empty, "0", "n", "no", "f" and "false" (any case, trimmed) are false.
    bool boolean_get(const char* name) const;

private:
    mutable HashTable<String, String> m_table;
};

// One element as the scanner read it. A quoted text element has the type "text".
struct DescriptionElement {
    String type;
    DescriptionProperties properties;
    uint32_t layout_flags = 0;
};

// Receives the elements in text order. element_create returns false for a type it does not make: with
// the refusal empty the scan reports "Invalid type: " and the type name, otherwise the refusal.
class DescriptionSink {
public:
    virtual ~DescriptionSink() = default;
    virtual bool element_create(DescriptionElement& element, String& refusal) = 0;
};

// The first error of a description: its byte offset into the whole text and its message.
struct DescriptionFailure {
    int32_t position = -1;
    String message;
};

// Reads the description from the stream's position to its end, handing every element to the sink.
// True when the whole text was consumed; on the first error false with the failure filled in. The
// stream's position is left where the scan stopped.
bool description_scan(MemoryStream& stream, DescriptionSink& sink, DescriptionFailure& failure);

// The message, "\r\n\r\n", then the text with " <!ERROR!> " inserted at the byte offset (clamped).
String description_error_report(const String& message, const String& text, int32_t position);

// The layout flags of an element from samerow, indent and widthgroup.
uint32_t description_layout_flags(const DescriptionProperties& properties);

// The text without blanks, tabs, CRs and LFs at either end.
String description_trimmed(const String& text);

// The value text of a boolean property: false for empty, "0", "n", "no", "f", "false" (trimmed, any case).
bool description_boolean(const String& value);

// A storage keyword: "index" 0, "id" 1, "text" 2, "alias" 3, "all" 4 (any case); -1 for other texts.
int32_t description_storage(const String& value);

// An entries value split at commas, each item trimmed; ",," stands for a comma inside an item. The
// items keep their "[id]" and "{alias}" endings for the list to take apart.
std::vector<String> description_entries_split(const String& value);

// Feature-button bits of a list's fb value: the comma-separated parts compared exactly.
namespace feature_button {
    inline constexpr uint32_t ADD = 0x1;
    inline constexpr uint32_t DELETE = 0x2;
    inline constexpr uint32_t MOVE = 0x4;
    inline constexpr uint32_t RENAME = 0x8;
} // namespace feature_button
uint32_t description_feature_buttons(const String& value);

// The numbers of an incdec value ("0,2,.01"): decimal numbers separated by commas.
std::vector<double> description_numbers(const String& value);

// The filter word of a fontspec value: "fixed" 8, "variable" 0x10, "raster" 2, "device" 4,
// "truetype" 1, for each word the value contains.
uint32_t description_font_filter(const String& value);

} // namespace dialog_description
