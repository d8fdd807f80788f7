#pragma once

#include "framework/containers/hash_table.h"
#include "framework/core/settings_archive.h"
#include "framework/core/string.h"
#include "framework/core/var.h"

#include <cstdint>

class MemoryStream;

// Result codes of VarList::parse.
enum VarListParseResult : int32_t {
    VAR_LIST_OK = 0,
    VAR_LIST_NAME_EXPECTED = 2,
    VAR_LIST_VALUE_EXPECTED = 3,
    VAR_LIST_SEPARATOR_EXPECTED = 4,
};
// "Success", "Value name expected", "Value expected after equal sign", "Separator expected after value";
// "!ERROR!" for any other code.
const char* var_list_error_text(int32_t code);

// A table of named Var values with a one-line text form, such as
//     Size=12;Name='Arial';Bold=+;Saved=#3/15/2021 2:05:09p#
// Skin surfaces are written and read in this form, help topics parse their property lists with it, and
// the HTTP client reads and writes digest-authentication header lists in the comma syntax
// (realm="x", qop=auth). Entries keep their insertion order.
//
// A VarList is also a settings archive: an object that saves its settings through an archive can save
// them into one text. Groups are not supported there (root and group_enter report false).
class VarList : public SettingsArchive {
public:
    VarList();
    VarList(const VarList&) = delete;
    VarList& operator=(const VarList&) = delete;
    ~VarList() override;

    // Switches to the comma syntax of header lists: ',' between items, values without quotes are text,
    // double quotes, a blank joins repeated values, line breaks do not separate items.
    void use_comma_syntax();

    // ---- Queries ----
    const String* find_text(const String& name) const; // the stored value's text, or null
    bool get_text(const String& name, String& out) const; // false when the name is absent
    const Var* find(const String& name) const;
    HashTable<Var, String>& table() { return m_table; }
    const HashTable<Var, String>& table() const { return m_table; }

    // ---- Commands ----
    // Stores the value under the name, replacing an earlier one; true when the name was new. With a join
    // separator, a string given for a name that holds a value is joined to it (an empty text replaces it)
    // and the result is false.
    bool set(const String& name, const Var& value);
    void clear();

    // ---- Text form ----
    // Parses items from the scanner's position; stops at the first error and returns its code (the values
    // stored before it stay in the list).
    int32_t parse(MemoryStream& scanner);
    int32_t parse_text(String& text); // lends the text's buffer to a scanner and gives it back
    void to_text(String& out); // appends the text form
    bool escape_text(String& text, bool reading) const;

    // ---- SettingsArchive ----
    bool exchange(const char* name, Var& value) override;

private:
    bool value_read(MemoryStream& scanner, Var& value);

    HashTable<Var, String> m_table;
    String m_item_separator;
    String m_assign_mark;
    int32_t m_escape_scheme = 8;
    uint32_t m_escape_flags = 0x20;
    String m_false_marker;
    String m_true_marker;
    String m_join_separator;
    uint8_t m_quote = '\'';
    uint8_t m_date_mark = '#';
    bool m_line_breaks_separate = true;
    bool m_unquoted_values_are_text = false;
};
