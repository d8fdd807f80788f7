// The drop-down list: construction, entries, choosing an entry and the value by storage mode.

#include "framework/controls/editbox/combobox.h"

#include "framework/controls/window.h"
#include "framework/core/c_string.h"
#include "framework/core/settings_archive.h"
#include "framework/core/var.h"
#include "framework/os/window/messages.h"
#include "framework/persistence/settings_store.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Keeps an edit part and an embedded list in step, so that a choice can be made, read and stored
// as a position, id, alias, text or the list's own value. Choices by id, text or alias are looked
// up as a position and go through entry_select, which copies the entry's text to the edit part and
// then makes the entry current. Text written from the list passes through text_set_quiet, whose
// flag tells change_end not to treat it as typing. Real typing in an editable drop-down drops the
// current entry. The storage mode decides which form value_get, value_set and value_is_default
// use.
constexpr int32_t SETTING_DROP_ICON_EDITABLE = 74;
constexpr int32_t SETTING_DROP_ICON_LIST_ONLY = 75;
constexpr int32_t COLOR_HIGHLIGHT_DEFAULT = 10;
constexpr int32_t COLOR_HIGHLIGHT2_BACKGROUND = 69;
constexpr int32_t COLOR_HIGHLIGHT2_TEXT = 70;

// The integer at the start of a text (after an optional minus sign); false when there is none.
bool leading_number(const char* p, int32_t& out)
{
    // A leading space is not skipped, so " 7" gives false, as does a lone "-"; out is then left
    // untouched. Text after the digits is ignored: "-12abc" gives -12.
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    long long value = 0;
    // The cap at 2^40 keeps a very long run of digits from overflowing; the clamp below then
    // brings the result into range, so "99999999999" gives 2147483647.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<long long>(value * 10 + (*p - '0'), 1LL << 40);
    value = negative ? -value : value;
    out = int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    return true;
}

} // namespace

// ---- Construction and set-up ----

ComboboxControl::ComboboxControl(bool list_only)
{
    type_set(CONTROL_TYPE_COMBOBOX);
    edit_flags |= 0x40000;
    drop_button.icon_set(setting_get_int(SETTING_DROP_ICON_EDITABLE));
    drop_button.shown_set(false);
    subcontrol_add(&drop_button);
    list.shown_set(false);
    list.storage_mode_set(LIST_STORE_INDEX);
    list.options_set(listbox_option::NO_HOVER, true);
    // Comes last because list_only_set replaces the editable icon and the storage mode set up so
    // far.
    if (list_only)
        list_only_set();
}

// A field added to the class must be added here too, or copies start with its default. The open
// state, the popup and the list itself are not taken over: the list is built anew with this
// control as its owner and then filled from the other one.
ComboboxControl::ComboboxControl(const ComboboxControl& other)
    : EditboxControl(other)
    , combo_flags_value(other.combo_flags_value & ~combo_flags::BUSY)
    , number_entries(other.number_entries)
    , append_mode(other.append_mode)
    , index_at_open(other.index_at_open)
    , storage_mode(other.storage_mode)
    , separator(other.separator)
    , quote(other.quote)
    , quote_characters(other.quote_characters)
    , pick_command(other.pick_command)
    , visible_rows(other.visible_rows)
    , auto_complete(other.auto_complete)
    , drop_button(other.drop_button)
{
    drop_button.shown_set(false);
    // The copied button must be registered with this control; the other control's registration
    // does not carry over.
    subcontrol_add(&drop_button);
    list.shown_set(false);
    // All options are cleared first, so that those a new list starts with do not mix with the
    // copied ones.
    list.options_set(0xFFFFFFFFu, false);
    list.options_set(other.list.options_get(), true);
    list.storage_mode_set(other.list.storage_mode_get());
    list.contents_encoding_set(other.list.contents_encoding_get());
    list.text_rule_set(other.list.text_rule_get());
    list.entries_copy(other.list);
    // Follows the copying of the entries, since the index refers to them; current_put makes no
    // report.
    list.current_put(other.list.current_index_get());
}

ComboboxControl::~ComboboxControl()
{
    // The list leaves the popup window before that window is destroyed. The button is unregistered
    // because members are destroyed before the editbox base, which would otherwise still hold a
    // pointer to it.
    list.window_set(nullptr);
    m_popup.reset();
    subcontrol_remove(&drop_button);
}

