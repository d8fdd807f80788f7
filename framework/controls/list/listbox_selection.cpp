// ListboxControl: the current entry, single and multiple selection, the selection reports, the value
// in its storage modes, and renaming's defaults.

#include "framework/controls/list/listbox.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/window/framework_worker.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace {

// Ends the busy state however the operation leaves.
struct BusyScope {
    // The destructor writes false and does not restore an earlier value, so a nested scope would
    // end the outer busy state too soon. The functions below test m_busy before they build one.
    explicit BusyScope(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~BusyScope() { m_flag = false; }
    bool& m_flag;
};

} // namespace

// ---- Reports ----

bool ListboxControl::entry_delete_query(int32_t index)
{
    // The question climbs from the list itself through its parents and stops at the first true.
    // The window is asked last, when no control said true; without a window the answer is false.
    for (Control* c = this; c; c = c->parent_control_get())
        if (c->child_entries_deleting(this, index))
            return true;
    Window* window = window_get();
    return window && window->list_entry_deleting(this, index);
}

void ListboxControl::entry_deleted_notify(int32_t index)
{
    // Unlike the query before a deletion, nothing can stop this report: the whole parent chain
    // hears it, and then the window.
    for (Control* c = this; c; c = c->parent_control_get())
        c->child_entries_deleted(this, index);
    if (Window* window = window_get())
        window->list_entry_deleted(this, index);
}

// First half of the pair of reports around a change; selection_change_end() is the second.
// LIST_REASON_NONE silences both, which is how value_set() moves the current entry unannounced.
void ListboxControl::selection_change_begin(int32_t reason)
{
    if (reason == LIST_REASON_NONE)
        return;
    for (Control* c = this; c; c = c->parent_control_get()) {
        c->child_selection_changing(this, reason);
        // A handler may have destroyed the list or the control just told. The loop needs c for the
        // next parent and the list for window_get(), so both are tested after each call.
        if (!Control::is_valid(this) || !Control::is_valid(c))
            return;
    }
    if (Window* window = window_get())
        window->list_selection_changing(this, reason);
}

bool ListboxControl::selection_change_end(int32_t reason)
{
    if (reason == LIST_REASON_NONE)
        return false;
    // Here a true from a control ends the report: neither its parents nor the window hear of the
    // change. The callers in this file ignore the answer, except notify(), which passes it on.
    for (Control* c = this; c; c = c->parent_control_get())
        if (c->child_selection_changed(this, reason))
            return true;
    Window* window = window_get();
    return window && window->list_notification(this, reason);
}

// Sends both reports with no change of its own between them. While another change is being
// reported it returns false, so a handler that calls back in does not recurse.
bool ListboxControl::notify(int32_t reason)
{
    if (m_busy)
        return false;
    BusyScope busy(m_busy);
    selection_change_begin(reason);
    return selection_change_end(reason);
}

void ListboxControl::changed_mark()
{
    if (m_flags2 & 0x4)
        mark_update(true);
}

// ---- The current entry ----

