// SearchSpec: texts, options, the String runs and the editbox run. Replacing everything at once builds
// the new text in one pass (the framework's find-and-replace engine or one global PCRE2 substitution)
// and sets it as one undoable change, so a run over a large text stays linear in its length.

#include "framework/dialogs/text/search_spec.h"

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/core/code_page.h"
#include "framework/core/find_replace.h"
#include "framework/core/text_search.h"
#include "framework/core/wildcard.h"
#include "framework/persistence/ini_archive.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Holds the search request and runs it over a String or an editbox. The public entry points pick a
// character width, bring both texts to it and hand over to templates in which Ch is char or
// char16_t. SearchRun keeps the texts of one run and hides whether a hit comes from the
// framework's finder or from a regular expression. Compiled expressions live in the request and
// outlast a run, so a change of text, width or case has to drop them with regex_free before the
// next one. The editbox commands share one static request, which lets a search be continued later.
constexpr uint32_t SEARCH_SPEC_REGEX_CASELESS = 0x8;
constexpr uint32_t REGEX_SUBSTITUTE_GLOBAL = 0x100;

String to_wide(const String& narrow, int code_page)
{
    String out;
    if (!narrow.is_empty())
        multibyte_to_wide(narrow.data(), narrow.length(), out, code_page);
    return out;
}

String to_narrow(const String& wide, int code_page)
{
    String out;
    if (!wide.is_empty())
        wide_to_multibyte(wide.data_wide(), wide.length_wide(), out, code_page, "?", 0);
    return out;
}

// Compares raw bytes, so it serves both widths, provided that both texts have the same one.
bool same_bytes(const String& a, const String& b)
{
    return a.length() == b.length() && std::equal(a.data(), a.data() + a.length(), b.data());
}

// The accessor is chosen at compile time; the caller has to know that the String really holds text
// of width Ch.
template <typename Ch> const Ch* chars(const String& s)
{
    if constexpr (sizeof(Ch) == 1)
        return s.data();
    else
        return s.data_wide();
}

template <typename Ch> int32_t units(const String& s)
{
    // length() counts bytes, so the text "abc" in UTF-16 has length 6 and gives 3 units. Positions
    // and lengths in the runs are counted in these units.
    return s.length() / int32_t(sizeof(Ch));
}

template <typename Ch> void assign_units(String& s, const Ch* text, int32_t n)
{
    // The reverse of units: a count of units becomes a count of bytes, 3 units of char16_t being 6
    // bytes.
    s.assign_bytes(text, n * int32_t(sizeof(Ch)));
}

// The record of what the wildcards matched, in the type that the finder of this width expects.
template <typename Ch> using Portions = std::conditional_t<sizeof(Ch) == 1, WildcardA, WildcardW>;

template <typename Ch>
int32_t text_search(
    const String& text, const String& pattern, int32_t start, FindFlags flags, Portions<Ch>* portions)
{
    if constexpr (sizeof(Ch) == 1)
        return text_find(
            text.data(), text.length(), pattern.data(), pattern.length(), start, flags, portions);
    else
        return text_find_wide(text.data_wide(), text.length_wide(), pattern.data_wide(),
            pattern.length_wide(), start, flags, portions);
}

template <typename Ch> int32_t job_run(String& text, FindReplaceJob& job)
{
    if constexpr (sizeof(Ch) == 1)
        return text.find_replace_job(job);
    else
        return text.find_replace_job_wide(job);
}

template <typename Ch>
bool regex_find(const Regex& regex, const String& text, int32_t& position, int32_t* length)
{
    if constexpr (sizeof(Ch) == 1)
        return regex.find(text.data(), text.length(), position, length, 0);
    else
        return regex.find_wide(text.data_wide(), text.length_wide(), position, length, 0);
}

template <typename Ch>
int regex_substitute(const Regex& regex, RegexMatch* match, const String& text, const String& replacement,
    String& output, int32_t start, uint32_t options)
{
    if constexpr (sizeof(Ch) == 1)
        return regex.substitute(match, text.data(), text.length(), replacement.data(), replacement.length(),
            output, start, options);
    else
        return regex.substitute_wide(match, text.data_wide(), text.length_wide(), replacement.data_wide(),
            replacement.length_wide(), output, start, options);
}

} // namespace

