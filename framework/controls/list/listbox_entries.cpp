// ListboxControl: construction, the entries (creation, access, finders, deletion) and sorting.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <string>
#include <unordered_set>

namespace {

using namespace listbox_insert;

bool is_blank_unit(char16_t c)
{
    return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t';
}

// The units of a text, narrow bytes widened one to one (digits, commas and quotes are ASCII in both).
std::u16string units_of(const String& text, bool wide)
{
    if (wide)
        return std::u16string(text.data_wide(), size_t(text.length_wide()));
    // The widening goes through uint8_t because a plain char may be signed: byte 0xE9 must become
    // 0x00E9, not 0xFFE9. text_of undoes it by keeping the low byte of each unit, so a narrow text
    // survives the round trip unchanged.
    std::u16string out;
    out.reserve(size_t(text.length()));
    for (int32_t i = 0; i < text.length(); ++i)
        out.push_back(char16_t(uint8_t(text.data()[i])));
    return out;
}

String text_of(const std::u16string& units, bool wide)
{
    String out;
    if (wide) {
        out.assign_wide(units.data(), int32_t(units.size()));
        return out;
    }
    std::string bytes;
    bytes.reserve(units.size());
    for (char16_t c : units)
        bytes.push_back(char(c));
    out.assign_bytes(bytes.data(), int32_t(bytes.size()));
    return out;
}

// ",," stands for ",".
void double_commas_fold(std::u16string& units)
{
    // Pairs are taken from the left and the second comma of each is skipped, so a single comma
    // stays, ",,," becomes ",," and ",,,," becomes ",,".
    std::u16string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        out.push_back(units[i]);
        if (units[i] == u',' && i + 1 < units.size() && units[i + 1] == u',')
            ++i;
    }
    units.swap(out);
}

// The sort callback receives two slots and no context, so the code page for turning narrow texts
// into UTF-16 reaches it through this variable. Code that compares entries must set it from
// code_page_get() first, as sort and the sorted insertion do. Being per thread, it isn't disturbed
// by a list sorting on another thread.
thread_local int t_sort_code_page = 1252;

String wide_form(const ListboxEntry& entry)
{
    if (entry.has_wide())
        return entry.text_wide;
    String out;
    multibyte_to_wide(entry.text.data(), entry.text.length(), out, t_sort_code_page);
    return out;
}

// Case-insensitive: UTF-16 texts when either entry has one, else the narrow texts.
int32_t entry_order(const ListboxEntry& a, const ListboxEntry& b)
{
    if (a.has_wide() || b.has_wide())
        return wide_form(a).compare_wide_nocase(wide_form(b));
    return a.text.compare_nocase(b.text);
}

// The sort passes pointers to the deque's slots, and each slot holds a pointer to an entry, hence
// the double dereference.
int32_t entry_slots_compare(const void* a, const void* b)
{
    return entry_order(**static_cast<ListboxEntry* const*>(a), **static_cast<ListboxEntry* const*>(b));
}

// Splits at line breaks (CR LF, LF or CR), keeping empty lines; or at commas outside double quotes,
// a quoted part losing its quotes and its doubled inner quotes.
std::vector<std::u16string> units_split(const std::u16string& text, bool commas)
{
    std::vector<std::u16string> parts;
    std::u16string part;
    // A line break closes a part, and what follows the last break is pushed after the loop. So
    // "a\r\nb\n" gives "a", "b" and an empty part, and an empty text gives one empty part.
    if (!commas) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c == u'\r' || c == u'\n') {
                parts.push_back(part);
                part.clear();
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                continue;
            }
            part.push_back(c);
        }
        parts.push_back(part);
        return parts;
    }
    // A quote switches the state wherever it stands, not just at the start of a part, and inside
    // quotes a doubled quote yields one quote without leaving the state. The text "a ""b"", c",d
    // splits into a "b", c and d. If a quote stays open, the remaining commas are plain text.
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
                part.push_back(u'"');
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (c == u',' && !quoted) {
            parts.push_back(part);
            part.clear();
            continue;
        }
        part.push_back(c);
    }
    parts.push_back(part);
    return parts;
}

} // namespace