bool ListboxControl::current_set(int32_t index, int32_t reason)
{
    // An empty list has to leave here: the clamp below would get an upper bound of -1, under its
    // lower bound of 0.
    if (count_get() == 0)
        return false;
    // Positions outside the list move to the nearest entry: with 5 entries, 9 becomes 4 and -3
    // becomes 0. So this method cannot take the current entry away; selection_clear() does that.
    index = std::clamp(index, 0, count_get() - 1);
    // False also means that the entry was current already. Callers to whom that counts as success
    // compare m_current themselves, as entry_selected_set() does.
    if (index == m_current || m_busy)
        return false;
    // Set ahead of the first report, so that a handler calling current_set() or notify() gets
    // false instead of starting a second change inside this one.
    BusyScope busy(m_busy);
    selection_change_begin(reason);
    // A rename in progress ends while m_current still names the old entry.
    entry_edit_end(true, 0);
    // The busy flag keeps the list alive only as long as a report did not destroy it.
    bool carry = !multiple_is();
    // In a multiple list the arrow of a key move takes the selected bit along only if the current
    // entry is the sole selected one: the first selected entry is the current one and none follows
    // it. With only 3 selected, moving from 3 to 4 selects 4 instead; with 3 and 5 selected, the
    // bits stay as they are.
    if (!carry && reason == LIST_REASON_KEY && (m_options & listbox_option::KEYS_CARRY_SELECTION)
        && m_current >= 0 && entry_get(m_current)->selected())
        carry = next_selected(-1) == m_current && next_selected(m_current) < 0;
    if (carry) {
        // With no current entry before the move there is no old bit to clear, hence the null test.
        if (ListboxEntry* old = entry_get(m_current))
            old->flags &= ~listbox_entry::SELECTED;
        entry_get(index)->flags |= listbox_entry::SELECTED;
    }
    const int32_t old_current = m_current;
    m_current = index;
    // A hidden list skips scrolling and repainting; layout() brings the current entry into view
    // once the list is visible. The old index was saved above so that both rows can be repainted.
    if (visible_get()) {
        hot_set(-1);
        scroll_to(m_current, 0);
        feature_buttons_update();
        entry_repaint(old_current);
        entry_repaint(m_current);
    }
    selection_change_end(reason);
    return true;
}

bool ListboxControl::current_set_at_point(int32_t x, int32_t y, int32_t reason)
{
    const int32_t index = entry_at_point(x, y);
    // entry_at_point() can answer with a row below the last entry. Without this test current_set()
    // would clamp it, and a click on the blank area would pick the last entry.
    if (index < 0 || index >= count_get())
        return false;
    return current_set(index, reason);
}

// ---- Selection ----

bool ListboxControl::entry_selected_set(int32_t index, bool state)
{
    ListboxEntry* entry = entry_get(index);
    if (!entry)
        return false;
    // In a single list, selecting means becoming current, and an entry that is current already
    // counts as success. Deselecting is refused with false; selection_clear() is the way to empty
    // a single selection.
    if (!multiple_is())
        return state ? current_set(index, LIST_REASON_NONE) || m_current == index : false;
    if (state)
        entry->flags |= listbox_entry::SELECTED;
    else
        entry->flags &= ~listbox_entry::SELECTED;
    // The first entry touched becomes current if there was none, whether its bit was set or
    // cleared. No reports go out on this path.
    if (m_current < 0)
        m_current = index;
    changed_mark();
    entry_repaint(index);
    return true;
}

bool ListboxControl::entry_selected_set_by_id(int32_t id, bool state)
{
    return entry_selected_set(entry_find_id(id), state);
}

bool ListboxControl::entry_selected_set_notify(int32_t index, bool state, int32_t reason)
{
    // current_set() would clamp a wrong index to a neighbour, so the entry has to exist before the
    // call. The answer is false too if the entry was current already.
    if (!multiple_is())
        return state && !m_busy && entry_get(index) && current_set(index, reason);
    return selected_bit_change(index, state ? 1 : 0, reason);
}

bool ListboxControl::entry_selected_toggle(int32_t index, int32_t reason)
{
    // A single list has nothing to flip: the call makes the entry current and does not clear it
    // when it already is.
    if (!multiple_is())
        return !m_busy && entry_get(index) && current_set(index, reason);
    return selected_bit_change(index, 2, reason);
}

// Clears (0), sets (1) or flips (2) an entry's selected bit inside the reports of a change.
bool ListboxControl::selected_bit_change(int32_t index, int32_t change, int32_t reason)
{
    if (m_busy || !entry_get(index))
        return false;
    BusyScope busy(m_busy);
    selection_change_begin(reason);
    // Looked up again, since a handler of the report above may have deleted or moved entries; a
    // pointer fetched before the report could dangle.
    ListboxEntry* entry = entry_get(index);
    if (!entry)
        return false;
    if (change == 2)
        entry->flags ^= listbox_entry::SELECTED;
    else if (change == 1)
        entry->flags |= listbox_entry::SELECTED;
    else
        entry->flags &= ~listbox_entry::SELECTED;
    // Setting or clearing gives a list without a current entry this one; a flip leaves it without.
    if (m_current < 0 && change != 2)
        m_current = index;
    changed_mark();
    // Buttons with the WHILE_SELECTION rule depend on whether an entry is selected, so their
    // enabled state is worked out again after the bit changed.
    feature_buttons_update();
    entry_repaint(index);
    selection_change_end(reason);
    return true;
}