// The runs over one width: Ch is char for narrow text, char16_t for UTF-16.
template <typename Ch> struct SearchRun {
    SearchSpec& spec;
    String search; // the search text in the run's width
    String replacement; // the replacement in the run's width

    // Each width has its own compiled expression, so a narrow and a wide run over the same request
    // do not disturb each other.
    Regex& regex() { return sizeof(Ch) == 1 ? spec.regex : spec.regex_wide; }

    bool regex_ready()
    {
        // An expression that is already compiled is used again without comparing it with the
        // search text or the case option. That is correct only because changes to the request are
        // followed by regex_free.
        Regex& r = regex();
        if (r.is_compiled())
            return true;
        // Case is settled here and not at each search, which is why the find flags play no part
        // for expressions.
        const uint32_t options = spec.case_sensitive ? 0 : SEARCH_SPEC_REGEX_CASELESS;
        if constexpr (sizeof(Ch) == 1)
            return r.compile(search.data(), options);
        else
            return r.compile_wide(search.data_wide(), options);
    }

    // The next hit from start: its position (or -1) and covered length.
    int32_t find(const String& text, int32_t start, FindFlags flags, int32_t& length)
    {
        // The expression must have been compiled by regex_ready before this. position goes in as
        // the start and comes back as the place of the hit.
        if (spec.advanced_mode == SEARCH_REGEX) {
            int32_t position = start;
            if (!regex_find<Ch>(regex(), text, position, &length))
                return -1;
            return position;
        }
        Portions<Ch> portions;
        const int32_t position
            = text_search<Ch>(text, search, start, flags, spec.asterisk_mode() ? &portions : nullptr);
        // Plain and question mark patterns cover as many units as they have themselves: "a?c"
        // covers 3. An asterisk stretches, so "a*c" on "abbc" covers 4 and the length must come
        // from the portions. Without a hit the length means nothing; callers test the position
        // first.
        length = spec.asterisk_mode() && position >= 0 ? portions.match_length() : units<Ch>(search);
        return position;
    }

    // Replaces every hit in text from start in one pass; the count.
    int32_t replace_every(String& text, int32_t start)
    {
        if (spec.advanced_mode == SEARCH_REGEX) {
            String output;
            // The result is built in a separate text and moved over only after at least one
            // replacement. An error, reported as a negative count, therefore leaves the text alone
            // and counts as zero.
            const int count = regex_substitute<Ch>(
                regex(), nullptr, text, replacement, output, start, REGEX_SUBSTITUTE_GLOBAL);
            if (count > 0)
                text = std::move(output);
            return std::max(count, 0);
        }
        FindReplaceJob job;
        // With every hit replaced in one sweep the direction does not matter, so the backward flag
        // is removed and start is where the sweep begins.
        job.flags = spec.find_flags() & ~FindFlags(FIND_BACKWARD);
        job.start = start;
        job.find = search;
        job.replacement = replacement;
        return std::max(job_run<Ch>(text, job), 0);
    }

    // The text that replaces the hit text (the wildcards of the replacement filled from it).
    String inserted_for(const String& hit)
    {
        String piece = hit;
        FindReplaceJob job;
        // The job sees the hit alone, cut out of its surroundings. Whole word and direction were
        // already settled when the hit was found, so both flags are removed; the job has just to
        // match the piece once and fill the replacement's wildcards.
        job.flags
            = (spec.find_flags() & ~FindFlags(FIND_BACKWARD | FIND_WHOLE_WORD)) | FIND_REPLACE_FIRST_ONLY;
        job.limit = 1;
        job.find = search;
        job.replacement = replacement;
        // Without wildcards there is nothing to fill in, and the replacement is used as it stands.
        if (spec.advanced_mode == SEARCH_PLAIN)
            return replacement;
        job_run<Ch>(piece, job);
        return piece;
    }

    int32_t string_execute(String& text, int32_t* position, int32_t* length_out)
    {
        const bool backward = spec.is_backward();
        // Without a given position the run starts at the end it moves away from: 0 going forward,
        // the full length going backward.
        int32_t start = position ? *position : (backward ? units<Ch>(text) : 0);
        if (spec.advanced_mode == SEARCH_REGEX && !regex_ready())
            return SEARCH_INVALID;
        int32_t found = -1;
        if (spec.replace) {
            if (spec.advanced_mode == SEARCH_REGEX) {
                RegexMatch match;
                String output;
                const int32_t old_length = units<Ch>(text);
                const int count = regex_substitute<Ch>(regex(), &match, text, replacement, output, start,
                    spec.replace_all ? REGEX_SUBSTITUTE_GLOBAL : 0);
                if (count > 0) {
                    spec.replaced_count += count;
                    const int32_t match_length = std::max(match.group_length(0), 0);
                    // For a single replacement this is the length of the inserted text. A text of
                    // 10 units with a match of 3 that becomes 12 units long gives 12 - 10 + 3 = 5.
                    if (length_out)
                        *length_out = units<Ch>(output) - old_length + match_length;
                    found = std::max(match.group_start(0), start);
                    text = std::move(output);
                }
            } else {
                int32_t hit_length = 0;
                // The search ahead of the job tells whether there is a hit at all and gives the
                // length of the hit, which the length calculation below needs once the text has
                // changed.
                const int32_t first = find(text, start, spec.find_flags(), hit_length);
                if (first >= 0) {
                    const int32_t old_length = units<Ch>(text);
                    FindReplaceJob job;
                    job.flags = spec.find_replace_flags();
                    job.start = start;
                    job.limit = spec.replace_all ? 0x7fffffff : 1;
                    job.find = search;
                    job.replacement = replacement;
                    const int32_t rc = job_run<Ch>(text, job);
                    // For a single replacement the result of the job is read only as success or
                    // failure: zero or more counts as one replacement, a negative value as none.
                    const int32_t count = spec.replace_all ? std::max(rc, 0) : (rc >= 0 ? 1 : 0);
                    spec.replaced_count += count;
                    if (count > 0) {
                        found = std::max(job.last_position, 0);
                        if (length_out)
                            *length_out = spec.replace_all ? units<Ch>(replacement)
                                                           : units<Ch>(text) - old_length + hit_length;
                    }
                }
            }
            // A run that replaces everything has no single place to report, so the caller's
            // position stays as it was.
            if (!spec.replace_all && position)
                *position = found;
            return found < 0 ? SEARCH_NOT_FOUND : SEARCH_FOUND;
        }
        int32_t length = 0;
        found = find(text, start, spec.find_flags(), length);
        // find leaves a length even without a hit, so a miss is reported as 0.
        if (length_out)
            *length_out = found >= 0 ? length : 0;
        if (position)
            *position = found;
        return found < 0 ? SEARCH_NOT_FOUND : SEARCH_FOUND;
    }
};