// Raises the trailing number of a text by one, keeping at least its number of digits ("-" before the
// digits is its sign); a text without a trailing digit gets "1".
std::u16string text_number_raise(const std::u16string& text)
{
    // Walks back over the trailing digits, so start ends at the first of them: 4 for "Item09", or
    // the text's size when there are none.
    size_t start = text.size();
    while (start > 0 && text[start - 1] >= u'0' && text[start - 1] <= u'9')
        --start;
    if (start == text.size())
        return text + u"1";
    const size_t digits = text.size() - start;
    bool negative = start > 0 && text[start - 1] == u'-';
    // The clamp at 10^15 keeps the next multiplication by ten within long long, however many
    // digits the text has.
    long long value = 0;
    for (size_t i = start; i < text.size(); ++i)
        value = std::min<long long>(value * 10 + (text[i] - u'0'), 1000000000000000LL);
    if (negative)
        value = -value;
    ++value;
    // The magnitude is padded and the sign is put back separately, so the zeros land between sign
    // and digits: "Item09" gives "Item10", "a007" gives "a008" and "x-05" gives "x-04".
    std::string number = std::to_string(value < 0 ? -value : value);
    if (number.size() < digits)
        number.insert(0, digits - number.size(), '0');
    // The old minus is cut off with the digits and written again only while the result is below
    // zero, so "x-1" becomes "x0".
    std::u16string out = text.substr(0, negative ? start - 1 : start);
    if (value < 0)
        out.push_back(u'-');
    for (char c : number)
        out.push_back(char16_t(c));
    return out;
}

// ---- Construction ----

ListboxControl::ListboxControl()
{
    type_set(CONTROL_TYPE_LISTBOX);
    state_set(control_state::VERTICAL | control_state::DOUBLE_CLICKS, true);
    color_pair_set(COLOR_PAIR_NORMAL, 32, 33); // ListboxBackground, ListboxText
    color_pair_set(COLOR_PAIR_HIGHLIGHT, 69, 70); // Highlight2Background, Highlight2Text
    m_scrollbar.vertical_set(true);
    subcontrol_add(&m_scrollbar);
}

// The editor, the feature buttons and the scrollbar are taken out of the subcontrols while they
// still exist; destroying them first would leave the control pointing at dead objects.
ListboxControl::~ListboxControl()
{
    if (m_editor)
        subcontrol_remove(m_editor.get());
    m_editor.reset();
    for (int32_t i = 0; i < m_feature_buttons.count(); ++i)
        subcontrol_remove(&m_feature_buttons.at(i)->button);
    subcontrol_remove(&m_scrollbar);
    m_feature_buttons.clear();
    m_entries.clear();
}

// Mode 2 is multiple selection and any other value is single. Switching to multiple leaves the
// selected bits as they are. Switching to single rewrites them from m_current, so with no current
// entry (-1) every bit is cleared; sort relies on that bit to find the current entry again.
void ListboxControl::selection_mode_set(int32_t mode)
{
    options_set(listbox_option::MULTIPLE, mode == 2);
    if (mode == 2)
        return;
    // Single selection: the selected bit is on the current entry alone.
    for (int32_t i = 0; i < count_get(); ++i) {
        ListboxEntry* entry = m_entries.at(i);
        entry->flags = i == m_current ? (entry->flags | listbox_entry::SELECTED)
                                      : (entry->flags & ~listbox_entry::SELECTED);
    }
}

// Lengths below one pixel are refused and the old value stays.
bool ListboxControl::owner_length_set(int32_t pixels)
{
    if (pixels < 1)
        return false;
    m_owner_length = pixels;
    invalidate();
    return true;
}

// Inches go through points, 72 to the inch, and the window turns points into pixels: half an inch
// is 36 points. Without a window there is no scale, so the call fails. A length that rounds to 0
// pixels is refused by owner_length_set.
bool ListboxControl::owner_length_set_inches(double inches)
{
    Window* window = window_get();
    if (!window)
        return false;
    return owner_length_set(int32_t(std::lround(window->points_to_pixels(inches * 72.0))));
}

void ListboxControl::checklist_style_set()
{
    options_set(listbox_option::MULTIPLE | listbox_option::MENU_CLEAR | listbox_option::CHECKLIST
            | listbox_option::CLICK_KEEPS_OTHERS,
        true);
    // Turns off the double clicks that the constructor enabled.
    state_set(control_state::DOUBLE_CLICKS, false);
    m_frame_margins = Margins { 0.1, 0.1, 0.1, 0.1 };
}

// ---- Text conversions and keys ----

String ListboxControl::narrow_from_wide(const String& wide)
{
    String out;
    wide_to_multibyte(wide.data_wide(), wide.length_wide(), out, code_page_get(), "?", 0);
    return out;
}

// The const_cast is there because code_page_get is called from a const method; the finders, which
// are const, depend on this conversion.
String ListboxControl::wide_from_narrow(const String& narrow) const
{
    String out;
    multibyte_to_wide(
        narrow.data(), narrow.length(), out, const_cast<ListboxControl*>(this)->code_page_get());
    return out;
}

// Builds the hash key that entries_add uses to detect equal texts. Case is folded unless TEXT_CASE
// is set. The leading "w" or "n" keeps the two forms apart, so a narrow text and a UTF-16 text
// with the same letters have different keys.
std::string ListboxControl::text_key_of(const String& text, bool wide) const
{
    String folded = text;
    if (!(m_options & listbox_option::TEXT_CASE)) {
        if (wide)
            folded.to_lower_wide();
        else
            folded.lowercase_ascii();
    }
    std::string key(wide ? "w" : "n");
    key.append(folded.data(), size_t(folded.length()));
    return key;
}