void ComboboxControl::editable_set(bool editable)
{
    // Without a change nothing below runs, so a storage mode chosen by the caller survives a
    // repeated call. A real change overwrites it, so any other mode must be set afterwards.
    if (editable == editable_is())
        return;
    if (!editable) {
        combo_flags_value |= combo_flags::NO_TYPING;
        // Not restored when the control becomes editable again.
        edit_flags &= ~editbox_flags::SELECT_ON_TAB;
        caret_hide();
    } else {
        combo_flags_value &= ~combo_flags::NO_TYPING;
    }
    const uint32_t locked = editbox_flags::VIEWER | editbox_flags::READ_ONLY;
    edit_flags = editable ? (edit_flags & ~locked) : (edit_flags | locked);
    storage_set(editable ? COMBO_STORE_TEXT : COMBO_STORE_ID);
    edit_flags2
        = editable ? (edit_flags2 & ~editbox_flags2::NO_SEARCH) : (edit_flags2 | editbox_flags2::NO_SEARCH);
    drop_button.icon_set(
        setting_get_int(editable ? SETTING_DROP_ICON_EDITABLE : SETTING_DROP_ICON_LIST_ONLY));
    cursor_set(editable ? os::IDC_IBEAM : os::IDC_HAND);
    // Only the default highlight is replaced; a colour set by the caller stays.
    if (color_id_get(COLOR_PAIR_HIGHLIGHT, false) == COLOR_HIGHLIGHT_DEFAULT)
        color_pair_set(COLOR_PAIR_HIGHLIGHT, COLOR_HIGHLIGHT2_BACKGROUND, COLOR_HIGHLIGHT2_TEXT);
}

void ComboboxControl::list_only_set()
{
    editable_set(false);
    // Repeated here because editable_set returns early when the control is already list-only, and
    // would then leave another storage mode in place.
    storage_set(COMBO_STORE_ID);
    combo_flags_value |= combo_flags::LIST_ONLY_BUILT;
    edit_flags2 |= 0x2;
    feature_buttons_update();
}

void ComboboxControl::storage_set(int32_t mode)
{
    storage_mode = mode;
    // The other modes leave the list's own storage mode as it is, so leaving COMBO_STORE_LIST does
    // not undo this.
    if (mode == COMBO_STORE_LIST)
        list.storage_mode_set(LIST_STORE_SELECTION);
}

void ComboboxControl::unicode_set(int32_t encoding)
{
    wide_storage_set();
    list.contents_encoding_set(encoding);
}

void ComboboxControl::window_attached()
{
    EditboxControl::window_attached();
    // Only the button joins the drop-down's window; the list is shown in the popup's.
    drop_button.window_set(window_get());
    feature_buttons_update();
}

void ComboboxControl::window_detached()
{
    // The open state is reset directly rather than through list_close or list_cancel. The list
    // lets go of the popup before the popup is destroyed, and the editbox part is detached last.
    m_list_shown = false;
    list.shown_set(false);
    list.window_set(nullptr);
    m_popup.reset();
    drop_button.window_set(nullptr);
    EditboxControl::window_detached();
}

// ---- Entries ----

ListboxEntry* ComboboxControl::entry_add(const String& text, int32_t id, const String& alias, uint32_t flags)
{
    return entry_add_in(text, id, alias, flags, false);
}

ListboxEntry* ComboboxControl::entry_add_wide(
    const String& text, int32_t id, const String& alias, uint32_t flags)
{
    return entry_add_in(text, id, alias, flags, true);
}

ListboxEntry* ComboboxControl::entry_add_in(
    const String& text, int32_t id, const String& alias, uint32_t flags, bool wide)
{
    // Read before the insertion: only the first entry turns an empty list into a filled one, so
    // later additions skip the button update and layout request.
    const bool was_empty = list.count_get() == 0;
    ListboxEntry* entry
        = wide ? list.entry_insert_wide(text, id, alias, flags) : list.entry_insert(text, id, alias, flags);
    if (was_empty)
        entries_changed();
    return entry;
}

void ComboboxControl::entries_set(const std::vector<String>& texts, uint32_t flags)
{
    list.entries_set(texts, flags);
    entries_changed();
}

void ComboboxControl::entries_set_array(const std::vector<String>& texts)
{
    const bool was_empty = list.count_get() == 0;
    // Sorting is switched off so that the ids follow the order of the texts, then put back as it
    // was. Ids start at 0 on each call, so a second call on a filled list repeats ids.
    const bool sorted = list.options_get() & listbox_option::SORTED;
    list.options_set(listbox_option::SORTED, false);
    int32_t id = 0;
    for (const String& text : texts)
        list.entry_insert(text, id++, String(), 0);
    list.options_set(listbox_option::SORTED, sorted);
    if (was_empty)
        entries_changed();
}