// ---- Texts and options ----

void SearchSpec::options_reset()
{
    // Puts the options back to their defaults; the two texts are not touched.
    case_sensitive = false;
    whole_word = false;
    advanced_mode = SEARCH_PLAIN;
    prompt_on_replace = true;
    replace_all = false;
    replace = false;
    report = true;
    offer_undo_all = true;
    option1 = false;
    option2 = false;
    wrap_around = true;
    offer_revise = false;
    wide = false;
    multiline = false;
    direction = SEARCH_FORWARD;
}

void SearchSpec::exchange(SettingsArchive& archive)
{
    // The widths use separate keys, so storing a wide request does not overwrite the narrow texts.
    // wide therefore has to be right before loading.
    if (wide) {
        archive.exchange_wide_text("SearchString2", search_text);
        archive.exchange_wide_text("ReplaceString2", replacement);
    } else {
        archive.string_exchange("SearchString", search_text);
        archive.string_exchange("ReplaceString", replacement);
    }
    archive.bool_exchange("CaseSensitive", case_sensitive);
    archive.bool_exchange("WholeWord", whole_word);
    archive.int_exchange("AdvancedMode", advanced_mode);
    archive.int_exchange("Direction", direction);
    archive.bool_exchange("PromptOnReplace", prompt_on_replace);
    archive.bool_exchange("ReplaceAll", replace_all);
    archive.bool_exchange("Option1", option1);
    archive.bool_exchange("Option2", option2);
    if (!archive.is_storing()) {
        // A damaged file must not leave a mode or direction the runs do not know.
        if (advanced_mode < SEARCH_PLAIN || advanced_mode > SEARCH_REGEX)
            advanced_mode = SEARCH_PLAIN;
        if (direction < SEARCH_FORWARD || direction > SEARCH_FROM_END)
            direction = SEARCH_FORWARD;
        // Loading writes the members directly and bypasses the setters, so nothing else would drop
        // an expression compiled for the former text or case.
        regex_free();
    }
}