std::string ListboxControl::text_key(const ListboxEntry& entry) const
{
    return entry.has_wide() ? text_key_of(entry.text_wide, true) : text_key_of(entry.text, false);
}

bool ListboxControl::text_acceptable(const String& text, bool wide)
{
    const int32_t length = wide ? text.length_wide() : text.length();
    // Rule 0 demands at least one unit that isn't a space, tab or line break, so an empty text
    // fails as well. Rule 1 refuses just the empty text, and other values refuse nothing here. The
    // m_validate callback, when set, is asked only about texts that pass the rule.
    if (m_text_rule == 0) {
        bool blank = true;
        for (int32_t i = 0; i < length && blank; ++i)
            blank = is_blank_unit(wide ? text.data_wide()[i] : char16_t(uint8_t(text.data()[i])));
        if (blank)
            return false;
    } else if (m_text_rule == 1 && length == 0) {
        return false;
    }
    return !m_validate || m_validate(*this, text, wide);
}

// ---- Creation ----

ListboxEntry* ListboxControl::entry_insert(
    const String& source, int32_t id, const String& alias, uint32_t flags)
{
    // The text is normalized first (decode, trim, fold commas), then validated, then checked for
    // duplicates, and only then is an entry made. The order matters: the checks must see the text
    // that would be stored. A refusal returns nullptr with no entry added.
    String converted;
    const String* input = &source;
    if (flags & UTF8) {
        multibyte_to_wide(source.data(), source.length(), converted, CODE_PAGE_UTF8);
        input = &converted;
        flags |= WIDE;
    }
    const bool wide = flags & WIDE;
    std::u16string units = units_of(*input, wide);
    // For a text of blanks only, the search returns npos, and the minimum turns it into the full
    // size, so everything is erased.
    if (flags & TRIM_START)
        units.erase(0, std::min(units.size(), units.find_first_not_of(u" \t\r\n")));
    if (flags & TRIM_END) {
        const size_t last = units.find_last_not_of(u" \t\r\n");
        units.erase(last == std::u16string::npos ? 0 : last + 1);
    }
    if (!(flags & KEEP_DOUBLE_COMMAS))
        double_commas_fold(units);
    String text = text_of(units, wide);
    if (!text_acceptable(text, wide))
        return nullptr;
    // With AT_TOP a duplicate isn't just refused: the existing entry is moved to the top, which
    // suits a list of recent items. A sorted list skips the move, as it would break the order.
    // Nullptr comes back either way, so a caller can't tell this from a rejected text.
    if (flags & UNIQUE_TEXT) {
        const int32_t found = wide ? entry_find_text(text) : entry_find(text);
        if (found >= 0) {
            if ((flags & AT_TOP) && !(m_options & listbox_option::SORTED))
                entry_move(found, 0);
            return nullptr;
        }
    }
    if ((flags & UNIQUE_ALIAS) && entry_find_alias(alias) >= 0)
        return nullptr;
    if ((flags & UNIQUE_ID) && entry_find_id(id) >= 0)
        return nullptr;
    // Raises the trailing number until no entry has the text: with "Item" and "Item1" present, a
    // new "Item" becomes "Item1" and then "Item2". The units are raised along with the text
    // because each round starts from the previous result.
    if (flags & NUMBER_TEXT) {
        while ((wide ? entry_find_text(text) : entry_find(text)) >= 0) {
            units = text_number_raise(units);
            text = text_of(units, wide);
        }
    }

    // A wide entry carries both forms, the narrow one derived from the UTF-16 one, so finders that
    // read only the narrow text still see it.
    ListboxEntry made;
    if (wide) {
        made.text = narrow_from_wide(text);
        made.text_wide = text;
    } else {
        made.text = text;
    }
    made.id = id;
    std::u16string alias_units = units_of(alias, false);
    if (!(flags & KEEP_DOUBLE_COMMAS))
        double_commas_fold(alias_units);
    made.alias = text_of(alias_units, false);
    if (flags & listbox_insert::SELECTED)
        made.flags |= listbox_entry::SELECTED;
    if (flags & listbox_insert::EXCLUDED)
        made.flags |= listbox_entry::EXCLUDED;

    // A list kept sorted takes the entry at its place (after its equals); others at the top or the end.
    int32_t position = (flags & AT_TOP) ? 0 : count_get();
    const bool sorted_place = (m_options & listbox_option::SORTED) && !(flags & DEFER_SORT);
    // The binary search needs the entries in order, so a pending sort runs first, and the code
    // page must be set before entry_order is called. On a tie the search goes right: inserting "b"
    // into a, b, b, c tests index 2 (equal, low = 3), then index 3 (smaller, high = 3), and lands
    // at 3.
    if (sorted_place) {
        sort_if_needed();
        t_sort_code_page = code_page_get();
        int32_t low = 0;
        int32_t high = count_get();
        while (low < high) {
            const int32_t middle = low + (high - low) / 2;
            if (entry_order(made, *m_entries.at(middle)) < 0)
                high = middle;
            else
                low = middle + 1;
        }
        position = low;
    }
    ListboxEntry* entry = m_entries.insert_new(position);
    *entry = std::move(made);
    // Entries from position on move down by one, so the current index follows its entry. With no
    // current entry (-1) the test fails, as position is at least 0.
    if (m_current >= position)
        ++m_current;
    // A deferred insertion skips the layout and the repaint too. The caller has to finish with
    // sort_if_needed, layout and invalidate, as entries_add does.
    if (flags & DEFER_SORT) {
        m_options &= ~listbox_option::IN_ORDER;
        entry_added(*entry);
        return entry;
    }
    if (sorted_place)
        m_options |= listbox_option::IN_ORDER;
    layout();
    invalidate();
    entry_added(*entry);
    return entry;
}