bool ListboxControl::select_all(bool silent)
{
    if (!multiple_is() || m_busy)
        return false;
    bool changed = false;
    // Looks for one entry that is not selected yet. If there is none, which includes an empty
    // list, the method returns false before a report is sent.
    for (int32_t i = 0; i < count_get() && !changed; ++i)
        changed = !entry_get(i)->selected();
    if (!changed)
        return false;
    BusyScope busy(m_busy);
    if (!silent)
        selection_change_begin(LIST_REASON_SELECT_ALL);
    // The count is read afresh, so entries that a handler added or removed during the report are
    // accounted for.
    for (int32_t i = 0; i < count_get(); ++i)
        entry_get(i)->flags |= listbox_entry::SELECTED;
    if (m_current < 0 && count_get() > 0)
        m_current = 0;
    changed_mark();
    feature_buttons_update();
    invalidate();
    if (!silent)
        selection_change_end(LIST_REASON_SELECT_ALL);
    return true;
}

bool ListboxControl::selection_clear(bool silent)
{
    if (m_busy)
        return false;
    bool any = false;
    // What counts as a selection differs by mode: selected bits in a multiple list, the current
    // entry in a single one. With nothing to clear there is no report and the answer is false.
    if (multiple_is()) {
        for (int32_t i = 0; i < count_get() && !any; ++i)
            any = entry_get(i)->selected();
    } else {
        any = m_current >= 0;
    }
    if (!any)
        return false;
    BusyScope busy(m_busy);
    if (!silent)
        selection_change_begin(LIST_REASON_CLEAR);
    // A multiple list loses its bits but keeps m_current, so the keyboard position survives. A
    // single list loses both, because there the current entry is the selection.
    if (multiple_is()) {
        for (int32_t i = 0; i < count_get(); ++i)
            entry_get(i)->flags &= ~listbox_entry::SELECTED;
    } else {
        if (ListboxEntry* entry = entry_get(m_current))
            entry->flags &= ~listbox_entry::SELECTED;
        m_current = -1;
    }
    changed_mark();
    feature_buttons_update();
    invalidate();
    if (!silent)
        selection_change_end(LIST_REASON_CLEAR);
    return true;
}

int32_t ListboxControl::selection_count() const
{
    // The current entry decides in a single list, so the bits are not counted there.
    if (!multiple_is())
        return m_current >= 0 ? 1 : 0;
    int32_t n = 0;
    for (int32_t i = 0; i < count_get(); ++i)
        n += entry_get(i)->selected() ? 1 : 0;
    return n;
}

int32_t ListboxControl::next_selected(int32_t index) const
{
    // The search starts after index, so -1 covers the list from its first entry. With 2 and 5
    // selected, -1 gives 2, 2 gives 5 and 5 gives -1.
    for (int32_t i = std::max(0, index + 1); i < count_get(); ++i)
        if (entry_selected_get(i))
            return i;
    return -1;
}

int32_t ListboxControl::previous_selected(int32_t index) const
{
    // The search starts before index. A value past the end is cut to the count, so with 10 entries
    // an index of 50 begins at entry 9.
    for (int32_t i = std::min(index, count_get()) - 1; i >= 0; --i)
        if (entry_selected_get(i))
            return i;
    return -1;
}