// Loads with 0 and stores with any other value. Without an INI file or its group the request stays
// unchanged.
void SearchSpec::settings_exchange(int direction_of_exchange)
{
    INI_Archive archive;
    if (archive.file().is_empty() || !archive.enter_path("Search"))
        return;
    archive.storing_set(direction_of_exchange != 0);
    exchange(archive);
}

void SearchSpec::regex_free()
{
    regex.free();
    regex_wide.free();
}

void SearchSpec::search_text_set(const String& text)
{
    // An unchanged text keeps its compiled expression, which saves compiling it again for repeated
    // searches. The bytes are stored as given; wide has to describe them already.
    if (same_bytes(text, search_text))
        return;
    search_text = text;
    regex_free();
}

void SearchSpec::search_text_set_cstr(const char* text)
{
    String s;
    // A null pointer is taken as an empty text, and length() is not asked of it.
    s.assign_cstr_bounded(text ? text : "", text ? int32_t(std::char_traits<char>::length(text)) : 0);
    search_text_set(s);
}

void SearchSpec::replacement_set(const String& text)
{
    // The replacement is not part of the compiled expression, so changing it does not drop one.
    if (!same_bytes(text, replacement))
        replacement = text;
}

void SearchSpec::replacement_set_cstr(const char* text)
{
    String s;
    s.assign_cstr_bounded(text ? text : "", text ? int32_t(std::char_traits<char>::length(text)) : 0);
    replacement_set(s);
}

void SearchSpec::search_text_set_wide(const String& text)
{
    // The flag describes both texts, but setting one converts nothing in the other. begin sets the
    // two together for this reason; wide_set is the way to change the width of an existing
    // request.
    wide = true;
    search_text_set(text);
}

void SearchSpec::search_text_set_wide_cstr(const char16_t* text)
{
    String s;
    s.assign_wide(text ? text : u"", text ? int32_t(std::char_traits<char16_t>::length(text)) : 0);
    search_text_set_wide(s);
}

void SearchSpec::replacement_set_wide(const String& text)
{
    wide = true;
    replacement_set(text);
}

void SearchSpec::wide_set(bool wide_text, int code_page)
{
    // Returning early matters: converting a text that already has the wanted width would misread
    // its bytes.
    if (wide == wide_text)
        return;
    if (wide_text) {
        search_text = to_wide(search_text, code_page);
        replacement = to_wide(replacement, code_page);
    } else {
        search_text = to_narrow(search_text, code_page);
        replacement = to_narrow(replacement, code_page);
    }
    wide = wide_text;
    // The expression was compiled from the text before its conversion.
    regex_free();
}

void SearchSpec::search_text_get(String& out, int code_page) const
{
    out = wide ? to_narrow(search_text, code_page) : search_text;
}

void SearchSpec::replacement_get(String& out, int code_page) const
{
    out = wide ? to_narrow(replacement, code_page) : replacement;
}

void SearchSpec::search_text_get_wide(String& out, int code_page) const
{
    out = wide ? search_text : to_wide(search_text, code_page);
}