ListboxEntry* ListboxControl::entry_insert_wide(
    const String& text, int32_t id, const String& alias, uint32_t flags)
{
    return entry_insert(text, id, alias, flags | WIDE);
}

// Adds texts from an array that ends with a null pointer. Each text is decoded, stripped of its
// optional suffixes, checked for duplicates and handed to entry_insert with DEFER_SORT, so sorting
// and layout happen once for the whole batch.
void ListboxControl::entries_add(const void* const* texts, uint32_t flags)
{
    if (!texts)
        return;
    // Read before the list is cleared, so with CLEAR_FIRST the numbering continues from the old
    // count: after five entries the first new id is 5, unless the text brings its own.
    int32_t id = count_get();
    if (flags & CLEAR_FIRST)
        clear();
    const bool utf8 = flags & UTF8;
    const bool wide = (flags & WIDE) || utf8;
    std::unordered_set<std::string> seen;
    const bool unique = flags & UNIQUE_TEXT;
    // A set of keys replaces a scan of the list for each text. It starts with the entries already
    // present and takes in each incoming text, so repeats within the array are caught as well.
    if (unique) {
        size_t incoming = 0;
        for (const void* const* item = texts; *item; ++item)
            ++incoming;
        seen.reserve(size_t((std::max(count_get(), 10) + 1) * 1.25) + incoming);
        for (int32_t i = 0; i < count_get(); ++i)
            seen.insert(text_key(*m_entries.at(i)));
    }
    // What is handled in this loop is masked out. UTF8 in particular must go, since the text is
    // already UTF-16 by then and entry_insert would decode it a second time. AT_TOP does pass
    // through, so in an unsorted list each text goes above the one before and "a", "b" end up as
    // b, a.
    const uint32_t passed
        = flags & ~(UNIQUE_TEXT | CLEAR_FIRST | ALIAS_IN_BRACES | ID_IN_BRACKETS | FIRST_LINE | UTF8);
    bool added = false;
    for (const void* const* item = texts; *item; ++item) {
        String text;
        if (utf8)
            multibyte_to_wide(static_cast<const char*>(*item), 0x7fffffff, text, CODE_PAGE_UTF8);
        else if (wide)
            text = String(static_cast<const char16_t*>(*item));
        else
            text = String(static_cast<const char*>(*item));
        std::u16string units = units_of(text, wide);
        if (flags & FIRST_LINE) {
            const size_t cut = units.find_first_of(u"\r\n");
            if (cut != std::u16string::npos)
                units.erase(cut);
        }
        auto trim_end = [&units] {
            const size_t last = units.find_last_not_of(u" \t\r\n");
            units.erase(last == std::u16string::npos ? 0 : last + 1);
        };
        String alias;
        // The alias is read before the id, so the braces must come last: "Red [7]{r}" gives alias
        // "r", id 7 and text "Red". In "Red{r}[7]" the text doesn't end with a brace, so the id is
        // 7 but "{r}" stays in the text. The end is trimmed after each cut so that the next
        // suffix, or the text itself, isn't left with trailing blanks.
        if ((flags & ALIAS_IN_BRACES) && !units.empty() && units.back() == u'}') {
            const size_t open = units.rfind(u'{');
            if (open != std::u16string::npos) {
                alias = text_of(units.substr(open + 1, units.size() - open - 2), wide);
                if (wide)
                    alias = narrow_from_wide(alias);
                units.erase(open);
                trim_end();
            }
        }
        if ((flags & ID_IN_BRACKETS) && !units.empty() && units.back() == u']') {
            const size_t open = units.rfind(u'[');
            if (open != std::u16string::npos) {
                // Narrow form is enough here even for a wide text, because digits are ASCII.
                String number = text_of(units.substr(open + 1, units.size() - open - 2), false);
                // An id in brackets also restarts the numbering: after "Blue [7]" the next text
                // without brackets gets 8.
                id = number.to_int();
                units.erase(open);
                trim_end();
            }
        }
        text = text_of(units, wide);
        // A repeated text is skipped before the id is raised, whereas one that entry_insert
        // refuses still uses up its id.
        if (unique && !seen.insert(text_key_of(text, wide)).second)
            continue;
        if (entry_insert(text, id, alias, passed | (wide ? WIDE : 0) | DEFER_SORT))
            added = true;
        ++id;
    }
    if (added) {
        sort_if_needed();
        layout();
        invalidate();
    }
}