bool ListboxControl::best_prefix_select(const String& text)
{
    // Folds the letters A to Z only; other bytes must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    int32_t best = -1;
    int32_t best_length = 0;
    for (int32_t i = 0; i < count_get(); ++i) {
        const String& t = entry_get(i)->text;
        int32_t n = 0;
        // Counts the leading bytes that both texts share, so neither has to contain the other
        // whole: "Barn" against "bat" scores 2.
        while (n < t.length() && n < text.length() && lower(t.data()[n]) == lower(text.data()[n]))
            ++n;
        // The strict comparison keeps the first of equally good entries and rules out those that
        // share nothing. For "bath", the entries "Bar", "Bat" and "Bath" score 2, 3 and 4, and the
        // third wins.
        if (n > best_length) {
            best_length = n;
            best = i;
        }
    }
    if (best < 0)
        return false;
    // The result is dropped on purpose of the return value's meaning: true says that a match was
    // found, even if it was current already.
    current_set(best, LIST_REASON_PROGRAM);
    return true;
}

// ---- Renaming (the editor: listbox_input.cpp) ----

bool ListboxControl::entry_new(int32_t position)
{
    Window* window = window_get();
    if (window && window->list_entry_inserting(this, position))
        return false;
    // A rename still open has to end first; if it does not, no entry is added.
    if (!entry_edit_end(false, 0))
        return false;
    // The count is read after the earlier rename ended, and is itself a valid position: it
    // appends.
    position = std::clamp(position, 0, count_get());
    // The new entry starts with no text, so the validator and the text rule are set aside for the
    // insertion. Both come back before the result is looked at, so a failed insertion restores
    // them as well.
    const Validator validate = m_validate;
    const int32_t rule = m_text_rule;
    m_validate = nullptr;
    m_text_rule = 2;
    ListboxEntry* entry = entry_insert_at(String(), position, 0, String());
    m_validate = validate;
    m_text_rule = rule;
    if (!entry) {
        sound_system_hand_play();
        return false;
    }
    // A sorted list puts the entry at its own place.
    for (int32_t i = 0; i < count_get(); ++i)
        if (entry_get(i) == entry)
            position = i;
    // The current entry before the rename started (starting makes the new entry current).
    const int32_t current = m_current;
    // When the rename opens, the entry stays and the editor carries on from there. Otherwise the
    // entry is taken out again below.
    if (entry_edit_begin(position, 0x1 | 0x2, LIST_REASON_KEY))
        return true;
    entry_delete(position, listbox_delete::QUIET | listbox_delete::NO_CURRENT);
    // The deletion was told to leave the current entry alone, so the index is corrected here. With
    // the new entry at 2, a current index of 5 becomes 4, 1 stays 1, and 2 becomes -1.
    m_current = current > position ? current - 1 : (current == position ? -1 : current);
    return false;
}

bool ListboxControl::entry_add_interactive()
{
    // Otherwise the new entry goes in at the current one's place. With 4 entries, a current entry
    // of 1 gives position 1, while 3, the last, gives position 4.
    const bool append
        = m_current < 0 || m_current == count_get() - 1 || (m_options & listbox_option::USER_ADDS);
    return entry_new(append ? count_get() : m_current);
}

// ---- The value ----

namespace {

// Writes the entries as a braced list of quoted items, with quotes inside an item doubled: a and
// b"c give {"a","b""c"}. No items give {}.
String wide_join_quoted(const std::vector<String>& items)
{
    String out(u"{");
    bool first = true;
    for (const String& item : items) {
        if (!first)
            out.append_wide_char(u',');
        first = false;
        out.append_wide_char(u'"');
        for (int32_t i = 0; i < item.length_wide(); ++i) {
            const char16_t c = item.data_wide()[i];
            out.append_wide_char(c);
            // Doubled so that a reader can tell a quote within the text from the one that closes
            // the item.
            if (c == u'"')
                out.append_wide_char(u'"');
        }
        out.append_wide_char(u'"');
    }
    out.append_wide_char(u'}');
    return out;
}

// Same notation in bytes, used for narrow and UTF-8 items alike. Testing single bytes suits UTF-8,
// where the byte of a quote does not occur inside a longer character.
String narrow_join_quoted(const std::vector<String>& items)
{
    std::string out("{");
    bool first = true;
    for (const String& item : items) {
        if (!first)
            out.push_back(',');
        first = false;
        out.push_back('"');
        for (int32_t i = 0; i < item.length(); ++i) {
            out.push_back(item.data()[i]);
            if (item.data()[i] == '"')
                out.push_back('"');
        }
        out.push_back('"');
    }
    out.push_back('}');
    String text;
    text.assign_bytes(out.data(), int32_t(out.size()));
    return text;
}

} // namespace