void SearchSpec::replacement_get_wide(String& out, int code_page) const
{
    out = wide ? replacement : to_wide(replacement, code_page);
}

int32_t SearchSpec::find_flags() const
{
    // Translates the options for the framework's finder. The two wildcards have separate flags, so
    // the combined mode sets both.
    int32_t flags = 0;
    if (!case_sensitive)
        flags |= FIND_NOCASE;
    if (whole_word)
        flags |= FIND_WHOLE_WORD;
    if (advanced_mode == SEARCH_QUESTION || advanced_mode == SEARCH_QUESTION_ASTERISK)
        flags |= FIND_QUESTION_ANY;
    if (asterisk_mode())
        flags |= FIND_WILDCARD;
    if (is_backward())
        flags |= FIND_BACKWARD;
    return flags;
}

int32_t SearchSpec::find_replace_flags() const
{
    // The engine replaces every hit unless told otherwise, so a single replacement needs the extra
    // flag.
    return find_flags() | (replace_all ? 0 : FIND_REPLACE_FIRST_ONLY);
}

// ---- String runs ----

int32_t SearchSpec::string_execute(String& text, int32_t* position, int code_page, int32_t* length_out)
{
    replaced_count = 0;
    if (length_out)
        *length_out = 0;
    // Expressions run forward only, and this is refused before the text is touched.
    if (advanced_mode == SEARCH_REGEX && is_backward())
        return SEARCH_INVALID;
    if (wide) {
        // A wide request over narrow text works on a UTF-16 copy that is converted back
        // afterwards. The position and length given back then count units of that copy.
        String copy = to_wide(text, code_page);
        const int32_t result = string_wide_execute(copy, position, code_page, length_out);
        text = to_narrow(copy, code_page);
        return result;
    }
    SearchRun<char> run { *this, String(), String() };
    search_text_get(run.search, code_page);
    replacement_get(run.replacement, code_page);
    return run.string_execute(text, position, length_out);
}

int32_t SearchSpec::string_wide_execute(String& text, int32_t* position, int code_page, int32_t* length_out)
{
    replaced_count = 0;
    if (length_out)
        *length_out = 0;
    if (advanced_mode == SEARCH_REGEX && is_backward())
        return SEARCH_INVALID;
    SearchRun<char16_t> run { *this, String(), String() };
    // A narrow request is converted for this run only; the request keeps its own width.
    search_text_get_wide(run.search, code_page);
    replacement_get_wide(run.replacement, code_page);
    return run.string_execute(text, position, length_out);
}

SearchSpec& editbox_search_spec()
{
    // Made at the first use and kept until the program ends. The search window and the continued
    // search both use it, so the last request is remembered across editboxes.
    static SearchSpec spec;
    return spec;
}

// ---- The editbox run ----