void ComboboxControl::entries_set_multi(const char* block, uint32_t flags)
{
    std::vector<const void*> texts;
    // Each step jumps over one text and its zero; the empty text at the end stops the loop.
    // "A\0B\0\0" yields "A" and "B", and a null block yields none. The pointers refer into the
    // block, which must stay valid until entries_add returns.
    for (const char* p = block; p && *p; p += std::strlen(p) + 1)
        texts.push_back(p);
    texts.push_back(nullptr);
    const bool was_empty = list.count_get() == 0;
    list.entries_add(texts.data(), flags);
    if (was_empty)
        entries_changed();
}

void ComboboxControl::entries_changed()
{
    feature_buttons_update();
    // A drop-down built as list-only shows its button even with an empty list, so gaining entries
    // asks for no new layout.
    if (!(combo_flags_value & combo_flags::LIST_ONLY_BUILT) && list.count_get() > 0) {
        layout_request();
        invalidate();
    }
}

void ComboboxControl::list_clear()
{
    // The list is closed before its entries go, and index_at_open is reset because it would refer
    // to a deleted entry. Unlike clear(), this leaves the text alone.
    list_cancel();
    list.entries_delete_all();
    index_at_open = -1;
    feature_buttons_update();
}

void ComboboxControl::case_choices_fill()
{
    // Ids differ from positions: "Lower case" is at position 0 of an empty list but has id 2.
    // Stored values should therefore be read by id.
    entry_add(String("Lower case"), 2, String(), 0);
    entry_add(String("Upper case"), 1, String(), 0);
    entry_add(String("Title case"), 3, String(), 0);
    entry_add(String("Sentence case"), 4, String(), 0);
}

void ComboboxControl::comparisons_fill()
{
    // The ids do not follow the display order: ">=" is fourth in the table and has id 4, but ">"
    // before it has id 6.
    static const std::pair<const char*, int32_t> items[]
        = { { "=", 1 }, { "<>", 2 }, { ">", 6 }, { ">=", 4 }, { "<", 5 }, { "<=", 3 } };
    for (const auto& [text, id] : items)
        entry_add(String(text), id, String(), 0);
}

void ComboboxControl::entries_copy_from(const ComboboxControl& other)
{
    list.entries_copy(other.list);
    entries_changed();
}

ListboxEntry* ComboboxControl::text_add_as_entry(uint32_t flags)
{
    // A blank text adds nothing and gives null. Entries added here all get id 0, so an id lookup
    // cannot tell them apart.
    if (text_blank_is())
        return nullptr;
    if (wide_is())
        return entry_add_wide(text_get(), 0, String(), flags | listbox_insert::WIDE);
    return entry_add(text_get(), 0, String(), flags);
}

// ---- Choosing ----

bool ComboboxControl::text_set_quiet(const String& text, bool wide)
{
    // The earlier flag value is restored rather than cleared, so a nested call does not end the
    // protection of the outer one.
    const bool was = m_setting_text;
    m_setting_text = true;
    // The editbox's own version is called by name: the override in this class would, when
    // list-only, find the entry and select it, which leads back here without end.
    const bool ok = wide ? EditboxControl::text_set_wide_units(text.data_wide(), text.length_wide())
                         : EditboxControl::text_set(text.data());
    m_setting_text = was;
    return ok;
}

void ComboboxControl::entry_show(const ListboxEntry& entry)
{
    if (wide_is()) {
        String wide = entry.has_wide() ? entry.text_wide : String();
        // A wide edit part needs wide text, so an entry holding only narrow text is converted
        // first.
        if (!entry.has_wide())
            narrow_to_wide(entry.text, wide);
        text_set_quiet(wide, true);
    } else {
        text_set_quiet(entry.text, false);
    }
}

bool ComboboxControl::entry_select(int32_t position)
{
    const ListboxEntry* entry = list.entry_get(position);
    if (!entry)
        return false;
    const bool was_empty = text_empty_is();
    const uint32_t keep = combo_flags::KEEP_TEXT | combo_flags::POSITION_KEEPS_TEXT;
    // The text stays only when both flags are set; KEEP_TEXT alone still lets the entry's text
    // through.
    if ((combo_flags_value & keep) != keep)
        entry_show(*entry);
    list.current_set(position, LIST_REASON_NONE);
    if (was_empty)
        feature_buttons_update();
    return true;
}