// Only pointers into the strings are handed on, so texts must stay unchanged until entries_add
// returns. The closing nullptr is the end mark entries_add looks for.
void ListboxControl::entries_set(const std::vector<String>& texts, uint32_t flags)
{
    const bool wide = flags & WIDE;
    std::vector<const void*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const String& text : texts)
        pointers.push_back(
            wide ? static_cast<const void*>(text.data_wide()) : static_cast<const void*>(text.data()));
    pointers.push_back(nullptr);
    entries_add(pointers.data(), flags);
}

// The arguments must end with a null const char*, since each one is read with that type and
// nothing else stops the loop. A null first argument adds nothing.
void ListboxControl::entries_add_texts(const char* text, ...)
{
    std::vector<const void*> pointers;
    va_list more;
    va_start(more, text);
    for (const char* item = text; item; item = va_arg(more, const char*))
        pointers.push_back(item);
    va_end(more);
    pointers.push_back(nullptr);
    entries_add(pointers.data(), 0);
}

void ListboxControl::entries_from_text(const String& text, uint32_t flags)
{
    String source = text;
    uint32_t passed = flags & ~COMMAS_SPLIT;
    // UTF-8 is decoded before the split, and the flag is exchanged for WIDE so that entries_add
    // takes the parts as UTF-16 and doesn't decode them again.
    if (flags & UTF8) {
        source.clear();
        multibyte_to_wide(text.data(), text.length(), source, CODE_PAGE_UTF8);
        passed = (passed & ~UTF8) | WIDE;
    }
    const bool wide = passed & WIDE;
    std::vector<String> parts;
    for (const std::u16string& part : units_split(units_of(source, wide), flags & COMMAS_SPLIT))
        parts.push_back(text_of(part, wide));
    entries_set(parts, passed);
}

// The old indexes are kept where they still fit the new entries and reset to -1 otherwise; they
// refer to positions, not to the same entries as before.
void ListboxControl::entries_copy(const ListboxControl& other)
{
    m_entries = other.m_entries;
    if (m_current >= count_get())
        m_current = -1;
    if (m_hot >= count_get())
        m_hot = -1;
    layout();
    invalidate();
}

ListboxEntry* ListboxControl::entry_insert_at(
    const String& text, int32_t position, int32_t id, const String& alias)
{
    // A sorted list decides the place itself, so position is ignored here. The other path stores
    // the text as given, without folding double commas.
    if (m_options & listbox_option::SORTED)
        return entry_insert(text, id, alias, 0);
    if (!text_acceptable(text, false))
        return nullptr;
    // Out-of-range positions are pulled in rather than refused: -3 inserts at the top, and 99 in a
    // list of five appends.
    position = std::clamp(position, 0, count_get());
    ListboxEntry* entry = m_entries.insert_new(position);
    entry->text = text;
    entry->id = id;
    entry->alias = alias;
    if (m_current >= position)
        ++m_current;
    layout();
    invalidate();
    if (Window* window = window_get())
        window->list_entry_inserted(this, position);
    entry_added(*entry);
    return entry;
}

// ---- Access ----

ListboxEntry* ListboxControl::entry_get(int32_t index)
{
    return index >= 0 && index < count_get() ? m_entries.at(index) : nullptr;
}

const ListboxEntry* ListboxControl::entry_get(int32_t index) const
{
    return index >= 0 && index < count_get() ? const_cast<Deque<ListboxEntry>&>(m_entries).at(index)
                                             : nullptr;
}

String ListboxControl::entry_text_get(int32_t index) const
{
    const ListboxEntry* entry = entry_get(index);
    return entry ? entry->text : String();
}

String ListboxControl::entry_text_wide_get(int32_t index) const
{
    const ListboxEntry* entry = entry_get(index);
    if (!entry)
        return String(u"");
    return entry->has_wide() ? entry->text_wide : wide_from_narrow(entry->text);
}

String ListboxControl::entry_text_wide_raw_get(int32_t index) const
{
    const ListboxEntry* entry = entry_get(index);
    return entry ? entry->text_wide : String(u"");
}

