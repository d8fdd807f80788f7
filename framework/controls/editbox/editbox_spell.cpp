// editbox_spell: the editbox's spell check through the spelling engine, one misspelled word at a time.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/spell_check_window.h"
#include "framework/controls/vorlex_library.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/platform/product_identity.h"

#include <algorithm>

namespace {

// Results of spell_check. The answers of the spell window are compared in the same variable, so
// these values must differ from its commands.
constexpr int32_t SPELL_STOPPED = 12914;
constexpr int32_t SPELL_UNAVAILABLE = 12915;
constexpr int32_t SPELL_FINISHED = 12916;

// Word characters of the spell check's start: the apostrophe, the hyphen and the letters of code page
// 1252; nothing above 255.
bool word_character_is(uint32_t c)
{
    if (c == '\'' || c == '-' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // In code page 1252 these are accented or joined letters such as Š, Œ and Ÿ, which lie outside
    // the range from 192 up.
    if (c == 138 || c == 140 || c == 142 || c == 154 || c == 156 || c == 158 || c == 159)
        return true;
    return (c >= 192 && c <= 214) || (c >= 217 && c <= 246) || (c >= 248 && c <= 255);
}

} // namespace

// Called before each search with the range still to be checked. Returning true ends the check as
// finished, without the closing report.
bool EditboxControl::spell_check_hook(int32_t, int32_t)
{
    return false;
}

// Nothing here touches the editbox after modal_run, since it may be gone by then; the caller has
// to check that. field receives the window's word whatever the answer was, and closing with 0
// counts as stopping.
int32_t EditboxControl::spell_check_window_run(
    const String& word, const std::vector<String>& suggestions, String& field)
{
    SpellCheckWindow window(vorlex_folder_get());
    window.word_set(word);
    window.suggestions_set(suggestions);
    Rect rect;
    rect_on_screen_get(rect);
    window.word_rect_set(rect);
    const int32_t answer = window.modal_run(window_get());
    field = window.word_get();
    return answer == 0 ? SPELL_STOPPED : answer;
}

int32_t EditboxControl::spell_check_command()
{
    const char* page = product_identity().spell_checker_page;
    if (!page || !*page || password_is || read_only_is() || (edit_flags2 & editbox_flags2::NO_SPELL_CHECK))
        return SPELL_UNAVAILABLE;
    // Only this one bit is saved and restored, so other flags changed during the check survive. If
    // the editbox was destroyed meanwhile, nothing is written back.
    const uint32_t saved = edit_flags & editbox_flags::SELECTION_ALWAYS_VISIBLE;
    edit_flags |= editbox_flags::SELECTION_ALWAYS_VISIBLE;
    const int32_t serial = serial_get();
    const int32_t result = spell_check(0);
    if (is_same(this, serial))
        edit_flags = (edit_flags & ~editbox_flags::SELECTION_ALWAYS_VISIBLE) | saved;
    return result;
}

// Checks from the caret to the end and then from the top to the starting point. Flag 0x2 leaves
// out the report, 0x4 the second pass, and 0x8 keeps the counters of earlier runs.
int32_t EditboxControl::spell_check(uint32_t flags)
{
    if (!vorlex_open(window_get(), -1))
        return SPELL_UNAVAILABLE;
    VorlexLibrary& engine = vorlex_library();
    int32_t start = std::min(caret, length_get());
    // A caret inside a word goes back to the word's start: in "hello world" position 8 becomes 6.
    // A caret right behind a word stays where it is.
    if (start > 0 && word_character_is(unit_at(start - 1)) && word_character_is(unit_at(start))) {
        while (start > 0 && word_character_is(unit_at(start - 1)))
            --start;
    }
    const bool started_at_zero = start == 0;
    const bool wide_engine = wide_is() && engine.wide_supported();
    if (!(flags & 0x8))
        vorlex_counters_reset();
    const int32_t serial = serial_get();

    // The text as the engine reads it: narrow text converted unit by unit, so positions stay the same.
    String checked;
    // Has to run again after each replacement, because the engine reads this copy and not the
    // field. One byte per unit keeps the engine's positions valid as text positions; a unit
    // without a counterpart becomes a question mark.
    const auto reread = [&] {
        checked = text_get();
        if (!wide_is() || wide_engine)
            return;
        String narrow;
        const char16_t* units = checked.data_wide();
        for (int32_t i = 0; i < length_get(); ++i) {
            char byte = '?';
            wide_char_to_char(units[i], &byte, 0);
            narrow.append_bytes(&byte, 1);
        }
        checked = narrow;
    };
    reread();

    int32_t position = start;
    int32_t end = length_get();
    bool wrapped = false;
    for (;;) {
        if (spell_check_hook(position, end))
            return SPELL_FINISHED;
        int32_t found = 0;
        int32_t at = position;
        if (position < end) {
            found = wide_engine ? engine.misspelling_find_wide(checked.data_wide(), end, at)
                                : engine.misspelling_find(checked.data(), end, at);
        }
        // A word reaching past the end of the current pass counts as not found.
        if (found <= 0 || at + found > end) {
            if (position < end && at <= position) {
                ++position; // the engine did not move: step over one character
                continue;
            }
            // With a start at 6 the first pass covers 6 to the end and the second 0 to 6. The
            // limit is cut to the current length, as replacements may have shortened the text.
            if (!wrapped && !started_at_zero && !(flags & 0x4)) {
                wrapped = true;
                position = 0;
                end = std::min(start, length_get());
                continue;
            }
            break;
        }
        // Offer the word until it is settled.
        for (;;) {
            caret_move(at, true);
            selection_set(at, at + found);
            String word;
            if (wide_is()) {
                String wide;
                wide.assign_wide(text_get().data_wide() + at, found);
                wide_to_narrow(wide, word);
            } else {
                word.append_bytes(text_get().data() + at, found);
            }
            String field;
            const int32_t answer = spell_check_window_run(word, engine.similar_find(word), field);
            // The window runs modally and the editbox can be destroyed meanwhile, so this test
            // must precede any use of its members.
            if (!is_same(this, serial))
                return SPELL_STOPPED;
            if (answer == COMMAND_SPELL_CHANGE) {
                // One undo record per word lets each correction be undone by itself.
                undo_record_push();
                const int32_t old_length = length_get();
                text_replace_at(field, at, found, true);
                // Taken from the change in length: replacing 3 units so that the length goes from
                // 20 to 22 gives 3 + 22 - 20 = 5.
                const int32_t replaced = found + length_get() - old_length;
                selection_set(at, at + replaced);
                position = at + replaced;
                // In the second pass end marks the old starting point and moves with the text; in
                // the first it is simply the end of the text.
                if (wrapped)
                    end += replaced - found;
                else
                    end = length_get();
                ++vorlex_counters().words_fixed;
                reread();
                break;
            }
            // No position is set here, because the next test handles this answer as well and moves
            // on.
            if (answer == COMMAND_SPELL_IGNORE_ALL)
                engine.ignore_add(word);
            if (answer == COMMAND_SPELL_IGNORE || answer == COMMAND_SPELL_IGNORE_ALL) {
                position = at + found;
                break;
            }
            // The word from the window's field is added, while the text keeps its own word and the
            // search goes on behind it.
            if (answer == COMMAND_SPELL_ADD) {
                if (engine.is_misspelled(field)) {
                    engine.word_add(field);
                    position = at + found;
                    break;
                }
                tool_message_show(String("Error"),
                    string_format("The word \"%s\" is already in the dictionary.", field.data()));
                // Repeats the inner loop, so the same word is offered again.
                continue;
            }
            return SPELL_STOPPED;
        }
    }
    if (!(flags & 0x2)) {
        const VorlexCounters& counters = vorlex_counters();
        String report = string_format(
            "Spell check completed on %s words.", string_from_int64_grouped(counters.words_checked).data());
        // If misspellings were found but none was fixed, the report has only its first line.
        if (counters.misspellings_found > 0 && counters.words_fixed > 0)
            report.append(string_format("\r\n%d misspelled words were fixed.", counters.words_fixed));
        else if (counters.misspellings_found == 0)
            report.append(String("\r\nNo misspelled words found."));
        tool_message_show(String("Spell Check"), report);
    }
    return SPELL_FINISHED;
}