bool ComboboxControl::entry_select_notify(int32_t position, int32_t kind)
{
    if (position < 0 || position >= list.count_get())
        return false;
    // Choosing the current entry again succeeds without any report.
    if (position == list.current_index_get())
        return true;
    // A true answer is a veto: the choice stays as it was and no changed report follows.
    if (choice_changing_notify(kind))
        return false;
    const bool ok = entry_select(position);
    choice_changed_notify(kind);
    return ok;
}

bool ComboboxControl::entry_select_by_id(int32_t id)
{
    // Relies on entry_select to refuse the position of a failed lookup, as the other select-by
    // functions do.
    return entry_select(list.entry_find_id(id));
}

bool ComboboxControl::entry_select_by_text(const String& text)
{
    return entry_select(list.entry_find(text));
}

bool ComboboxControl::entry_select_by_text_wide(const String& text)
{
    return entry_select(list.entry_find_text(text));
}

bool ComboboxControl::entry_select_by_alias(const String& alias)
{
    return entry_select(list.entry_find_alias(alias));
}

bool ComboboxControl::entry_select_by_text_notify(const String& text, int32_t kind)
{
    return entry_select_notify(list.entry_find(text), kind);
}

int32_t ComboboxControl::matching_entry_find()
{
    // Numeric lists compare by value, using only the number at the start: "12 pt" looks for 12. A
    // text that starts with no number matches nothing and gives -1.
    if (number_entries) {
        String narrow;
        text_narrow_get(narrow);
        int32_t number = 0;
        return leading_number(narrow.data(), number) ? list.entry_find_number(number) : -1;
    }
    if (wide_is())
        return list.entry_find_text(text_get());
    return list.entry_find(text_get());
}

void ComboboxControl::selection_clear(int32_t kind)
{
    // With no current entry and no text there is nothing to clear, so no reports are sent.
    // Otherwise the change can be vetoed before anything is touched.
    if (list.current_index_get() < 0 && text_empty_is())
        return;
    if (choice_changing_notify(kind))
        return;
    list.current_forget();
    list.selection_clear(true);
    text_set_quiet(String(), false);
    choice_changed_notify(kind);
    feature_buttons_update();
}

bool ComboboxControl::fixed_text_set(const String& text)
{
    editable_set(false);
    const bool ok = text_set_quiet(text, false);
    // Makes clear() keep this text when it empties the list.
    combo_flags_value |= combo_flags::KEEP_TEXT;
    return ok;
}

bool ComboboxControl::text_set(const char* text)
{
    const String narrow(text ? text : "");
    // List-only accepts just the text of an entry, unless FREE_TEXT allows others; a refused text
    // changes nothing. An editable drop-down does not search the list, so even a matching text
    // leaves no entry current.
    if (!editable_is()) {
        const int32_t position = list.entry_find(narrow);
        if (position >= 0)
            return entry_select(position);
        if (!(combo_flags_value & combo_flags::FREE_TEXT))
            return false;
    }
    list.current_forget();
    return text_set_quiet(narrow, false);
}

void ComboboxControl::clear()
{
    list_cancel();
    list.entries_delete_all();
    index_at_open = -1;
    if (!(combo_flags_value & combo_flags::KEEP_TEXT))
        text_set_quiet(String(), false);
    feature_buttons_update();
    layout_request();
}

void ComboboxControl::text_clear_notify()
{
    EditboxControl::text_clear_notify();
    list.current_forget();
    list.selection_clear(true);
    index_at_open = -1;
}

void ComboboxControl::change_end()
{
    EditboxControl::change_end();
    // Typing breaks the link between text and entry; a text copied from the list must not, which
    // is what m_setting_text marks.
    if (!m_setting_text && editable_is())
        list.current_forget();
}

String ComboboxControl::selected_texts_joined() const
{
    String joined;
    // Starting from -1 makes next_selected begin at the first entry. With the separator ", ",
    // selected "Red" and "Blue" give "Red, Blue".
    for (int32_t i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) {
        if (joined.length() > 0)
            joined.append(separator);
        joined.append(list.entry_text_get(i));
    }
    return joined;
}

bool ComboboxControl::options_exchange(SettingsArchive& archive)
{
    // The control's name forms the key, so a nameless control keeps no such setting. When loading,
    // the field changes only if the exchange succeeds.
    if ((combo_flags_value & combo_flags::AUTO_COMPLETE_OPTION) && !name_get().is_empty()) {
        Var value(String(auto_complete ? "1" : "0"));
        if (archive.exchange((name_get() + "AutoComplete").data(), value) && !archive.is_storing())
            auto_complete = value.to_int() != 0;
    }
    return EditboxControl::options_exchange(archive);
}