bool ListboxControl::entry_text_set(int32_t index, const String& text)
{
    ListboxEntry* entry = entry_get(index);
    if (!entry)
        return false;
    entry->text = text;
    // The UTF-16 text must go with the old narrow one: where an entry has one, comparisons and
    // entry_find_text prefer it and would still see the previous text.
    entry->text_wide.clear();
    // The list isn't sorted again here. Clearing the bit leaves that to the next sort_if_needed,
    // so index still refers to this entry for the repaint.
    m_options &= ~listbox_option::IN_ORDER;
    entry_repaint(index);
    return true;
}

bool ListboxControl::entry_text_wide_set(int32_t index, const String& text)
{
    ListboxEntry* entry = entry_get(index);
    if (!entry)
        return false;
    entry->text_wide = text;
    // Both forms are updated together because entry_find, entry_find_prefix and entry_find_number
    // read only the narrow text.
    entry->text = narrow_from_wide(text);
    m_options &= ~listbox_option::IN_ORDER;
    entry_repaint(index);
    return true;
}

bool ListboxControl::entry_text_replace(int32_t index, const String& text)
{
    return entry_text_set(index, text);
}

String ListboxControl::entry_alias_get(int32_t index) const
{
    const ListboxEntry* entry = entry_get(index);
    return entry ? entry->alias : String();
}

bool ListboxControl::entry_alias_set(int32_t index, const String& alias)
{
    ListboxEntry* entry = entry_get(index);
    if (!entry)
        return false;
    entry->alias = alias;
    return true;
}

int32_t ListboxControl::entry_id_get(int32_t index) const
{
    const ListboxEntry* entry = entry_get(index);
    return entry ? entry->id : -1;
}

bool ListboxControl::entry_glyph_set(int32_t index, int32_t glyph)
{
    ListboxEntry* entry = entry_get(index);
    if (!entry)
        return false;
    entry->glyph = glyph;
    entry_repaint(index);
    return true;
}

bool ListboxControl::entry_color_set(int32_t index, Color color)
{
    ListboxEntry* entry = entry_get(index);
    if (!entry)
        return false;
    entry->color = color;
    entry_repaint(index);
    return true;
}

bool ListboxControl::entry_image_set(int32_t index, CommandImage* image, bool owned)
{
    ListboxEntry* entry = entry_get(index);
    if (!entry)
        return false;
    // With owned set, the entry takes over the image, and the previous one is released before its
    // pointer is overwritten. Otherwise the image is only borrowed.
    if (owned) {
        entry->image.release();
        entry->image.object = image;
        entry->image.owned = true;
    } else {
        entry->image.borrow(image);
    }
    entry_repaint(index);
    return true;
}

bool ListboxControl::entry_selected_get(int32_t index) const
{
    const ListboxEntry* entry = entry_get(index);
    if (!entry)
        return false;
    // In single selection the answer comes from m_current rather than from the entry's selected
    // bit.
    return multiple_is() ? entry->selected() : index == m_current;
}

bool ListboxControl::entry_move(int32_t from, int32_t to)
{
    if (!m_entries.element_move(from, to))
        return false;
    // Keeps the current index on its entry in single selection. With 3 current, moving 1 to 5
    // closes the gap above it and it becomes 2, while moving 5 to 1 pushes it down to 4.
    if (!multiple_is() && m_current >= 0) {
        if (m_current == from)
            m_current = to;
        else if (from < m_current && to >= m_current)
            --m_current;
        else if (from > m_current && to <= m_current)
            ++m_current;
    }
    m_options &= ~listbox_option::IN_ORDER;
    invalidate();
    return true;
}

void ListboxControl::for_each_text(const std::function<void(const String&)>& callback) const
{
    for (int32_t i = 0; i < count_get(); ++i)
        callback(entry_text_wide_get(i));
}

// ---- Finders ----

int32_t ListboxControl::entry_find(const String& text, int32_t skip) const
{
    // TEXT_CASE makes the match exact. The skip index leaves one entry out, so an entry's text can
    // be looked up without finding the entry itself.
    const bool exact = m_options & listbox_option::TEXT_CASE;
    for (int32_t i = 0; i < count_get(); ++i) {
        if (i == skip)
            continue;
        const String& t = entry_get(i)->text;
        if (exact ? t.equals(text) : t.equals_nocase(text))
            return i;
    }
    return -1;
}

int32_t ListboxControl::entry_find_text(const String& text_wide, int32_t skip) const
{
    const bool exact = m_options & listbox_option::TEXT_CASE;
    for (int32_t i = 0; i < count_get(); ++i) {
        if (i == skip)
            continue;
        const ListboxEntry* entry = entry_get(i);
        // An entry without a UTF-16 text is converted for the comparison. The result is held in a
        // local because t is a reference and needs an object that outlives the conditional
        // expression.
        const String converted = entry->has_wide() ? String() : wide_from_narrow(entry->text);
        const String& t = entry->has_wide() ? entry->text_wide : converted;
        if (exact ? t.equals(text_wide) : t.equals_wide_nocase(text_wide))
            return i;
    }
    return -1;
}