namespace {

// "No occurrences have been found." (or "No more ..."); true when the user chose Revise.
bool not_found_report(EditboxControl& box, bool more, bool offer_revise)
{
    String message;
    message.assign_format("No %soccurrences have been found.", more ? "more " : "");
    std::vector<String> answers { String("OK") };
    if (offer_revise)
        answers.push_back(String("`Revise"));
    // The answer is an index, and 1 exists only when Revise was added, so without the offer this
    // cannot come out true through a button.
    return message_box_choose(String("Search"), message, answers, 0x1801010, box.window_get(), 0) == 1;
}

template <typename Ch> bool box_text_set(EditboxControl& box, const String& text)
{
    if constexpr (sizeof(Ch) == 1)
        return box.text_set_notify(text, true);
    else
        return box.text_set_wide_notify(text, true);
}

// Rewrites every line break (CR LF, LF CR, a lone CR or LF) as CR LF, or as a single LF.
template <typename Ch> void line_breaks_rewrite(String& text, bool crlf)
{
    const Ch* p = chars<Ch>(text);
    const int32_t n = units<Ch>(text);
    std::basic_string<Ch> out;
    out.reserve(size_t(n) + 8);
    for (int32_t i = 0; i < n; ++i) {
        const Ch c = p[i];
        if (c != Ch('\r') && c != Ch('\n')) {
            out.push_back(c);
            continue;
        }
        // Two different break characters in a row make one break, two equal ones make two. CR LF
        // LF thus gives two breaks: the pair, then the lone LF.
        if (i + 1 < n && (p[i + 1] == Ch('\r') || p[i + 1] == Ch('\n')) && p[i + 1] != c)
            ++i;
        if (crlf)
            out.push_back(Ch('\r'));
        out.push_back(Ch('\n'));
    }
    assign_units<Ch>(text, out.data(), int32_t(out.size()));
}

template <typename Ch>
int32_t editbox_run(SearchSpec& spec, EditboxControl& box, int32_t* hits, bool reverse, int32_t* length_out)
{
    const int code_page = ansi_code_page_get();
    SearchRun<Ch> run { spec, String(), String() };
    if constexpr (sizeof(Ch) == 1) {
        spec.search_text_get(run.search, code_page);
        spec.replacement_get(run.replacement, code_page);
    } else {
        spec.search_text_get_wide(run.search, code_page);
        spec.replacement_get_wide(run.replacement, code_page);
    }
    // A multi-line editbox holds its line breaks in one form: the texts' breaks are rewritten to it.
    if (box.multi_line_is()) {
        // Without this step a search text with CR LF could not match in an editbox that holds
        // single LFs, and a replacement would bring in breaks of the other form.
        const bool crlf = !(box.edit_flags2 & editbox_flags2::BREAKS_AS_GIVEN);
        line_breaks_rewrite<Ch>(run.search, crlf);
        line_breaks_rewrite<Ch>(run.replacement, crlf);
    }
    if (run.search.is_empty())
        return SEARCH_INVALID;

    // A start from either end applies once: the caret is moved there and the direction becomes the
    // plain one. Otherwise continuing the search would jump back to the same end and find the same
    // hit again.
    if (spec.direction == SEARCH_FROM_BEGINNING) {
        box.caret_to_start(0);
        spec.direction = SEARCH_FORWARD;
    } else if (spec.direction == SEARCH_FROM_END) {
        box.caret_to_end(0);
        spec.direction = SEARCH_BACKWARD;
    }
    // reverse turns the request's direction round for this run without changing the request: a
    // forward request with reverse runs backward.
    const bool backward = spec.is_backward() != reverse;
    if (backward && (spec.asterisk_mode() || spec.advanced_mode == SEARCH_REGEX))
        return SEARCH_INVALID;
    if (spec.advanced_mode == SEARCH_REGEX && !run.regex_ready())
        return SEARCH_INVALID;
    // The backward flag is rebuilt from the actual direction of this run, which may differ from
    // the one find_flags reads from the request.
    const FindFlags flags
        = FindFlags((spec.find_flags() & ~FindFlags(FIND_BACKWARD)) | (backward ? FIND_BACKWARD : 0));

    String text = box.text_get();
    // Kept for Undo All, and to tell whether anything has changed since the run began.
    const String saved = text;
    int32_t anchor = 0;
    int32_t caret = 0;
    box.selection_get(anchor, caret);
    // Without a selection the anchor is negative: the run starts at the caret.
    const int32_t origin
        = anchor < 0 ? caret : (backward ? std::min(anchor, caret) : std::max(anchor, caret));

    // Everything at once: one pass over the text, one change, one undo step.
    if (spec.replace && spec.replace_all && !spec.prompt_on_replace) {
        int32_t count = 0;
        String result;
        // With wrapping the whole text is covered wherever the caret stands, so the direction
        // makes no difference.
        if (spec.wrap_around) {
            result = text;
            count = run.replace_every(result, 0);
        } else if (!backward) {
            result = text;
            count = run.replace_every(result, origin);
        } else {
            // Going backward without wrapping, only the part before the origin is searched. It is
            // cut off, changed and joined with the untouched rest. origin counts units, so it is
            // multiplied by the unit size for the byte offsets.
            String head;
            assign_units<Ch>(head, chars<Ch>(text), origin);
            count = run.replace_every(head, 0);
            result = std::move(head);
            result.append_bytes(
                text.data() + origin * int32_t(sizeof(Ch)), text.length() - origin * int32_t(sizeof(Ch)));
        }
        spec.replaced_count = count;
        // The editbox is not written to when nothing was replaced, so its text and selection stay
        // as they are.
        if (count == 0) {
            if (spec.report && not_found_report(box, false, spec.offer_revise))
                return SEARCH_REVISE;
            return SEARCH_NOT_FOUND;
        }
        box_text_set<Ch>(box, result);
        box.selection_set(0, 0);
        // Added to the caller's count and not set, so a caller can sum several runs and has to
        // start it itself.
        if (hits)
            *hits += count;
        if (length_out)
            *length_out = units<Ch>(run.replacement);
        if (spec.report) {
            String message;
            message.assign_format("%d replacement%s made.", count, count == 1 ? " was" : "s were");
            message_box_show(String("Search"), message, 0x1000000, box.window_get(), 0);
        }
        return SEARCH_FOUND;
    }

    bool found_any = false;
    int32_t start = origin;
    int pass = 1;
    for (;;) {
        int32_t hit_length = 0;
        int32_t position = run.find(text, start, flags, hit_length);
        // The first miss starts the second pass from the opposite end of the text, once at most;
        // pass stays 2 from then on.
        if (position < 0 && pass == 1 && spec.wrap_around) {
            pass = 2;
            position = run.find(text, backward ? units<Ch>(text) : 0, flags, hit_length);
        }
        // The second pass ends where the first began. Going forward from an origin of 40, a hit at
        // 12 is taken in the second pass, while one at 45 is treated as a miss because it belongs
        // to the first.
        if (pass == 2 && position >= 0 && (backward ? position <= origin : position >= origin))
            position = -1;
        if (position < 0) {
            if (spec.report) {
                const bool more = found_any && spec.replace;
                if (!more || spec.prompt_on_replace) {
                    // Revising is offered only if the run had no hit at all, since after a hit the
                    // search text evidently works.
                    if (not_found_report(box, more, spec.offer_revise && !found_any) && !found_any)
                        return SEARCH_REVISE;
                }
            }
            if (!found_any)
                return SEARCH_NOT_FOUND;
            if (!spec.replace)
                return SEARCH_FOUND;
            // Hits were found, but if none was replaced the caller learns that the user declined
            // them all.
            return spec.replaced_count > 0 ? SEARCH_FOUND : SEARCH_ALL_DECLINED;
        }
        found_any = true;
        // The hit is selected first: the user sees what the question is about, and the replacement
        // further down acts on this selection.
        box.selection_set(position, position + hit_length);
        box.focus_set(true, false);
        if (!spec.replace)
            return SEARCH_FOUND;
        if (spec.prompt_on_replace) {
            std::vector<String> answers { String("`Yes"), String("`No") };
            if (spec.replace_all)
                answers.push_back(String("`Stop"));
            // The answer is matched by index: Yes is 0, No is 1, Stop is 2 when offered. Undo All
            // comes last, so its index is the size of the list before it is added: 3 with Stop, 2
            // without. It is offered only once the text differs from the saved one.
            const int32_t undo_answer
                = spec.offer_undo_all && !same_bytes(box.text_get(), saved) ? int32_t(answers.size()) : -1;
            if (undo_answer >= 0)
                answers.push_back(String("Undo All"));
            const int32_t answer = message_box_choose(String("Search and Replace"),
                String("Replace this occurrence?"), answers, 0x2000010, box.window_get(), 0);
            if (answer == 1) {
                ++spec.skipped_count;
                // An empty hit has length 0, and going on from the same place would find it again
                // for ever. At least one unit is skipped: an empty hit at 5 continues at 6.
                start = backward ? position : position + std::max(hit_length, 1);
                if (!spec.replace_all)
                    return spec.replaced_count > 0 ? SEARCH_FOUND : SEARCH_ALL_DECLINED;
                continue;
            }
            if (answer == undo_answer) {
                box_text_set<Ch>(box, saved);
                box.selection_set(position, position);
                return SEARCH_UNDONE_ALL;
            }
            if (answer != 0)
                return spec.replaced_count > 0 ? SEARCH_STOPPED_AFTER_REPLACING : SEARCH_STOPPED;
        }
        ++spec.replaced_count;
        int32_t inserted_length = 0;
        if (spec.advanced_mode == SEARCH_REGEX) {
            String output;
            RegexMatch match;
            // The substitution runs over the whole text from the position of the hit and not over
            // the hit alone, because an expression may depend on what stands around it.
            if (regex_substitute<Ch>(run.regex(), &match, text, run.replacement, output, position, 0) <= 0)
                return SEARCH_FOUND;
            // The inserted length follows from the growth of the text: 20 units becoming 22 with a
            // hit of 3 means that 22 - 20 + 3 = 5 were inserted.
            inserted_length = units<Ch>(output) - units<Ch>(text) + hit_length;
            box_text_set<Ch>(box, output);
        } else {
            String hit;
            assign_units<Ch>(hit, chars<Ch>(text) + position, hit_length);
            const String inserted = run.inserted_for(hit);
            inserted_length = units<Ch>(inserted);
            if constexpr (sizeof(Ch) == 1)
                box.selection_replace(inserted);
            else
                box.selection_replace_wide(inserted);
        }
        box.selection_set(position + inserted_length, position + inserted_length);
        // Going forward the run continues behind the inserted text, so a replacement that contains
        // the search text is not replaced again.
        start = backward ? position : position + inserted_length;
        // An empty hit replaced by nothing would leave the start where it was and repeat without
        // end.
        if (inserted_length == 0 && hit_length == 0 && !backward)
            ++start;
        if (length_out)
            *length_out = inserted_length;
        // The positions from here on refer to the changed text, so the copy has to be fetched
        // again before the next search.
        text = box.text_get();
        if (hits)
            ++*hits;
        if (!spec.replace_all)
            return SEARCH_FOUND;
    }
}

} // namespace