void ComboboxControl::font_changed(int32_t flags)
{
    list_close();
    EditboxControl::font_changed(flags);
    list.font_spec_set(font_get());
}

void ComboboxControl::setting_changed(int32_t setting, int32_t value)
{
    EditboxControl::setting_changed(setting, value);
    // Looked up again on any setting change, for the form the control has now.
    drop_button.icon_set(
        setting_get_int(editable_is() ? SETTING_DROP_ICON_EDITABLE : SETTING_DROP_ICON_LIST_ONLY));
}

// ---- The value ----

void ComboboxControl::value_get(Var& out)
{
    switch (storage_mode) {
    case COMBO_STORE_POSITION:
        out = Var(list.current_index_get());
        return;
    case COMBO_STORE_ID:
        // Multiple selection gives the ids as one text, such as "2,5", which value_set can read
        // back; a single choice gives a number, -1 when no entry is current.
        if (list.multiple_is()) {
            String ids;
            for (int32_t i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) {
                if (ids.length() > 0)
                    ids.append(String(","));
                ids.append(String(std::to_string(list.entry_id_get(i)).c_str()));
            }
            out = Var(ids);
            return;
        }
        out = Var(list.current_index_get() >= 0 ? list.current_id_get() : -1);
        return;
    case COMBO_STORE_ALIAS:
        out = Var(list.current_alias_get());
        return;
    case COMBO_STORE_LIST:
        list.value_get(out);
        return;
    default:
        EditboxControl::value_get(out);
        return;
    }
}

bool ComboboxControl::value_set(const Var& value)
{
    switch (storage_mode) {
    case COMBO_STORE_POSITION:
        return entry_select(value.to_int());
    case COMBO_STORE_ID: {
        if (!list.multiple_is())
            return entry_select_by_id(value.to_int());
        // The old selection goes first, so a value without usable ids leaves nothing selected and
        // returns false.
        list.selection_clear(true);
        const std::string ids(value.to_string().data());
        bool any = false;
        size_t start = 0;
        // "3,x,7" gives the parts "3", "x" and "7"; "x" is skipped and the other two are looked
        // up. After the last part, start becomes the size plus one, which ends the loop.
        while (start <= ids.size()) {
            size_t end = ids.find(',', start);
            if (end == std::string::npos)
                end = ids.size();
            const std::string part = ids.substr(start, end - start);
            int32_t id = 0;
            if (leading_number(part.c_str(), id))
                any = list.entry_selected_set_by_id(id, true) || any;
            start = end + 1;
        }
        text_set_quiet(selected_texts_joined(), false);
        return any;
    }
    case COMBO_STORE_ALIAS:
        return entry_select_by_alias(value.to_string());
    case COMBO_STORE_LIST:
        return list.value_set(value);
    default:
        break;
    }
    // List-only tries the entries first, so that a matching text also becomes the current choice.
    // Failing that, the editbox takes the value with no entry current, and if it refuses, the
    // choice is cleared.
    if (!editable_is()) {
        const String text = value.to_string();
        if (entry_select(wide_is() ? list.entry_find_text(text) : list.entry_find(text)))
            return true;
    }
    list.current_forget();
    if (EditboxControl::value_set(value))
        return true;
    selection_clear(0);
    return false;
}

bool ComboboxControl::value_is_default()
{
    const Var& reference = default_value_get();
    switch (storage_mode) {
    case COMBO_STORE_POSITION:
        return list.current_index_get() == reference.to_int();
    case COMBO_STORE_ID:
        // Having no choice never counts as the default, even though value_get reports it as -1 and
        // the default may be -1.
        return list.current_index_get() >= 0 && list.current_id_get() == reference.to_int();
    case COMBO_STORE_ALIAS:
        return list.current_alias_get() == reference.to_string();
    case COMBO_STORE_LIST:
        return list.value_is_default();
    default:
        // Letter case is ignored here, so "Red" equals a default of "red".
        return text_equals_nocase(reference.to_string());
    }
}

bool ComboboxControl::value_reset()
{
    // Resetting empties the control rather than choosing the default value. List-only goes through
    // selection_clear, so a veto can keep the choice although true is returned; the editable form
    // is emptied through text_set_quiet instead.
    if (!editable_is()) {
        selection_clear(0);
        return true;
    }
    list.current_forget();
    text_set_quiet(String(), wide_is());
    caret_move(0, true);
    return true;
}