int32_t ListboxControl::entry_find_alias(const String& alias) const
{
    // An entry without an alias has an empty one, so without this test an empty search would match
    // the first such entry.
    if (alias.is_empty())
        return -1;
    const bool exact = m_options & listbox_option::ALIAS_CASE;
    for (int32_t i = 0; i < count_get(); ++i) {
        const String& a = entry_get(i)->alias;
        if (exact ? a.equals(alias) : a.equals_nocase(alias))
            return i;
    }
    return -1;
}

int32_t ListboxControl::entry_find_id(int32_t id) const
{
    for (int32_t i = 0; i < count_get(); ++i)
        if (entry_get(i)->id == id)
            return i;
    return -1;
}

int32_t ListboxControl::entry_find_prefix(const String& text) const
{
    for (int32_t i = 0; i < count_get(); ++i)
        if (entry_get(i)->text.starts_with(text.data(), text.length()))
            return i;
    return -1;
}

int32_t ListboxControl::entry_find_prefix_wide(const String& text_wide) const
{
    // Converted once, ahead of the loop. Each entry is then compared in its own form, the narrow
    // ones against this copy.
    const String narrow = const_cast<ListboxControl*>(this)->narrow_from_wide(text_wide);
    for (int32_t i = 0; i < count_get(); ++i) {
        const ListboxEntry* entry = entry_get(i);
        if (entry->has_wide()
                ? entry->text_wide.starts_with_wide(text_wide.data_wide(), text_wide.length_wide())
                : entry->text.starts_with(narrow.data(), narrow.length()))
            return i;
    }
    return -1;
}

// Compares the number a text begins with and ignores what follows it: "-12 apples" matches -12 and
// "007" matches 7. A text that starts with anything else, even a space, is passed over.
int32_t ListboxControl::entry_find_number(int32_t number) const
{
    for (int32_t i = 0; i < count_get(); ++i) {
        const String& t = entry_get(i)->text;
        const char* p = t.data();
        const bool negative = *p == '-';
        if (negative)
            ++p;
        if (*p < '0' || *p > '9')
            continue;
        long long value = 0;
        // The cap lies far beyond the int32_t range, so an overlong number can neither overflow
        // nor equal the number sought.
        for (; *p >= '0' && *p <= '9'; ++p)
            value = std::min<long long>(value * 10 + (*p - '0'), 1LL << 40);
        if ((negative ? -value : value) == number)
            return i;
    }
    return -1;
}

int32_t ListboxControl::id_by_text(const String& text) const
{
    const int32_t index = entry_find(text);
    return index < 0 ? LIST_ID_NONE : entry_id_get(index);
}

bool ListboxControl::select_by_text(const String& text, bool state, int32_t reason)
{
    const int32_t index = entry_find(text);
    if (index < 0)
        return false;
    // A reason of 0 selects through the call without notification; any other reason is passed to
    // the notifying one.
    return reason ? entry_selected_set_notify(index, state, reason) : entry_selected_set(index, state);
}

// ---- Deletion ----

bool ListboxControl::entry_delete(int32_t index, uint32_t flags)
{
    if (index < 0 || index >= count_get())
        return false;
    const int32_t old_current = m_current;
    const bool was_current = index == m_current;
    // The current and hot indexes are dropped before the query and the removal, so neither can
    // point past the end meanwhile. A true answer from entry_delete_query keeps the entry, and the
    // current index is put back.
    m_current = -1;
    m_hot = -1;
    // QUIET skips the question as well as the notice, so a quiet deletion can't be refused.
    const bool quiet = flags & listbox_delete::QUIET;
    if (!quiet && entry_delete_query(index)) {
        m_current = old_current;
        return false;
    }
    m_entries.remove_at(index);
    if (!quiet)
        entry_deleted_notify(index);
    // The current place passes to the entry that slid into index, or to the new last one: deleting
    // current entry 2 of five keeps index 2, deleting entry 4 gives 3.
    if (was_current && !(flags & listbox_delete::NO_CURRENT) && count_get() > 0)
        current_set(std::min(index, count_get() - 1), LIST_REASON_PROGRAM);
    if (!(flags & listbox_delete::NO_BUTTONS))
        feature_buttons_update();
    layout();
    if (!(flags & listbox_delete::NO_REPAINT))
        invalidate();
    return true;
}