// Writes the list's state in the form its storage mode asks for: the current entry by index, id,
// text or alias, the entries themselves as lines or quoted items, or the selection. value_set()
// reads the same forms.
void ListboxControl::value_get(Var& out)
{
    switch (m_storage_mode) {
    case LIST_STORE_INDEX:
        out.set_int(m_current);
        return;
    case LIST_STORE_ID:
        out.set_int(m_current >= 0 ? current_id_get() : -1);
        return;
    case LIST_STORE_TEXT:
        out.set_string(selection_text_get());
        return;
    case LIST_STORE_ALIAS:
        out.set_string(current_alias_get());
        return;
    case LIST_STORE_LINES: {
        String text;
        if (m_contents_encoding == LIST_TEXT_UTF16)
            text = String(u"");
        bool first = true;
        for (int32_t i = 0; i < count_get(); ++i) {
            const ListboxEntry* entry = entry_get(i);
            // Skipped before the first flag is cleared, so an excluded entry leaves no separator
            // behind.
            if (entry->flags & listbox_entry::EXCLUDED)
                continue;
            if (m_contents_encoding == LIST_TEXT_UTF16) {
                if (!first)
                    text.append_wide_char(u'\n');
                text.append_wide(entry->text_wide.data_wide(), entry->text_wide.length_wide());
            } else if (m_contents_encoding == LIST_TEXT_UTF8) {
                String wide = entry->text_wide;
                // An entry without wide text is converted from code page 1252 first, because the
                // UTF-8 form is made from the wide one.
                if (!entry->has_wide())
                    multibyte_to_wide(entry->text.data(), entry->text.length(), wide, 1252);
                if (wide.length_wide() == 0)
                    continue;
                String utf8;
                wide_to_multibyte(wide.data_wide(), wide.length_wide(), utf8, CODE_PAGE_UTF8, nullptr, 0);
                if (!first)
                    text.append_bytes("\n", 1);
                text.append_bytes(utf8.data(), utf8.length());
            } else {
                if (!first)
                    text.append_bytes("\n", 1);
                text.append_bytes(entry->text.data(), entry->text.length());
            }
            first = false;
        }
        out.set_string(text);
        return;
    }
    case LIST_STORE_QUOTED: {
        std::vector<String> items;
        for (int32_t i = 0; i < count_get(); ++i) {
            const ListboxEntry* entry = entry_get(i);
            if (entry->flags & listbox_entry::EXCLUDED)
                continue;
            // The narrow form uses the stored bytes as they are; the other two encodings go
            // through the wide text. Entries without text are left out, so no empty quotes appear.
            if (m_contents_encoding == LIST_TEXT_NARROW) {
                if (!entry->text.is_empty())
                    items.push_back(entry->text);
                continue;
            }
            String wide = entry_text_wide_get(i);
            if (wide.length_wide() == 0)
                continue;
            if (m_contents_encoding == LIST_TEXT_UTF16) {
                items.push_back(wide);
            } else {
                String utf8;
                wide_to_multibyte(wide.data_wide(), wide.length_wide(), utf8, CODE_PAGE_UTF8, nullptr, 0);
                items.push_back(utf8);
            }
        }
        out.set_string(
            m_contents_encoding == LIST_TEXT_UTF16 ? wide_join_quoted(items) : narrow_join_quoted(items));
        return;
    }
    case LIST_STORE_SELECTION: {
        String text;
        const int32_t selected = selection_count();
        // The count test keeps an empty list from being written as "*", since there 0 selected
        // equals 0 entries.
        if (count_get() > 0 && selected == count_get()) {
            text = String("*");
        } else if (count_get() > 0) {
            // Writes whichever side is shorter. Of A to E with all but D selected, 4 * 2 > 5 gives
            // "!D"; with A and D selected the result is "A;D". Exactly half stays in the plain
            // form.
            const bool inverted = selected * 2 > count_get();
            if (inverted)
                text.append_bytes("!", 1);
            bool first = true;
            for (int32_t i = 0; i < count_get(); ++i) {
                // Plain form skips the entries that are not selected, inverted form those that
                // are.
                if (entry_selected_get(i) == inverted)
                    continue;
                if (!first)
                    text.append_bytes(";", 1);
                first = false;
                // Encoded one by one before they are joined; value_set() goes the other way and
                // splits at the semicolons before it decodes.
                const String encoded = url_encode(entry_get(i)->text, 0);
                text.append_bytes(encoded.data(), encoded.length());
            }
        }
        out.set_string(text);
        return;
    }
    default:
        out.clear();
        return;
    }
}