int32_t SearchSpec::editbox_execute(EditboxControl* box, int32_t* hits, bool reverse, int32_t* length_out)
{
    replaced_count = 0;
    skipped_count = 0;
    // Checked before a width is chosen, as that needs the editbox. The counters are already zero,
    // so a refused run does not leave old numbers behind.
    if (!box || search_text.is_empty())
        return SEARCH_INVALID;
    // The editbox decides the width, not the request: the text fetched from it must match Ch,
    // while the request's texts can be converted.
    return box->wide_is() ? editbox_run<char16_t>(*this, *box, hits, reverse, length_out)
                          : editbox_run<char>(*this, *box, hits, reverse, length_out);
}

bool editbox_search_continue(EditboxControl& box, bool backward)
{
    SearchSpec& spec = editbox_search_spec();
    // False means that there is no earlier search to continue. Once there is one the result is
    // true, also when the run is refused with a message or finds nothing.
    if (spec.search_text.is_empty())
        return false;
    const bool reverse_run = spec.is_backward() != backward;
    if (reverse_run && spec.asterisk_mode()) {
        message_box_show(String("Search"),
            String("Sorry, an asterisk wildcard cannot be used in the reverse direction."), 0,
            box.window_get(), 0);
        return true;
    }
    if (reverse_run && spec.advanced_mode == SEARCH_REGEX) {
        message_box_show(String("Search"),
            String("Sorry, regular expressions cannot be used in the reverse direction."), 0,
            box.window_get(), 0);
        return true;
    }
    // The request is shared, so these are set again before each run and do not depend on what used
    // it last.
    spec.report = true;
    spec.offer_undo_all = true;
    spec.wrap_around = true;
    spec.offer_revise = true;
    const int32_t result = spec.editbox_execute(&box, nullptr, backward, nullptr);
    // Revising reopens the search window in the form the last request had, with or without
    // replacement.
    if (result == SEARCH_REVISE)
        box.search_show(spec.replace);
    return true;
}