int32_t ListboxControl::selection_delete()
{
    if (editing_is()) {
        // Index and new-entry bit are read before the edit is ended, since ending it may change
        // them. For an entry that was being newly made, ending the edit is all that happens and
        // the result is 0.
        const int32_t edited = m_edited_index;
        const bool fresh = m_options & listbox_option::EDITED_IS_NEW;
        entry_edit_end(true, 0);
        if (!fresh)
            return entry_delete(edited, 0) ? 1 : 0;
        return 0;
    }
    const int32_t old_current = m_current;
    int32_t deleted = 0;
    if (!multiple_is()) {
        deleted = entry_delete(m_current, 0) ? 1 : 0;
    } else {
        // Runs from the end so that a deletion doesn't shift the indexes still to be visited. The
        // per-entry choice of a current entry and repaint are suppressed and done once below: with
        // five entries, current 4 and two deleted, index 2 becomes current.
        for (int32_t i = count_get() - 1; i >= 0; --i)
            if (entry_get(i)->selected()
                && entry_delete(i, listbox_delete::NO_CURRENT | listbox_delete::NO_REPAINT))
                ++deleted;
        if (deleted > 0 && count_get() > 0 && old_current >= 0)
            current_set(std::min(old_current, count_get() - 1), LIST_REASON_PROGRAM);
        invalidate();
    }
    if (deleted == 0)
        m_current = old_current;
    return deleted;
}

// Each entry goes through entry_delete and its query, so refused entries stay in the list; clear
// empties it without asking.
void ListboxControl::entries_delete_all()
{
    for (int32_t i = count_get() - 1; i >= 0; --i)
        entry_delete(i, listbox_delete::NO_CURRENT | listbox_delete::NO_BUTTONS | listbox_delete::NO_REPAINT);
    feature_buttons_update();
    invalidate();
}

// Keeps the first of each group of equal texts. The comparison is exact, whatever TEXT_CASE says,
// and narrow and UTF-16 texts are tracked in separate sets, so they don't count as duplicates of
// each other.
int32_t ListboxControl::duplicates_remove()
{
    std::unordered_set<std::string> seen_narrow;
    std::unordered_set<std::string> seen_wide;
    seen_narrow.reserve(size_t(count_get()));
    seen_wide.reserve(size_t(count_get()));
    int32_t deleted = 0;
    for (int32_t i = 0; i < count_get();) {
        const ListboxEntry* entry = entry_get(i);
        const String& t = entry->has_wide() ? entry->text_wide : entry->text;
        auto& seen = entry->has_wide() ? seen_wide : seen_narrow;
        if (!seen.insert(std::string(t.data(), size_t(t.length()))).second
            && entry_delete(i, listbox_delete::NO_BUTTONS | listbox_delete::NO_REPAINT)) {
            ++deleted;
            // The next entry has moved into index i, so i stays. If the deletion is refused, the
            // loop steps past the entry instead of trying it again.
            continue;
        }
        ++i;
    }
    if (deleted) {
        feature_buttons_update();
        invalidate();
    }
    return deleted;
}

// Keeps the first count entries. The range for removal includes both ends, so with ten entries and
// a count of 4 the indexes 4 to 9 go, without query or notice. A negative count, or one not below
// the present number, changes nothing.
void ListboxControl::entries_truncate(int32_t count)
{
    if (count < 0 || count >= count_get())
        return;
    m_entries.remove_range(count, count_get() - 1);
    if (m_current >= count)
        m_current = -1;
    if (m_hot >= count)
        m_hot = -1;
    feature_buttons_update();
    layout();
    invalidate();
}

void ListboxControl::clear()
{
    // The edit is ended while its entry still exists.
    entry_edit_end(true, 0);
    m_top = 0;
    m_current = -1;
    m_hot = -1;
    m_entries.clear();
    m_options &= ~listbox_option::IN_ORDER;
    feature_buttons_update();
    invalidate();
    layout();
}

// ---- Sorting ----

void ListboxControl::sorted_set(bool on)
{
    // Switching sorting off leaves the entries in their present order; switching it on sorts at
    // once.
    options_set(listbox_option::SORTED, on);
    m_options &= ~listbox_option::IN_ORDER;
    if (on)
        sort();
}

void ListboxControl::sort()
{
    t_sort_code_page = code_page_get();
    m_entries.sort(entry_slots_compare);
    m_options |= listbox_option::IN_ORDER;
    // Sorting moves entries, so the old index no longer fits. The selected bit travels with its
    // entry, and in single selection the first entry that has it becomes current, or none if no
    // entry has it.
    if (!multiple_is()) {
        m_current = -1;
        for (int32_t i = 0; i < count_get() && m_current < 0; ++i)
            if (entry_get(i)->selected())
                m_current = i;
    }
    invalidate();
}

// Lets changes to texts and batches of insertions just clear IN_ORDER and pay for one sort later.
// An unsorted list is left alone.
void ListboxControl::sort_if_needed()
{
    if ((m_options & listbox_option::SORTED) && !(m_options & listbox_option::IN_ORDER))
        sort();
}