// The modes that name one entry leave the switch with its index, and the code after the switch
// applies it. The modes that carry entries or a whole selection finish inside their case.
bool ListboxControl::value_set(const Var& value)
{
    Var copy = value;
    int32_t index = -1;
    switch (m_storage_mode) {
    case LIST_STORE_INDEX:
        index = copy.to_int();
        // Checked here because current_set() would clamp a stale index to some other entry; as -1
        // it clears the selection instead.
        index = index >= 0 && index < count_get() ? index : -1;
        break;
    case LIST_STORE_ID:
        index = entry_find_id(copy.to_int());
        break;
    case LIST_STORE_TEXT:
        index = entry_find(copy.text_string());
        break;
    case LIST_STORE_ALIAS:
        index = entry_find_alias(copy.text_string());
        break;
    case LIST_STORE_LINES: {
        const String text = copy.text_string();
        const bool wide = m_contents_encoding == LIST_TEXT_UTF16;
        // With VALUE_ADDS the lines join the entries already there, and an empty value then
        // changes nothing.
        const bool adds = m_options & listbox_option::VALUE_ADDS;
        if (!adds)
            clear();
        // An empty value is an empty list, not one empty entry.
        if ((wide ? text.length_wide() : text.length()) == 0)
            return true;
        uint32_t flags = wide ? listbox_insert::WIDE : 0;
        if (m_contents_encoding == LIST_TEXT_UTF8)
            flags |= listbox_insert::UTF8;
        entries_from_text(text, flags);
        return true;
    }
    case LIST_STORE_QUOTED: {
        String text = copy.text_string();
        const bool wide = m_contents_encoding == LIST_TEXT_UTF16;
        clear();
        if (wide) {
            // The braces are optional, and what is left is split at the commas: {"a","b"} is
            // passed on as "a","b". An empty pair leaves the list empty.
            if (text.length_wide() > 0 && text.data_wide()[0] == u'{')
                text = text.mid_wide(1, 0x7fffffff);
            if (text.length_wide() > 0 && text.data_wide()[text.length_wide() - 1] == u'}')
                text = text.mid_wide(0, text.length_wide() - 1);
            if (text.length_wide() > 0)
                entries_from_text(text, listbox_insert::COMMAS_SPLIT | listbox_insert::WIDE);
            return true;
        }
        text.trim_start_byte('{');
        if (text.length() > 0 && text.data()[text.length() - 1] == '}')
            text.set_length(text.length() - 1);
        if (!text.is_empty())
            entries_from_text(text,
                listbox_insert::COMMAS_SPLIT
                    | (m_contents_encoding == LIST_TEXT_UTF8 ? listbox_insert::UTF8 : 0));
        return true;
    }
    case LIST_STORE_SELECTION: {
        String text = copy.text_string();
        if (text.equals_cstr("*")) {
            select_all(true);
            return true;
        }
        if (text.is_empty()) {
            selection_clear(true);
            return true;
        }
        const bool inverted = text.data()[0] == '!';
        if (inverted)
            text = text.mid(1, 0x7fffffff);
        std::unordered_set<std::string> listed;
        std::string rest(text.data(), size_t(text.length()));
        size_t start = 0;
        // The last part ends at the end of the text, which moves start one past it and ends the
        // loop. "A;B" gives the parts at 0 and 2, then start is 4, beyond the size of 3.
        while (start <= rest.size()) {
            size_t end = rest.find(';', start);
            if (end == std::string::npos)
                end = rest.size();
            String part;
            part.assign_bytes(rest.data() + start, int32_t(end - start));
            url_decode_in_place(part);
            // The listed texts and the entries' texts go through the same key function with the
            // same argument, so that equal texts meet in the set.
            listed.insert(text_key_of(part, false));
            start = end + 1;
        }
        if (!multiple_is()) {
            // One entry at most: the first listed one (or, inverted, the first one not listed).
            for (int32_t i = 0; i < count_get(); ++i)
                if ((listed.count(text_key_of(entry_get(i)->text, false)) > 0) != inverted)
                    return entry_selected_set(i, true);
            selection_clear(true);
            return false;
        }
        for (int32_t i = 0; i < count_get(); ++i) {
            ListboxEntry* entry = entry_get(i);
            // Being listed selects in the plain form and deselects in the inverted one. For "!D",
            // D is listed and ends off, while A is not listed and ends on.
            const bool on = (listed.count(text_key_of(entry->text, false)) > 0) != inverted;
            // The bit is written in both directions, so nothing of the earlier selection remains.
            entry->flags
                = on ? (entry->flags | listbox_entry::SELECTED) : (entry->flags & ~listbox_entry::SELECTED);
        }
        // A missing current entry becomes the first selected one, or entry 0 when none is
        // selected.
        if (m_current < 0 && count_get() > 0)
            m_current = std::max(0, next_selected(-1));
        changed_mark();
        feature_buttons_update();
        invalidate();
        return true;
    }
    default:
        return false;
    }
    // A value that names no entry clears the selection without reports and returns false.
    if (index < 0) {
        selection_clear(true);
        return false;
    }
    // The entry joins those already selected, and the current entry follows it without a report.
    if (multiple_is()) {
        entry_selected_set(index, true);
        if (m_current != index)
            current_set(index, LIST_REASON_NONE);
        return true;
    }
    return entry_selected_set(index, true);
}

bool ListboxControl::value_is_default()
{
    // Compared as text in the notation value_get() writes, so the form counts as well as the
    // meaning: with A and B selected out of three, that text is "!C".
    if (m_storage_mode == LIST_STORE_SELECTION) {
        Var current;
        value_get(current);
        Var fallback = default_value_get();
        return current.text_string().equals(fallback.text_string());
    }
    if (default_value_has())
        return Control::value_is_default();
    switch (m_storage_mode) {
    case LIST_STORE_INDEX:
    case LIST_STORE_ID:
    case LIST_STORE_TEXT:
    case LIST_STORE_ALIAS:
        // Without a stored default, having no current entry is the default for these modes; for
        // the two modes that store the entries it is an empty list.
        return m_current < 0;
    case LIST_STORE_LINES:
    case LIST_STORE_QUOTED:
        return count_get() == 0;
    default:
        return true;
    }
}

bool ListboxControl::value_reset()
{
    if (m_storage_mode == LIST_STORE_SELECTION || default_value_has())
        return value_set(default_value_get());
    switch (m_storage_mode) {
    case LIST_STORE_INDEX:
    case LIST_STORE_ID:
    case LIST_STORE_TEXT:
    case LIST_STORE_ALIAS:
        // Cleared with reports here, whereas value_set() clears silently when it finds no entry.
        selection_clear(false);
        return true;
    case LIST_STORE_LINES:
    case LIST_STORE_QUOTED:
        clear();
        return true;
    default:
        return false;
    }
}

bool ListboxControl::entry_drag_text_get(int32_t index, String& out)
{
    // m_drag_wide picks which of the two text forms the receiver gets.
    out = m_drag_wide ? entry_text_wide_get(index) : entry_text_get(index);
    return true;
}
